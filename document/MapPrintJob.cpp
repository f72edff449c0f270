/*
 * Copies the printer settings, opens one painter on the copy and keeps it active across sheets
 * until the job is destroyed.
 */
#include "document/MapPrintJob.h"

#include "document/CKestrava3View.h"
#include "document/MapViewPrinting.h"

void SetUpPrinterAs(QPrinter& p, const QPrinter& settings)
{
    // The printer's name first: naming a printer makes it a printer of the system.
    if (settings.outputFormat() == QPrinter::NativeFormat) p.setPrinterName(settings.printerName());
    p.setOutputFormat(settings.outputFormat());
    p.setOutputFileName(settings.outputFileName());
    p.setResolution(settings.resolution());
    p.setPageLayout(settings.pageLayout());
}

std::unique_ptr<MapPrintJob> MapPrintJob::Start(const QPrinter& settings, const QString& documentName)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<MapPrintJob> job(new MapPrintJob);
    // The set-up must come before begin(), as QPrinter's resolution cannot change afterwards.
    SetUpPrinterAs(job->printer_, settings);
    job->printer_.setDocName(documentName);
    if (!job->painter_.begin(&job->printer_)) return nullptr;
    return job;
}

MapPrintJob::~MapPrintJob()
{
    if (painter_.isActive()) painter_.end();
}

bool MapPrintJob::PrintPage(CKestrava3View& view)
{
    if (!painter_.isActive()) return false;
    // begin() has already opened the first sheet, so only later ones need newPage().
    if (pages_ > 0 && !printer_.newPage()) return false;
    const QRect page = printer_.pageLayout().paintRectPixels(printer_.resolution());
    // The painter's origin is already the paintable area's corner, so only the size is used.
    MapViewPrinting::RenderForPrinting(painter_, QRect(QPoint(0, 0), page.size()), printer_.resolution(),
                                       view.GetDisplay().get(), view.GetActiveMap().get());
    ++pages_;
    return true;
}
