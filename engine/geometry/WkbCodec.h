#pragma once
// Well-known binary: ISO type codes (+1000 Z, +2000 M, +3000 ZM; the EWKB Z/M
// flags are read too), either byte order in, little-endian out. The reader
// checks every count against the bytes that remain.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"

namespace kv::engine {

// Decodes one geometry into out (cleared first). On malformed data returns
// false with a reason in *error and leaves out cleared. *consumed (optional)
// receives the bytes used.
bool readWkb(const uint8_t* data, size_t size, GeometryBuffer& out, std::string* error = nullptr,
             size_t* consumed = nullptr);
// Appends the geometry's WKB to out.
void appendWkb(const GeometryBuffer& g, std::vector<uint8_t>& out);

// Well-known text, ISO form ("POINT Z (1 2 3)", "MULTIPOLYGON EMPTY").
std::string toWkt(const GeometryBuffer& g);
bool readWkt(const std::string& text, GeometryBuffer& out, std::string* error = nullptr);

}  // namespace kv::engine
