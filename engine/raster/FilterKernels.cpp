/*
 * Holds the filter weights as constant arrays and lists them in one table that is handed out as a
 * read-only view. Each table row ties a text id and a short name to a matrix and its side length.
 * The matrices are flat, row by row, and a row points to one without its length, so the stated
 * size is all a reader has to go by. Nothing is computed or changed here, so the table can be read
 * at any time.
 */
#include "engine/raster/FilterKernels.h"

#include <array>

#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace kv::raster {
namespace {

// The list's kernels as published: the centre of the 5x5 Laplacian is 17 and
// the arithmetic mean uses 0.111 rather than 1/9; results depend on both.
constexpr double kGradientEast[] = {1, 0, -1, 2, 0, -2, 1, 0, -1};
// The weights add up to 0, as in the other gradient kernels, so a flat area gives 0.
constexpr double kGradientNorth[] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};
constexpr double kGradientNorthEast[] = {0, -1, -2, 1, 0, -1, 2, 1, 0};
constexpr double kGradientNorthWest[] = {-2, -1, 0, -1, 0, 1, 0, 1, 2};
constexpr double kGradientSouth[] = {1, 2, 1, 0, 0, 0, -1, -2, -1};
constexpr double kGradientWest[] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
constexpr double kLaplacian3[] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
// The weights around the centre add up to -16, so with 17 the total is 1 and a flat area keeps its
// value.
constexpr double kLaplacian5[] = {0,  0,  -1, 0,  0,  0,  -1, -2, -1, 0, -1, -2, 17,
                                  -2, -1, 0,  -1, -2, -1, 0,  0,  0,  -1, 0, 0};
constexpr double kLineHorizontal[] = {-1, -1, -1, 2, 2, 2, -1, -1, -1};
constexpr double kLineLeftDiagonal[] = {2, -1, -1, -1, 2, -1, -1, -1, 2};
constexpr double kLineRightDiagonal[] = {-1, -1, 2, -1, 2, -1, 2, -1, -1};
constexpr double kLineVertical[] = {-1, 2, -1, -1, 2, -1, -1, 2, -1};
constexpr double kSobelHorizontal[] = {-1, -2, -1, 0, 0, 0, 1, 2, 1};
constexpr double kSobelVertical[] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
constexpr double kSharpen[] = {0, -0.25, 0, -0.25, 2, -0.25, 0, -0.25, 0};
constexpr double kSharpen2[] = {-0.25, -0.25, -0.25, -0.25, 3, -0.25, -0.25, -0.25, -0.25};
constexpr double kSharpening3[] = {-1, -1, -1, -1, 9, -1, -1, -1, -1};
constexpr double kSharpening5[] = {0,  -1, -1, -1, 0,  -1, 2,  -4, 2,  -1, -1, -4, 13,
                                   -4, -1, -1, 2,  -4, 2,  -1, 0,  -1, -1, -1, 0};
// Nine times 0.111 is 0.999, so a plain weighted sum over a flat area of 1000 gives 999.
constexpr double kArithmeticMean[] = {0.111, 0.111, 0.111, 0.111, 0.111, 0.111, 0.111, 0.111, 0.111};
// These weights add up to 16 and those of the 5x5 kernel below to 60; the table has no divisor, so
// a plain weighted sum scales a flat area by that much.
constexpr double kSmoothing3[] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
constexpr double kSmoothing5[] = {1, 1, 1, 1, 1, 1, 4, 4, 4, 1, 1, 4, 12, 4, 1, 1, 4, 4, 4, 1, 1, 1, 1, 1, 1};
constexpr double kPointSpread[] = {-0.627, 0.352, -0.627, 0.352, 2.923, 0.352, -0.627, 0.352, -0.627};

// The size must match the array it stands beside: 3 needs 9 values and 5 needs 25, and the
// compiler does not check it. The order of the rows is the order callers see.
constexpr std::array<FilterKernel, 22> kKernels = {{
    {IDS_GRADIENT_EAST, "GradiE", 3, kGradientEast},
    {IDS_GRADIENT_NORTH, "GradiN", 3, kGradientNorth},
    {IDS_GRADIENT_NORTH_EAST, "GradiN-E", 3, kGradientNorthEast},
    {IDS_GRADIENT_NORTH_WEST, "GradiN-W", 3, kGradientNorthWest},
    {IDS_GRADIENT_SOUTH, "GradiS", 3, kGradientSouth},
    {IDS_GRADIENT_WEST, "GradiW", 3, kGradientWest},
    {IDS_LAPLACIAN_3X3, "Lap3X3", 3, kLaplacian3},
    {IDS_LAPLACIAN_5X5, "Lap5X5", 5, kLaplacian5},
    {IDS_LINE_DETECTION_HORIZONTAL, "LDH", 3, kLineHorizontal},
    {IDS_LINE_DETECTION_LEFT_DIAGONAL, "LDLD", 3, kLineLeftDiagonal},
    {IDS_LINE_DETECTION_RIGHT_DIAGONAL, "LDRD", 3, kLineRightDiagonal},
    {IDS_LINE_DETECTION_VERTICAL, "LDV", 3, kLineVertical},
    {IDS_SOBEL_HORIZONTAL, "SobelH", 3, kSobelHorizontal},
    {IDS_SOBEL_VERTICAL, "SobelV", 3, kSobelVertical},
    {IDS_SHARPEN, "Sharp", 3, kSharpen},
    {IDS_SHARPEN_II, "SharpII", 3, kSharpen2},
    {IDS_SHARPENING_3X3, "Sharp3X3", 3, kSharpening3},
    {IDS_SHARPENING_5X5, "Sharp5X5", 5, kSharpening5},
    {IDS_SMOOTH_ARITHMETIC_MEAN, "SAM", 3, kArithmeticMean},
    {IDS_SMOOTHING_3X3, "Smooth3X3", 3, kSmoothing3},
    {IDS_SMOOTHING_5X5, "Smooth5X5", 5, kSmoothing5},
    {IDS_POINT_SPREAD, "PS", 3, kPointSpread},
}};

}  // namespace

// The view points to static data, so it stays valid after the call and nobody frees it.
std::span<const FilterKernel> FilterKernels() { return kKernels; }

}  // namespace kv::raster
