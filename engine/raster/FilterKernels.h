#pragma once
// The convolution kernels of the image analysis pane's Filter list.
#include <span>

namespace kv::raster {

struct FilterKernel {
    int textId;             // string of the list's text
    const char* shortName;  // used in output names
    int size;               // 3 or 5
    const double* values;   // size x size, rows top to bottom
};

// In the order of the Filter list.
std::span<const FilterKernel> FilterKernels();

}  // namespace kv::raster
