/*
 * Lends a caller's QPainter to drawing code for the span of one drawing, and converts colours and
 * point sizes. startDrawing saves the painter, hands the device frame to the transformation and
 * binds the label placer; finishDrawing restores the painter and forgets it, which makes the
 * display ready for the next drawing.
 */
#include "engine/display/Display.h"

#include "engine/display/DisplayTransformation.h"
#include "platform/com/ComError.h"

namespace kv::engine {

QColor colorFromRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t refFromColor(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

template <class I>
DisplayBase<I>::DisplayBase()
{
    auto t = kv::com::make<DisplayTransformation>();
    transformation_ = kv::com::ComPtr<IDisplayTransformation>(static_cast<IDisplayTransformation*>(t.get()));
}

template <class I>
void DisplayBase<I>::setTransformation(IDisplayTransformation* t)
{
    if (!t) throw kv::com::ComError(E_POINTER, IDisplay::iid, "A display needs a transformation.");
    transformation_ = t;
}

template <class I>
void DisplayBase<I>::startDrawing(QPainter* painter, const QRect& deviceRect)
{
    if (!painter || !painter->isActive())
        throw kv::com::ComError(E_INVALIDARG, IDisplay::iid, "Drawing needs an active painter.");
    if (painter_) throw kv::com::ComError(E_UNEXPECTED, IDisplay::iid, "A drawing is already in progress.");
    painter_ = painter;
    painter_->save();
    // An empty rectangle keeps the frame the transformation already has.
    if (!deviceRect.isEmpty()) transformation_->setDeviceFrame(deviceRect);
    // Set after save, so that the restore in finishDrawing also ends the XOR mode.
    if (rop2_ == 7) painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (placer_) placer_->bind(static_cast<IDisplay*>(this));
}

template <class I>
void DisplayBase<I>::finishDrawing()
{
    if (!painter_) return;
    painter_->restore();
    painter_ = nullptr;
}

double PointsToPixels(IDisplayTransformation* transformation)
{
    double f = transformation->resolution() / 72.0;
    if (auto rs = kv::com::query<IReferenceScale>(transformation)) {
        const double ref = rs->referenceScale();
        // With a ratio of 0.0002 now and 0.0001 as reference the factor is 2, so at 96 dpi a point
        // covers 96 / 72 * 2 = 2.67 pixels.
        if (ref > 0) f *= transformation->scaleRatio() / ref;
    }
    return f;
}

template <class I>
double DisplayBase<I>::pointsToPixels()
{
    return PointsToPixels(transformation_.get());
}

// The member functions are defined in this file, so a display over a further interface needs its
// own line here.
template class DisplayBase<IDisplay>;
template class DisplayBase<IScreenDisplay>;

}  // namespace kv::engine
