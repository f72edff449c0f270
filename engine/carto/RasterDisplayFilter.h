#pragma once
// The display filter of a raster layer: it lays the layer's picture over the
// map at the opacity its transparency byte leaves. Stored in documents with
// the layer. Also the colour table of brightness and contrast, and the
// resampler classes a layer may hold.
#include <array>
#include <cstdint>

#include "engine/carto/IRasterAdjustments.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

inline constexpr CLSID CLSID_DisplayFilter = kv::com::guid("{2C82FAA2-0E1E-43AB-99CA-954CBBF086E6}");
inline constexpr CLSID CLSID_BilinearResampler = kv::com::guid("{86EE74DE-8385-4D5E-9A74-0F53E19ECA82}");
inline constexpr CLSID CLSID_CubicResampler = kv::com::guid("{DD4649C3-4E62-4F83-9D26-8853A71BF645}");
inline constexpr CLSID CLSID_MajorityResampler = kv::com::guid("{3F14756A-EF79-4CF3-B3D6-0B70600AD38B}");

class RasterDisplayFilter : public kv::com::ComObject<IDisplayFilter, IDisplayFilterSettings, IPersist, IPersistXML> {
public:
    void apply(QPainter* target, const QImage& picture, QPoint origin) override;
    uint8_t transparency() override { return transparency_; }
    void setTransparency(uint8_t value) override { transparency_ = value; }

    HRESULT GetClassID(CLSID* out) override;
    HRESULT IsDirty() override { return S_OK; }
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    uint8_t transparency_ = 0;
};

// The resampling kinds, in the order of the image analysis pane's list.
enum RasterResampling : int32_t {
    kResampleNearest = 0,
    kResampleBilinear = 1,
    kResampleCubic = 2,
    kResampleMajority = 3,
};
// The kind of a resampling object (nearest for none or an unknown object).
int32_t ResamplingKind(IUnknown* resampler);
// A new object of the kind; none for nearest neighbour.
kv::com::ComPtr<IUnknown> MakeResampler(int32_t kind);

// What each colour channel value (0..255) becomes under brightness and
// contrast (-100..100 each): contrast stretches around the middle grey,
// brightness shifts by up to the whole range.
std::array<uint8_t, 256> AdjustmentTable(int32_t brightness, int32_t contrast);
// Runs the table over premultiplied 0xAARRGGBB colours in place.
void ApplyAdjustment(const std::array<uint8_t, 256>& table, uint32_t* colours, size_t count);

// Registers the filter and resampler classes as stored in documents.
void registerRasterDisplayClasses();

}  // namespace kv::engine
