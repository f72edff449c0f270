#include "engine/mapexport/RasterPictureWriter.h"

#include <algorithm>
#include <cpl_string.h>
#include <filesystem>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "engine/formats/DataFormat.h"
#include "engine/formats/gdal/GdalErrorTrap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/geometry/GdalText.h"
#include "engine/mapexport/PackedBitmapFile.h"
#include "engine/mapexport/PngResolution.h"
#include "engine/mapexport/PngRowWriter.h"
#include "engine/mapexport/StagedRaster.h"
#include "engine/mapexport/StripPlan.h"
#include "engine/mapexport/WorldFile.h"
#include "platform/com/AsciiChars.h"

namespace kv::engine {

namespace {

bool sameName(const char* a, const char* b) { return a && b && kv::com::asciiEqualsNoCase(a, b); }

// TIFF compressions by the index of the dialog's compression list.
const char* tiffCompression(int index)
{
    switch (index) {
    case 1: return "LZW";
    case 2: return "JPEG";
    case 3: return "PACKBITS";
    case 4: return "DEFLATE";
    default: return "NONE";
    }
}

}  // namespace

RasterPictureWriter::RasterPictureWriter(const DataFormat& format, const PictureRequest& request,
                                         const PictureSource& source)
    : format_(format),
      request_(request),
      source_(source),
      // GIF holds at most 8 bits; JPEG holds grey or true colour but no palette.
      pixels_(sameName(format.pictureDriver(), "GIF") ? std::min(request.bitsPerPixel, 8)
              : sameName(format.pictureDriver(), "JPEG") && request.bitsPerPixel < 24 ? 8
                                                                                    : request.bitsPerPixel,
              request.grayscale || (sameName(format.pictureDriver(), "JPEG") && request.bitsPerPixel < 24),
              !sameName(format.pictureDriver(), "JPEG") &&
                  (sameName(format.pictureDriver(), "BMP") || sameName(format.pictureDriver(), "GIF") ||
                   request.bitsPerPixel < 8))
{
}

RasterPictureWriter::~RasterPictureWriter()
{
    dataset_.reset();
    if (packed_) packed_->close();
    png_.reset();
    removeTemporaries();
    // Unless the set was put in place, its staging folder goes with it.
    staged_.reset();
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", nullptr);
}

bool RasterPictureWriter::dropBlocksAbove(int row)
{
    // A dataset in memory holds its pixels whatever is done.
    if (!dataset_ || !onDisk_ || dataset_->GetRasterCount() < 1) return true;
    int blockW = 0, blockH = 0;
    dataset_->GetRasterBand(1)->GetBlockSize(&blockW, &blockH);
    if (blockW < 1 || blockH < 1) return true;
    const int blocksAcross = (dataset_->GetRasterXSize() + blockW - 1) / blockW;
    const int whole = row >= dataset_->GetRasterYSize() ? (dataset_->GetRasterYSize() + blockH - 1) / blockH : row / blockH;
    for (; droppedBlockRows_ < whole; ++droppedBlockRows_)
        for (int b = 1; b <= dataset_->GetRasterCount(); ++b)
            for (int x = 0; x < blocksAcross; ++x)
                if (dataset_->GetRasterBand(b)->FlushBlock(x, droppedBlockRows_, TRUE) != CE_None) return false;
    return true;
}

// The encoders read the staging picture from the top down and report each
// row: the rows behind them leave the cache, and a cancel stops them.
int RasterPictureWriter::encodingProgress(double complete, const char*, void* data)
{
    auto* self = static_cast<RasterPictureWriter*>(data);
    if (self->encodingCancel_ && self->encodingCancel_->cancelled()) return FALSE;
    // A block row behind the one being read, in case an encoder looks back.
    int blockW = 0, blockH = 0;
    self->dataset_->GetRasterBand(1)->GetBlockSize(&blockW, &blockH);
    const int row = int(complete * self->dataset_->GetRasterYSize()) - std::max(blockH, 1);
    if (row > 0 && complete < 1) self->dropBlocksAbove(row);
    return TRUE;
}

bool RasterPictureWriter::fail(const std::string& why)
{
    message_ = why;
    return false;
}

bool RasterPictureWriter::stagingFailed(const std::string& why)
{
    // A file that cannot be written is named with the system's words, as
    // every other failure to write is; a read back that differs says so.
    if (staged_->failedFile().empty()) return fail(why);
    return fail(staged_->failedFile() + " cannot be written: " + staged_->failedReason());
}

std::string RasterPictureWriter::workFile(const char* ending) const
{
    // A dot name in the staging folder: no part of the set that is put in place.
    return staged_->besideOf("." + std::filesystem::path(request_.path).filename().string() + ending);
}

bool RasterPictureWriter::addPngResolution()
{
    // GDAL writes no resolution into a PNG: a copy with it takes its place.
    const std::string placed = workFile(".png");
    std::string why;
    std::error_code ec;
    if (!CopyPngWithResolution(output_, placed, request_.dpi, why)) {
        std::filesystem::remove(placed, ec);
        return fail(request_.path + " cannot be written: " + why);
    }
    std::filesystem::rename(placed, output_, ec);
    if (ec) {
        std::filesystem::remove(placed, ec);
        return fail(request_.path + " cannot be written: " + ec.message());
    }
    return true;
}

void RasterPictureWriter::removeTemporaries()
{
    std::error_code ec;
    if (!staging_.empty()) std::filesystem::remove(staging_, ec);
    staging_.clear();
}

bool RasterPictureWriter::open()
{
    ensureGdal();
    // Nothing beside the picture but what is asked for (no .aux.xml).
    CPLSetThreadLocalConfigOption("GDAL_PAM_ENABLED", "NO");
    GdalErrorTrap trap;
    const std::string& path = request_.path;
    const int w = source_.pixels.width(), h = source_.pixels.height();
    GDALDriver* driver = kv::engine::gdalDriverNamed(format_.pictureDriver());
    if (!driver) return fail(path + " cannot be written: this system has no " + format_.displayName() + " writer");
    inPlace_ = sameName(format_.pictureDriver(), "GTiff") || sameName(format_.pictureDriver(), "BMP");
    if (sameName(format_.pictureDriver(), "BMP")) {
        // The bitmap header counts the file's bytes in 32 bits.
        const int64_t stride = PackedBitmapFile::stride(w, pixels_.bits());
        if (stride * h + 54 + 1024 > int64_t(0xFFFFFFFFu))
            return fail(path + " cannot be written: a bitmap file holds at most 4 GiB; choose TIFF for a picture this large");
    }
    if (sameName(format_.pictureDriver(), "JPEG") && (w > 65500 || h > 65500))
        return fail(path + " cannot be written: a JPEG picture has at most 65500 pixels each way");
    if (sameName(format_.pictureDriver(), "GTiff") && request_.compression == 2 && !pixels_.palette().empty())
        return fail(path + " cannot be written: JPEG compression takes true colour or 8-bit grey, not a palette");
    if (w > kMaxPaintPixels)
        return fail(path + " cannot be written: a picture is drawn at most " + std::to_string(kMaxPaintPixels) +
                    " pixels wide; lower the resolution or the size");
    if (request_.worldFile && source_.georeferenced && source_.spatialReference)
        prjText_ = source_.spatialReference->esriWkt();

    // The picture and its side files are made in a staging folder beside the
    // path and take the old set's places together once all are written and
    // read back.
    staged_ = std::make_unique<StagedRaster>();
    if (std::string why; !staged_->make(path, why)) return stagingFailed(why);
    output_ = staged_->path();

    if (sameName(format_.pictureDriver(), "BMP") && pixels_.bits() < 8) {
        // GDAL writes bitmaps of 8 bits at least: 4 and 1 bits are packed here.
        packed_ = std::make_unique<PackedBitmapFile>();
        if (!packed_->open(output_, w, h, pixels_.bits(), pixels_.palette(), request_.dpi))
            return fail(path + " cannot be written: " + packed_->error());
        row_.reset(new uint8_t[size_t(w)]);
        return true;
    }

    if (sameName(format_.pictureDriver(), "PNG") &&
        PngRowWriter::takes(pixels_.bands(), pixels_.bits(), !pixels_.palette().empty())) {
        // Rows are deflated as they come: no staging picture to write and read back.
        png_ = std::make_unique<PngRowWriter>();
        if (!png_->open(output_, w, h, pixels_.bands(), pixels_.bits(), pixels_.palette(), request_.dpi,
                        pixels_.direct() && Q_BYTE_ORDER == Q_LITTLE_ENDIAN))
            return fail(path + " cannot be written: " + png_->error());
        row_.reset(new uint8_t[size_t(w) * size_t(pixels_.bands())]);
        return true;
    }

    CPLStringList options;
    if (sameName(format_.pictureDriver(), "GTiff")) {
        options.SetNameValue("COMPRESS", tiffCompression(request_.compression));
        if (request_.compression == 2) options.SetNameValue("JPEG_QUALITY", std::to_string(request_.quality).c_str());
        options.SetNameValue("BIGTIFF", "IF_SAFER");
    }
    if (pixels_.bits() < 8 && !sameName(format_.pictureDriver(), "BMP") && !sameName(format_.pictureDriver(), "GIF"))
        options.SetNameValue("NBITS", std::to_string(pixels_.bits()).c_str());

    GDALDriver* target = driver;
    std::string at = output_;
    CPLStringList createOptions = options;
    if (!inPlace_) {
        // The encoders take a whole dataset: a picture no larger than a strip
        // waits in memory, a larger one in an uncompressed TIFF.
        createOptions = CPLStringList();
        if (int64_t(w) * h * pixels_.bands() <= request_.stripBytes) {
            target = kv::engine::gdalDriverNamed("MEM");
            at.clear();
        } else {
            target = kv::engine::gdalDriverNamed("GTiff");
            // Beside the picture, on its disk: a temporary folder may be memory.
            staging_ = workFile(".tif");
            at = staging_;
            createOptions.SetNameValue("BIGTIFF", "IF_SAFER");
        }
    }
    onDisk_ = !at.empty();
    dataset_.reset(target->Create(at.c_str(), w, h, pixels_.bands(), GDT_Byte, createOptions.List()));
    if (!dataset_) return fail(path + " cannot be written: " + (trap.text().empty() ? "no file made" : trap.text()));
    if (!pixels_.palette().empty()) {
        GDALColorTable table;
        for (int i = 0; i < int(pixels_.palette().size()); ++i) {
            const QRgb c = pixels_.palette()[i];
            const GDALColorEntry e{short(qRed(c)), short(qGreen(c)), short(qBlue(c)), 255};
            table.SetColorEntry(i, &e);
        }
        dataset_->GetRasterBand(1)->SetColorTable(&table);
    }
    if (inPlace_ && sameName(format_.pictureDriver(), "GTiff") && request_.worldFile && source_.georeferenced) {
        // The TIFF carries its place itself too, for readers that skip world files.
        double gt[6];
        std::copy(source_.geoTransform.begin(), source_.geoTransform.end(), gt);
        dataset_->SetGeoTransform(gt);
        // From the same text as the .prj, so both tell the same system.
        if (!prjText_.empty()) {
            OGRSpatialReference srs;
            char* text = nullptr;
            const bool read = srs.SetFromUserInput(prjText_.c_str()) == OGRERR_NONE && srs.exportToWkt(&text) == OGRERR_NONE;
            const kv::engine::GdalTextPtr wkt(text);
            const bool ok = read && wkt && dataset_->SetProjection(wkt.get()) == CE_None;
            if (!ok)
                return fail(path + " cannot be written: its coordinate system cannot be stored" +
                            (trap.text().empty() ? std::string() : ": " + trap.text()));
        }
    }
    row_.reset(new uint8_t[size_t(w) * size_t(pixels_.bands())]);
    createOptions_ = options;
    return true;
}

bool RasterPictureWriter::writeRows(int top, const QImage& strip, int rows)
{
    GdalErrorTrap trap;
    const int w = source_.pixels.width();
    CPLErr err = CE_None;
    if (packed_) {
        for (int r = 0; r < rows; ++r) {
            pixels_.convert(reinterpret_cast<const QRgb*>(strip.constScanLine(r)), w, row_.get());
            if (!packed_->writeRow(top + r, row_.get())) return fail(request_.path + " cannot be written: " + packed_->error());
        }
        return true;
    }
    if (png_) {
        const bool direct = pixels_.direct() && Q_BYTE_ORDER == Q_LITTLE_ENDIAN && strip.format() == QImage::Format_RGB32;
        for (int r = 0; r < rows; ++r) {
            const uint8_t* line = strip.constScanLine(r);
            if (!direct) {
                pixels_.convert(reinterpret_cast<const QRgb*>(line), w, row_.get());
                line = row_.get();
            }
            if (!png_->writeRow(line)) return fail(request_.path + " cannot be written: " + png_->error());
        }
        return true;
    }
    // The rows go in in pieces of about kWriteBytes, each leaving GDAL's
    // block cache as soon as it is in: the cache holds a piece, not the strip.
    int blockW = 0, blockH = 1;
    dataset_->GetRasterBand(1)->GetBlockSize(&blockW, &blockH);
    const int64_t rowBytes = std::max<int64_t>(int64_t(w) * pixels_.bands(), 1);
    const int piece = std::max<int>(std::max(blockH, 1), int(std::min<int64_t>(kWriteBytes / rowBytes, rows)));
    const bool direct = pixels_.direct() && Q_BYTE_ORDER == Q_LITTLE_ENDIAN && strip.format() == QImage::Format_RGB32;
    for (int first = 0; first < rows && err == CE_None; first += piece) {
        const int count = std::min(piece, rows - first);
        if (direct) {
            // 32-bit pixels lie as blue, green, red, unused in memory: straight to bands 3, 2, 1.
            int bandMap[3] = {3, 2, 1};
            err = dataset_->RasterIO(GF_Write, 0, top + first, w, count, const_cast<uchar*>(strip.constScanLine(first)), w,
                                     count, GDT_Byte, 3, bandMap, 4, strip.bytesPerLine(), 1, nullptr);
        } else {
            for (int r = first; r < first + count && err == CE_None; ++r) {
                pixels_.convert(reinterpret_cast<const QRgb*>(strip.constScanLine(r)), w, row_.get());
                err = dataset_->RasterIO(GF_Write, 0, top + r, w, 1, row_.get(), w, 1, GDT_Byte, pixels_.bands(),
                                         nullptr, pixels_.bands(), 0, 1, nullptr);
            }
        }
        if (err == CE_None && first + count < rows && !dropBlocksAbove(top + first + count))
            return fail(request_.path + " cannot be written: " + trap.text());
    }
    if (err != CE_None) return fail(request_.path + " cannot be written: " + trap.text());
    // The rows are in: they go to the file and leave the cache (a block
    // row the next strip shares stays until it is whole).
    if (!dropBlocksAbove(top + rows)) return fail(request_.path + " cannot be written: " + trap.text());
    return true;
}

bool RasterPictureWriter::commit(ICancelTracker* cancel)
{
    GdalErrorTrap trap;
    const std::string& path = request_.path;
    if (png_) {
        if (!png_->close()) return fail(path + " cannot be written: " + png_->error());
    } else if (!inPlace_) {
        GDALDriver* driver = kv::engine::gdalDriverNamed(format_.pictureDriver());
        CPLStringList options = createOptions_;
        if (sameName(format_.pictureDriver(), "JPEG"))
            options.SetNameValue("QUALITY", std::to_string(request_.quality).c_str());
        // Read from the top again: every block row leaves the cache behind the encoder.
        droppedBlockRows_ = 0;
        encodingCancel_ = cancel;
        kv::engine::GdalDatasetPtr copy(driver->CreateCopy(output_.c_str(), dataset_.get(), FALSE, options.List(),
                                                           &RasterPictureWriter::encodingProgress, this));
        const bool stopped = cancel && cancel->cancelled();
        bool written = bool(copy);
        if (copy) {
            // Closing writes what the driver still holds: its failure is the copy's.
            CPLErrorReset();
            copy.reset();
            written = CPLGetLastErrorType() < CE_Failure;
        }
        if (!written) return fail(stopped ? path + ": export cancelled" : path + " cannot be written: " + trap.text());
        if (sameName(format_.pictureDriver(), "PNG") && !addPngResolution()) return false;
    }
    if (packed_) {
        if (!packed_->close()) return fail(path + " cannot be written: " + packed_->error());
    } else if (dataset_) {
        CPLErrorReset();
        dataset_.reset();
        if (CPLGetLastErrorType() >= CE_Failure) return fail(path + " cannot be written: " + trap.text());
    }
    removeTemporaries();
    if (request_.worldFile && source_.georeferenced) {
        std::string why;
        if (!staged_->writeSideFiles(source_.geoTransform, prjText_, why, &format_))
            return stagingFailed(why);
    }
    // Written as asked and read back whole, or the old set stays.
    if (std::string why; !staged_->putInPlace(why, source_.pixels.width(), source_.pixels.height()))
        return stagingFailed(why);
    return true;
}

}  // namespace kv::engine
