/*
 * Draws a page's elements onto a printer through one display transformation, band by band.
 * PrintSheet fits the paper before the painter starts, takes the full paper's pixel size from the
 * resulting page layout and passes both to PrintLayoutPage. There the transformation is set to the
 * whole sheet once, the band plan is made from the bounds it settled on, and each band then
 * narrows it.
 */
#include "layout/PrintLayoutPage.h"

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "engine/display/Display.h"
#include "engine/elements/OutputDrawing.h"
#include "engine/elements/IElements.h"
#include "layout/PrintBands.h"
#include "platform/com/ComObject.h"

namespace kv::layout {

void PrintLayoutPage(QPainter& painter, const QSize& physical, int dpi, IGraphicsLayer* layer, double width,
                     double height)
{
    auto elements = kv::com::query<IMapElementLayer>(layer);
    // Written as !(width > 0) so that a NaN size is turned away along with zero and negative ones.
    if (!elements || physical.isEmpty() || dpi <= 0 || !(width > 0) || !(height > 0)) return;
    auto display = kv::com::make<kv::engine::Display>();
    display->setBackgroundColor(0xFFFFFF);
    auto t = display->transformation();
    t->setResolution(dpi);
    t->setDeviceFrame(QRect(QPoint(0, 0), physical));
    t->setVisibleBounds({0, 0, width, height});
    // The transformation may have widened the sheet to the paper's shape.
    const WKSEnvelope fitted = t->visibleBounds();
    const PrintBandPlan plan = PlanPrintBands(physical.width(), physical.height(), dpi, fitted.miny, fitted.maxy);
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), physical));
    for (const PrintBand& band : plan.bands) {
        // A single band needs no change, as the transformation already covers the whole sheet.
        if (plan.bands.size() > 1) {
            // Frame and bounds have to change together and name the same rows; otherwise the scale
            // would differ from band to band.
            t->setDeviceFrame(QRect(0, band.frameTop, physical.width(), band.frameBottom - band.frameTop));
            t->setVisibleBounds({fitted.minx, band.yBottom, fitted.maxx, band.yTop});
        }
        const QRect drawn(0, band.drawTop, physical.width(), band.drawBottom - band.drawTop);
        painter.save();
        painter.setClipRect(drawn);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // The band's frame stays the transformation's; the clip alone keeps
        // the drawing to the rows this band owns.
        display->startDrawing(&painter, QRect());
        // A failure ends the drawing and undoes both saves, the band's and the page's, so the
        // caller gets its painter back as it was.
        try {
            kv::engine::DrawLayerElements(layer, display.get(), nullptr);
        } catch (...) {
            display->finishDrawing();
            painter.restore();
            painter.restore();
            throw;
        }
        display->finishDrawing();
        painter.restore();
    }
    painter.restore();
}

void FitPrinterToSheet(QPrinter& printer, double width, double height)
{
    printer.setFullPage(true);
    if (printer.outputFormat() != QPrinter::PdfFormat || !(width > 0) || !(height > 0)) return;
    const bool landscape = width > height;
    // The page size is given upright and the orientation turns it: a 420 x 297 sheet becomes 297 x
    // 420 with Landscape.
    const QSizeF portrait = landscape ? QSizeF(height, width) : QSizeF(width, height);
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
}

bool PrintSheet(QPrinter& printer, IGraphicsLayer* layer, double width, double height)
{
    FitPrinterToSheet(printer, width, height);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRect full = printer.pageLayout().fullRectPixels(printer.resolution());
    // Override cursors stack up, so each way out below has to restore this one once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        PrintLayoutPage(painter, full.size(), printer.resolution(), layer, width, height);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        painter.end();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return painter.end();
}

}  // namespace kv::layout
