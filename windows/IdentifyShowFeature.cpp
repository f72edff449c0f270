// One feature of a layer shown as the identify pane's only result, for the
// attribute table window's Identify command.
#include <QTableWidget>
#include <QTreeWidget>

#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "tables/TableClipboardText.h"
#include "windows/CDlgIdentify.h"

using kv::com::ComPtr;

ComPtr<IFeature> CDlgIdentify::FeatureOf(IMapLayer* layer, int32_t id)
{
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    ComPtr<IFeatureClass> featureClass = featureLayer ? featureLayer->featureClass() : ComPtr<IFeatureClass>();
    if (!featureClass || id < 0) return {};
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter->addId(id);
    ComPtr<IFeatureCursor> cursor = featureClass->search(static_cast<IFeatureFilter*>(filter.get()));
    return cursor ? cursor->next() : ComPtr<IFeature>();
}

bool CDlgIdentify::ShowFeature(IMapLayer* layer, int32_t id, IMap* map, IDisplay* display)
{
    // Looked up first: an id the layer does not hold leaves the user's
    // results as they were.
    ComPtr<IFeature> feature = FeatureOf(layer, id);
    if (!feature) return false;
    ComPtr<IFeatureClass> featureClass = kv::com::query<IFeatureLayer>(layer)->featureClass();
    tree_->clear();
    list_->setRowCount(0);
    nodeIdentities_.clear();
    // The result's fields are read through the layer the map shows.
    SetMapAndDisplay(map, display);
    QTreeWidgetItem* layerNode = findOrAddLayerNode(layer);
    const QString text = featureResultText(feature.get(), displayFieldIndex(layer, featureClass.get()));
    auto item = std::make_unique<CIdentityItem>();
    item->kind = IdentityKind::Feature;
    item->featureClass = featureClass;
    item->fid = id;
    item->feature = feature;
    if (ComPtr<IGeometry> shape = feature->geometry()) {
        const WKSEnvelope e = shape->extent2D();
        item->point = WKSPoint{(e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2};
    }
    const std::optional<WKSPoint> centre = item->point;
    QTreeWidgetItem* node = addResult(layerNode, text, std::move(item));
    listRelatedRecords(node, layer, feature.get());
    layerNode->setExpanded(true);
    // Selecting the result fills the field list and flashes the feature.
    flashOnSelect_ = true;
    tree_->setCurrentItem(node);
    updateResultCount();
    writeXY(centre);
    return true;
}
