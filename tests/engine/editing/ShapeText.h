/*
 * Converts between well-known text and geometry buffers with the engine's own codec, so that tests
 * can state shapes as text.
 */
#pragma once
// Shapes written as well-known text in the tests of the editing geometry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/WkbCodec.h"

namespace kv::test {

inline kv::engine::GeometryBuffer shapeOf(const std::string& wkt)
{
    kv::engine::GeometryBuffer g;
    std::string error;
    // Unreadable text fails the test but does not stop it: gtest's ASSERT macros cannot be used in
    // a function that returns a value.
    EXPECT_TRUE(kv::engine::readWkt(wkt, g, &error)) << wkt << ": " << error;
    return g;
}

inline std::string wktOf(const kv::engine::GeometryBuffer& g) { return kv::engine::toWkt(g); }

inline std::vector<std::string> wktsOf(const std::vector<kv::engine::GeometryBuffer>& shapes)
{
    std::vector<std::string> out;
    for (const auto& g : shapes) out.push_back(kv::engine::toWkt(g));
    return out;
}

}  // namespace kv::test
