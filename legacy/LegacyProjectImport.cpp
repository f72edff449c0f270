#include "legacy/LegacyProjectImport.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/carto/CadLayer.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/carto/IRasterAdjustments.h"
#include "engine/carto/RasterDisplayFilter.h"
#include "engine/geometry/ISpatialReference.h"
#include "engine/geometry/SpatialReferences.h"
#include "legacy/LegacyFeatureLayerConversion.h"
#include "legacy/LegacyImageConversion.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"

namespace kv::legacy {

namespace {

using kv::com::ComPtr;

// The scale denominator a stored ratio gives (a ratio is a scale's
// reciprocal); none for a ratio of 0 (no limit). A ratio whose reciprocal is
// no positive finite number (negative, not a number, or so small that its
// reciprocal overflows) is left out and named: a scale limit of infinity
// would be saved as no number, and no document holding it could be opened.
std::optional<double> scaleOfRatio(const LegacyLayerRecord& r, double ratio, const char* which, QStringList& leftOut)
{
    if (ratio == 0) return std::nullopt;
    const double scale = 1.0 / ratio;
    if (scale > 0 && std::isfinite(scale)) return scale;
    leftOut << QStringLiteral("The layer \"%1\": its %2-scale ratio %3 gives no usable scale (1 divided by it is not a "
                             "positive finite number); the layer was given no %4 scale")
                   .arg(r.name, QLatin1String(which), QString::fromStdString(kv::com::doubleToChars(ratio)),
                        QLatin1String(std::strcmp(which, "maximum") == 0 ? "minimum" : "maximum"));
    return std::nullopt;
}

// What every layer takes from the common part of its record.
void applyCommon(const LegacyLayerRecord& r, IMapLayer* layer, QStringList& leftOut)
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
    if (const auto scale = scaleOfRatio(r, r.maxRatio, "maximum", leftOut)) layer->setMinimumScale(*scale);
    if (const auto scale = scaleOfRatio(r, r.minRatio, "minimum", leftOut)) layer->setMaximumScale(*scale);
    // The layer's further text is what its readers are told about it.
    if (!r.thirdText.isEmpty())
        if (auto described = ComPtr<IMapLayer>(layer).query<ILayerDescription>())
            described->setDescription(r.thirdText.toStdString());
}

// The plug-ins of the old program that served CAD drawings as feature layers.
bool isCadPlugin(const QString& id)
{
    return id == QLatin1String("FFF9BC8B-3E8F-4142-8642-A7F2BB87B5DA") ||
           id == QLatin1String("06985892-77A7-40FE-8E9E-92838EC958BA");
}

struct ConversionState {
    QStringList& leftOut;
    // The old plug-in layers of drawings took the drawing's sub-layers 0, 1
    // and 2 in turn; counted afresh for each import.
    int pluginSubLayer = 0;
};

ComPtr<IMapLayer> convertNode(const LegacyLayerNode& node, ConversionState& state);

// A group's children in file order. The old program showed each kind of
// entity of a drawing as a layer of its own; they come together in one CAD
// layer of the drawing, at the place of the first of them, each giving its
// settings to its own sub-layer. Sub-layers no old layer showed stay hidden.
std::vector<ComPtr<IMapLayer>> convertChildren(const std::vector<LegacyLayerNode>& nodes, ConversionState& state)
{
    std::vector<ComPtr<IMapLayer>> out;
    struct Drawing {
        ComPtr<IMapLayer> layer;
        std::vector<bool> shown;
    };
    std::vector<std::pair<QString, Drawing>> drawings;
    for (const LegacyLayerNode& node : nodes) {
        const LegacyLayerKind kind = legacyLayerKind(node.code);
        const bool cadPlugin = kind == LegacyLayerKind::UserFeature && node.feature && isCadPlugin(node.feature->pluginId);
        if (kind != LegacyLayerKind::Cad && !cadPlugin) {
            if (auto layer = convertNode(node, state)) out.push_back(layer);
            continue;
        }
        const QString what = kind == LegacyLayerKind::Cad ? QStringLiteral("The CAD drawing layer")
                                                          : QStringLiteral("The plug-in CAD layer");
        auto found = std::find_if(drawings.begin(), drawings.end(),
                                  [&](const auto& d) { return d.first == node.record.path; });
        if (found == drawings.end()) {
            Drawing d;
            try {
                d.layer = kv::engine::makeCadLayer(node.record.path.toStdString());
            } catch (const std::exception& e) {
                const QString why = QFileInfo(node.record.path).isFile()
                                        ? QString::fromStdString(kv::com::errorText(e))
                                        : QStringLiteral("the drawing cannot be found");
                state.leftOut << QStringLiteral("%1 \"%2\" (%3): %4").arg(what, node.record.name, node.record.path, why);
                continue;
            }
            d.shown.assign(d.layer.query<ILayerGroup>()->count(), false);
            out.push_back(d.layer);
            drawings.emplace_back(node.record.path, std::move(d));
            found = drawings.end() - 1;
        }
        Drawing& d = found->second;
        int index = 0;
        if (kind == LegacyLayerKind::Cad) {
            index = legacyCadSubLayer(node.code);
        } else {
            index = state.pluginSubLayer;
            state.pluginSubLayer = (state.pluginSubLayer + 1) % 3;
        }
        auto parts = d.layer.query<ILayerGroup>();
        if (index >= parts->count()) continue;
        auto part = parts->layer(index);
        applyCommon(node.record, part.get(), state.leftOut);
        d.shown[index] = d.shown[index] || part->visible();
        for (int i = 0; i < parts->count(); ++i) parts->layer(i)->setVisible(d.shown[i]);
        if (!node.entities.empty() || !node.blocks.empty())
            state.leftOut << QStringLiteral("%1 \"%2\" (%3): its values of %4 entities and %5 blocks have no counterpart "
                                            "in this program")
                                 .arg(what, node.record.name, node.record.path)
                                 .arg(node.entities.size())
                                 .arg(node.blocks.size());
    }
    return out;
}

ComPtr<IMapLayer> convertNode(const LegacyLayerNode& node, ConversionState& state)
{
    QStringList& leftOut = state.leftOut;
    switch (legacyLayerKind(node.code)) {
    case LegacyLayerKind::Group: {
        auto group = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
        applyCommon(node.record, group.get(), leftOut);
        auto children = group.query<ILayerGroup>();
        // add() puts a layer on top: the last child first, so the first ends on top.
        const auto converted = convertChildren(node.children, state);
        for (auto it = converted.rbegin(); it != converted.rend(); ++it) children->add(it->get());
        return group;
    }
    case LegacyLayerKind::Feature: {
        auto layer = makeLegacyFeatureLayer(node, leftOut);
        applyCommon(node.record, layer.get(), leftOut);
        return layer;
    }
    case LegacyLayerKind::Image: {
        auto layer = makeLegacyImageLayer(node, leftOut);
        applyCommon(node.record, layer.get(), leftOut);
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
    default:
        return {};
    }
}

}  // namespace

LegacyConversion convertLegacyProject(const LegacyProject& project)
{
    LegacyConversion conversion;
    conversion.leftOut = project.leftOut;
    ConversionState state{conversion.leftOut};
    conversion.layers = convertChildren(project.root.children, state);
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
