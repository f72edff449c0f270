/*
 * Writes a window of a raster to a new file, either as its stored values or as the colours a
 * renderer gives them. RunRasterExport hands the request to an Exporter, whose run settles the
 * cell type, the writer and the strip height, and lines the raster up with the output grid through
 * sourceOnGrid. It then creates the output and lets copyValues or copyColours move the cells strip
 * by strip; both rely on the datasets, offsets and plan that run has stored in the members. Files
 * are made under staged names and take the output's name as the last step, after the final chance
 * to cancel. RasterExportRefusal applies the same choice of type and writer without writing
 * anything.
 */
#include "tools/RasterExport.h"

#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalErrorTrap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/raster/RasterBlocks.h"
#include "platform/com/NumberChars.h"
#include "tools/RasterExportPlan.h"
#include "engine/mapexport/StagedRaster.h"
#include "engine/saving/SaveJournal.h"
#include "tools/RgbRowBuffer.h"

namespace kv::tools {
namespace {

using kv::engine::GdalDatasetPtr;
using kv::engine::GdalErrorTrap;

// Cells of a floating raster without a no-data value of its own that lie
// outside the raster get this one.
constexpr double kDefaultNoData = -99.5;

// Starts from a fresh result, so what result_ has gathered by then, such as rowsPerStrip, is not
// in the failure the caller gets.
RasterExportResult exportFailure(std::string error)
{
    RasterExportResult r;
    r.error = std::move(error);
    return r;
}

// Ends the sentence whether or not GDAL gave a reason: "Cannot write X" becomes "Cannot write X."
// with an empty why, and "Cannot write X: disk full." with "disk full". The text passed in must
// therefore carry no full stop of its own.
std::string withReason(std::string text, const std::string& why)
{
    return text + (why.empty() ? "." : ": " + why + ".");
}

// The raster seen on the output grid, read strip by strip as asked: cut and
// resampled (nearest cell) by GDAL's translation, or warped when the raster
// lies in another coordinate system than the map.
struct GridSource {
    // Filled when a dataset was made for the grid. It stays empty when dataset is the caller's own
    // raster, which must then outlive this object.
    GdalDatasetPtr owned;
    GDALDataset* dataset = nullptr;
    // Where the output's first cell lies in dataset (the raster itself, when
    // the output is a window of its own cells).
    int x = 0, y = 0;
    // Says why dataset is null; run reports it as the export's error.
    std::string error;
};

// A window of the raster's own cells: read from the raster itself, at its
// offset, with nothing resampled.
bool ownCellsWindow(GDALDataset* ds, const RasterExportRequest& q, GridSource& out)
{
    double gt[6];
    // Rotated or sheared rasters, and those whose rows run upwards, cannot be matched by a plain
    // offset. The negated comparisons also turn away a NaN cell size.
    if (ds->GetGeoTransform(gt) != CE_None || gt[2] != 0 || gt[4] != 0 || !(gt[1] > 0) || !(gt[5] < 0)) return false;
    // The tolerance is relative, so it suits cells of a fraction of a degree as well as cells of
    // many metres.
    const auto same = [](double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)); };
    if (!same(q.cellWidth, gt[1]) || !same(q.cellHeight, -gt[5])) return false;
    // Offsets in cells from the raster's top left corner. With an origin of (100, 500), cells of
    // 10 and a window starting at (130, 480), x is 3 and y is 2. A start at 134 gives 3.4, which
    // lies between cells and is refused below.
    const double x = (q.left - gt[0]) / gt[1], y = (gt[3] - q.top) / -gt[5];
    const double rx = std::round(x), ry = std::round(y);
    // The sums are made in double, so a large offset plus the column count cannot overflow an int.
    // A window reaching even one cell past the raster is refused, because a direct read has
    // nothing to give there.
    if (std::fabs(x - rx) > 1e-6 || std::fabs(y - ry) > 1e-6 || rx < 0 || ry < 0 ||
        rx + q.columns > ds->GetRasterXSize() || ry + q.rows > ds->GetRasterYSize())
        return false;
    out.dataset = ds;
    out.x = int(rx);
    out.y = int(ry);
    return true;
}

// Tries the cheapest way first: the raster's own cells, then a warp when the systems differ, else
// a cut by translation. The last two yield a dataset of exactly the output's size, so x and y stay
// 0. type only decides whether a default no-data value may be given.
GridSource sourceOnGrid(GDALDataset* ds, const RasterExportRequest& q, GDALDataType type)
{
    GridSource out;
    bool reproject = false;
    if (!q.mapWkt.empty())
        if (const OGRSpatialReference* own = ds->GetSpatialRef()) {
            OGRSpatialReference map;
            // A raster that declares no system, or a map system that cannot be parsed, leaves this
            // false: the raster is then taken to lie in the map's coordinates already.
            reproject = map.importFromWkt(q.mapWkt.c_str()) == OGRERR_NONE && !own->IsSame(&map);
        }
    const double right = q.left + q.columns * q.cellWidth, bottom = q.top - q.rows * q.cellHeight;
    if (!reproject && ownCellsWindow(ds, q, out)) return out;
    if (reproject) {
        kv::raster::detail::Grid grid;
        grid.width = q.columns;
        grid.height = q.rows;
        // GDAL's order: left, cell width, row shear, top, column shear, cell height. The height is
        // negative because rows run downwards from the top.
        const double transform[6] = {q.left, q.cellWidth, 0, q.top, 0, -q.cellHeight};
        std::copy(std::begin(transform), std::end(transform), grid.transform);
        grid.hasTransform = true;
        grid.projection = q.mapWkt;
        kv::raster::detail::OnGrid placed = kv::raster::detail::onGrid(ds, q.source, grid, "near");
        out.owned = std::move(placed.owned);
        out.dataset = placed.dataset;
        out.error = placed.error;
        return out;
    }
    auto number = [](double v) { return kv::com::doubleToChars(v); };
    // The translation makes a virtual dataset that computes cells only when a strip is read, so
    // nothing of the raster's size is held here. -projwin wants left, top, right, bottom: 200
    // columns of 5 from left 100 give right 1100, and 100 rows of 5 from top 900 give bottom 400.
    std::vector<std::string> args = {"-of", "VRT", "-r", "nearest", "-projwin", number(q.left), number(q.top),
                                     number(right), number(bottom), "-outsize", std::to_string(q.columns),
                                     std::to_string(q.rows)};
    int hasNoData = 0;
    ds->GetRasterBand(1)->GetNoDataValue(&hasNoData);
    // Without this, cells outside the raster would read as 0 and pass for real values. Integer
    // rasters are left as they are, since the default is not a whole number.
    if (!hasNoData && GDALDataTypeIsFloating(type)) {
        args.push_back("-a_nodata");
        args.push_back(number(kDefaultNoData));
    }
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not grow or change from here until
    // the options are built.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GdalErrorTrap trap;
    GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
    int usage = 0;
    GDALDatasetH cut = options ? GDALTranslate("", GDALDataset::ToHandle(ds), options, &usage) : nullptr;
    if (options) GDALTranslateOptionsFree(options);
    if (!cut) {
        out.error = withReason("The extent lies outside the raster \"" + q.source + "\"", trap.text());
        return out;
    }
    out.owned.reset(GDALDataset::FromHandle(cut));
    out.dataset = out.owned.get();
    return out;
}

// What the renderer learns of the raster's bands, as the layer tells it.
std::vector<RasterBandInfo> bandInfos(GDALDataset* ds)
{
    std::vector<RasterBandInfo> infos;
    for (int b = 1; b <= ds->GetRasterCount(); ++b) {
        GDALRasterBand* band = ds->GetRasterBand(b);
        RasterBandInfo info;
        double mn = 0, mx = 0, mean = 0, sd = 0;
        // The first TRUE lets GDAL answer from overviews or a sample, the second makes it compute
        // statistics that are not stored yet. When that fails the band keeps the defaults of
        // RasterBandInfo and is still listed, so that infos[b - 1] stays band b.
        if (band->GetStatistics(TRUE, TRUE, &mn, &mx, &mean, &sd) == CE_None) {
            info.minimum = mn, info.maximum = mx, info.mean = mean, info.stdDev = sd;
        }
        int has = 0;
        info.noData = band->GetNoDataValue(&has);
        info.hasNoData = has != 0;
        if (const GDALColorTable* table = band->GetColorTable())
            for (int i = 0; i < table->GetColorEntryCount(); ++i) {
                const GDALColorEntry* c = table->GetColorEntry(i);
                // Packed as alpha, red, green, blue from the top byte down: the entry (255, 128,
                // 0) with alpha 255 becomes 0xFFFF8000.
                info.palette.push_back(uint32_t(c->c4 & 0xFF) << 24 | uint32_t(c->c1 & 0xFF) << 16 |
                                       uint32_t(c->c2 & 0xFF) << 8 | uint32_t(c->c3 & 0xFF));
            }
        infos.push_back(std::move(info));
    }
    return infos;
}

// Serves one export: run fills the members once and copyColours appends to its channel lists, so a
// second run would start from leftovers. The request and the progress function are held by
// reference and must outlive the object.
class Exporter {
public:
    Exporter(const RasterExportRequest& q, const RasterExportProgress& progress) : q_(q), progress_(progress) {}

    RasterExportResult run();

private:
    // Without a progress function the export cannot be cancelled and simply goes on.
    bool keepGoing(double done) { return !progress_ || progress_(std::clamp(done, 0.0, 1.0)); }
    // Always returns false, so that a failing step can record its message and leave in one
    // statement. The trap has to be the one that was in place around the failed call, as its text
    // becomes the reason.
    bool writeError(const GdalErrorTrap& trap)
    {
        result_.error = withReason("Cannot write the raster \"" + q_.output + "\"", trap.text());
        return false;
    }
    bool readError(const GdalErrorTrap& trap)
    {
        result_.error = withReason("Cannot read the raster \"" + q_.source + "\"", trap.text());
        return false;
    }
    // Returns false like the error helpers, but sets cancelled in place of a message; run uses
    // that to tell the two apart.
    bool stopped()
    {
        result_.cancelled = true;
        return false;
    }
    // After a strip: its rows go to the file and leave GDAL's block cache, and
    // so do the raster's blocks read for it, so that the memory an export
    // holds stays near one strip whatever the raster's size.
    bool stripWritten();
    bool copyValues();
    bool copyColours();
    // Colours of rows [first, first + count) of the output into rgb (three
    // bytes a cell) and mask (255 where any channel has data).
    bool colourStrip(int first, int count);

    const RasterExportRequest& q_;
    const RasterExportProgress& progress_;
    RasterExportResult result_;
    GDALDataset* raster_ = nullptr;  // the raster file itself
    GDALDataset* source_ = nullptr;  // on the output grid, from (sourceX_, sourceY_)
    int sourceX_ = 0, sourceY_ = 0;
    GDALDataset* out_ = nullptr;
    GDALDataType type_ = GDT_Byte;
    int bands_ = 0;
    RasterStripPlan plan_;
    // The displayed copy's working rows.
    std::vector<int> channelBands_;
    // One row buffer per channel, each a whole strip long. valuePointers_ holds their addresses
    // for the renderer, so these vectors must not be resized once the pointers are taken.
    std::vector<std::vector<double>> values_;
    std::vector<const double*> valuePointers_;
    // channelMask_ is the mask of the channel being read, valid_ the union over all channels, and
    // rgb_ the finished bytes in red, green, blue order.
    std::vector<uint8_t> channelMask_, valid_, rgb_;
    std::vector<uint32_t> colours_;
};

bool Exporter::stripWritten()
{
    // GDAL may put off writing until the flush, so a full disk can first show here and not in
    // RasterIO. The trap's text is what reveals it.
    GdalErrorTrap trap;
    out_->FlushCache(false);
    if (!trap.text().empty()) return writeError(trap);
    // When the window is of the raster's own cells, source_ and raster_ are the same dataset and
    // one flush does for both.
    if (source_ != raster_) source_->FlushCache(false);
    raster_->FlushCache(false);
    return true;
}

// Cells are read and written in type_, the type that holds every band, so GDAL widens the bands of
// a narrower type on the way. Reads are shifted by the source offset while writes start at column
// 0.
bool Exporter::copyValues()
{
    const int n = GDALGetDataTypeSizeBytes(type_);
    const int total = q_.rows;
    if (result_.bandSequential) {
        // Every band's rows in a pass of their own.
        std::vector<uint8_t> strip(size_t(q_.columns) * plan_.rowsPerStrip * n);
        for (int b = 1; b <= bands_; ++b)
            for (int first = 0; first < total; first += plan_.rowsPerStrip) {
                // Asked before each strip, counting the bands already done: with 3 bands of 1000
                // rows, band 2 at row 250 reports 1250 / 3000, about 0.42.
                if (!keepGoing((double(b - 1) * total + first) / (double(bands_) * total))) return stopped();
                // The last strip may be shorter: 1000 rows in strips of 300 leave 100 for the
                // fourth.
                const int rows = std::min(plan_.rowsPerStrip, total - first);
                GdalErrorTrap trap;
                if (source_->GetRasterBand(b)->RasterIO(GF_Read, sourceX_, sourceY_ + first, q_.columns, rows, strip.data(), q_.columns,
                                                        rows, type_, 0, 0, nullptr) != CE_None)
                    return readError(trap);
                if (out_->GetRasterBand(b)->RasterIO(GF_Write, 0, first, q_.columns, rows, strip.data(), q_.columns,
                                                     rows, type_, 0, 0, nullptr) != CE_None)
                    return writeError(trap);
                if (!stripWritten()) return false;
            }
        return true;
    }
    // Each row with the bands side by side.
    const GSpacing pixel = GSpacing(bands_) * n, line = pixel * q_.columns;
    std::vector<uint8_t> strip(size_t(line) * plan_.rowsPerStrip);
    for (int first = 0; first < total; first += plan_.rowsPerStrip) {
        if (!keepGoing(double(first) / total)) return stopped();
        const int rows = std::min(plan_.rowsPerStrip, total - first);
        GdalErrorTrap trap;
        if (source_->RasterIO(GF_Read, sourceX_, sourceY_ + first, q_.columns, rows, strip.data(), q_.columns, rows, type_, bands_,
                              nullptr, pixel, line, n, nullptr) != CE_None)
            return readError(trap);
        if (out_->RasterIO(GF_Write, 0, first, q_.columns, rows, strip.data(), q_.columns, rows, type_, bands_, nullptr,
                           pixel, line, n, nullptr) != CE_None)
            return writeError(trap);
        if (!stripWritten()) return false;
    }
    return true;
}

bool Exporter::colourStrip(int first, int count)
{
    const size_t cells = size_t(q_.columns) * count;
    // Cleared first because the loop below only ever sets cells to 255, and the buffer still holds
    // the previous strip.
    std::fill(valid_.begin(), valid_.begin() + cells, uint8_t(0));
    GdalErrorTrap trap;
    for (size_t c = 0; c < channelBands_.size(); ++c) {
        GDALRasterBand* band = source_->GetRasterBand(channelBands_[c]);
        if (band->RasterIO(GF_Read, sourceX_, sourceY_ + first, q_.columns, count, values_[c].data(), q_.columns, count, GDT_Float64, 0,
                           0, nullptr) != CE_None ||
            band->GetMaskBand()->RasterIO(GF_Read, sourceX_, sourceY_ + first, q_.columns, count, channelMask_.data(), q_.columns, count,
                                          GDT_Byte, 0, 0, nullptr) != CE_None)
            return readError(trap);
        // A channel without data at a cell gives no value there; a cell keeps
        // its data when any channel has some.
        for (size_t i = 0; i < cells; ++i) {
            // Any mask value but 0 counts as data, so a partly transparent cell is kept. NaN tells
            // the renderer that this one channel is missing while others may still have a value.
            if (channelMask_[i]) valid_[i] = 255;
            else
                values_[c][i] = std::numeric_limits<double>::quiet_NaN();
        }
    }
    q_.renderer->colorize(valuePointers_.data(), valid_.data(), int32_t(cells), colours_.data());
    const bool adjust = q_.brightness != 0 || q_.contrast != 0;
    for (size_t i = 0; i < cells; ++i) {
        const uint32_t argb = colours_[i];
        // Swaps red and blue, since the adjustment takes a colour with red in the lowest byte:
        // 0xFFFF8000 becomes 0x0080FF, and the bytes stored below are 255, 128, 0. The alpha is
        // dropped; missing data is carried by valid_ alone.
        uint32_t colorref = (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16;
        // Cells without data keep the renderer's colour untouched.
        if (adjust && valid_[i]) AdjustBrightnessContrast(colorref, q_.brightness, q_.contrast);
        rgb_[3 * i] = uint8_t(colorref);
        rgb_[3 * i + 1] = uint8_t(colorref >> 8);
        rgb_[3 * i + 2] = uint8_t(colorref >> 16);
    }
    return true;
}

// Checks the renderer's channels against the raster, sizes the strip buffers, then colours and
// writes strip after strip. Each strip's mask is taken from valid_, which colourStrip has just
// filled, so the mask must be written before the next strip is coloured.
bool Exporter::copyColours()
{
    const int channels = q_.renderer ? q_.renderer->channelCount() : 0;
    // A request without a renderer counts as having no channels and ends here too.
    if (channels < 1 || channels > 16) {
        result_.error = "The layer of \"" + q_.source + "\" has no colours to write.";
        return false;
    }
    for (int c = 0; c < channels; ++c) {
        const int band = q_.renderer->band(c);
        // The renderer may have been set up for another raster; an absent band is reported by
        // number before anything is read.
        if (band < 1 || band > source_->GetRasterCount()) {
            result_.error = "The layer of \"" + q_.source + "\" draws band " + std::to_string(band) + ", which the raster lacks.";
            return false;
        }
        channelBands_.push_back(band);
    }
    const size_t cells = size_t(q_.columns) * plan_.rowsPerStrip;
    values_.assign(size_t(channels), std::vector<double>(cells));
    for (auto& v : values_) valuePointers_.push_back(v.data());
    channelMask_.resize(cells);
    valid_.resize(cells);
    rgb_.resize(cells * 3);
    colours_.resize(cells);

    GDALRasterBand* mask = out_->GetRasterBand(1)->GetMaskBand();
    // run creates a mask for GeoTIFF output only. For other writers GDAL offers a mask band that
    // merely stands for the cells, and writing to it is skipped.
    const bool hasMask = (out_->GetRasterBand(1)->GetMaskFlags() & GMF_PER_DATASET) != 0;
    const int total = q_.rows;
    // A band-sequential writer of three bands takes the colours band by band:
    // they are kept for it (spooled above the memory limit) and written after.
    const bool twoPasses = result_.bandSequential && bands_ == 3;
    std::unique_ptr<RgbRowBuffer> kept;
    if (twoPasses) {
        kept = std::make_unique<RgbRowBuffer>(q_.columns, q_.rows);
        result_.spooled = !kept->inMemory();
        if (!kept->ok()) {
            result_.error = "No room for the colours of \"" + q_.output + "\" in memory or in a temporary file.";
            return false;
        }
    }
    // Two passes count as four equal parts: one for working out the colours and one for each band
    // written. With 1000 rows, row 500 of the first pass reports 500 / 4000, and row 500 of the
    // second band 2500 / 4000.
    const double passes = twoPasses ? 4.0 : 1.0;
    std::vector<uint8_t> grey(bands_ == 1 ? cells : 0);
    for (int first = 0; first < total; first += plan_.rowsPerStrip) {
        if (!keepGoing(first / (passes * total))) return stopped();
        const int rows = std::min(plan_.rowsPerStrip, total - first);
        if (!colourStrip(first, rows)) return false;
        GdalErrorTrap trap;
        if (hasMask && mask->RasterIO(GF_Write, 0, first, q_.columns, rows, valid_.data(), q_.columns, rows, GDT_Byte, 0,
                                      0, nullptr) != CE_None)
            return writeError(trap);
        if (twoPasses) {
            for (int r = 0; r < rows; ++r)
                if (!kept->append(rgb_.data() + size_t(r) * q_.columns * 3)) {
                    result_.error = "The colours of \"" + q_.output + "\" could not be kept in a temporary file.";
                    return false;
                }
            // Only the mask went to the file in this pass, but the source's blocks must still be
            // let go, or they would pile up over the whole raster.
            if (!stripWritten()) return false;
            continue;
        }
        CPLErr written;
        if (bands_ == 1) {
            // One grey band: the red of the colour.
            for (size_t i = 0; i < size_t(q_.columns) * rows; ++i) grey[i] = rgb_[3 * i];
            written = out_->GetRasterBand(1)->RasterIO(GF_Write, 0, first, q_.columns, rows, grey.data(), q_.columns,
                                                       rows, GDT_Byte, 0, 0, nullptr);
        } else {
            // The cells lie as in rgb_: 3 bytes from cell to cell, 3 times the columns from row to
            // row, and 1 byte from band to band.
            written = out_->RasterIO(GF_Write, 0, first, q_.columns, rows, rgb_.data(), q_.columns, rows, GDT_Byte, 3,
                                     nullptr, 3, GSpacing(3) * q_.columns, 1, nullptr);
        }
        if (written != CE_None) return writeError(trap);
        if (!stripWritten()) return false;
    }
    if (!twoPasses) return true;
    // The second pass, band after band, from the kept rows.
    std::vector<uint8_t> row(size_t(q_.columns) * 3), bandStrip(cells);
    for (int b = 0; b < 3; ++b)
        for (int first = 0; first < total; first += plan_.rowsPerStrip) {
            if (!keepGoing((total + double(b) * total + first) / (passes * total))) return stopped();
            const int rows = std::min(plan_.rowsPerStrip, total - first);
            for (int r = 0; r < rows; ++r) {
                // Rows were appended from the top without gaps, so the output's row number finds
                // them again.
                if (!kept->readRow(first + r, row.data())) {
                    result_.error = "The colours of \"" + q_.output + "\" could not be read back from their temporary file.";
                    return false;
                }
                uint8_t* to = bandStrip.data() + size_t(r) * q_.columns;
                // Picks one colour out of each triple: for the third cell (c = 2) and green (b =
                // 1) that is byte 7.
                for (int c = 0; c < q_.columns; ++c) to[c] = row[size_t(3) * c + b];
            }
            GdalErrorTrap trap;
            if (out_->GetRasterBand(b + 1)->RasterIO(GF_Write, 0, first, q_.columns, rows, bandStrip.data(), q_.columns,
                                                     rows, GDT_Byte, 0, 0, nullptr) != CE_None)
                return writeError(trap);
            if (!stripWritten()) return false;
        }
    return true;
}

// The order matters: everything that can refuse the export is asked before staged files exist, and
// the renderer is prepared before any strip is coloured. ok is set only after the files have taken
// their final names.
RasterExportResult Exporter::run()
{
    // The comparisons are written so that a NaN cell size fails them as well.
    if (q_.columns < 1 || q_.rows < 1 || !(q_.cellWidth > 0) || !(q_.cellHeight > 0) || !std::isfinite(q_.left) ||
        !std::isfinite(q_.top))
        return exportFailure("The export of \"" + q_.source + "\" needs an extent with at least one column and one row.");
    kv::raster::detail::Input in = kv::raster::detail::openInput(q_.source);
    if (!in.dataset) return exportFailure(in.error);
    const int sourceBands = in.dataset->GetRasterCount();
    GDALDataType sourceType = GDT_Unknown;
    for (int b = 1; b <= sourceBands; ++b) {
        const GDALDataType t = in.dataset->GetRasterBand(b)->GetRasterDataType();
        // The smallest type that holds all bands: Byte with UInt16 gives UInt16, while UInt16 with
        // Int16 gives Int32. GDT_Unknown only marks that no band has been seen yet.
        sourceType = sourceType == GDT_Unknown ? t : GDALDataTypeUnion(sourceType, t);
    }
    type_ = q_.displayed ? GDT_Byte : sourceType;
    // Colours need three bands when asked for or when the raster has at least three; a raster of
    // one or two bands otherwise gives a single grey band.
    bands_ = q_.displayed ? (q_.forceRgb || sourceBands >= 3 ? 3 : 1) : sourceBands;
    const RasterWriterChoice writer = ChooseRasterWriter(q_.output, type_);
    if (!writer.driver) return exportFailure(writer.refusal);
    // When the final writer copies from a GeoTIFF, the rows go into that GeoTIFF first, which can
    // take the bands side by side, so the final writer's own order does not matter.
    result_.bandSequential = writer.bandSequential && !writer.copiedFromTiff;
    plan_ = PlanRasterStrips(q_.columns, q_.rows, q_.displayed ? GDALGetDataTypeSizeBytes(sourceType)
                                                              : GDALGetDataTypeSizeBytes(type_));
    result_.rowsPerStrip = plan_.rowsPerStrip;

    // Declared after in, and so destroyed before it: a cut or warped grid reads from in.dataset
    // and must not outlive it.
    GridSource grid = sourceOnGrid(in.dataset.get(), q_, sourceType);
    if (!grid.dataset) return exportFailure(grid.error);
    raster_ = in.dataset.get();
    source_ = grid.dataset;
    sourceX_ = grid.x, sourceY_ = grid.y;
    // Statistics come from the whole raster and not from the window, so the colours do not shift
    // with the chosen extent. Bands given in the request take precedence and spare that
    // computation.
    if (q_.displayed && q_.renderer) q_.renderer->prepare(q_.bands.empty() ? bandInfos(in.dataset.get()) : q_.bands);

    // The writer's files are made beside the output and take their names at the end.
    kv::engine::StagedRaster staged;
    std::string error;
    if (!staged.make(q_.output, error)) return exportFailure(error);
    // The draft is the GeoTIFF that a copying writer reads later; other writers write straight to
    // the staged output.
    const std::string writtenPath = writer.copiedFromTiff ? staged.draft() : staged.path();
    {
        GdalErrorTrap trap;
        GDALDriver* driver = kv::engine::gdalDriverNamed(writer.copiedFromTiff ? "GTiff" : writer.driver);
        std::vector<const char*> options;
        // IF_SAFER switches to BigTIFF when the file might pass the 4 GB limit of a classic TIFF.
        // The interleaving follows the order in which the copy methods deliver cells, so that GDAL
        // need not revisit blocks already written.
        if (writer.copiedFromTiff || std::strcmp(writer.driver, "GTiff") == 0)
            options = {"BIGTIFF=IF_SAFER", result_.bandSequential ? "INTERLEAVE=BAND" : "INTERLEAVE=PIXEL"};
        // GDAL reads the options up to a null pointer, so it is added even when there are none.
        options.push_back(nullptr);
        GdalDatasetPtr out(driver ? driver->Create(writtenPath.c_str(), q_.columns, q_.rows, bands_, type_,
                                                   const_cast<char**>(options.data()))
                                  : nullptr);
        if (!out) return exportFailure(withReason("Cannot write the raster \"" + q_.output + "\"", trap.text()) + staged.kept());
        out_ = out.get();
        double transform[6] = {q_.left, q_.cellWidth, 0, q_.top, 0, -q_.cellHeight};
        out->SetGeoTransform(transform);
        // Without a map system nothing was reprojected, so the raster's own system still describes
        // the cells.
        const std::string wkt = !q_.mapWkt.empty() ? q_.mapWkt : std::string(in.dataset->GetProjectionRef());
        if (!wkt.empty()) {
            // A writer without a place for the system still gets the side file.
            GdalErrorTrap quiet;
            out->SetProjection(wkt.c_str());
        }
        const bool tiff = std::strcmp(driver->GetDescription(), "GTiff") == 0;
        if (q_.displayed) {
            // The mask inside the file itself, never in a file beside it.
            const std::string before = CPLGetThreadLocalConfigOption("GDAL_TIFF_INTERNAL_MASK", "");
            // Set for this thread only and put back before the outcome is looked at, so a failed
            // export does not leave it set for later ones. An empty earlier value is restored as
            // unset.
            CPLSetThreadLocalConfigOption("GDAL_TIFF_INTERNAL_MASK", "YES");
            const bool masked = !tiff || out->CreateMaskBand(GMF_PER_DATASET) == CE_None;
            CPLSetThreadLocalConfigOption("GDAL_TIFF_INTERNAL_MASK", before.empty() ? nullptr : before.c_str());
            if (!masked) return exportFailure(withReason("Cannot write the raster \"" + q_.output + "\"", trap.text()) + staged.kept());
        } else {
            for (int b = 1; b <= bands_; ++b) {
                int has = 0;
                // Asked of the grid and not of the raster file, so the default given to cells
                // outside a floating raster is declared in the output too.
                const double nd = source_->GetRasterBand(b)->GetNoDataValue(&has);
                if (has) out->GetRasterBand(b)->SetNoDataValue(nd);
            }
            const GDALColorTable* colours = source_->GetRasterBand(1)->GetColorTable();
            // GeoTIFF takes a colour table only for a single band of one of these two types.
            if (bands_ == 1 && colours && tiff && (type_ == GDT_Byte || type_ == GDT_UInt16))
                out->GetRasterBand(1)->SetColorTable(const_cast<GDALColorTable*>(colours));
        }
        if (!(q_.displayed ? copyColours() : copyValues())) {
            // A cancelled export carries no message; a failed one gets what staged has to add
            // about its files.
            if (!result_.cancelled) result_.error += staged.kept();
            return result_;
        }
        // Closing the dataset can still write data and has no return value to test, so the trap is
        // read only after reset. out_ is cleared first because it points at the dataset about to
        // go.
        out->FlushCache(true);
        out_ = nullptr;
        out.reset();
        const std::string why = trap.text();
        if (!why.empty()) return exportFailure("Cannot write the raster \"" + q_.output + "\": " + why + "." + staged.kept());
    }
    if (writer.copiedFromTiff) {
        // Drivers that only copy a finished raster take it from the GeoTIFF.
        GdalErrorTrap trap;
        GdalDatasetPtr tiff(GDALDataset::Open(writtenPath.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        GDALDriver* driver = kv::engine::gdalDriverNamed(writer.driver);
        const char* options[] = {"QUALITY=90", nullptr};
        // The copy is closed before its source, and both before the draft is removed, since either
        // may still have the draft open.
        GdalDatasetPtr copy(tiff && driver ? driver->CreateCopy(staged.path().c_str(), tiff.get(), FALSE,
                                                                const_cast<char**>(options), nullptr, nullptr)
                                           : nullptr);
        if (!copy) return exportFailure(withReason("Cannot write the raster \"" + q_.output + "\"", trap.text()) + staged.kept());
        copy.reset();
        tiff.reset();
        staged.dropDraft();
    }
    // The side files: where the cells lie, and in which system.
    const std::array<double, 6> transform = {q_.left, q_.cellWidth, 0, q_.top, 0, -q_.cellHeight};
    if (!staged.writeSideFiles(transform, q_.mapWkt, error)) return exportFailure(error);
    // The last moment to cancel: until putInPlace nothing stands under the output's name.
    if (!keepGoing(1.0)) return stopped(), result_;
    if (!staged.putInPlace(error)) return exportFailure(error);
    result_.ok = true;
    return result_;
}

}  // namespace

RasterExportResult RunRasterExport(const RasterExportRequest& request, const RasterExportProgress& progress)
{
    // Must come before any dataset is opened or driver looked up.
    kv::engine::ensureGdal();
    Exporter exporter(request, progress);
    RasterExportResult result = exporter.run();
    // GDAL's words name the writer's file in the staging folder, and a full disk in the system's words only.
    if (!result.ok) result.error = kv::engine::savejournal::inUserTerms(result.error);
    return result;
}

// Tells beforehand whether a raster can be opened and its type written to the chosen path,
// returning the message to show. It does not look at the extent or the renderer, so run can still
// fail afterwards.
std::string RasterExportRefusal(const RasterExportRequest& request)
{
    kv::raster::detail::Input in = kv::raster::detail::openInput(request.source);
    if (!in.dataset) return in.error;
    // The type has to be found just as run finds it, by the union of all bands or as Byte for
    // displayed colours; otherwise this answer and the export itself would disagree.
    GDALDataType type = GDT_Unknown;
    for (int b = 1; b <= in.dataset->GetRasterCount(); ++b) {
        const GDALDataType t = in.dataset->GetRasterBand(b)->GetRasterDataType();
        type = type == GDT_Unknown ? t : GDALDataTypeUnion(type, t);
    }
    return ChooseRasterWriter(request.output, request.displayed ? GDT_Byte : type).refusal;
}

}  // namespace kv::tools
