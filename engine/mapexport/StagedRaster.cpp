/*
 * Collects a raster, its world file and its projection file in the staging folder of a file set
 * swap, reads them back and then swaps the set in. Calls go in a fixed order: make() creates the
 * swap that the staged paths come from, the caller writes the raster at path(), writeSideFiles()
 * adds the text files and remembers what it wrote, and putInPlace() compares the staged files with
 * that before replacing. Each step reports failure by returning false with a sentence in error;
 * the failed file and its reason are kept apart only when a write failed or the swap threw.
 */
#include "engine/mapexport/StagedRaster.h"

#include <gdal_priv.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/formats/DataFormats.h"
#include "engine/formats/SharedSetFiles.h"
#include "engine/formats/gdal/GdalErrorTrap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/mapexport/WorldFile.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/saving/SaveRecovery.h"
#include "platform/com/ErrorInfo.h"
#include "platform/files/AtomicFile.h"

namespace kv::engine {

namespace {

// A side file is small: more than this is no file the export wrote.
constexpr std::streamsize kSideFileLimit = 1 << 20;

std::string textOf(const std::string& path, bool* ok)
{
    // Asks for one byte more than the limit, so the end of the file is met only when the whole
    // file fits: 1048576 bytes pass, one more does not. A file that will not open never reaches
    // its end either and gives ok = false.
    std::ifstream in(path, std::ios::binary);
    std::string text(size_t(kSideFileLimit) + 1, '\0');
    in.read(text.data(), kSideFileLimit + 1);
    text.resize(size_t(in.gcount()));
    *ok = in.eof() && !in.bad() && std::streamsize(text.size()) <= kSideFileLimit;
    return text;
}

// The six numbers of a world file, one a line, as written (no locale).
bool worldNumbers(const std::string& text, std::array<double, 6>& out)
{
    size_t at = 0;
    for (double& value : out) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;
        const auto [stop, ec] = std::from_chars(text.data() + at, text.data() + end, value);
        // The number must fill its line, so a trailing space or carriage return is refused.
        if (ec != std::errc() || stop != text.data() + end) return false;
        at = end + 1;
    }
    return at == text.size();
}

}  // namespace

StagedRaster::StagedRaster() = default;
StagedRaster::~StagedRaster() = default;

bool StagedRaster::make(const std::string& output, std::string& error)
{
    output_ = output;
    try {
        // Settling comes first since it may change which files are there; existed_ has to tell the
        // state that the swap will replace.
        kv::engine::settleBeforeOpen(output, kv::engine::dataFormats());
        existed_ = ::access(output.c_str(), F_OK) == 0;
        swap_ = std::make_unique<kv::engine::FileSetSwap>(output);
    } catch (const std::exception& e) {
        failedFile_ = output, failedReason_ = kv::com::errorText(e);
        error = "Cannot write the raster \"" + output + "\": " + failedReason_ + ".";
        return false;
    }
    return true;
}

std::string StagedRaster::besideOf(const std::string& file) const
{
    // Only the file name counts: the folder of file is dropped. swap_ exists only after a
    // successful make().
    return swap_->staged(std::filesystem::path(file).filename().string());
}

std::string StagedRaster::draft() const
{
    // For "/maps/city.jpg" this is ".city.jpg.tif" in the staging folder, so it cannot meet the
    // raster's own name even when that ends in .tif.
    return swap_->staged("." + std::filesystem::path(output_).filename().string() + ".tif");
}

void StagedRaster::dropDraft()
{
    for (const char* side : {"", ".aux.xml", ".msk"}) ::unlink((draft() + side).c_str());
}

bool StagedRaster::writeSideFiles(const std::array<double, 6>& transform, const std::string& wkt, std::string& error,
                                  const DataFormat* format)
{
    if (!format) format = kv::engine::dataFormats().forEnding(output_);
    const std::string world = format ? format->worldFilePath(output_) : std::string();
    const std::string projection = format ? format->projectionFilePath(output_) : std::string();
    // Each whole in the staging folder (the swap puts it on the disk with the
    // rest of the set); the system's words when it cannot be.
    const auto write = [this](const std::string& file, const std::string& text) -> std::string {
        kv::files::AtomicFile out(QFile::decodeName(besideOf(file).c_str()));
        if (out.open() && out.write(QByteArrayView(text.data(), qsizetype(text.size()))) && out.commit()) return {};
        return std::strerror(out.error() ? out.error() : EIO);
    };
    // No write was tried here, so failedFile_ stays as it was and only error tells the reason.
    if (world.empty()) {
        error = "Cannot write the world file of the raster \"" + output_ + "\": it has no raster ending." + kept();
        return false;
    }
    if (const std::string why = write(world, kv::engine::WorldFileText(transform)); !why.empty()) {
        failedFile_ = world, failedReason_ = why;
        error = "Cannot write the world file of the raster \"" + output_ + "\": " + why + "." + kept();
        return false;
    }
    // Set only after the write succeeded, since a non-empty worldFile_ is what makes
    // unreadableSideFile() check the file against world_.
    worldFile_ = world;
    world_ = transform;
    // A .prj of the name that other data holds (a shapefile "roads" beside
    // "roads.tif") stays that data's: the raster keeps its system inside.
    if (wkt.empty() || kv::engine::sharedWithOtherData(output_, projection)) return true;
    if (const std::string why = write(projection, wkt); !why.empty()) {
        failedFile_ = projection, failedReason_ = why;
        error = "Cannot write the coordinate system of the raster \"" + output_ + "\": " + why + "." + kept();
        return false;
    }
    projectionFile_ = projection;
    wkt_ = wkt;
    return true;
}

std::string StagedRaster::unreadableSideFile() const
{
    bool ok = false;
    if (!worldFile_.empty()) {
        // The numbers a reader takes from the file, against the grid: the
        // steps exactly, the centre of the first cell to the digits written.
        const std::string text = textOf(besideOf(worldFile_), &ok);
        std::array<double, 6> read{};
        const std::array<double, 6>& g = world_;
        // World file order, not geotransform order. For g = {100, 10, 0, 200, 0, -10} the six are
        // 10, 0, 0, -10, 105 and 195: the centre lies half a cell in from the corner at 100, 200.
        const std::array<double, 6> meant = {g[1], g[4], g[2], g[5], g[0] + 0.5 * g[1] + 0.5 * g[2],
                                             g[3] + 0.5 * g[4] + 0.5 * g[5]};
        ok = ok && worldNumbers(text, read);
        // The tolerance is relative above 1 and absolute below it: 500000 may differ by 0.0005,
        // 0.25 by 1e-9. A NaN fails the comparison and so counts as unreadable.
        for (size_t i = 0; ok && i < read.size(); ++i)
            ok = std::fabs(read[i] - meant[i]) <= 1e-9 * std::max(1.0, std::fabs(meant[i]));
        if (!ok) return std::filesystem::path(worldFile_).filename().string();
    }
    // The text has to match byte for byte and also parse as a coordinate system. A .prj that
    // writeSideFiles() skipped leaves projectionFile_ empty and is not looked at.
    if (!projectionFile_.empty()) {
        const std::string text = textOf(besideOf(projectionFile_), &ok);
        std::string why;
        if (!ok || text != wkt_ || !kv::engine::spatialReferenceFromText(text, &why))
            return std::filesystem::path(projectionFile_).filename().string();
    }
    return {};
}

bool StagedRaster::putInPlace(std::string& error, int width, int height)
{
    {
        // The dataset is closed at the end of this block, before the swap moves the file it reads.
        kv::engine::GdalErrorTrap trap;
        kv::engine::GdalDatasetPtr back(GDALDataset::Open(path().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        if (!back) {
            const std::string why = trap.text();
            error = "The raster \"" + output_ + "\" written cannot be read back" + (why.empty() ? "." : ": " + why + ".") + kept();
            return false;
        }
        // A writer that took the wrong size (or a header a reader sees
        // otherwise) is no picture of what was asked.
        if (width > 0 && (back->GetRasterXSize() != width || back->GetRasterYSize() != height)) {
            error = "The raster \"" + output_ + "\" written cannot be read back: it holds " + std::to_string(back->GetRasterXSize()) +
                    " by " + std::to_string(back->GetRasterYSize()) + " pixels, not " + std::to_string(width) + " by " +
                    std::to_string(height) + "." + kept();
            return false;
        }
    }
    if (const std::string side = unreadableSideFile(); !side.empty()) {
        error = "The raster \"" + output_ + "\" written cannot be read back: " + side + " does not hold what was written." + kept();
        return false;
    }
    try {
        // A staged file that would land on another data set's file stops the export before
        // replace() is reached.
        if (const std::string foreign = kv::engine::foreignStagedFile(*swap_, output_); !foreign.empty()) {
            error = "The raster \"" + output_ + "\" would overwrite " + foreign +
                    ", which belongs to other data of that name; choose another name." + kept();
            return false;
        }
        kv::engine::takeStagedFormatSet(*swap_, output_);
        swap_->replace();
    } catch (const std::exception& e) {
        failedFile_ = output_, failedReason_ = kv::com::errorText(e);
        error = "Cannot write the raster \"" + output_ + "\": " + failedReason_ + ".";
        return false;
    }
    return true;
}

}  // namespace kv::engine
