#pragma once
// A display over any QPainter: between startDrawing and finishDrawing the
// painter belongs to the drawing code; the painter's state is saved and
// restored around it.
#include "engine/display/IDisplay.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

template <class Iface>
class DisplayBase : public kv::com::ComObject<Iface> {
public:
    DisplayBase();

    QPainter* painter() override { return painter_; }
    kv::com::ComPtr<IDisplayTransformation> transformation() override { return transformation_; }
    void setTransformation(IDisplayTransformation* t) override;
    void startDrawing(QPainter* painter, const QRect& deviceRect) override;
    void finishDrawing() override;
    uint32_t backgroundColor() override { return background_; }
    void setBackgroundColor(uint32_t colorref) override { background_ = colorref & 0xFFFFFFu; }
    int32_t rop2() override { return rop2_; }
    void setRop2(int32_t rop) override { rop2_ = rop; }
    kv::com::ComPtr<ILabelPlacer> labelPlacer() override { return placer_; }
    void setLabelPlacer(ILabelPlacer* placer) override { placer_ = placer; }
    double pointsToPixels() override;

protected:
    QPainter* painter_ = nullptr;
    kv::com::ComPtr<IDisplayTransformation> transformation_;
    kv::com::ComPtr<ILabelPlacer> placer_;
    uint32_t background_ = 0xFFFFFF;
    int32_t rop2_ = 13;
};

class Display : public DisplayBase<IDisplay> {};

// Device pixels per typographic point of a transformation: its resolution,
// times the reference-scale factor when it has a reference scale.
double PointsToPixels(IDisplayTransformation* transformation);

// A QColor of a COLORREF (0x00BBGGRR).
QColor colorFromRef(uint32_t colorref);
uint32_t refFromColor(const QColor& c);

}  // namespace kv::engine
