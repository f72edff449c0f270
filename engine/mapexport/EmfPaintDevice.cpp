/*
 * Ties a QPainter to an enhanced metafile: the writer is built first because the engine keeps a
 * reference to it, and metric answers Qt's questions about size and resolution from the numbers
 * given.
 */
#include "engine/mapexport/EmfPaintDevice.h"

namespace kv::engine {

EmfPaintDevice::EmfPaintDevice(QIODevice& out, int width, int height, int dpi)
    : width_(width), height_(height), dpi_(dpi > 0 ? dpi : 96), writer_(out, width, height, dpi_),
      engine_(std::make_unique<EmfPaintEngine>(writer_, dpi_))
{
}

EmfPaintDevice::~EmfPaintDevice() = default;

QPaintEngine* EmfPaintDevice::paintEngine() const { return engine_.get(); }

int EmfPaintDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth: return width_;
    case PdmHeight: return height_;
    // Whole millimetres, cut down: 960 pixels at 96 dpi give 243840 / 960 = 254. The 64-bit
    // product keeps large sizes from overflowing.
    case PdmWidthMM: return int(int64_t(width_) * 254 / (10 * dpi_));
    case PdmHeightMM: return int(int64_t(height_) * 254 / (10 * dpi_));
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 24;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return dpi_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    default: return QPaintDevice::metric(metric);
    }
}

}  // namespace kv::engine
