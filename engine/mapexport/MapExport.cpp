/*
 * Exports a picture to the file type its path asks for. ExportPicture refuses impossible requests,
 * then chooses by the format's kind: raster files and bitmap metafiles are drawn strip by strip
 * through drawStrips, which hands finished rows to a writer, while vector files are drawn in one
 * pass by a QPainter on a matching device. Metafile and vector output goes through a QSaveFile, so
 * an existing file is replaced only by a commit after everything has succeeded. Cancelling is
 * checked between steps and reported apart from failure.
 */
#include "engine/mapexport/MapExport.h"

#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "engine/formats/DataFormats.h"
#include "engine/mapexport/ClippingPaintDevice.h"
#include "engine/mapexport/EmfPaintDevice.h"
#include "engine/mapexport/MetafileWriter.h"
#include "engine/mapexport/RasterPictureWriter.h"
#include "engine/mapexport/StripPlan.h"

namespace kv::engine {

namespace {

// A picture's side of v pixels, to the nearest pixel (halves away from
// zero), held within what a picture may have: kMaxPictureSide + 1 stands for
// anything larger, so no size wraps round in the int of a QSize.
int pictureSide(double v)
{
    // NaN would pass through the clamp and has no defined conversion to int. As 0 it is refused
    // later as a picture without pixels.
    if (std::isnan(v)) return 0;
    const double rounded = v >= 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
    return int(std::clamp(rounded, -double(kMaxPictureSide) - 1, double(kMaxPictureSide) + 1));
}

// a x b / c to the nearest integer, halves away from zero, for a and b of
// at most 32 bits; held as pictureSide holds it.
int mulDiv(int64_t a, int64_t b, int64_t c)
{
    if (c == 0) return -1;
    const int64_t p = a * b;
    // Adding half the divisor to the absolute values rounds halves away from zero; the sign comes
    // back below. For 101 x 150 / 96, 15150 + 48 divided by 96 gives 158.
    const int64_t q = (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    return int(std::clamp<int64_t>((p < 0) != (c < 0) ? -q : q, -int64_t(kMaxPictureSide) - 1,
                                   int64_t(kMaxPictureSide) + 1));
}

// Strips are drawn into images of this format.
constexpr QImage::Format kStripFormat = QImage::Format_RGB32;
int stripBytesPerPixel() { return QImage::toPixelFormat(kStripFormat).bitsPerPixel() / 8; }

// Without a tracker an export cannot be cancelled.
bool stopped(ICancelTracker* cancel) { return cancel && cancel->cancelled(); }

PictureResult failed(const std::string& message) { return {false, false, message}; }
PictureResult cancelled(const std::string& path) { return {false, true, path + ": export cancelled"}; }

// Draws strips of the picture one after the other into one strip image and
// hands each to sink(top, image, rows); false from the sink ends it. Every
// strip is drawn with overlap rows above and below that are not kept: shapes
// are cut at the image's edges only there, so the kept rows come out as a
// drawing of the whole picture would.
template <class Sink>
PictureResult drawStrips(const PictureRequest& request, const PictureSource& source, const PictureProgress& progress,
                         ICancelTracker* cancel, Sink sink)
{
    const int w = source.pixels.width(), h = source.pixels.height();
    const int overlap = StripOverlap(request.dpi);
    const StripPlan plan = PlanStrips(w, h, request.stripBytes, stripBytesPerPixel(), overlap);
    // With 500 rows to a strip and an overlap of 50 the image has 600 rows. A picture lower than
    // one strip needs only its own height plus the overlaps.
    const int imageRows = std::min(plan.rows, h) + 2 * overlap;
    QImage strip(w, imageRows, kStripFormat);
    if (strip.isNull()) return failed(request.path + " cannot be written: no memory for a strip of " +
                                      std::to_string(w) + " x " + std::to_string(imageRows) + " pixels");
    // Fonts given in points take the picture's resolution.
    const int dotsPerMetre = int(std::lround(request.dpi / 0.0254));
    strip.setDotsPerMeterX(dotsPerMetre);
    strip.setDotsPerMeterY(dotsPerMetre);
    // Runs source.finish on each way out from here on, also when prepare fails or the export is
    // cancelled. It stands before prepare for that reason.
    struct Finish {
        const std::function<void()>& finish;
        ~Finish()
        {
            if (finish) finish();
        }
    } finish{source.finish};
    if (source.prepare && !source.prepare(request.dpi, cancel))
        return stopped(cancel) ? cancelled(request.path) : failed(request.path + " cannot be written");
    if (stopped(cancel)) return cancelled(request.path);
    for (int k = 0; k < plan.count; ++k) {
        // The last strip takes what is left: 1200 rows in strips of 500 start at 0, 500 and 1000
        // and keep 500, 500 and 200.
        const int top = k * plan.rows, rows = std::min(plan.rows, h - top);
        // The same image serves all strips, so what the one before left has to be painted over.
        strip.fill(Qt::white);
        {
            // The inner block ends the painter before the image's rows are read below.
            QPainter painter(&strip);
            painter.setRenderHint(QPainter::Antialiasing, source.antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing, source.antialiasing);
            if (source.drawArea) {
                // The area is in picture rows and includes the overlaps, so it starts above the
                // picture for the first strip and may reach below it for the last.
                source.drawArea(painter, QRect(0, top - overlap, w, imageRows), cancel);
            } else {
                // Moves picture row top to image row overlap: with top 1000 and overlap 50 the
                // shift is -950, and row 1000 lands on 50.
                painter.translate(0, overlap - top);
                source.draw(painter, request.dpi, cancel);
            }
        }
        // A cancelled drawing may be incomplete, so it is checked before the strip reaches the
        // sink.
        if (stopped(cancel)) return cancelled(request.path);
        // The strip's own rows, without a copy.
        const QImage kept(strip.constScanLine(overlap), w, rows, strip.bytesPerLine(), kStripFormat);
        // kept borrows the strip's memory, so the sink must be done with the rows when it returns.
        // The empty result marks a refusal by the sink; the callers put in the message.
        if (!sink(top, kept, rows)) return {};
        if (progress) progress(k + 1, plan.count);
        if (stopped(cancel)) return cancelled(request.path);
    }
    return {true, false, {}};
}

PictureResult exportRaster(const DataFormat& format, const PictureRequest& request, const PictureSource& source,
                           const PictureProgress& progress, ICancelTracker* cancel)
{
    RasterPictureWriter writer(format, request, source);
    if (!writer.open()) return failed(writer.message());
    PictureResult r = drawStrips(request, source, progress, cancel, [&](int top, const QImage& strip, int rows) {
        return writer.writeRows(top, strip, rows);
    });
    // Neither a message nor a cancellation means that writeRows refused, and the writer knows why.
    if (!r.written) return r.message.empty() && !r.cancelled ? failed(writer.message()) : r;
    if (!writer.commit(cancel)) return stopped(cancel) ? cancelled(request.path) : failed(writer.message());
    return r;
}

PictureResult exportMetafile(const PictureRequest& request, const PictureSource& source,
                             const PictureProgress& progress, ICancelTracker* cancel)
{
    if (source.pixels.width() > kMaxPaintPixels)
        return failed(request.path + " cannot be written: a picture is drawn at most " + std::to_string(kMaxPaintPixels) +
                      " pixels wide; lower the resolution or the size");
    {
        // The metafile counts its bytes in 32 bits: 3-byte pixels in rows of
        // whole words, a record head for every strip, the header and the end.
        const int64_t w = source.pixels.width(), h = source.pixels.height();
        // Planned with the same values as in drawStrips, so count is the number of strips really
        // written.
        const StripPlan plan = PlanStrips(int(w), int(h), request.stripBytes, stripBytesPerPixel(), StripOverlap(request.dpi));
        // Rows are padded to whole words: 1001 pixels take 3003 bytes, rounded up to 3004. Worked
        // out in 64 bits, since the point is to notice sizes beyond 32, and before the file is
        // opened.
        const int64_t bytes = ((w * 3 + 3) & ~int64_t(3)) * h + int64_t(plan.count) * 120 + 4096;
        if (bytes > int64_t(0xFFFFFFFFu))
            return failed(request.path + " cannot be written: an enhanced metafile holds at most 4 GiB; lower the "
                                         "resolution or the size, or choose TIFF for a picture this large");
    }
    // Each return before commit drops the new data and leaves a file already at this path as it
    // was.
    QSaveFile file(QString::fromStdString(request.path));
    if (!file.open(QIODevice::WriteOnly)) return failed(request.path + " cannot be written: " + file.errorString().toStdString());
    MetafileWriter emf(file, source.pixels.width(), source.pixels.height(), request.dpi);
    const std::string writeError = request.path + " cannot be written: the disk refused the data";
    if (!emf.begin()) return failed(writeError);
    PictureResult r = drawStrips(request, source, progress, cancel, [&](int top, const QImage& strip, int rows) {
        return emf.addStrip(top, strip, rows);
    });
    if (!r.written) return r.message.empty() && !r.cancelled ? failed(writeError) : r;
    // finish comes first because it still writes to the file; commit then puts it in place.
    if (!emf.finish() || !file.commit()) return failed(writeError);
    return r;
}

PictureResult exportVectors(PictureKind kind, const PictureRequest& request, const PictureSource& source,
                            const PictureProgress& progress, ICancelTracker* cancel)
{
    QSaveFile file(QString::fromStdString(request.path));
    if (!file.open(QIODevice::WriteOnly)) return failed(request.path + " cannot be written: " + file.errorString().toStdString());
    const int w = source.pixels.width(), h = source.pixels.height();
    {
        // Declared before device so that it is destroyed after it: the clipping device holds a
        // plain pointer to the generator.
        std::unique_ptr<QSvgGenerator> svgFile;
        std::unique_ptr<QPaintDevice> device;
        if (kind == PictureKind::Metafile) {
            device = std::make_unique<EmfPaintDevice>(file, w, h, request.dpi);
        } else if (kind == PictureKind::Svg) {
            auto svg = std::make_unique<QSvgGenerator>();
            svg->setOutputDevice(&file);
            svg->setSize(QSize(w, h));
            svg->setViewBox(QRect(0, 0, w, h));
            svg->setResolution(request.dpi);
            svg->setDescription(QStringLiteral("Created by Kestrava Desktop"));
            // The generator ignores clips: a map frame's map would run over the page.
            svgFile = std::move(svg);
            device = std::make_unique<ClippingPaintDevice>(svgFile.get());
        } else {
            auto pdf = std::make_unique<QPdfWriter>(&file);
            pdf->setCreator(QStringLiteral("Kestrava Desktop"));
            pdf->setResolution(request.dpi);
            pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
            // The page size is derived back from the pixels: 2480 at 300 dpi are 209.97 mm.
            // ExactMatch keeps Qt from replacing it with a standard size close by.
            pdf->setPageSize(QPageSize(QSizeF(w * 25.4 / request.dpi, h * 25.4 / request.dpi), QPageSize::Millimeter,
                                       QString(), QPageSize::ExactMatch));
            device = std::move(pdf);
        }
        // Declared after the device, so an early return destroys the painter while its device
        // still exists.
        QPainter painter;
        if (!painter.begin(device.get())) return failed(request.path + " cannot be written");
        painter.setRenderHint(QPainter::Antialiasing, source.antialiasing);
        // The page may round to whole points; the picture fills it.
        if (device->width() > 0 && device->height() > 0)
            painter.scale(double(device->width()) / w, double(device->height()) / h);
        // Comes after the scaling, so the white ground covers the whole page in picture
        // coordinates.
        painter.fillRect(QRect(0, 0, w, h), Qt::white);
        source.draw(painter, request.dpi, cancel);
        // Ending the painter makes the engine write its closing records, so ok() must be asked
        // afterwards to notice a failure there too.
        painter.end();
        if (auto* emf = dynamic_cast<EmfPaintDevice*>(device.get()); emf && !emf->ok())
            return failed(request.path + " cannot be written: the disk refused the data");
    }
    // Leaving without a commit discards what was drawn up to the cancellation.
    if (stopped(cancel)) return cancelled(request.path);
    if (!file.commit()) return failed(request.path + " cannot be written: " + file.errorString().toStdString());
    // The drawing is a single pass, so progress is told once, as one step of one.
    if (progress) progress(1, 1);
    return {true, false, {}};
}

}  // namespace

QSize PagePixelSize(double widthMm, double heightMm, int dpi)
{
    // A width of 210 mm at 300 dpi gives 2480.3, so 2480 pixels.
    return QSize(pictureSide(dpi * widthMm / 25.4), pictureSide(dpi * heightMm / 25.4));
}

QSize ViewPixelSize(const QRect& frame, int dpi)
{
    // The frame counts 96 units to the inch: 800 wide at 300 dpi becomes 2500 pixels. A rectangle
    // with swapped corners has a negative width, hence the absolute values.
    return QSize(mulDiv(std::abs(frame.width()), dpi, 96), mulDiv(std::abs(frame.height()), dpi, 96));
}

PictureResult ExportPicture(const PictureRequest& request, const PictureSource& source, const PictureProgress& progress,
                            ICancelTracker* cancel)
{
    const DataFormat* format = dataFormats().pictureFormatFor(request.path);
    if (!format) {
        // The endings are gathered from the registered formats, so the message keeps up when one
        // is added.
        std::string endings;
        for (const DataFormat* f : dataFormats().pictureFormats())
            for (const std::string& e : f->endings()) endings += (endings.empty() ? "" : ", ") + e;
        return failed(request.path + " cannot be written: the map is exported to " + endings + " files");
    }
    // The checks from here on protect the code below, which divides by the resolution and by the
    // picture's sides.
    if (request.dpi < 1) return failed(request.path + " cannot be written: the resolution must be at least 1 dot per inch");
    // Sides that were too large arrive as kMaxPictureSide + 1 from the size functions above, so
    // they are caught here.
    if (source.pixels.width() > kMaxPictureSide || source.pixels.height() > kMaxPictureSide)
        return failed(request.path + " cannot be written: the picture would be larger than the largest the program makes (" +
                      std::to_string(kMaxPictureSide) + " pixels each way); lower the resolution or the size");
    if (source.pixels.width() < 1 || source.pixels.height() < 1)
        return failed(request.path + " cannot be written: the picture would have no pixels");
    // draw is required even when the source has drawArea, because the vector formats use nothing
    // else.
    if (!source.draw) return failed(request.path + " cannot be written: there is nothing to draw");
    switch (format->pictureKind()) {
    case PictureKind::Raster: return exportRaster(*format, request, source, progress, cancel);
    case PictureKind::Metafile:
        // The source decides between the two metafiles: drawing records that stay sharp at any
        // size, or strips of pixels.
        if (source.metafileVectors) return exportVectors(PictureKind::Metafile, request, source, progress, cancel);
        return exportMetafile(request, source, progress, cancel);
    case PictureKind::Svg:
    case PictureKind::Pdf: return exportVectors(format->pictureKind(), request, source, progress, cancel);
    case PictureKind::None: break;
    }
    // Reached by a format that has no way of being drawn.
    return failed(request.path + " cannot be written");
}

}  // namespace kv::engine
