#pragma once
// Raster datasets: size, bands, cell type, no-data, georeferencing, block
// reading and pyramids (overviews).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/geometry/IGeometry.h"
#include "platform/com/ComPtr.h"

// Pixel types: 0 unknown, 1 u8, 2 u16, 3 i16, 4 u32, 5 i32, 6 f32, 7 f64,
// 8-11 complex, 12 u64, 13 i64 (GDAL's order).
struct IRasterBand : IUnknown {
    static constexpr IID iid = kv::com::guid("{1B2C3D4E-5F60-4718-8A9B-ACBDCEDFE0F1}");
    using Base = IUnknown;
    virtual int32_t pixelType() = 0;
    virtual std::optional<double> noData() = 0;
    virtual void blockSize(int32_t& columns, int32_t& rows) = 0;
    // Reads a window resampled to bufColumns x bufRows values, row by row.
    virtual void read(int32_t column, int32_t row, int32_t columns, int32_t rows, int32_t bufColumns,
                      int32_t bufRows, std::vector<double>& out) = 0;
    // The colour table entries as 0x00BBGGRR (red in the low byte); empty without one.
    virtual std::vector<uint32_t> colorMap() = 0;
    // The value of the cell under the map point x, y (in the raster's own
    // system; a raster without georeference lies in pixel space with y up,
    // as raster layers draw it): none outside the raster and on a no-data or
    // NaN cell. Reads through the band's block cache.
    virtual std::optional<double> valueAt(double x, double y) = 0;
};

struct IRaster : IUnknown {
    static constexpr IID iid = kv::com::guid("{28F5A345-57C3-4667-AD08-72DD7D2EB205}");
    using Base = IUnknown;
    virtual int32_t bandCount() = 0;
    // 0-based; E_INVALIDARG out of range.
    virtual kv::com::ComPtr<IRasterBand> band(int32_t index) = 0;
};

struct IRasterDataset : IUnknown {
    static constexpr IID iid = kv::com::guid("{2C3D4E5F-6071-4829-9BAC-BDCEDFE0F102}");
    using Base = IUnknown;
    virtual int32_t columns() = 0;
    virtual int32_t rows() = 0;
    virtual int32_t pixelType() = 0;
    virtual std::optional<double> noData() = 0;
    // x = gt[0] + col*gt[1] + row*gt[2]; y = gt[3] + col*gt[4] + row*gt[5]; a
    // raster without georeference lies in pixel space with y up.
    virtual std::array<double, 6> geoTransform() = 0;
    virtual double cellWidth() = 0;
    virtual double cellHeight() = 0;
};

struct IRasterSource : IUnknown {
    static constexpr IID iid = kv::com::guid("{36868B16-FEE5-46DE-B8A9-7249153F9033}");
    using Base = IUnknown;
    virtual std::string path() = 0;
};

// progress(fraction 0..1) returns false to cancel.
using RasterProgress = std::function<bool(double fraction)>;

struct IRasterPyramids : IUnknown {
    static constexpr IID iid = kv::com::guid("{3D4E5F60-7182-493A-ACBD-CEDFE0F10213}");
    using Base = IUnknown;
    virtual bool hasPyramids() = 0;
    // Builds overview levels 2, 4, 8, ... down to about 256 cells; a cancel
    // raises E_ABORT.
    virtual void buildPyramids(const RasterProgress& progress) = 0;
};
