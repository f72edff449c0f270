#include "legacy/LegacyProjectImport.h"

#include <algorithm>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/carto/IRasterAdjustments.h"
#include "engine/carto/RasterDisplayFilter.h"
#include "engine/geometry/ISpatialReference.h"
#include "engine/geometry/SpatialReferences.h"
#include "legacy/LegacyFeatureLayerConversion.h"
#include "legacy/LegacyImageConversion.h"
#include "platform/com/Activation.h"

namespace kv::legacy {

namespace {

using kv::com::ComPtr;

// What every layer takes from the common part of its record.
void applyCommon(const LegacyLayerRecord& r, IMapLayer* layer)
{
    layer->setName(r.name.toStdString());
    layer->setVisible((r.visible & 0xFFFF) != 0);
    if (const auto byte = legacyTransparencyByte(r.transparency)) {
        auto filter = kv::com::createInstance<IDisplayFilterSettings>(kv::engine::CLSID_DisplayFilter);
        filter->setTransparency(*byte);
        layer->setDisplayFilter(filter.get());
        // The layer draws translucent by its own percent.
        if (auto percent = ComPtr<IMapLayer>(layer).query<ILayerTransparency>())
            percent->setTransparency(std::min<int32_t>(r.transparency, 100));
    }
    // A ratio is a scale's reciprocal: the largest ratio is the smallest denominator.
    if (r.maxRatio > 0) layer->setMinimumScale(1.0 / r.maxRatio);
    if (r.minRatio > 0) layer->setMaximumScale(1.0 / r.minRatio);
    // The layer's further text is what its readers are told about it.
    if (!r.thirdText.isEmpty())
        if (auto described = ComPtr<IMapLayer>(layer).query<ILayerDescription>())
            described->setDescription(r.thirdText.toStdString());
}

ComPtr<IMapLayer> convertNode(const LegacyLayerNode& node, QStringList& leftOut)
{
    switch (legacyLayerKind(node.code)) {
    case LegacyLayerKind::Group: {
        auto group = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
        applyCommon(node.record, group.get());
        auto children = group.query<ILayerGroup>();
        // add() puts a layer on top: the last child first, so the first ends on top.
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            if (auto child = convertNode(*it, leftOut)) children->add(child.get());
        return group;
    }
    case LegacyLayerKind::Feature: {
        auto layer = makeLegacyFeatureLayer(node, leftOut);
        applyCommon(node.record, layer.get());
        return layer;
    }
    case LegacyLayerKind::Image: {
        auto layer = makeLegacyImageLayer(node, leftOut);
        applyCommon(node.record, layer.get());
        return layer;
    }
    case LegacyLayerKind::UserRaster:
        leftOut << QStringLiteral("The plug-in image layer \"%1\" (%2): its plug-in %3 does not exist in this program")
                       .arg(node.record.name, node.record.path, node.image ? node.image->pluginId : QString());
        return {};
    case LegacyLayerKind::UserFeature:
        leftOut << QStringLiteral("The plug-in feature layer \"%1\" (%2): its plug-in %3 does not exist in this program")
                       .arg(node.record.name, node.record.path, node.feature ? node.feature->pluginId : QString());
        return {};
    case LegacyLayerKind::Cad:
        leftOut << QStringLiteral("The CAD drawing layer \"%1\" (%2): CAD drawings cannot be shown")
                       .arg(node.record.name, node.record.path);
        return {};
    default:
        return {};
    }
}

}  // namespace

LegacyConversion convertLegacyProject(const LegacyProject& project)
{
    LegacyConversion conversion;
    conversion.leftOut = project.leftOut;
    for (const LegacyLayerNode& child : project.root.children)
        if (auto layer = convertNode(child, conversion.leftOut)) conversion.layers.push_back(layer);
    if (!project.root.record.wkt.isEmpty())
        conversion.spatialReference =
            kv::engine::makeSpatialReferenceFactory()->createFromWKT(project.root.record.wkt.toStdString());
    return conversion;
}

void addLegacyLayers(const LegacyConversion& conversion, IMap* map)
{
    if (conversion.spatialReference) map->setSpatialReference(conversion.spatialReference.get());
    auto layers = ComPtr<IMap>(map).query<ILayerGroup>();
    for (auto it = conversion.layers.rbegin(); it != conversion.layers.rend(); ++it) layers->add(it->get());
}

}  // namespace kv::legacy
