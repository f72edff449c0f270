/*
 * Lays a raster picture over the map at a chosen opacity, adjusts its colours, and makes and
 * recognises resamplers. A resampler carries no settings: the interface it answers to is the whole
 * choice, which ResamplingKind reads and MakeResampler turns back into an object. AdjustmentTable
 * works out brightness and contrast once for the 256 channel values, so that ApplyAdjustment needs
 * only lookups for each pixel.
 */
#include "engine/carto/RasterDisplayFilter.h"

#include <algorithm>
#include <cmath>

#include <QImage>
#include <QPainter>

#include "engine/carto/CartoXml.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

namespace {
// Each instantiation differs only in its class id and its marker interface Kind. With no state
// there is nothing to load or save, and it is not dirty.
template <const CLSID& Clsid, class Kind>
class Resampler : public kv::com::ComObject<IResampler, Kind, IPersist, IPersistXML> {
public:
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = Clsid;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    void Load(pugi::xml_node) override {}
    void Save(pugi::xml_node) override {}
};
}  // namespace

using BilinearResampler = Resampler<CLSID_BilinearResampler, IBilinearResampler>;
using CubicResampler = Resampler<CLSID_CubicResampler, ICubicResampler>;
using MajorityResampler = Resampler<CLSID_MajorityResampler, IMajorityResampler>;

void RasterDisplayFilter::apply(QPainter* target, const QImage& picture, QPoint origin)
{
    if (!target || transparency_ == 255) return;
    target->save();
    // Multiplies the opacity the painter already has: transparency 51 leaves 204/255 = 0.8, so a
    // painter at 0.5 draws at 0.4.
    target->setOpacity(target->opacity() * (255 - transparency_) / 255.0);
    target->drawImage(origin, picture);
    target->restore();
}

HRESULT RasterDisplayFilter::GetClassID(CLSID* out)
{
    if (!out) return E_POINTER;
    *out = CLSID_DisplayFilter;
    return S_OK;
}

void RasterDisplayFilter::Load(pugi::xml_node e)
{
    const int32_t t = cartoxml::readInt(e, "transparency", 0);
    // Checked before narrowing, since 256 would become 0 in a byte and read as opaque.
    if (t < 0 || t > 255) cartoxml::fail("<" + std::string(e.name()) + ">: the transparency must be 0 to 255.");
    transparency_ = static_cast<uint8_t>(t);
}

void RasterDisplayFilter::Save(pugi::xml_node e) { e.append_attribute("transparency") = int(transparency_); }

int32_t ResamplingKind(IUnknown* resampler)
{
    if (!resampler) return kResampleNearest;
    kv::com::ComPtr<IUnknown> r(resampler);
    if (r.query<IBilinearResampler>()) return kResampleBilinear;
    if (r.query<ICubicResampler>()) return kResampleCubic;
    if (r.query<IMajorityResampler>()) return kResampleMajority;
    return kResampleNearest;
}

kv::com::ComPtr<IUnknown> MakeResampler(int32_t kind)
{
    switch (kind) {
    case kResampleBilinear: return kv::com::ComPtr<IUnknown>(static_cast<IResampler*>(kv::com::make<BilinearResampler>().get()));
    case kResampleCubic: return kv::com::ComPtr<IUnknown>(static_cast<IResampler*>(kv::com::make<CubicResampler>().get()));
    case kResampleMajority: return kv::com::ComPtr<IUnknown>(static_cast<IResampler*>(kv::com::make<MajorityResampler>().get()));
    default: return {};
    }
}

std::array<uint8_t, 256> AdjustmentTable(int32_t brightness, int32_t contrast)
{
    brightness = std::clamp(brightness, -100, 100);
    contrast = std::clamp(contrast, -100, 100);
    // -100 flattens to grey; +100 steepens to nearly a step at the middle.
    const double factor = contrast <= 0 ? (100.0 + contrast) / 100.0 : 100.0 / (100.0 - 0.99 * contrast);
    const double shift = brightness * 2.55;
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        // Contrast 50 gives the factor 100 / 50.5, about 1.98, so 200 becomes about 271 and is
        // held at 255. Contrast -100 gives the factor 0, and without brightness every entry
        // becomes 128.
        const double out = (v - 127.5) * factor + 127.5 + shift;
        table[static_cast<size_t>(v)] = static_cast<uint8_t>(std::clamp(std::lround(out), 0L, 255L));
    }
    return table;
}

void ApplyAdjustment(const std::array<uint8_t, 256>& table, uint32_t* colours, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const uint32_t c = colours[i];
        const uint32_t a = c >> 24;
        // No colour can be recovered from alpha 0, and the divisions below would divide by zero.
        if (a == 0) continue;
        uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        if (a == 255) {
            colours[i] = 0xFF000000u | uint32_t(table[r]) << 16 | uint32_t(table[g]) << 8 | table[b];
            continue;
        }
        // Premultiplied: adjust the straight colour, then premultiply again.
        r = table[std::min(255u, r * 255 / a)] * a / 255;
        // With alpha 128, a stored 64 is 64 * 255 / 128 = 127 straight. If the table leaves 127
        // alone, it goes back as 63, because both divisions round down. The min keeps the index
        // inside the table when a channel exceeds its alpha.
        g = table[std::min(255u, g * 255 / a)] * a / 255;
        b = table[std::min(255u, b * 255 / a)] * a / 255;
        colours[i] = a << 24 | r << 16 | g << 8 | b;
    }
}

void registerRasterDisplayClasses()
{
    auto& r = kv::com::ClassRegistry::instance();
    const uint32_t P = kv::com::ClassPersistable;
    r.registerClass<RasterDisplayFilter>(CLSID_DisplayFilter, "", P);
    r.registerClass<BilinearResampler>(CLSID_BilinearResampler, "", P);
    r.registerClass<CubicResampler>(CLSID_CubicResampler, "", P);
    r.registerClass<MajorityResampler>(CLSID_MajorityResampler, "", P);
}

}  // namespace kv::engine
