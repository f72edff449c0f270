#pragma once
// A print job that automation clients hold open on the page layout: started
// on the application's printer, a sheet printed for every page asked for,
// ended on request or when the page-layout view goes.
#include <QPainter>
#include <QPrinter>
#include <memory>

#include "engine/elements/IGraphicsLayer.h"

namespace kv::layout {

class LayoutPrintJob {
public:
    // Starts a job named documentName on a printer set up as `settings`,
    // with sheets of width x height millimetres; null when the printer could
    // not be started.
    static std::unique_ptr<LayoutPrintJob> Start(const QPrinter& settings, const QString& documentName, double width,
                                                 double height);
    // Ends the job: what was printed goes to the printer.
    ~LayoutPrintJob();
    LayoutPrintJob(const LayoutPrintJob&) = delete;
    LayoutPrintJob& operator=(const LayoutPrintJob&) = delete;

    // Prints the page elements of layer as the job's next sheet.
    bool PrintPage(IGraphicsLayer* layer);
    int pagesPrinted() const { return pages_; }

private:
    LayoutPrintJob() = default;
    QPrinter printer_{QPrinter::HighResolution};
    QPainter painter_;
    double width_ = 0, height_ = 0;
    int pages_ = 0;
};

}  // namespace kv::layout
