#pragma once
// The owner of a text GDAL hands over for the caller to free (the well-known
// text of a coordinate system or a shape): freed with GDAL's own CPLFree, once.
// GDAL's own owner of this kind is not part of its public headers in the
// versions the program is built with.
#include <cpl_conv.h>
#include <memory>

namespace kv::engine {

struct GdalTextFree {
    void operator()(char* text) const { CPLFree(text); }
};
using GdalTextPtr = std::unique_ptr<char, GdalTextFree>;

}  // namespace kv::engine
