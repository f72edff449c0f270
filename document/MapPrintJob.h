#pragma once
// A print job that automation clients hold open on the map view: started on
// a printer set up as the application's, a sheet for every page asked for,
// ended on request, by the next job or when the view goes.
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <memory>

class CKestrava3View;

// Sets printer up as `settings`: its printer or file, resolution and paper.
void SetUpPrinterAs(QPrinter& printer, const QPrinter& settings);

class MapPrintJob {
public:
    // Starts a job named documentName on a printer set up as `settings`
    // (its printer or file, resolution and paper); null when the printer
    // could not be started.
    static std::unique_ptr<MapPrintJob> Start(const QPrinter& settings, const QString& documentName);
    // Ends the job: what was printed goes to the printer.
    ~MapPrintJob();
    MapPrintJob(const MapPrintJob&) = delete;
    MapPrintJob& operator=(const MapPrintJob&) = delete;

    // Prints what the view shows as the job's next sheet.
    bool PrintPage(CKestrava3View& view);
    int pagesPrinted() const { return pages_; }
    const QPrinter& printer() const { return printer_; }

private:
    MapPrintJob() = default;
    QPrinter printer_{QPrinter::HighResolution};
    QPainter painter_;
    int pages_ = 0;
};
