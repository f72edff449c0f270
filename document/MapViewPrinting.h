#pragma once
// Printing of the map view: the active map with its graphics fitted to the
// page, in bands on tall pages, and the print job automation clients hold
// open on the view.
#include <QRect>
#include <QString>
#include <memory>

class CKestrava3View;
class MapPrintJob;
class QPainter;
class QPrinter;
struct IDisplay;
struct IMap;

class MapViewPrinting {
public:
    explicit MapViewPrinting(CKestrava3View& view);
    // A job still open ends with the view.
    ~MapViewPrinting();
    MapViewPrinting(const MapViewPrinting&) = delete;
    MapViewPrinting& operator=(const MapViewPrinting&) = delete;

    // The map shown on display fitted to the page, centred across it.
    static void RenderForPrinting(QPainter& painter, const QRect& page, double printerDpi, IDisplay* display, IMap* map);
    // The view's active map on one sheet of the printer.
    bool PrintToPrinter(QPrinter& printer);
    // Band height in rows for a page of that width (at least 2).
    static int PrintBandHeight(int pageWidth, int pageHeight, int* bandCount);
    // The print job of automation clients: BeginPrintJob ends a job still
    // open and starts one named documentName on a printer set up as settings
    // (false when it cannot start); PrintJobPage prints what the view shows as
    // the job's next sheet (false without a job); EndPrintJob ends it.
    bool BeginPrintJob(const QPrinter& settings, const QString& documentName);
    bool PrintJobPage();
    void EndPrintJob();
    bool printJobOpen() const { return printJob_ != nullptr; }

private:
    CKestrava3View& view_;
    std::unique_ptr<MapPrintJob> printJob_;
};
