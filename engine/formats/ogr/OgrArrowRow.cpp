/*
 * Answers a feature's calls from the row the cursor's reader stands on. Shapes are decoded afresh
 * on each call and nothing is kept here, so the same object gives other answers once the cursor
 * has moved. Field names and index ranges are checked against the owner class.
 */
#include "engine/formats/ogr/OgrArrowRow.h"

#include "engine/geometry/Geometries.h"
#include "platform/com/ComError.h"

namespace kv::engine {

void OgrArrowRow::readOnly()
{
    throw kv::com::ComError(E_NOTIMPL, IFeature::iid, "A feature streamed for drawing cannot be changed.");
}

FieldValue OgrArrowRow::value(int32_t index)
{
    // -2 stands for the identifier, which has no place among the layer's own fields. valueByName
    // refuses just -1, so a -2 from find gets through to here.
    if (index == -2) return reader_->fid();
    if (index < 0 || index >= owner_->fields()->count())
        throw kv::com::ComError(E_INVALIDARG, IFeature::iid, "Field index " + std::to_string(index) + " is out of range");
    return reader_->value(index);
}

FieldValue OgrArrowRow::valueByName(const std::string& name)
{
    const int32_t i = owner_->fields()->find(name);
    if (i == -1) throw kv::com::ComError(E_INVALIDARG, IFeature::iid, "No field named " + name);
    return value(i);
}

kv::com::ComPtr<IGeometry> OgrArrowRow::geometry()
{
    GeometryBuffer b;
    if (!reader_->shape(b)) return {};
    return makeGeometry(std::move(b), owner_->spatialReference().get());
}

WKSEnvelope OgrArrowRow::shapeExtent()
{
    GeometryBuffer b;
    return reader_->shape(b) ? b.extent() : WKSEnvelope{};
}

kv::com::ComPtr<IEnvelope> OgrArrowRow::extent()
{
    const WKSEnvelope e = shapeExtent();
    if (e.isEmpty()) return makeEnvelope();
    return makeEnvelope(e.minx, e.miny, e.maxx, e.maxy, owner_->spatialReference().get());
}

}  // namespace kv::engine
