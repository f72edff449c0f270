#include "engine/display/PartTransformation.h"

#include "engine/display/DisplayTransformation.h"

namespace kv::engine {

void CopyViewSettings(IDisplayTransformation* from, IDisplayTransformation* to)
{
    to->setExtraInt(from->extraInt());
    to->setExtraReal(from->extraReal());
    to->setSpatialReference(from->spatialReference().get());
    to->setRotation(from->rotation());
    if (auto a = kv::com::query<IReferenceScale>(from))
        if (auto b = kv::com::query<IReferenceScale>(to)) b->setReferenceScale(a->referenceScale());
}

kv::com::ComPtr<IDisplayTransformation> PartTransformation(IDisplayTransformation* whole, const QRect& area,
                                                           const QPoint& at)
{
    auto part = kv::com::make<DisplayTransformation>();
    kv::com::ComPtr<IDisplayTransformation> t(static_cast<IDisplayTransformation*>(part.get()));
    // The resolution as it is (a page's map frame has a fractional one): the
    // scale below gives back the whole's map units per pixel only with it.
    t->setResolution(whole->resolution());
    t->setDeviceFrame(QRect(at, area.size()));
    CopyViewSettings(whole, t.get());
    t->setScaleRatio(whole->scaleRatio());
    const WKSPoint c = whole->deviceToMap(area.left() + area.width() / 2.0, area.top() + area.height() / 2.0);
    t->setCentre(c.x, c.y);
    return t;
}

}  // namespace kv::engine
