// The layer commands of the map pane's context menus: zoom to the marked
// layers, zoom to a layer's visible scale range and set or clear that range.
#include <QString>

#include "app/CMainFrame.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/control/IMapCtrl.h"
#include "engine/data/IFeature.h"
#include "engine/display/IDisplayTransformation.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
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
    if (!view) return 0.0;
    if (ComPtr<IMapCtrl> control = view->mapControl()) return control->mapScale();
    ComPtr<IDisplayTransformation> t = view->displayTransformation();
    const double ratio = t ? t->scaleRatio() : 0.0;
    return ratio > 0 ? 1.0 / ratio : 0.0;
}

void setCurrentScale(CKestrava3View* view, double denominator)
{
    if (ComPtr<IMapCtrl> control = view->mapControl()) {
        control->setMapScale(denominator);
        return;
    }
    if (ComPtr<IDisplayTransformation> t = view->displayTransformation()) t->setScaleRatio(1.0 / denominator);
}

// The scale Zoom To Be Visible goes to: the layer's zoom-out limit when the
// map is shown smaller, else its zoom-in limit when shown larger; 0 when the
// layer already draws at the current scale or has no limits.
double visibleScaleTarget(IMapLayer* layer, double current)
{
    const double maximum = layer->maximumScale(), minimum = layer->minimumScale();
    if (maximum != 0 && current > maximum) return maximum;
    if (minimum != 0 && current < minimum) return minimum;
    return 0.0;
}
}  // namespace

int CWorkSpaceBar::CollectSelectedLayers(std::vector<ComPtr<IMapLayer>>* layers)
{
    int items = 0;
    if (!tree_) return 0;
    for (QTreeWidgetItem* i = NextSelectedItem(nullptr, tree_, true, nullptr); i; i = NextSelectedItem(i, tree_, true, nullptr)) {
        ++items;
        if (auto layer = kv::com::query<IMapLayer>(GetItemObject(i).get()); layer && layers) layers->push_back(layer);
    }
    return items;
}

bool CWorkSpaceBar::layerCommandEnabled(int id, bool& known)
{
    known = true;
    CKestrava3View* v = view();
    switch (id) {
    case ID_VIEW_ZOOM_TO_ACTIVE_LAYERS:
        return v && (!frame_ || frame_->IsNavigationEnabled(id));
    case ID_LAYER_ZOOM_TO_BE_VISIBLE: {
        if (!v || (frame_ && !frame_->IsNavigationEnabled(id))) return false;
        auto layer = GetSelectedLayer().query<IMapLayer>();
        if (!layer || (layer->maximumScale() == 0 && layer->minimumScale() == 0)) return false;
        ComPtr<IDisplayTransformation> t = v->displayTransformation();
        if (!t || !t->spatialReference()) return false;
        return visibleScaleTarget(layer.get(), currentScale(v)) != 0;
    }
    case ID_LAYER_SET_AS_MINIMUM_VISIBLE_SCALE:
    case ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE: {
        if (!v || !(currentScale(v) > 0)) return false;
        ComPtr<IDisplayTransformation> t = v->displayTransformation();
        CKestrava3Doc* doc = v->document();
        return (t && t->spatialReference()) || (doc && doc->GetActiveMapUnit() != 0);
    }
    case ID_LAYER_CLEAR_VISIBLE_SCALE:
        return true;
    default:
        known = false;
        return false;
    }
}

void CWorkSpaceBar::runLayerCommand(int id)
{
    switch (id) {
    case ID_VIEW_ZOOM_TO_ACTIVE_LAYERS:
        zoomToActiveLayers();
        break;
    case ID_LAYER_ZOOM_TO_BE_VISIBLE:
        zoomToBeVisible();
        break;
    case ID_LAYER_SET_AS_MINIMUM_VISIBLE_SCALE:
    case ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE:
    case ID_LAYER_CLEAR_VISIBLE_SCALE:
        setVisibleScale(id);
        break;
    default:
        break;
    }
}

void CWorkSpaceBar::zoomToActiveLayers()
{
    CKestrava3View* v = view();
    ComPtr<IDisplayTransformation> t = v ? v->displayTransformation() : ComPtr<IDisplayTransformation>();
    if (!t) return;
    ComPtr<ISpatialReference> sr = t->spatialReference();
    std::vector<ComPtr<IMapLayer>> layers;
    CollectSelectedLayers(&layers);
    ComPtr<IEnvelope> all;
    for (const auto& layer : layers) {
        auto data = layer.query<IVovDataset>();
        ComPtr<IEnvelope> extent = data ? data->extent(sr.get()) : ComPtr<IEnvelope>();
        // Layers without an extent are left out.
        if (!extent || extent->isEmpty()) continue;
        if (!all) all = extent->clone().query<IEnvelope>();
        else
            all->unionWith(extent.get());
    }
    if (all) v->ZoomToGeometry(all.get(), false);
}

void CWorkSpaceBar::zoomToBeVisible()
{
    CKestrava3View* v = view();
    auto layer = GetSelectedLayer().query<IMapLayer>();
    if (!v || !layer) return;
    const double target = visibleScaleTarget(layer.get(), currentScale(v));
    if (target == 0) {
        kv::framework::UiSeam::messageBox(QStringLiteral("Scale Error"), QString(), kv::framework::MB_OK, this);
        return;
    }
    setCurrentScale(v, target);
    refreshMainFrame();
}

void CWorkSpaceBar::setVisibleScale(int id)
{
    std::vector<ComPtr<IMapLayer>> layers;
    CollectSelectedLayers(&layers);
    const double scale = id == ID_LAYER_CLEAR_VISIBLE_SCALE ? 0.0 : currentScale(view());
    for (const auto& layer : layers) {
        if (id != ID_LAYER_SET_AS_MAXIMUM_VISIBLE_SCALE) layer->setMinimumScale(scale);
        if (id != ID_LAYER_SET_AS_MINIMUM_VISIBLE_SCALE) layer->setMaximumScale(scale);
    }
    if (layers.empty()) return;
    if (CKestrava3View* v = view()) v->SetDocumentModified();
    // Setting a limit at the current scale changes nothing on screen; clearing may.
    if (id == ID_LAYER_CLEAR_VISIBLE_SCALE) refreshMainFrame();
}
