/*
 * Converts between the rectangle record and envelopes, and tests, moves, scales and orders
 * rectangles in place. The y axis points up throughout, so top holds the larger y.
 */
#include "common/geometry/VovRect.h"

#include <cmath>
#include <utility>

#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"

void ReadEnvelope(CKvVovRect& rect, kv::com::ComPtr<IEnvelope> envelope)
{
    kv::com::checkPointer<IEnvelope>(envelope.get(), "no envelope");
    rect.left = envelope->xMin();
    rect.top = envelope->yMax();
    rect.right = envelope->xMax();
    rect.bottom = envelope->yMin();
    rect.zoom = 0;
    // The parameter is this function's own reference; resetting it lets go of the envelope before
    // returning.
    envelope.reset();
}

kv::com::ComPtr<IGeometry> MakeEnvelopeGeometry(const CKvVovRect& rect)
{
    auto env = kv::engine::makeEnvelope();
    env->setXMin(rect.left);
    env->setYMax(rect.top);
    env->setXMax(rect.right);
    env->setYMin(rect.bottom);
    return kv::com::ComPtr<IGeometry>(env);
}

bool IsDoubleRectZero(const CKvVovRect& rect)
{
    return rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0;
}

void OffsetDoubleRect(double dx, double dy, CKvVovRect& rect)
{
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

void ScaleDoubleRect(double factor, CKvVovRect& rect)
{
    const double cx = (rect.left + rect.right) / 2;
    const double cy = (rect.top + rect.bottom) / 2;
    // The absolute value lets a rectangle with swapped edges scale properly. Left 0 and right 10
    // with factor 2 give centre 5 and half width 10, so -5 to 15.
    const double hw = std::fabs(rect.right - rect.left) * factor / 2;
    const double hh = std::fabs(rect.top - rect.bottom) * factor / 2;
    rect.left = cx - hw;
    rect.right = cx + hw;
    rect.top = cy + hh;
    rect.bottom = cy - hh;
    // A negative factor makes the half sizes negative and swaps the edges; this puts them back in
    // order.
    NormalizeDoubleRect(rect);
}

void NormalizeDoubleRect(CKvVovRect& rect)
{
    if (rect.right < rect.left) std::swap(rect.left, rect.right);
    if (rect.top < rect.bottom) std::swap(rect.top, rect.bottom);
}
