#pragma once
// How a raster layer is drawn beyond its renderer: brightness and contrast of
// its colours, the resampling of its cells to the screen, and the display
// filter that lays its picture over the map (see-through).
#include <cstdint>

#include <QPoint>

#include "platform/com/Guid.h"
#include "platform/com/ComPtr.h"

class QImage;
class QPainter;

// Brightness and contrast, -100 to 100 each (0 = as the renderer colours it).
struct IRasterAdjustment : IUnknown {
    static constexpr IID iid = kv::com::guid("{0C6E8F1B-5B7A-4F0D-9A53-3E1C2D7B9A41}");
    using Base = IUnknown;

    virtual int32_t brightness() = 0;
    // Outside -100..100: E_INVALIDARG.
    virtual void setBrightness(int32_t value) = 0;
    virtual int32_t contrast() = 0;
    virtual void setContrast(int32_t value) = 0;
};

// A resampling method; its kind is told by the interfaces below (none of them
// means nearest neighbour).
struct IResampler : IUnknown {
    static constexpr IID iid = kv::com::guid("{6F3B1C2A-9E4D-4C8B-8A11-0D5E7F2A3B64}");
    using Base = IUnknown;
};
struct IBilinearResampler : IUnknown {
    static constexpr IID iid = kv::com::guid("{3A8D5E21-7C4B-4E9F-B0A2-6C1D8E4F5A72}");
    using Base = IUnknown;
};
struct ICubicResampler : IUnknown {
    static constexpr IID iid = kv::com::guid("{9B2C4D6E-1F3A-4B5C-8D7E-2A4B6C8D0E13}");
    using Base = IUnknown;
};
struct IMajorityResampler : IUnknown {
    static constexpr IID iid = kv::com::guid("{5D7E9F1A-3B5C-4D6E-9F1A-4C6E8A0B2D35}");
    using Base = IUnknown;
};

// The resampling object of a layer (none = nearest neighbour).
struct IRasterResampling : IUnknown {
    static constexpr IID iid = kv::com::guid("{B14C2E6A-8D3F-4A7B-9C5E-1F2A3B4C5D86}");
    using Base = IUnknown;

    virtual kv::com::ComPtr<IUnknown> resampler() = 0;
    virtual void setResampler(IUnknown* resampler) = 0;
};

// Lays a layer's drawn picture onto the map's.
struct IDisplayFilter : IUnknown {
    static constexpr IID iid = kv::com::guid("{A051D272-09AF-4D4D-BCD0-978CDCB56436}");
    using Base = IUnknown;

    // Draws picture with its top left corner at origin through target.
    virtual void apply(QPainter* target, const QImage& picture, QPoint origin) = 0;
};

struct IDisplayFilterSettings : IUnknown {
    static constexpr IID iid = kv::com::guid("{E2F4A6C8-0B1D-4E3F-A5C7-9D1B3F5A7C98}");
    using Base = IUnknown;

    // 0 opaque .. 255 invisible.
    virtual uint8_t transparency() = 0;
    virtual void setTransparency(uint8_t value) = 0;
};
