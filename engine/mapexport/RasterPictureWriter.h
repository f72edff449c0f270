#pragma once
// Writes a raster picture strip by strip through GDAL (bitmaps of 4 and 1
// bits and PNG by hand). Drivers that write rows in place (TIFF, BMP) get
// the rows straight away, and PNG deflates them as they come; the others
// (JPEG, GIF) encode a temporary uncompressed TIFF beside the picture once
// every row is in.
// Everything goes to the staging folder of a journaled swap beside the
// output: the picture, its world file and .prj replace the old set together
// once all are written and read back; an unfinished writer removes them. Blocks leave GDAL's block cache as soon as their rows are
// written (and, while encoding, read), so the writer's memory follows the
// strip size, not the picture's.
#include <QImage>
#include <cpl_string.h>
#include <memory>
#include <string>

#include "engine/formats/gdal/GdalSupport.h"
#include "engine/mapexport/MapExport.h"
#include "engine/mapexport/PicturePixels.h"

#include <gdal_priv.h>

namespace kv::engine {

class DataFormat;
class PackedBitmapFile;
class PngRowWriter;
class StagedRaster;

class RasterPictureWriter {
public:
    RasterPictureWriter(const DataFormat& format, const PictureRequest& request, const PictureSource& source);
    ~RasterPictureWriter();
    RasterPictureWriter(const RasterPictureWriter&) = delete;
    RasterPictureWriter& operator=(const RasterPictureWriter&) = delete;

    // Each step returns false with the reason in message() (naming the file).
    bool open();
    // Writes the first rows of strip (32-bit RGB) as the picture's rows from top.
    bool writeRows(int top, const QImage& strip, int rows);
    // The most bytes of rows handed to GDAL at once: what its block cache
    // holds of a strip being written.
    static constexpr int64_t kWriteBytes = int64_t(1) << 20;
    // Encodes where needed, writes the world file and the .prj, and puts
    // everything in place. cancel may stop the encoding.
    bool commit(ICancelTracker* cancel);
    const std::string& message() const { return message_; }

private:
    // Drops from the block cache the dataset's block rows that lie wholly
    // above row, writing them first when changed; false when a write fails.
    bool dropBlocksAbove(int row);
    static int encodingProgress(double complete, const char* message, void* data);
    bool fail(const std::string& why);
    // fail() with what the staged set's step returned.
    bool stagingFailed(const std::string& why);
    // A work file of the writer's own in the staging folder.
    std::string workFile(const char* ending) const;
    void removeTemporaries();
    // A PNG takes its resolution (GDAL writes none).
    bool addPngResolution();

    const DataFormat& format_;
    PictureRequest request_;
    const PictureSource& source_;
    PicturePixels pixels_;
    bool inPlace_ = false;
    std::unique_ptr<StagedRaster> staged_;  // the set that takes the old one's place
    std::string staging_;                   // the uncompressed TIFF of encoded drivers
    std::string output_;                    // the picture in the staged set
    kv::engine::GdalDatasetPtr dataset_;
    bool onDisk_ = false;       // not a dataset in memory
    int droppedBlockRows_ = 0;  // block rows already out of the cache
    ICancelTracker* encodingCancel_ = nullptr;
    // Bitmaps of 4 and 1 bits, written without GDAL.
    std::unique_ptr<PackedBitmapFile> packed_;
    std::unique_ptr<PngRowWriter> png_;
    std::unique_ptr<uint8_t[]> row_;
    // The writer's options (compression, bits), kept for the encoding.
    CPLStringList createOptions_;
    std::string prjText_;  // the coordinate system as the .prj holds it
    std::string message_;
};

}  // namespace kv::engine
