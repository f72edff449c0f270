/*
 * Prints sheets one after another through a single painter that stays open between calls. Start
 * fixes the sheet size and opens the painter, PrintPage draws with both, and the destructor closes
 * it.
 */
#include "layout/LayoutPrintJob.h"

#include "document/MapPrintJob.h"
#include "layout/PrintLayoutPage.h"

namespace kv::layout {

std::unique_ptr<LayoutPrintJob> LayoutPrintJob::Start(const QPrinter& settings, const QString& documentName,
                                                      double width, double height)
{
    if (!(width > 0) || !(height > 0)) return nullptr;
    std::unique_ptr<LayoutPrintJob> job(new LayoutPrintJob);
    QPrinter& p = job->printer_;
    SetUpPrinterAs(p, settings);
    p.setDocName(documentName);
    // The sheet size must be set before the painter begins, since begin opens the first page.
    FitPrinterToSheet(p, width, height);
    if (!job->painter_.begin(&p)) return nullptr;
    job->width_ = width;
    job->height_ = height;
    return job;
}

LayoutPrintJob::~LayoutPrintJob()
{
    if (painter_.isActive()) painter_.end();
}

bool LayoutPrintJob::PrintPage(IGraphicsLayer* layer)
{
    if (!layer || !painter_.isActive()) return false;
    // The first sheet uses the page begin opened; only later ones need a new page.
    if (pages_ > 0 && !printer_.newPage()) return false;
    const QRect full = printer_.pageLayout().fullRectPixels(printer_.resolution());
    PrintLayoutPage(painter_, full.size(), printer_.resolution(), layer, width_, height_);
    ++pages_;
    return true;
}

}  // namespace kv::layout
