/*
 * Turns the engine events of one map frame into calls on the owning view, the frame's snapping
 * list and the document frame. Map events enter at onGeneralMapEvent and group layer events at the
 * sinks made by AddGroupLayerSinks. Both lead to OnLayerAdded and OnLayerRemoved, which bring the
 * sink lists and snapping in step with the layer tree before they tell the view. ConnectAllEvents
 * drops these connections and builds them again from the map's present layers. The remaining
 * methods derive values from the frame's state: map unit, reference scale, display and selection
 * count.
 */
#include "document/CMapFrameData.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3View.h"
#include "document/IDocumentFrame.h"
#include "document/IFrameEditing.h"
#include "document/FrameSnapTypes.h"
#include "engine/geometry/ISpatialReference.h"
#include "engine/display/DisplayClassIds.h"
#include "platform/com/NumberChars.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

// Walks depth first and appends to out without clearing it, a group before its members. A map with
// roads and a group G holding rivers gives roads, G, rivers; with featureOnly it gives roads,
// rivers, since groups are then walked but not listed.
void CollectMapLayers(ILayerGroup* group, std::vector<ComPtr<IMapLayer>>& out, bool featureOnly)
{
    if (!group) return;
    const int32_t n = group->count();
    for (int32_t i = 0; i < n; ++i) {
        auto layer = group->layer(i);
        if (!layer) continue;
        // Descends into real group layers; a layer that offers ILayerGroup without IGroupLayer
        // counts as a single layer.
        auto sub = layer.query<IGroupLayer>() ? layer.query<ILayerGroup>() : ComPtr<ILayerGroup>();
        if (!featureOnly || layer.query<IFeatureLayer>()) {
            if (!(featureOnly && sub)) out.push_back(layer);
        }
        if (sub) CollectMapLayers(sub.get(), out, featureOnly);
    }
}

namespace {
// Serials start at 1, and the atomic counter keeps them distinct when frames are made on several
// threads.
uint64_t nextFrameSerial()
{
    static std::atomic<uint64_t> last{0};
    return ++last;
}
}  // namespace

// The handlers capture this, so the frame has to stay at one address while its sinks exist. With a
// null map the general sink stays unconnected until ConnectAllEvents finds a map.
CMapFrameData::CMapFrameData(IMap* map) : Serial(nextFrameSerial()), Map(map)
{
    generalSink_ = kv::com::make<EventSink<_IGeneralMapEvents>>(
        [this](DISPID id, DISPPARAMS* p) { onGeneralMapEvent(id, p); });
    if (Map) generalSink_->advise(Map.get());
    graphicsSink_ = kv::com::make<EventSink<_IGraphicsLayerEditTaskEvents>>(
        [this](DISPID id, DISPPARAMS*) { onGraphicsEdited(id); });
    adviseGraphics();
    LayerSnap = MakeFrameSnapping();
}

CMapFrameData::~CMapFrameData()
{
    DeleteBookmarks();
    DisconnectMapEvents();
    DisconnectLayerSinks();
    // Sinks are reference counted and may outlive the frame, so their handlers are emptied: a late
    // event then finds nothing that points to the destroyed frame.
    if (generalSink_) generalSink_->setHandler({});
    if (graphicsSink_) graphicsSink_->setHandler({});
}

void CMapFrameData::adviseGraphics()
{
    // Both the constructor and ConnectAllEvents come here; a sink already connected is left alone,
    // so an edit is not reported twice.
    if (!graphicsSink_ || graphicsSink_->connected()) return;
    if (auto graphics = MapGraphicsLayer(Map.get())) graphicsSink_->advise(graphics.get());
}

void CMapFrameData::onGraphicsEdited(DISPID id)
{
    if (id != kDispIdElementEdited) return;
    using namespace kv::ids;
    // The tools that draw one graphic at a time; Text and Label stay for the next.
    constexpr int kOneGraphicTools[] = {ID_DRAW_RECTANGLE, ID_DRAW_ELLIPSE,  ID_DRAW_POLYLINE,       ID_DRAW_POLYGON,
                                        ID_DRAW_MARKER,    ID_DRAW_CALLOUT,  ID_DRAW_RECTANGLE_TEXT, ID_DRAW_FREEHAND,
                                        ID_DRAW_ELLIPSE_TEXT};
    const int tool = mapViewSettings().currentToolId;
    if (std::find(std::begin(kOneGraphicTools), std::end(kOneGraphicTools), tool) == std::end(kOneGraphicTools)) return;
    // Cleared before the switch, so a frame without an owner view is also left without a drawing
    // tool.
    mapViewSettings().currentToolId = 0;
    if (OwnerView) OwnerView->SelectBuiltInTool(ID_DRAW_SELECT_GRAPHICS);
}

void CMapFrameData::DeleteBookmarks() { Bookmarks.clear(); }

// Clears the edit target and editing flag. Mode 0 drops the bookmarks as well; other modes keep
// them.
void CMapFrameData::ConnectEvents(int mode)
{
    EditTargetLayer = nullptr;
    EditTargetKind = 0;
    IsEditing = false;
    if (mode == 0) DeleteBookmarks();
    // The graphics layer and the geometry edit tool are followed by the
    // editing subsystem once it is there; nothing more to connect here.
}

void CMapFrameData::ConnectAllEvents()
{
    // Disconnecting first makes a repeated call harmless: no layer ends up with two sinks, and
    // layers that have left the map are forgotten.
    DisconnectMapEvents();
    DisconnectLayerSinks();
    if (Map && !generalSink_->connected()) generalSink_->advise(Map.get());
    adviseGraphics();
    auto group = Map.query<ILayerGroup>();
    if (!group) return;
    const int32_t n = group->count();
    for (int32_t i = 0; i < n; ++i) {
        auto layer = group->layer(i);
        // Top-level groups are enough here, because AddGroupLayerSinks descends into the nested
        // ones itself.
        if (layer && layer.query<IGroupLayer>()) AddGroupLayerSinks(layer.get());
    }
    std::vector<ComPtr<IMapLayer>> features;
    CollectMapLayers(group.get(), features, true);
    for (auto& l : features) addFeatureLayerSink(l.get());
    RestoreFrameSnapping(*this);
}

// The general and graphics sinks are kept for a later advise, while the group sinks are discarded.
// Feature layer sinks stay connected until DisconnectLayerSinks, so a full disconnection needs
// both calls.
void CMapFrameData::DisconnectMapEvents()
{
    if (generalSink_) generalSink_->unadvise();
    if (graphicsSink_) graphicsSink_->unadvise();
    for (auto& s : groupSinks_) s.groupSink->unadvise();
    groupSinks_.clear();
    // The map's layers come back (and with them their snapping) at the next connection.
    if (LayerSnap) LayerSnap->removeAllLayers();
}

void CMapFrameData::DisconnectLayerSinks()
{
    for (auto& s : featureSinks_) {
        s.selectionSink->unadvise();
        if (s.editSink) s.editSink->unadvise();
    }
    featureSinks_.clear();
}

// Layers are compared by their IUnknown, which COM keeps the same for one object while its other
// interface pointers may differ. A layer already listed is skipped, otherwise
// CountSelectedFeatures would count its selection twice.
void CMapFrameData::addFeatureLayerSink(IMapLayer* layer)
{
    auto identity = kv::com::query<IUnknown>(layer);
    for (auto& s : featureSinks_)
        if (kv::com::sameObject(s.identity.get(), identity.get())) return;
    auto selection = kv::com::query<IFeatureSelection>(layer);
    if (!selection) return;
    LayerSink s;
    s.identity = identity;
    s.layer = layer;
    // The handlers use the plain layer pointer; the list entry's own reference in s.layer keeps
    // the layer alive while it is followed.
    s.selectionSink = kv::com::make<EventSink<_IFeatureSelectionEvents>>([this, layer](DISPID id, DISPPARAMS*) {
        if (!OwnerView) return;
        auto active = OwnerView->GetActiveMap();
        // Selection and feature changes in a frame that is not active stop here, as the view's
        // redraw and selection count concern the active map.
        if (!active || !kv::com::sameObject(active, Map)) return;
        if (id == kDispIdSelectionChanged) OwnerView->OnLayerSelectionChanged(layer);
        // An edit, undo or redo changed the layer's features: the map shows them.
        else if (id == kDispIdFeaturesChanged)
            OwnerView->RefreshActiveView(0);
    });
    // A sink that cannot be advised is dropped: the layer is simply not followed.
    if (!s.selectionSink->advise(selection.get())) return;
    // A layer that cannot be edited reports no operations.
    s.editSink = kv::com::make<EventSink<_IFeatureEditTaskEvents>>([this, layer](DISPID id, DISPPARAMS* params) {
        // Unlike the selection handler, this one also serves inactive frames, but it needs the
        // frame's UndoRedo. The object named by the event goes first; the followed layer stands in
        // when the event carries none.
        if (id != kDispIdLayerEdited || !UndoRedo) return;
        IUnknown* edited = eventObjectArgument(params);
        frameEditing().frameLayerEdited(*this, edited ? edited : layer);
    });
    if (!s.editSink->advise(layer)) s.editSink = nullptr;
    featureSinks_.push_back(std::move(s));
}

void CMapFrameData::removeFeatureLayerSink(IMapLayer* layer)
{
    auto identity = kv::com::query<IUnknown>(layer);
    for (auto it = featureSinks_.begin(); it != featureSinks_.end(); ++it) {
        if (kv::com::sameObject(it->identity.get(), identity.get())) {
            it->selectionSink->unadvise();
            if (it->editSink) it->editSink->unadvise();
            featureSinks_.erase(it);
            return;
        }
    }
}

// Walks the members even when the group itself is already followed, so a subgroup that has no sink
// yet still gets one.
void CMapFrameData::AddGroupLayerSinks(IMapLayer* layer)
{
    auto identity = kv::com::query<IUnknown>(layer);
    bool have = false;
    for (auto& s : groupSinks_) have = have || kv::com::sameObject(s.identity.get(), identity.get());
    auto group = kv::com::query<ILayerGroup>(layer);
    if (!have) {
        LayerSink s;
        s.identity = identity;
        s.layer = layer;
        ComPtr<ILayerGroup> g = group;
        // The handler holds a reference to its group, so the sink has to be unadvised and dropped
        // before the group can be released.
        s.groupSink = kv::com::make<EventSink<_IGroupLayerEvents>>([this, g](DISPID id, DISPPARAMS* p) {
            auto child = kv::com::query<IMapLayer>(eventObjectArgument(p));
            if (!child) return;
            // Passed as not nested: the child is the top of what was added, and OnLayerAdded walks
            // its contents itself.
            if (id == kDispIdGroupLayerAdded) OnLayerAdded(Map.get(), g.get(), child.get(), false);
            else if (id == kDispIdGroupLayerRemoved)
                OnLayerRemoved(Map.get(), g.get(), child.get(), false);
        });
        if (s.groupSink->advise(layer)) groupSinks_.push_back(std::move(s));
    }
    if (!group) return;
    for (int32_t i = 0; i < group->count(); ++i) {
        auto m = group->layer(i);
        if (m && m.query<IGroupLayer>()) AddGroupLayerSinks(m.get());
    }
}

void CMapFrameData::RemoveGroupLayerSinks(IMapLayer* layer)
{
    auto identity = kv::com::query<IUnknown>(layer);
    for (auto it = groupSinks_.begin(); it != groupSinks_.end(); ++it) {
        if (kv::com::sameObject(it->identity.get(), identity.get())) {
            it->groupSink->unadvise();
            groupSinks_.erase(it);
            // Erasing invalidates the iterator, so the loop has to end here. The walk below still
            // runs and relies on the group holding its members.
            break;
        }
    }
    auto group = kv::com::query<ILayerGroup>(layer);
    if (!group) return;
    for (int32_t i = 0; i < group->count(); ++i) {
        auto m = group->layer(i);
        if (m && m.query<IGroupLayer>()) RemoveGroupLayerSinks(m.get());
    }
}

// Handles an added layer and, for a group, its whole contents; nested marks the calls made for
// those contents. The view hears of the members before it hears of their group. AddedLayerCount
// grows by one per layer visited, groups included, which onGeneralMapEvent relies on.
void CMapFrameData::OnLayerAdded(IMap* map, ILayerGroup* group, IMapLayer* layer, bool nested)
{
    if (!layer) return;
    ++AddedLayerCount;
    const bool moving = OwnerView && OwnerView->movingLayers();
    if (nested || !moving) {
        if (auto features = kv::com::query<IFeatureLayer>(layer)) {
            addFeatureLayerSink(layer);
            // Listed for snapping at once (snapping to it is off until chosen).
            if (LayerSnap) LayerSnap->addLayer(features.get());
        } else if (kv::com::query<IGroupLayer>(layer)) {
            // The outermost call has already followed the subgroups, so nested calls skip this.
            if (!nested) AddGroupLayerSinks(layer);
            if (auto sub = kv::com::query<ILayerGroup>(layer))
                for (int32_t i = 0; i < sub->count(); ++i)
                    if (auto m = sub->layer(i)) OnLayerAdded(map, sub.get(), m.get(), true);
        }
    }
    if (OwnerView) OwnerView->OnLayerAdded(map, group, layer, nested);
}

// Mirrors OnLayerAdded: members are reported to the view before their group. During a move the
// walk is skipped and just the moved layer is reported.
void CMapFrameData::OnLayerRemoved(IMap* map, ILayerGroup* group, IMapLayer* layer, bool nested)
{
    if (!layer) return;
    const bool moving = OwnerView && OwnerView->movingLayers();
    if (nested || !moving) {
        if (auto features = kv::com::query<IFeatureLayer>(layer)) {
            removeFeatureLayerSink(layer);
            // A layer that left the map is never snapped to again.
            if (LayerSnap) LayerSnap->removeLayer(features.get());
        } else if (kv::com::query<IGroupLayer>(layer)) {
            if (!nested) RemoveGroupLayerSinks(layer);
            if (auto sub = kv::com::query<ILayerGroup>(layer))
                for (int32_t i = 0; i < sub->count(); ++i)
                    if (auto m = sub->layer(i)) OnLayerRemoved(map, sub.get(), m.get(), true);
        }
    }
    if (OwnerView) OwnerView->OnLayerRemoved(map, group, layer, nested);
}

void CMapFrameData::onGeneralMapEvent(DISPID id, DISPPARAMS* params)
{
    auto group = Map.query<ILayerGroup>();
    if (id == kDispIdLayerAdded) {
        auto layer = kv::com::query<IMapLayer>(eventObjectArgument(params));
        if (!layer) return;
        AddedLayerCount = 0;
        OnLayerAdded(Map.get(), group.get(), layer.get(), false);
        std::vector<ComPtr<IMapLayer>> all;
        CollectMapLayers(group.get(), all, false);
        // Equal counts mean that everything in the map came with this event. A group of two layers
        // put into an empty map counts 3 on both sides; with one layer there before, the map holds
        // 4 against 3 added.
        if (static_cast<int32_t>(all.size()) == AddedLayerCount) {
            // The map was empty before: take the first layer's system and show it whole.
            if (DisplayTransformation && !DisplayTransformation->spatialReference()) {
                auto first = all.empty() ? layer : all.front();
                if (auto ds = first.query<IVovDataset>())
                    if (auto sr = ds->spatialReference()) DisplayTransformation->setSpatialReference(sr.get());
            }
            // The map may have taken its system from the layer on its own: the
            // status bar names whatever the display now has.
            documentFrame().showCoordinateSystemName();
            documentFrame().zoomExtentCommand(kv::ids::ID_FULL_EXTENT);
        }
    } else if (id == kDispIdLayerRemoved) {
        auto layer = kv::com::query<IMapLayer>(eventObjectArgument(params));
        if (layer) OnLayerRemoved(Map.get(), group.get(), layer.get(), false);
    } else if (id == kDispIdExtentChanged) {
        if (DisplayTransformation) {
            const WKSPoint c = DisplayTransformation->centre();
            // Centre and scale are enough to restore a view, and they feed the history behind
            // Previous and Next Extent.
            ZoomExtents.AddExtent(c.x, c.y, DisplayTransformation->scaleRatio());
        }
    }
}

// Gives 11 for a geographic system and a code by metres per unit for a projected one; a system of
// neither kind leaves the stored MapUnit as it was. Needs a display transformation.
int32_t CMapFrameData::GetMapUnit()
{
    kv::com::checkPointer<IDisplayTransformation>(DisplayTransformation.get());
    auto sr = DisplayTransformation->spatialReference();
    if (sr.query<IGeographicCoordinateSystem>()) {
        MapUnit = 11;
    } else if (auto pcs = sr.query<IProjectedCoordinateSystem>()) {
        const double m = pcs->linearUnit() ? pcs->linearUnit()->metersPerUnit() : 0.0;
        struct Row {
            double metres;
            int32_t code;
        };
        static constexpr Row rows[] = {{0.001, 1}, {0.01, 2}, {0.1, 3}, {1, 4}, {1000, 5}, {0.0254, 6}, {0.3048, 7}, {0.9144, 8}, {1609.35, 9}, {1852, 10}, {0.0003527777, 14}};
        MapUnit = 0;
        for (const Row& r : rows)
            if (m == r.metres) MapUnit = r.code;
    }
    return MapUnit;
}

// Zero or a positive number is stored as given, and -99 or below stands for the scale now shown:
// at 1:24000, -99 stores 24000. Values between, such as -5, raise E_INVALIDARG.
void CMapFrameData::SetReferenceScale(double scale)
{
    // The finite test is needed for NaN, which fails both comparisons and would otherwise be
    // stored.
    if (!std::isfinite(scale) || (scale < 0 && scale > -99))
        throw kv::com::ComError(E_INVALIDARG, IUnknown::iid,
                                "A reference scale is 0 (none) or a positive number; " + kv::com::doubleToChars(scale) +
                                    " is neither.");
    if (scale <= -99) {
        kv::com::checkPointer<IDisplayTransformation>(DisplayTransformation.get());
        scale = DisplayTransformation->scaleRatio();
    }
    ReferenceScale = scale;
    // A transformation without IReferenceScale is passed over; the frame still keeps the value.
    if (auto rs = DisplayTransformation.query<IReferenceScale>()) rs->setReferenceScale(scale);
}

// The display is made at the first call and then reused. Colour, drawing mode, transformation and
// label placer are set again at every call, so changed frame fields take effect with the next one.
kv::com::ComPtr<IDisplay> CMapFrameData::GetDisplay()
{
    if (!FrameDisplay) FrameDisplay = kv::com::createInstance<IDisplay>(kv::engine::CLSID_Display);
    FrameDisplay->setBackgroundColor(BkColor);
    FrameDisplay->setRop2(ROP2);
    FrameDisplay->setTransformation(DisplayTransformation.get());
    FrameDisplay->setLabelPlacer(LabelPlacer.get());
    return FrameDisplay;
}

// Counts over the followed feature layers, so a layer whose selection sink could not be advised is
// left out. Layers with 3, 0 and 2 selected features give 5 and append two entries to layers,
// which may be null and is not cleared.
int32_t CMapFrameData::CountSelectedFeatures(std::vector<ComPtr<IMapLayer>>* layers)
{
    int32_t total = 0;
    for (auto& s : featureSinks_) {
        auto sel = s.layer.query<IFeatureSelection>();
        const int32_t n = sel ? sel->count() : 0;
        if (n > 0) {
            total += n;
            if (layers) layers->push_back(s.layer);
        }
    }
    return total;
}
