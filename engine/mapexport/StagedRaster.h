#pragma once
// The files of one raster export as one set: the raster, GDAL's side files
// (.aux.xml, .msk), the world file and the coordinate system's .prj, all made
// in the staging folder of a journaled swap beside the output (a folder of
// its own, so that a writer creates each file anew instead of truncating an
// old one) and put in place of an older raster of that name at once, after
// each of them has been read back: a program killed at any moment, or a disk
// that fills up, leaves the old raster with its own side files or the new one
// with its own, never a picture beside another's projection. Both the raster
// export and the map's picture export write through it.
#include <array>
#include <memory>
#include <string>

namespace kv::engine {

class DataFormat;
class FileSetSwap;

class StagedRaster {
public:
    StagedRaster();
    ~StagedRaster();
    StagedRaster(const StagedRaster&) = delete;
    StagedRaster& operator=(const StagedRaster&) = delete;

    // Settles a save of the output that was cut short, then makes the
    // staging folder. False with the reason, naming the output.
    bool make(const std::string& output, std::string& error);
    // Where the writer makes the raster.
    std::string path() const { return besideOf(output_); }
    // Where a file that lies beside the output is made.
    std::string besideOf(const std::string& file) const;
    // The GeoTIFF a writer that only copies a finished raster starts from:
    // a dot name, which is no part of the set.
    std::string draft() const;
    void dropDraft();
    // The words to add to a failure: the older raster is still there as it was.
    std::string kept() const { return existed_ ? " The old file was left as it was." : ""; }

    // Writes the world file of the grid (GDAL's geotransform) and, unless
    // wkt is empty or other data of the output's name holds that file, the
    // coordinate system's file into the set, with the names the format table
    // gives them (format's, when given, else the output ending's). False
    // with the failure in words.
    bool writeSideFiles(const std::array<double, 6>& transform, const std::string& wkt, std::string& error,
                        const DataFormat* format = nullptr);
    // Reads the raster and its side files back (the raster with width by
    // height pixels, when they are given), then puts the set in place.
    // False with the reason; the older raster is then as it was.
    bool putInPlace(std::string& error, int width = 0, int height = 0);
    // After a failure of the steps above that a file could not be written
    // (not one that was written but reads back otherwise): which file, and
    // the system's words.
    const std::string& failedFile() const { return failedFile_; }
    const std::string& failedReason() const { return failedReason_; }

private:
    // What a reader finds in the staged side files: "" when they tell what
    // was written, else which of them does not.
    std::string unreadableSideFile() const;

    std::string output_;
    bool existed_ = false;
    std::unique_ptr<FileSetSwap> swap_;
    // What the side files were written to tell ("" / empty: not written).
    std::string worldFile_, projectionFile_, wkt_;
    std::array<double, 6> world_{};
    std::string failedFile_, failedReason_;
};

}  // namespace kv::engine
