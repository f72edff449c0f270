// Convolution of every band with a kernel of the Filter list, strip by strip.
#include <algorithm>
#include <vector>

#include "engine/raster/FilterKernels.h"
#include "engine/raster/RasterBlocks.h"
#include "engine/raster/RasterOperations.h"

namespace kv::raster {
namespace {

using namespace detail;

// Rows of the padded strip: the strip's rows and `radius` rows above and
// below, cells beyond the raster's edge repeating the nearest edge cell.
struct PaddedStrip {
    // Half the kernel size rounded down: 1 for a 3 x 3 kernel, 2 for a 5 x 5 one.
    int radius = 1;
    int width = 0;       // raster width
    int stride = 0;      // width + 2 radius
    std::vector<float> cells;

    // Row 0 is the topmost padded row; the strip's own first row is row(radius). The pointer is
    // good only until cells is resized.
    float* row(int i) { return cells.data() + static_cast<size_t>(i) * stride; }
};

// Reads what the raster has of the padded strip into the middle of the buffer, then fills the
// sides, and last the rows above and below. Neighbouring strips read overlapping rows, so no seam
// shows where they meet.
bool readPadded(GDALRasterBand* band, int height, int first, int rows, PaddedStrip& strip)
{
    const int r = strip.radius;
    // With height 150, radius 2 and a first strip of 100 rows, top is 0, bottom 102 and skip 2.
    // For the next strip of 50 rows, top is 98, bottom 150 and skip 0.
    const int top = std::max(0, first - r), bottom = std::min(height, first + rows + r);
    const int skip = top - (first - r);  // padded rows above that repeat row 0
    strip.cells.resize(static_cast<size_t>(rows + 2 * r) * strip.stride);
    // Starting r cells into the line and stepping by stride leaves room for the side padding.
    if (band->RasterIO(GF_Read, 0, top, strip.width, bottom - top, strip.row(skip) + r, strip.width, bottom - top,
                       GDT_Float32, sizeof(float), static_cast<GSpacing>(strip.stride) * sizeof(float),
                       nullptr) != CE_None)
        return false;
    // In the second strip of the example above, last is 51 of 54 padded rows, so rows 52 and 53
    // repeat row 51.
    const int last = skip + (bottom - top) - 1;
    for (int i = skip; i <= last; ++i) {
        float* line = strip.row(i);
        std::fill(line, line + r, line[r]);
        std::fill(line + r + strip.width, line + strip.stride, line[r + strip.width - 1]);
    }
    // Whole lines are copied, side padding included, which also fills the corners. The sides must
    // therefore be filled first.
    for (int i = 0; i < skip; ++i) std::copy(strip.row(skip), strip.row(skip) + strip.stride, strip.row(i));
    for (int i = last + 1; i < rows + 2 * r; ++i)
        std::copy(strip.row(last), strip.row(last) + strip.stride, strip.row(i));
    return true;
}

// out[row][x] = sum of kernel * cells, the kernel centred on the cell. With
// a no-data value, a cell whose neighbourhood holds one becomes no-data.
template <int K, bool NoData>
void convolveStrip(PaddedStrip& strip, int rows, const float* kernel, float noData, float* out)
{
    // Padding shifts the indices by the radius: padded row y + K/2 and column x + K/2 are the cell
    // itself. This holds only when strip.radius equals K/2. The kernel is applied as stored,
    // without mirroring.
    const int width = strip.width;
    for (int y = 0; y < rows; ++y) {
        float* target = out + static_cast<size_t>(y) * width;
        const float* lines[K];
        for (int j = 0; j < K; ++j) lines[j] = strip.row(y + j);
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            bool missing = false;
            for (int j = 0; j < K; ++j)
                for (int i = 0; i < K; ++i) {
                    const float v = lines[j][x + i];
                    // An exact comparison, for which noData must be rounded to float as the cells
                    // are. A NaN no-data value does not match here, but a NaN cell makes the sum
                    // NaN by itself.
                    if constexpr (NoData) missing |= v == noData;
                    sum += kernel[j * K + i] * v;
                }
            target[x] = NoData && missing ? noData : sum;
        }
    }
}

void convolve(PaddedStrip& strip, int rows, int size, const float* kernel, bool hasNoData, float noData, float* out)
{
    // Any size other than 5 runs as 3, so a kernel of another size needs its own branch here.
    if (size == 5)
        hasNoData ? convolveStrip<5, true>(strip, rows, kernel, noData, out)
                  : convolveStrip<5, false>(strip, rows, kernel, noData, out);
    else
        hasNoData ? convolveStrip<3, true>(strip, rows, kernel, noData, out)
                  : convolveStrip<3, false>(strip, rows, kernel, noData, out);
}

}  // namespace

OperationResult ConvolveRaster(const std::string& input, int kernelIndex, const std::string& output,
                               const Progress& progress)
{
    const auto kernels = FilterKernels();
    if (kernelIndex < 0 || kernelIndex >= static_cast<int>(kernels.size()))
        return failure("There is no filter number " + std::to_string(kernelIndex) + ".");
    const FilterKernel& k = kernels[kernelIndex];
    // The weights lie row by row, the order kernel[j * K + i] reads.
    std::vector<float> kernel(k.values, k.values + k.size * k.size);

    Input in = openInput(input);
    if (!in.dataset) return failure(in.error);
    GDALDataset* ds = in.dataset.get();
    const Grid grid = gridOf(ds);
    const int bands = ds->GetRasterCount();

    GeoTiffOutput out;
    std::string error;
    // Floats, because weighted sums can be fractional, negative or beyond the range of the input's
    // cell type.
    if (!out.create(output, grid, bands, GDT_Float32, error)) return failure(error);
    std::vector<int> hasNoData(bands);
    std::vector<float> noData(bands);
    for (int b = 0; b < bands; ++b) {
        int has = 0;
        const double value = ds->GetRasterBand(b + 1)->GetNoDataValue(&has);
        hasNoData[b] = has;
        // Rounded to float like the cells, since 0.1 as a double would not equal 0.1 as a float.
        noData[b] = static_cast<float>(value);
        if (has) out.setNoData(b + 1, noData[b]);
    }

    PaddedStrip strip;
    strip.radius = k.size / 2;
    strip.width = grid.width;
    strip.stride = grid.width + 2 * strip.radius;
    const int rowsPerStrip = stripRows(grid.width, bands);
    std::vector<float> result;
    for (int first = 0; first < grid.height; first += rowsPerStrip) {
        if (!keepGoing(progress, static_cast<double>(first) / grid.height)) return cancelled();
        const int rows = std::min(rowsPerStrip, grid.height - first);
        result.resize(static_cast<size_t>(rows) * grid.width * bands);
        // One padded buffer serves the bands in turn; the results line up band after band for
        // writeRows.
        for (int b = 0; b < bands; ++b) {
            if (!readPadded(ds->GetRasterBand(b + 1), grid.height, first, rows, strip)) return failure(readError(input));
            convolve(strip, rows, k.size, kernel.data(), hasNoData[b], noData[b],
                     result.data() + static_cast<size_t>(b) * rows * grid.width);
        }
        if (!out.writeRows(first, rows, GDT_Float32, result.data(), error)) return failure(error);
    }
    // A stop here still leaves the output path as it was, as commit() has not run.
    if (!keepGoing(progress, 1.0)) return cancelled();
    if (!out.commit(error)) return failure(error);
    return success(output);
}

}  // namespace kv::raster
