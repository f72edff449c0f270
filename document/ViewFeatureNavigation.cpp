// The map view's steps for showing one feature: projecting its shape into the
// active map's system, centring the map on a point, flashing the shape.
#include "common/geometry/FlashGeometry.h"
#include "document/CKestrava3View.h"
#include "engine/display/IDisplayTransformation.h"

using kv::com::ComPtr;

ComPtr<IGeometry> CKestrava3View::InActiveMapSystem(IGeometry* geometry)
{
    if (!geometry) return {};
    ComPtr<IGeometry> shown(geometry);
    if (auto t = displayTransformation())
        if (auto sr = t->spatialReference(); sr && geometry->spatialReference()) shown = geometry->project(sr.get());
    return shown;
}

void CKestrava3View::PanToPoint(IPoint* point)
{
    ComPtr<IGeometry> shown = InActiveMapSystem(point);
    auto p = shown.query<IPoint>();
    if (!p || p->isEmpty()) return;
    PanToPoint(p->x(), p->y());
}

void CKestrava3View::FlashFeatureShape(IGeometry* geometry, int milliseconds)
{
    ComPtr<IGeometry> shown = InActiveMapSystem(geometry);
    ComPtr<IDisplay> display = GetDisplay();
    if (!shown || shown->isEmpty() || !display) return;
    FlashGeometry(shown.get(), display.get(), milliseconds);
}
