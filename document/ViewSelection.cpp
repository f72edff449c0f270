// Selecting features on the map: one shape applied to every layer of the
// active map under the interactive selection mode (a click picks a single
// feature), and the Selection menu's commands that clear, zoom and pan to the
// selection and select with the selected graphics.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "common/data/FeatureAccess.h"
#include "common/graphics/GraphicElements.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/data/ITableSource.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// The combination code the interactive selection mode stands for.
int methodOfMode(int mode)
{
    switch (mode) {
    case ID_SELECTION_MODE_APPEND: return kSelectAdd;
    case ID_SELECTION_MODE_REMOVE:
    case ID_SELECTION_MODE_SELECT_FROM: return kSelectKeepCommon;
    default: return kSelectReplace;
    }
}

// The rectangle relation of the options: partly or wholly within (6), wholly
// within (3), or the rectangle within the feature (7); anything else intersects.
int32_t relationOfSetting(int code)
{
    return code == kRelationFeatureWithinShape || code == kRelationShapeWithinFeature ? code : kRelationIntersects;
}

std::vector<int32_t> selectedIds(IFeatureSelection* selection)
{
    std::vector<int32_t> ids;
    const int32_t n = std::max<int32_t>(0, selection->count());
    ids.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) ids.push_back(selection->idAt(i));
    return ids;
}

void unionInto(WKSEnvelope& all, bool& any, const WKSEnvelope& e)
{
    if (std::isnan(e.minx) || std::isnan(e.maxx)) return;
    if (!any) {
        all = e;
        any = true;
        return;
    }
    all.minx = std::min(all.minx, e.minx);
    all.miny = std::min(all.miny, e.miny);
    all.maxx = std::max(all.maxx, e.maxx);
    all.maxy = std::max(all.maxy, e.maxy);
}

}  // namespace

std::vector<ComPtr<IMapLayer>> CKestrava3View::DrawnLayers()
{
    LayerArray drawn;
    auto map = GetActiveMap();
    auto t = displayTransformation();
    const double ratio = t ? t->scaleRatio() : 0;
    CollectDrawnLayers(map.query<ILayerGroup>().get(), drawn, ratio > 0 ? 1.0 / ratio : 0);
    return drawn;
}

void CKestrava3View::SelectFeaturesByShape(IGeometry* shape, int method, bool click, bool editedLayersOnly,
                                           IUnknown* editTarget)
{
    auto map = GetActiveMap();
    if (!shape || !map) return;
    const int mode = document() ? document()->interactiveSelectionMode : ID_SELECTION_MODE_NEW;
    if (method < 0) method = methodOfMode(mode);
    ComPtr<IGeometry> query(shape);
    if (auto t = displayTransformation())
        if (auto sr = t->spatialReference()) {
            query = shape->clone();
            query->setSpatialReference(sr.get());
        }
    const int32_t relation = relationOfSetting(mapViewSettings().selectiontype);

    LayerArray layers;
    CollectLayers(map.query<ILayerGroup>().get(), layers, true, false, true);
    // Selecting for editing picks only what the user sees: a layer in a
    // switched-off group or out of its scale range counts as hidden. The
    // edit target is looked at first, so that a click on it picks from it
    // whatever other layers of the session lie above.
    std::unordered_set<IUnknown*> drawn;
    if (editedLayersOnly) {
        for (const auto& layer : DrawnLayers()) drawn.insert(kv::com::query<IUnknown>(layer.get()).get());
        if (editTarget)
            std::stable_partition(layers.begin(), layers.end(),
                                  [&](const ComPtr<IMapLayer>& l) { return kv::com::sameObject(l.get(), editTarget); });
    }
    bool picked = false;
    for (auto& layer : layers) {
        auto selection = layer.query<IFeatureSelection>();
        const bool shown = editedLayersOnly ? drawn.count(kv::com::query<IUnknown>(layer.get()).get()) > 0 : layer->visible();
        if (!shown) {
            if (mode == ID_SELECTION_MODE_NEW && selection) selection->clear();
            continue;
        }
        auto featureLayer = layer.query<IFeatureLayer>();
        if (!featureLayer || !selection) continue;
        const int32_t before = std::max<int32_t>(0, selection->count());
        if (!selection->selectable()) {
            selection->clear();
            continue;
        }
        // Selecting for editing leaves the layers outside the edit session
        // out; a new selection takes theirs away.
        if (editedLayersOnly && !IsLayerBeingEdited(layer.get())) {
            if (method == kSelectReplace) selection->clear();
            continue;
        }
        if (picked) {
            if (method != kSelectAdd && method != kSelectToggle) selection->clear();
            continue;
        }
        // The shape in the layer's own system.
        ComPtr<IGeometry> layerShape = query;
        auto dataset = kv::com::query<IVovDataset>(featureLayer->featureClass().get());
        if (auto layerSr = dataset ? dataset->spatialReference() : ComPtr<ISpatialReference>();
            layerSr && query->spatialReference())
            layerShape = query->project(layerSr.get());
        auto filter = kv::com::make<kv::engine::GeometryFilter>();
        filter->setGeometry(layerShape.get());
        filter->setSpatialRelation(relation);
        const std::vector<int32_t> remembered = click ? selectedIds(selection.get()) : std::vector<int32_t>();

        ComPtr<IFeatureFilter> applied(static_cast<IFeatureFilter*>(filter.get()));
        if (mode == ID_SELECTION_MODE_REMOVE) {
            // Remove keeps what the shape does not meet.
            auto wrapper = kv::com::createInstance<ISelectionQuery>(kv::engine::CLSID_SelectionQuery);
            wrapper->setFilter(applied.get());
            wrapper->setMethod(3);
            applied = wrapper.query<IFeatureFilter>();
        }
        selection->select(applied.get(), method);
        if (!click) continue;

        const int32_t after = std::max<int32_t>(0, selection->count());
        // A new selection starts from nothing: whatever the layer holds now
        // the click found here, even when as many were selected before.
        const bool fresh = method == kSelectReplace;
        const int32_t base = fresh ? 0 : before;
        if (after == base) continue;
        if (after < base) {
            if (method == kSelectToggle) picked = false;
            continue;
        }
        if (method != kSelectReplace && method != kSelectAdd && method != kSelectToggle) continue;
        picked = true;
        if (after < 2) continue;
        // The click adds exactly one feature: the last of the newly selected
        // in the selection's order.
        std::unordered_set<int32_t> kept(remembered.begin(), remembered.end());
        int32_t newest = -1;
        for (int32_t i = after - 1; i >= 0; --i) {
            const int32_t id = selection->idAt(i);
            if (!kept.count(id)) {
                newest = id;
                break;
            }
        }
        // A new selection of features all selected before keeps the last.
        if (newest < 0 && fresh) newest = selection->idAt(after - 1);
        auto ids = kv::com::make<kv::engine::SpatialFilter>();
        if (method == kSelectAdd || method == kSelectToggle)
            for (int32_t id : remembered) ids->addId(id);
        if (newest >= 0) ids->addId(newest);
        selection->clear();
        selection->select(ids.get(), kSelectReplace);
    }
}

void CKestrava3View::SelectFeaturesByClickOrBox(const QRect& pixels, bool shift, bool editedLayersOnly,
                                                IUnknown* editTarget)
{
    auto t = displayTransformation();
    if (!t) return;
    const QRect box = pixels.normalized();
    const bool click = box.width() <= 1 && box.height() <= 1;
    // The tolerance widens the box on every side; a box still without size gets a pixel.
    const int tolerance = std::clamp(mapViewSettings().selectiontolerance, 0, 100);
    QRectF area(box.left() - tolerance, box.top() - tolerance, box.width() - 1 + 2 * tolerance,
                box.height() - 1 + 2 * tolerance);
    if (area.width() <= 0) area.setWidth(1);
    if (area.height() <= 0) area.setHeight(1);
    const WKSPoint a = t->deviceToMap(area.left(), area.top());
    const WKSPoint b = t->deviceToMap(area.right(), area.bottom());
    auto envelope = kv::engine::makeEnvelope(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                                             std::max(a.y, b.y), t->spatialReference().get());
    SelectFeaturesByShape(envelope.get(), shift ? kSelectToggle : -1, click, editedLayersOnly, editTarget);
    selectedCount_ = -1;
    RefreshActiveView(0);
}

void CKestrava3View::OnSelectFeaturesAtPoint()
{
    // As a click of the Select Features tool where the menu was opened.
    SelectFeaturesByClickOrBox(QRect(context_.point, QSize(1, 1)), false);
}

void CKestrava3View::ClearSelection()
{
    auto map = GetActiveMap();
    if (!map) return;
    LayerArray layers;
    CollectLayers(map.query<ILayerGroup>().get(), layers, true, false, true);
    for (auto& layer : layers) {
        if (auto selection = layer.query<IFeatureSelection>()) {
            if (selection->count() > 0) selection->clear();
        } else if (auto table = layer.query<ITableSelection>()) {
            if (table->count() > 0) table->clear();
        }
    }
    selectedCount_ = 0;
}

void CKestrava3View::CollectFeatureLayers(std::vector<ComPtr<IFeatureLayer>>& out, bool selectedOnly, bool editableOnly,
                                          bool includeHidden)
{
    auto map = GetActiveMap();
    if (!map) return;
    LayerArray layers;
    CollectLayers(map.query<ILayerGroup>().get(), layers, true, false, includeHidden);
    for (auto& layer : layers) {
        auto featureLayer = layer.query<IFeatureLayer>();
        if (!featureLayer) continue;
        if (selectedOnly) {
            auto selection = layer.query<IFeatureSelection>();
            if (!selection || selection->count() <= 0) continue;
        } else if (editableOnly && !IsLayerEditable(layer.get(), false)) {
            continue;
        }
        out.push_back(featureLayer);
    }
}

ComPtr<IEnvelope> CKestrava3View::GetSelectionEnvelope()
{
    // Selections inside group layers count as well: the envelope is that of
    // everything Clear Selection would clear.
    std::vector<ComPtr<IFeatureLayer>> layers;
    CollectFeatureLayers(layers, true, false, true);
    auto t = displayTransformation();
    auto target = t ? t->spatialReference() : ComPtr<ISpatialReference>();
    WKSEnvelope all{};
    bool any = false;
    for (auto& layer : layers) {
        ComPtr<IEnvelope> e = GetLayerSelectionEnvelope(layer.get());
        if (!e) continue;
        ComPtr<IGeometry> shown(e.query<IGeometry>());
        if (target && shown->spatialReference()) shown = shown->project(target.get());
        if (shown) unionInto(all, any, shown->extent2D());
    }
    if (!any) return {};
    return kv::engine::makeEnvelope(all.minx, all.miny, all.maxx, all.maxy, target.get());
}

void CKestrava3View::registerSelectionCommands()
{
    onCommandRange(ID_SELECTION_MODE_NEW, ID_SELECTION_MODE_SELECT_FROM, [this](int id) {
        if (auto* d = document()) d->interactiveSelectionMode = id;
    });
    onUpdateRange(ID_SELECTION_MODE_NEW, ID_SELECTION_MODE_SELECT_FROM, [this](kv::framework::CmdUI& ui) {
        auto* d = document();
        ui.Enable(d != nullptr);
        ui.SetCheck(d && d->interactiveSelectionMode == ui.id());
    });

    onCommand(ID_SELECTION_CLEAR, [this] {
        CMapFrameData* f = GetMapFrame(-99);
        ClearSelection();
        RefreshActiveView(f && f->IsEditing ? 1 : 0);
    });
    onUpdate(ID_SELECTION_CLEAR, [this](kv::framework::CmdUI& ui) {
        if (!IsNavigationEnabled(ui.id())) {
            ui.SetCheck(0);
            ui.Enable(false);
            return;
        }
        if (selectedCount_ < 0) {
            CMapFrameData* f = GetMapFrame(-99);
            selectedCount_ = f ? f->CountSelectedFeatures() : 0;
        }
        bool on = selectedCount_ > 0;
        if (!on)
            if (auto map = GetActiveMap()) {
                LayerArray layers;
                CollectLayers(map.query<ILayerGroup>().get(), layers, true, false, true);
                for (auto& layer : layers)
                    if (auto table = layer.query<ITableSelection>(); table && table->count() > 0) on = true;
            }
        ui.Enable(on);
    });

    onCommand(ID_SELECTION_ZOOM_TO_SELECTED_FEATURES, [this] {
        if (auto e = GetSelectionEnvelope()) ZoomToGeometry(e.query<IGeometry>().get(), false);
    });
    onCommand(ID_SELECTION_PAN_TO_SELECTED_FEATURES, [this] {
        if (auto e = GetSelectionEnvelope()) {
            const WKSEnvelope b = e->extent2D();
            PanToPoint((b.minx + b.maxx) / 2, (b.miny + b.maxy) / 2);
        }
    });
    for (int id : {ID_SELECTION_ZOOM_TO_SELECTED_FEATURES, ID_SELECTION_PAN_TO_SELECTED_FEATURES})
        onUpdate(id, [this](kv::framework::CmdUI& ui) {
            if (!IsNavigationEnabled(ui.id())) {
                ui.SetCheck(0);
                ui.Enable(false);
                return;
            }
            if (selectedCount_ < 0) {
                CMapFrameData* f = GetMapFrame(-99);
                selectedCount_ = f ? f->CountSelectedFeatures() : 0;
            }
            ui.Enable(selectedCount_ > 0);
        });

    onCommand(ID_SELECTION_BY_GRAPHICS, [this] {
        auto elements = GetActiveMap().query<IMapElements>();
        auto graphics = elements ? FindGraphicsLayer(elements.get()) : ComPtr<IGraphicsLayer>();
        auto selection = graphics.query<IElementSelection>();
        if (!selection) return;
        // Under New Selection the first element starts the selection and the
        // others add to it, so every selected element counts, not only the last.
        const bool fresh = document() && document()->interactiveSelectionMode == ID_SELECTION_MODE_NEW;
        bool first = true;
        for (int32_t i = 0; i < selection->selectedCount(); ++i) {
            auto element = selection->selected(i);
            auto shape = element ? element->geometry() : ComPtr<IGeometry>();
            if (!shape) continue;
            SelectFeaturesByShape(shape.get(), fresh && !first ? kSelectAdd : -1, false);
            first = false;
        }
        selectedCount_ = -1;
        RefreshActiveView(0);
    });
    onUpdate(ID_SELECTION_BY_GRAPHICS, [this](kv::framework::CmdUI& ui) { ui.Enable(graphicsSelected()); });
}
