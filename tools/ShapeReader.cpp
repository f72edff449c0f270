/*
 * Both constructors end with a cursor and, where it offers IFeatureStream, a stream, which next
 * prefers.
 */
#include "tools/ShapeReader.h"

#include <utility>

#include "engine/geometry/Geometries.h"

namespace kv::tools {

ShapeReader::ShapeReader(IFeatureClass* featureClass, IFeatureFilter* filter)
    : cursor_(featureClass ? featureClass->search(filter) : nullptr)
{
    if (cursor_) stream_ = cursor_.query<IFeatureStream>();
}

ShapeReader::ShapeReader(kv::com::ComPtr<IFeatureCursor> cursor) : cursor_(std::move(cursor))
{
    if (cursor_) stream_ = cursor_.query<IFeatureStream>();
}

IFeature* ShapeReader::next(kv::engine::GeometryBuffer& shape)
{
    if (stream_) return stream_->nextShape(shape);
    held_ = nullptr;
    if (!cursor_ || !(held_ = cursor_->next())) return nullptr;
    kv::com::ComPtr<IGeometry> g = held_->geometry();
    // A feature without a usable shape is still returned; clearing the buffer keeps the previous
    // feature's shape from passing as its own.
    if (!g || !kv::engine::geometryToBuffer(g.get(), shape)) shape.clear();
    return held_.get();
}

}  // namespace kv::tools
