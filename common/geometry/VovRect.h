#pragma once
// The program's rectangle record and its operations.
#include "engine/geometry/IGeometry.h"

// left/right = min/max x; top lies above bottom (top = max y); zoom is the
// page zoom of the layout's zoom history (0 when read from an envelope).
struct CKvVovRect {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double zoom = 0;
};
static_assert(sizeof(CKvVovRect) == 40);

// left = XMin, top = YMax, right = XMax, bottom = YMin, zoom = 0. The envelope
// reference handed in is released (the caller passes its reference).
void ReadEnvelope(CKvVovRect& rect, kv::com::ComPtr<IEnvelope> envelope);
// A new envelope with the rectangle's bounds, as they stand (not normalised).
kv::com::ComPtr<IGeometry> MakeEnvelopeGeometry(const CKvVovRect& rect);
// All four coordinates exactly 0 (zoom is not looked at).
bool IsDoubleRectZero(const CKvVovRect& rect);
void OffsetDoubleRect(double dx, double dy, CKvVovRect& rect);
// Keeps the centre, scales width and height by factor; the result is normalised.
void ScaleDoubleRect(double factor, CKvVovRect& rect);
void NormalizeDoubleRect(CKvVovRect& rect);
