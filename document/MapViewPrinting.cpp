/*
 * Draws a map onto a printer page at the printer's resolution, using a transformation and display
 * made for that one printing. The screen's frame is scaled to fit the page, and a fitted area too
 * tall for one band is drawn in several clipped passes. Printing one sheet goes straight to that
 * drawing, while a print job is kept between calls: it has to be begun before its pages are
 * printed, and ending it destroys it.
 */
#include "document/MapViewPrinting.h"

#include <QPainter>
#include <QPrinter>
#include <cmath>

#include "document/CKestrava3View.h"
#include "document/MapPrintJob.h"
#include "engine/display/DisplayClassIds.h"
#include "engine/elements/OutputDrawing.h"
#include "platform/com/Activation.h"

using kv::com::ComPtr;

MapViewPrinting::MapViewPrinting(CKestrava3View& view) : view_(view) {}

MapViewPrinting::~MapViewPrinting() = default;

int MapViewPrinting::PrintBandHeight(int pageWidth, int pageHeight, int* bandCount)
{
    // A wider page gets fewer rows: a width of 4960 gives 268435456 / 14880 = 18040. The long long
    // operands keep the product from overflowing int. Without a usable width the page is one band.
    int band = pageWidth > 0 ? int(0x10000000LL / (3LL * pageWidth)) : pageHeight;
    band = std::max(band, 2);
    int count = 1;
    if (pageHeight > band) {
        // The count is rounded up, then the rows are shared evenly, so that no thin strip is left
        // over: 20000 rows with a limit of 18040 make 2 bands of 10000.
        count = (pageHeight + band - 1) / band;
        band = std::max((pageHeight + count - 1) / count, 2);
    }
    if (bandCount) *bandCount = count;
    return band;
}

void MapViewPrinting::RenderForPrinting(QPainter& painter, const QRect& page, double printerDpi, IDisplay* display, IMap* map)
{
    if (!display || !map) return;
    auto screen = display->transformation();
    if (!screen) return;
    const QRect frame = screen->deviceFrame();
    if (frame.width() <= 0 || frame.height() <= 0 || page.width() <= 0 || page.height() <= 0) return;
    // Fit the frame into the page keeping its proportions, centred across.
    const double fx = double(page.width()) / frame.width(), fy = double(page.height()) / frame.height();
    QRect fitted;
    // The smaller factor wins, so that neither side leaves the page. A frame of 800 x 600 on a
    // page of 4000 x 4000 has factors 5 and 6.67; it becomes 4000 x 3000, placed 500 rows down.
    if (fx <= fy) {
        const int h = int(std::lround(frame.height() * fx));
        fitted = QRect(page.left(), page.top() + int(std::lround((page.height() - h) * 0.5)), page.width(), h);
    } else {
        const int w = int(std::lround(frame.width() * fy));
        fitted = QRect(page.left() + int(std::lround((page.width() - w) * 0.5)), page.top(), w, page.height());
    }
    // The screen's transformation is only read; resolution and device frame are set on this
    // separate one.
    auto print = kv::com::createInstance<IDisplayTransformation>(kv::engine::CLSID_PrintDisplayTransformation);
    print->setExtraInt(screen->extraInt());
    print->setExtraReal(screen->extraReal());
    print->setSpatialReference(screen->spatialReference().get());
    print->setResolution(printerDpi);
    print->setRotation(screen->rotation());
    print->setDeviceFrame(fitted);
    print->setVisibleBounds(screen->visibleBounds());
    if (!kv::com::query<IMapDraw>(map)) return;
    auto out = kv::com::createInstance<IDisplay>(kv::engine::CLSID_Display);
    out->setTransformation(print.get());
    out->setBackgroundColor(display->backgroundColor());
    int bands = 1;
    const int band = PrintBandHeight(fitted.width(), fitted.height(), &bands);
    if (bands == 1) {
        out->startDrawing(&painter, fitted);
        kv::engine::DrawMapForOutput(map, out.get(), nullptr);
        out->finishDrawing();
        return;
    }
    // Neighbouring bands overlap by a tenth of an inch, split between them.
    const int overlap = std::max(0, int(printerDpi / 10));
    for (int i = 0; i < bands; ++i) {
        const int top = fitted.top() + i * band;
        const int bottom = std::min(fitted.bottom() + 1, top + band);
        // At 600 dpi the overlap is 60, so a band reaches 30 rows past each of its edges, but
        // never outside the fitted area. QRect's bottom() is the last row itself, hence the + 1.
        const int t0 = std::max(fitted.top(), top - overlap / 2);
        const int b0 = std::min(fitted.bottom() + 1, bottom + (overlap - overlap / 2));
        const QRect rows(fitted.left(), t0, fitted.width(), b0 - t0);
        painter.save();
        painter.setClipRect(rows);
        // Each pass draws the whole map into the same fitted frame and only the clip differs, so
        // the bands line up.
        out->startDrawing(&painter, fitted);
        kv::engine::DrawMapForOutput(map, out.get(), nullptr);
        out->finishDrawing();
        painter.restore();
    }
    painter.setClipping(false);
}

bool MapViewPrinting::PrintToPrinter(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // Only the size of the printable area is used, with the origin at 0, 0; its offset would add
    // the margins a second time.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    RenderForPrinting(painter, QRect(QPoint(0, 0), page.size()), printer.resolution(), view_.controlDisplay().get(),
                      view_.GetActiveMap().get());
    painter.end();
    return true;
}

bool MapViewPrinting::BeginPrintJob(const QPrinter& settings, const QString& documentName)
{
    // The old job is ended first because the assignment alone would start the new one while the
    // old still exists.
    EndPrintJob();
    printJob_ = MapPrintJob::Start(settings, documentName);
    return printJob_ != nullptr;
}

bool MapViewPrinting::PrintJobPage() { return printJob_ && printJob_->PrintPage(view_); }

void MapViewPrinting::EndPrintJob() { printJob_.reset(); }
