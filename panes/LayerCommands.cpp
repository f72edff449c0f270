// The layer commands of the map pane's context menus: zoom to the marked
// layers, zoom to a layer's visible scale range and set or clear that range,
// group the marked layers and ungroup a group layer.
#include <QString>

#include "common/layers/LayerFunctions.h"
#include "common/persist/ObjectXml.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ILegend.h"
#include "platform/com/Activation.h"

#include "app/CMainFrame.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "engine/control/IMapCtrl.h"
#include "engine/data/IFeature.h"
#include "engine/display/IDisplayTransformation.h"
#include "panes/CKvMapContent.h"
#include "panes/LayerCommands.h"
#include "panes/MapContentsSite.h"
#include "panes/TreeFunctions.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::panes;
using namespace kv::ids;

namespace {
// The denominator of the view's scale (0 when there is no view or no scale).
double currentScale(CKestrava3View* view)
{
    // Callers rely on 0 for "no scale": LayerCommandEnabled tests for a value above 0 before it
    // offers to set a limit.
    if (!view) return 0.0;
    if (ComPtr<IMapCtrl> control = view->mapControl()) return control->mapScale();
    ComPtr<IDisplayTransformation> t = view->displayTransformation();
    const double ratio = t ? t->scaleRatio() : 0.0;
    // The transformation holds a ratio, not a denominator: 0.001 becomes 1000. A ratio of 0 or
    // less gives 0 instead of a division by zero.
    return ratio > 0 ? 1.0 / ratio : 0.0;
}

// The view must not be null and the denominator must not be 0; zoomToBeVisible checks both first.
void setCurrentScale(CKestrava3View* view, double denominator)
{
    // The control comes first, as in currentScale, so a scale is written to the same place it is
    // read from.
    if (ComPtr<IMapCtrl> control = view->mapControl()) {
        control->setMapScale(denominator);
        return;
    }
    // The inverse of the reading in currentScale: a denominator of 5000 is stored as the ratio
    // 0.0002.
    if (ComPtr<IDisplayTransformation> t = view->displayTransformation()) t->setScaleRatio(1.0 / denominator);
}

// The scale Zoom To Be Visible goes to: the layer's zoom-out limit when the
// map is shown smaller, else its zoom-in limit when shown larger; 0 when the
// layer already draws at the current scale or has no limits.
double visibleScaleTarget(IMapLayer* layer, double current)
{
    // A limit of 0 means no limit. Each one is tested alone, with 0 given for the other, so a
    // failed test tells which limit keeps the layer from drawing.
    const double maximum = layer->maximumScale(), minimum = layer->minimumScale();
    // By the drawing's own rule, so that a layer that draws has nothing to zoom to.
    if (!scaleInRange(0, maximum, current)) return maximum;
    if (!scaleInRange(minimum, 0, current)) return minimum;
    return 0.0;
}
void zoomToBeVisible(MapContentsSite& site)
{
    CKestrava3View* v = site.mapView();
    auto layer = site.markedObject().query<IMapLayer>();
    if (!v || !layer) return;
    const double target = visibleScaleTarget(layer.get(), currentScale(v));
    // LayerCommandEnabled refuses the same target of 0, so this answers a command that is run
    // although the layer already draws.
    if (target == 0) {
        kv::framework::UiSeam::messageBox(QStringLiteral("Scale Error"), QString(), kv::framework::MB_OK, site.pane);
        return;
    }
    setCurrentScale(v, target);
    site.refreshMap();
}

void setVisibleScale(MapContentsSite& site, int id)
{
    std::vector<ComPtr<IMapLayer>> layers;
    site.markedLayers(&layers);
    // 0 is written to clear a limit, the same value visibleScaleTarget and LayerCommandEnabled
    // take for "none".
    const double scale = id == ID_LAYER_CLEAR_VISIBLE_SCALE ? 0.0 : currentScale(site.mapView());
    for (const auto& layer : layers) {
        // The two tests are negative so that Clear passes both and resets both limits, while each
        // Set command is stopped by one of them and writes only its own limit.
        if (id != ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE) layer->setMinimumScale(scale);
        if (id != ID_LAYER_SET_AS_MINIMUM_VISIBLE_SCALE) layer->setMaximumScale(scale);
    }
    // With no marked layer nothing was written, so the document stays unmodified.
    if (layers.empty()) return;
    if (CKestrava3View* v = site.mapView()) v->SetDocumentModified();
    // Setting a limit at the current scale changes nothing on screen; clearing may.
    if (id == ID_LAYER_CLEAR_VISIBLE_SCALE) site.refreshMap();
}

void reportFailure(QWidget* parent, const QString& what, const QString& details)
{
    // Callers pass their failure text without testing it; an empty one means that nothing failed,
    // and no box is shown.
    if (details.isEmpty()) return;
    kv::framework::UiSeam::messageBoxWithDetails(what, details, QString(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING,
                                                 parent);
}

// Gives the collection that holds all the marked layers, or null when they cannot be grouped. The
// layers are handed back through the second parameter and are meaningful only when the result is
// not null.
ComPtr<ILayerGroup> groupableParent(const MapContentsSite& site, std::vector<ComPtr<IMapLayer>>& layers)
{
    layers.clear();
    site.markedLayers(&layers);
    // One layer alone makes no group, and without the tree the map of a row cannot be found.
    if (layers.size() < 2 || !site.tree) return {};
    // Every marked layer lies directly in the collection of the first one.
    ComPtr<IUnknown> map = site.tree->GetMapOfItem(layers.front().get());
    // The first marked layer sets the parent the others are compared with. Two layers of the map
    // and one inside a group therefore give null.
    ComPtr<ILayerGroup> parent = FindLayerParent(map.get(), layers.front().get(), true);
    if (!parent) return {};
    for (const auto& layer : layers)
        if (!kv::com::sameObject(FindLayerParent(map.get(), layer.get(), true), parent)) return {};
    return parent;
}

// Null unless the group's holder can be reached as a legend group and lets the group leave, since
// ungrouping ends by removing the group from it.
ComPtr<ILegendGroup> ungroupableParent(const MapContentsSite& site, IMapLayer* group)
{
    if (!group || !site.tree) return {};
    ComPtr<IUnknown> map = site.tree->GetMapOfItem(group);
    auto holder = FindLayerParent(map.get(), group, true).query<ILegendGroup>();
    auto item = kv::com::query<ILegendItem>(group);
    return holder && item && holder->mayLeave(item.get()) ? holder : ComPtr<ILegendGroup>();
}

// The layers a Turn On or Turn Off command works on: the marked ones for the ID_LAYERS ids, the
// whole map of the marked row for the ID_MAPFRAME ids. LayerCommandEnabled uses the same list, so
// the offer and the action agree.
std::vector<ComPtr<IMapLayer>> switchedLayers(const MapContentsSite& site, int id)
{
    LayerArray layers;
    if (id == ID_LAYERS_TURN_ALL_ON || id == ID_LAYERS_TURN_ALL_OFF) {
        site.markedLayers(&layers);
    } else if (site.tree) {
        // Every layer of the map, groups and their members included.
        auto map = site.tree->GetMapOfItem(site.markedObject().get()).query<ILayerGroup>();
        if (map) CollectLayers(map.get(), layers, true, true, true);
    }
    return layers;
}

void switchLayers(MapContentsSite& site, int id)
{
    const bool on = id == ID_MAPFRAME_TURN_ALL_LAYERS_ON || id == ID_LAYERS_TURN_ALL_ON;
    const std::vector<ComPtr<IMapLayer>> layers = switchedLayers(site, id);
    for (const auto& layer : layers) layer->setVisible(on);
    if (layers.empty()) return;
    // The rows are repainted whichever map they belong to; the map view is refreshed below only
    // when that map is the active one.
    site.tree->viewport()->update();
    CKestrava3View* v = site.mapView();
    auto map = site.tree->GetMapOfItem(site.markedObject().get()).query<IMap>();
    if (v) v->SetDocumentModified();
    if (v && map && v->IsActiveMap(map.get())) {
        site.tree->SelectMapNode();
        site.refreshMap();
    }
}

void copyLayer(MapContentsSite& site)
{
    auto layer = site.markedObject().query<IMapLayer>();
    // A clone is kept, so later changes to the marked layer do not reach the copy. When the marked
    // row is no layer, the earlier copy is dropped.
    site.copiedLayer = layer ? CloneObject(layer).query<IMapLayer>() : ComPtr<IMapLayer>();
}

void pasteLayer(MapContentsSite& site)
{
    if (!site.copiedLayer || !site.tree) return;
    // Any marked row will do: the layer goes into the map that row belongs to, not into a marked
    // group.
    auto map = site.tree->GetMapOfItem(site.markedObject().get());
    auto layers = map.query<ILayerGroup>();
    if (!layers) return;
    layers->add(site.copiedLayer.get());
    CKestrava3View* v = site.mapView();
    if (v) v->SetDocumentModified();
    if (v && v->IsActiveMap(map.query<IMap>().get())) site.refreshMap();
    // The object held until now belongs to the map after the add. A new clone takes its place, so
    // pasting twice adds two separate layers and not the same one again.
    site.copiedLayer = CloneObject(site.copiedLayer).query<IMapLayer>();
}

CMapFrameData* selectedMapFrame(const MapContentsSite& site)
{
    CKestrava3View* v = site.mapView();
    auto map = site.markedObject().query<IMap>();
    // The index stays -1 without a view or a marked map, so an index of 0 or more also proves that
    // v is not null below.
    const int index = v && map ? v->FindMapFrameIndex(map.get()) : -1;
    return index >= 0 ? v->GetMapFrame(index) : nullptr;
}

void referenceScale(MapContentsSite& site, int id)
{
    CMapFrameData* f = selectedMapFrame(site);
    if (!f) return;
    if (id == ID_MAPFRAME_ZOOM_TO_REFERENCE_SCALE) {
        // Written as a negated comparison so that a NaN scale is refused along with 0 and negative
        // ones.
        if (!(f->ReferenceScale > 0) || !f->DisplayTransformation) return;
        f->DisplayTransformation->setScaleRatio(f->ReferenceScale);
    } else {
        // -99 takes the frame's current scale.
        f->SetReferenceScale(id == ID_MAPFRAME_SET_REFERENCE_SCALE ? -99.0 : 0.0);
        // The view needs no check, because selectedMapFrame found the frame through it. Zooming to
        // the reference scale changes only the display, so that branch does not mark the document.
        site.mapView()->SetDocumentModified();
    }
    site.refreshMap();
}

void groupLayers(MapContentsSite& site)
{
    std::vector<ComPtr<IMapLayer>> layers;
    ComPtr<ILayerGroup> parent = groupableParent(site, layers);
    // The same collection seen through its other interface: holder inserts next to a given item,
    // while parent removes layers.
    auto holder = parent.query<ILegendGroup>();
    if (!holder) return;
    auto group = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    auto members = group.query<ILayerGroup>();
    auto groupItem = group.query<ILegendItem>();
    auto firstItem = layers.front().query<ILegendItem>();
    // Every interface is fetched before the first change, so a missing one leaves the map as it
    // was.
    if (!members || !groupItem || !firstItem) return;
    const std::string name = site.uniqueGroupLayerName(nullptr);
    group->setName(name);
    group->setTitle(name);
    // The group goes in first; when it cannot, no layer leaves its place.
    try {
        if (!holder->accepts(group.get(), firstItem.get()))
            throw kv::com::ComError(E_FAIL, ILegendGroup::iid, "The collection takes no group layer here.");
        // The first marked layer must still be in the collection here, because it marks the place
        // of the group. The layers are moved only afterwards.
        holder->insert(groupItem.get(), firstItem.get());
    } catch (const std::exception& e) {
        reportFailure(site.pane, QStringLiteral("The group layer could not be added; the layers stay where they are."),
                      QString::fromStdString(kv::com::errorText(e)));
        return;
    }
    QString failure;
    site.tree->SuspendRedraw();
    // The vector holds a reference to each layer, which keeps it alive between its removal from
    // the parent and its arrival in the group.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
        try {
            // Outside the inner try on purpose: when the removal itself fails, there is nothing to
            // put back.
            parent->remove(it->get());
            try {
                members->add(it->get());
            } catch (...) {
                // Back beside the group, never lost.
                holder->insert(it->query<ILegendItem>().get(), groupItem.get());
                // Thrown on to the outer handler, which notes the text and lets the loop go on
                // with the next layer.
                throw;
            }
        } catch (const std::exception& e) {
            // A later failure overwrites an earlier one, so the message shows the details of the
            // last one noted.
            failure = QString::fromStdString(kv::com::errorText(e));
        }
    }
    site.tree->ReleaseRedraw();
    // Marked even when some layers could not be moved, because the new group itself is already in
    // the map.
    if (CKestrava3View* v = site.mapView()) v->SetDocumentModified();
    site.refreshMap();
    reportFailure(site.pane, QStringLiteral("Some layers could not be moved into the group."), failure);
}

void ungroupLayers(MapContentsSite& site)
{
    auto group = site.markedObject().query<IMapLayer>();
    auto members = group.query<ILayerGroup>();
    // Checked before anything moves: emptying a group that may not leave its holder would be left
    // half done.
    ComPtr<ILegendGroup> holder = ungroupableParent(site, group.get());
    auto groupItem = group.query<ILegendItem>();
    if (!members || !holder || !groupItem) return;
    QString failure;
    bool emptied = true;
    site.tree->SuspendRedraw();
    // The members themselves move out, last first, each just below the group,
    // so they keep their order, selections and state.
    for (int i = members->count() - 1; i >= 0; --i) {
        // This reference keeps the member alive while it is in neither collection.
        ComPtr<IMapLayer> member = members->layer(i);
        auto item = member.query<ILegendItem>();
        try {
            // Thrown before the removal, so such a member stays in the group and emptied becomes
            // false.
            if (!item) throw kv::com::ComError(E_NOINTERFACE, ILegendItem::iid, "A member is not a layer of the contents.");
            members->remove(member.get());
            try {
                // The group is the fixed point: for members A, B, C the inserts run C, B, A, and
                // the holder ends up with group, A, B, C.
                holder->insert(item.get(), groupItem.get());
            } catch (...) {
                // A member the holder does not take goes back into the group before the error
                // travels on.
                members->add(member.get());
                throw;
            }
        } catch (const std::exception& e) {
            failure = QString::fromStdString(kv::com::errorText(e));
            // One member left behind is enough to keep the group, while the others stay moved out.
            emptied = false;
        }
    }
    // A group that still holds a layer stays, so that layer is not lost.
    if (emptied) holder->remove(groupItem.get());
    // Pairs with SuspendRedraw above. Failures are caught inside the loop, so one member's error
    // does not skip this call.
    site.tree->ReleaseRedraw();
    if (CKestrava3View* v = site.mapView()) v->SetDocumentModified();
    site.refreshMap();
    reportFailure(site.pane, QStringLiteral("Some layers could not be taken out of the group."), failure);
}
}  // namespace

namespace kv::panes {

void ZoomToActiveLayers(MapContentsSite& site)
{
    CKestrava3View* v = site.mapView();
    ComPtr<IDisplayTransformation> t = v ? v->displayTransformation() : ComPtr<IDisplayTransformation>();
    if (!t) return;
    ComPtr<ISpatialReference> sr = t->spatialReference();
    std::vector<ComPtr<IMapLayer>> layers;
    site.markedLayers(&layers);
    ComPtr<IEnvelope> all;
    for (const auto& layer : layers) {
        auto data = layer.query<IVovDataset>();
        // Each extent is asked for in the view's spatial reference, so that the envelopes can be
        // united and zoomed to directly.
        ComPtr<IEnvelope> extent = data ? data->extent(sr.get()) : ComPtr<IEnvelope>();
        // Layers without an extent are left out.
        if (!extent || extent->isEmpty()) continue;
        // The first extent is cloned because unionWith changes the envelope it is called on, and
        // the one a layer handed out must stay as it is.
        if (!all) all = extent->clone().query<IEnvelope>();
        else
            all->unionWith(extent.get());
    }
    // Without a usable extent the view stays where it is. v is not null here, since t was taken
    // from it.
    if (all) v->ZoomToGeometry(all.get(), false);
}

bool LayerCommandEnabled(const MapContentsSite& site, int id, bool& known)
{
    // Assumed for every case below; only the default branch takes it back.
    known = true;
    CKestrava3View* v = site.mapView();
    switch (id) {
    case ID_VIEW_ZOOM_TO_ACTIVE_LAYERS:
        // Without a frame there is nobody to forbid navigation, so the view alone decides.
        return v && (!site.frame || site.frame->IsNavigationEnabled(id));
    case ID_LAYER_ZOOM_TO_BE_VISIBLE: {
        if (!v || (site.frame && !site.frame->IsNavigationEnabled(id))) return false;
        auto layer = site.markedObject().query<IMapLayer>();
        // Both limits at 0 mean that the layer has no scale range to zoom to.
        if (!layer || (layer->maximumScale() == 0 && layer->minimumScale() == 0)) return false;
        ComPtr<IDisplayTransformation> t = v->displayTransformation();
        if (!t || !t->spatialReference()) return false;
        // The same calculation as in zoomToBeVisible, so the command is offered only when it has a
        // scale to go to.
        return visibleScaleTarget(layer.get(), currentScale(v)) != 0;
    }
    case ID_LAYER_SET_AS_MINIMUM_VISIBLE_SCALE:
    case ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE: {
        // A scale of 0 must not be stored as a limit, because it would read as "no limit".
        if (!v || !(currentScale(v) > 0)) return false;
        ComPtr<IDisplayTransformation> t = v->displayTransformation();
        CKestrava3Doc* doc = v->document();
        // A scale needs known map units: they come from the spatial reference or, failing that,
        // from the unit set for the active map.
        return (t && t->spatialReference()) || (doc && doc->GetActiveMapUnit() != 0);
    }
    case ID_LAYER_CLEAR_VISIBLE_SCALE:
        // Offered whatever is marked; setVisibleScale does nothing when there is no marked layer.
        return true;
    case ID_MAPFRAME_TURN_ALL_LAYERS_ON:
    case ID_MAPFRAME_TURN_ALL_LAYERS_OFF:
    case ID_LAYERS_TURN_ALL_ON:
    case ID_LAYERS_TURN_ALL_OFF: {
        // Only when some layer would change.
        const bool on = id == ID_MAPFRAME_TURN_ALL_LAYERS_ON || id == ID_LAYERS_TURN_ALL_ON;
        // With three layers of which two are visible, both On and Off are enabled; with all three
        // visible, only Off is. An empty list enables neither.
        for (const auto& layer : switchedLayers(site, id))
            if (layer->visible() != on) return true;
        return false;
    }
    case ID_LAYER_COPY: {
        auto layer = site.markedObject().query<IMapLayer>();
        std::vector<ComPtr<IMapLayer>> marked;
        site.markedLayers(&marked);
        // The marked row must itself be the single marked layer, and its collection must let it
        // leave.
        return layer && marked.size() == 1 && site.layerMayLeave(layer.get());
    }
    case ID_MAPFRAME_PASTE_LAYER:
        return site.copiedLayer != nullptr;
    case ID_MAPFRAME_SET_REFERENCE_SCALE:
        return selectedMapFrame(site) != nullptr;
    case ID_MAPFRAME_CLEAR_REFERENCE_SCALE:
    case ID_MAPFRAME_ZOOM_TO_REFERENCE_SCALE: {
        CMapFrameData* f = selectedMapFrame(site);
        // Clearing and zooming need a reference scale that is set, while setting one needs just
        // the frame.
        return f && f->ReferenceScale > 0;
    }
    case ID_LAYERS_GROUP: {
        std::vector<ComPtr<IMapLayer>> layers;
        // The list is filled only because groupableParent needs it; the answer is whether a common
        // parent exists.
        return groupableParent(site, layers) != nullptr;
    }
    case ID_GROUP_UNGROUP: {
        auto group = site.markedObject().query<IGroupLayer>();
        return group && ungroupableParent(site, group.query<IMapLayer>().get());
    }
    default:
        // Tells the caller to look for the command elsewhere, as opposed to a layer command that
        // is disabled.
        known = false;
        return false;
    }
}

void RunLayerCommand(MapContentsSite& site, int id)
{
    switch (id) {
    case ID_VIEW_ZOOM_TO_ACTIVE_LAYERS:
        ZoomToActiveLayers(site);
        break;
    case ID_LAYER_ZOOM_TO_BE_VISIBLE:
        zoomToBeVisible(site);
        break;
    case ID_LAYER_SET_AS_MINIMUM_VISIBLE_SCALE:
    case ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE:
    // The three commands share one function, which works out from the id which limits to write.
    case ID_LAYER_CLEAR_VISIBLE_SCALE:
        setVisibleScale(site, id);
        break;
    case ID_MAPFRAME_TURN_ALL_LAYERS_ON:
    case ID_MAPFRAME_TURN_ALL_LAYERS_OFF:
    case ID_LAYERS_TURN_ALL_ON:
    case ID_LAYERS_TURN_ALL_OFF:
        switchLayers(site, id);
        break;
    case ID_LAYER_COPY:
        copyLayer(site);
        break;
    case ID_MAPFRAME_PASTE_LAYER:
        pasteLayer(site);
        break;
    case ID_MAPFRAME_SET_REFERENCE_SCALE:
    case ID_MAPFRAME_CLEAR_REFERENCE_SCALE:
    case ID_MAPFRAME_ZOOM_TO_REFERENCE_SCALE:
        referenceScale(site, id);
        break;
    case ID_LAYERS_GROUP:
        groupLayers(site);
        break;
    case ID_GROUP_UNGROUP:
        ungroupLayers(site);
        break;
    // An id that is not a layer command is ignored without a message.
    default:
        break;
    }
}

}  // namespace kv::panes
