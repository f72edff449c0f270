// Well-known binary read into an edit sketch (the geometry of a feature taken
// for modifying): what the sketch accepts it writes back whole, in the size
// it announces, and reads again with the same vertices; loaded as a feature
// into a sketch state and into the geometry editor it gives a geometry back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "editing/CEditVertex.h"
#include "editing/CVovPolyPolygon.h"
#include "engine/editing/GeometryEditTool.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/WkbCodec.h"

namespace {

size_t vertexCount(const CVovPolyPolygon& s)
{
    size_t n = 0;
    for (const auto& p : s.Parts) n += p->Vertices.size();
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CVovPolyPolygon sketch;
    std::string error;
    if (!sketch.ParseWkb(data, size, &error)) {
        if (!sketch.Parts.empty()) std::abort();  // refused input adds nothing
        return 0;
    }
    const size_t vertices = vertexCount(sketch);
    if (sketch.GetGeometryType() == 4) sketch.MergePointParts();
    if (vertexCount(sketch) != vertices) std::abort();
    std::vector<uint8_t> written;
    sketch.WriteWkb(written);
    if (written.size() != static_cast<size_t>(sketch.GetWkbSize())) std::abort();
    CVovPolyPolygon again;
    if (!again.ParseWkb(written.data(), written.size(), &error)) std::abort();
    if (vertexCount(again) != vertices) std::abort();
    CVovPolyPolygon split(again);
    split.SplitPointParts();

    kv::engine::GeometryBuffer buffer;
    if (!kv::engine::readWkb(data, size, buffer)) std::abort();
    auto feature = kv::engine::makeGeometry(std::move(buffer));
    CEditVertex state;
    if (state.SetFeature(feature.get()) != (vertices > 0 ? 1 : 0)) std::abort();
    state.Modified = 1;
    if (vertices > 0 && !state.GetGeometry()) std::abort();
    auto editor = kv::engine::makeGeometryEditTool();
    editor->setGeometry(feature.get());
    if (vertices > 0 && !editor->geometry()) std::abort();
    return 0;
}
