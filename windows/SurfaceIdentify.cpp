// Elevation, slope and aspect of a surface layer at the centre of an
// identify's search area.
#include <charconv>
#include <cmath>

#include "engine/carto/IMapLayer.h"
#include "engine/carto/ISurfaceLayer.h"
#include "engine/data/ITableSource.h"
#include "common/layers/PointInLayerSystem.h"
#include "windows/RasterIdentify.h"

using kv::com::ComPtr;

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;

// As "%f": six decimals, with a point as decimal sign in any locale.
std::string fixedText(double v)
{
    // The longest double needs 317 characters here (sign, 309 digits, point, six decimals), so the
    // conversion cannot run out of room.
    char buffer[512];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6);
    return std::string(buffer, r.ptr);
}
}  // namespace

bool IsSurfaceLayer(IMapLayer* layer)
{
    // Having the interface is not enough: the layer must also report that it is a surface.
    auto surface = kv::com::query<ISurfaceLayer>(layer);
    return surface && surface->isSurface();
}

std::optional<LayerIdentifyResult> IdentifySurfaceLayer(IMapLayer* layer, const WKSEnvelope& search,
                                                        ISpatialReference* displaySr, bool isPoint)
{
    auto surface = kv::com::query<ISurfaceLayer>(layer);
    if (!surface) return std::nullopt;
    const WKSPoint centre{(search.minx + search.maxx) / 2, (search.miny + search.maxy) / 2};
    // A copy is converted in place, so centre stays in display coordinates for the item's point.
    WKSPoint at = centre;
    if (!PointToLayerSystem(layer, displaySr, at)) return std::nullopt;
    double aspect = 0, slope = 0, elevation = 0;
    surface->surfaceAt(at.x, at.y, &aspect, &slope, &elevation);
    // NaN elevation marks a point without data; the zeros set above would pass as a real reading.
    if (std::isnan(elevation)) return std::nullopt;
    // Slope and aspect are scaled from radians: a slope of 0.785398 is listed as about 45 degrees.
    const std::string texts[3] = {fixedText(elevation), fixedText(slope * kDegreesPerRadian),
                                  fixedText(aspect * kDegreesPerRadian)};
    static const char* const kNames[3] = {"Elevation", "Slope", "Aspect"};

    LayerIdentifyResult result;
    result.item = std::make_unique<CIdentityItem>();
    CIdentityItem& item = *result.item;
    item.kind = IdentityKind::Surface;
    if (isPoint) item.point = centre;
    auto infos = kv::com::query<IFieldInfos>(layer);
    if (infos) {
        // A display field named like one of the three readings gives way to its value; another
        // name stays as the text, and without field infos the text is empty.
        result.nodeText = infos->displayField();
        for (int i = 0; i < 3; ++i)
            if (result.nodeText == kNames[i]) result.nodeText = texts[i];
    }
    for (int i = 0; i < 3; ++i) {
        // Entries 0 to 2 are matched by position to elevation, slope and aspect. Caption and value
        // are skipped or added together, which keeps the two lists parallel.
        ComPtr<IFieldInfo> info = infos ? infos->entry(i) : ComPtr<IFieldInfo>();
        if (info && info->hidden()) continue;
        item.captions.push_back(info ? info->alias() : kNames[i]);
        item.values.push_back(texts[i]);
    }
    return result;
}
