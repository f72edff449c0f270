// Pan-sharpening: the multispectral bands brought onto the panchromatic grid
// and given its detail, strip by strip.
#include <algorithm>
#include <vector>

#include "engine/raster/RasterBlocks.h"
#include "engine/raster/RasterOperations.h"

namespace kv::raster {
namespace {

using namespace detail;

// One cell: ms holds the n multispectral values, out receives n sharpened ones.
//  Brovey: each band scaled by pan over the weighted sum of the bands;
//  IHS:    each band shifted by pan minus the weighted intensity;
//  Mean:   each band averaged with pan (the weights play no part).
inline void sharpenCell(PanSharpenMethod method, const double* ms, double pan, const double* weights, int n,
                        double* out)
{
    double intensity = 0;
    // Example: bands 40 and 60 with weights 0.5 each give an intensity of 50. With pan 75, Brovey
    // yields 60 and 90, IHS 65 and 85, Mean 57.5 and 67.5.
    for (int i = 0; i < n; ++i) intensity += weights[i] * ms[i];
    for (int i = 0; i < n; ++i) {
        switch (method) {
        // The ratios between the bands are kept, and a zero intensity gives 0 instead of a
        // division by zero. The weights are not normalised: doubling them halves the result.
        case PanSharpenMethod::Brovey: out[i] = intensity != 0 ? ms[i] * pan / intensity : 0; break;
        // The same shift for each band keeps the differences between them.
        case PanSharpenMethod::Ihs: out[i] = ms[i] + (pan - intensity); break;
        case PanSharpenMethod::Mean: out[i] = (ms[i] + pan) / 2; break;
        }
    }
}

}  // namespace

PanSharpenMethod PanSharpenMethodFromSetting(int mode)
{
    // The setting is not cast to the enum because Mean has the value 3 there, while 2 and
    // out-of-range settings must also end up as Mean.
    if (mode == 0) return PanSharpenMethod::Brovey;
    if (mode == 1) return PanSharpenMethod::Ihs;
    return PanSharpenMethod::Mean;
}

// Inputs, band count and weights are checked before the output is created. The result has the
// panchromatic raster's size and georeference, and n bands of floats.
OperationResult PanSharpen(const std::string& multispectral, const std::string& panchromatic, PanSharpenMethod method,
                           const std::vector<double>& weights, const std::string& output, const Progress& progress)
{
    Input ms = openInput(multispectral);
    if (!ms.dataset) return failure(ms.error);
    Input pan = openInput(panchromatic);
    if (!pan.dataset) return failure(pan.error);
    // Bands after the fourth are ignored. The limit also matches the arrays of four that hold one
    // cell below.
    const int n = std::min(ms.dataset->GetRasterCount(), 4);
    if (n < 2)
        return failure("The multispectral raster \"" + multispectral + "\" has fewer than 2 bands.");
    // sharpenCell reads n weights through a bare pointer, so a shorter list would be read past its
    // end. Mean needs the full count too, although it does not use the values.
    if (static_cast<int>(weights.size()) != n)
        return failure("Pan-sharpening \"" + multispectral + "\" takes " + std::to_string(n) + " weights, not " +
                       std::to_string(weights.size()) + ".");

    const Grid grid = gridOf(pan.dataset.get());
    // The placed raster is either ms itself or a virtual one that reads from it on demand, so ms
    // must stay open until the last strip is read.
    OnGrid placed = onGrid(ms.dataset.get(), multispectral, grid, "bilinear");
    if (!placed.dataset) return failure(placed.error);
    GDALRasterBand* panBand = pan.dataset->GetRasterBand(1);
    int panHasNoData = 0;
    const double panNoData = panBand->GetNoDataValue(&panHasNoData);

    GeoTiffOutput out;
    std::string error;
    if (!out.create(output, grid, n, GDT_Float32, error)) return failure(error);
    // Values held per cell: n multispectral, n results and one panchromatic, so 9 for four bands.
    const int rowsPerStrip = stripRows(grid.width, 2 * n + 1);
    std::vector<double> msCells, panCells;
    std::vector<float> result;
    double cell[4], sharpened[4];
    // Only the first n entries are used: three bands read 1, 2 and 3.
    int bandMap[4] = {1, 2, 3, 4};
    for (int first = 0; first < grid.height; first += rowsPerStrip) {
        if (!keepGoing(progress, static_cast<double>(first) / grid.height)) return cancelled();
        const int rows = std::min(rowsPerStrip, grid.height - first);
        const size_t cells = static_cast<size_t>(rows) * grid.width;
        msCells.resize(cells * n);
        panCells.resize(cells);
        result.resize(cells * n);
        if (placed.dataset->RasterIO(GF_Read, 0, first, grid.width, rows, msCells.data(), grid.width, rows,
                                     GDT_Float64, n, bandMap, 0, 0, 0, nullptr) != CE_None)
            return failure(readError(multispectral));
        if (panBand->RasterIO(GF_Read, 0, first, grid.width, rows, panCells.data(), grid.width, rows, GDT_Float64, 0,
                              0, nullptr) != CE_None)
            return failure(readError(panchromatic));
        for (size_t c = 0; c < cells; ++c) {
            // The buffers lie band after band, so the values of one cell are a whole band apart:
            // with 1000 cells in the strip, cell 5 of the second band is at 1005.
            for (int i = 0; i < n; ++i) cell[i] = msCells[i * cells + c];
            // A missing panchromatic value leaves the multispectral cell as it is.
            if (panHasNoData && panCells[c] == panNoData)
                std::copy(cell, cell + n, sharpened);
            else
                sharpenCell(method, cell, panCells[c], weights.data(), n, sharpened);
            for (int i = 0; i < n; ++i) result[i * cells + c] = static_cast<float>(sharpened[i]);
        }
        if (!out.writeRows(first, rows, GDT_Float32, result.data(), error)) return failure(error);
    }
    if (!keepGoing(progress, 1.0)) return cancelled();
    // Until this succeeds the result exists only as the temporary file, which goes away with out
    // on failure.
    if (!out.commit(error)) return failure(error);
    return success(output);
}

}  // namespace kv::raster
