/*
 * Exports and prints the page layout or the map view for automation clients. A call finds the main
 * window first; where printing starts, it also takes the application's printer settings, sorts the
 * target into a PDF file or a job name and picks the printer from that. The settings are shared
 * with the rest of the program, so a job name put on them is taken off again. A held job runs
 * through startPrintJob, printJobPage and endPrintJob, in that order and with the same layout
 * flag.
 */
#include "automation/AutomationPrinting.h"

#include <memory>

#include <QPrinter>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "automation/ClientPaths.h"
#include "automation/RunningFrame.h"
#include "document/CKestrava3View.h"
#include "document/MapViewPrinting.h"
#include "platform/com/ComError.h"

namespace kv::automation {

using kv::com::ComError;

namespace {
// Does not return, so a pointer tested before it can be used after it without another branch.
[[noreturn]] void refuse(HRESULT hr, const QString& text)
{
    throw ComError(hr, IDispatch::iid, text.toStdString());
}

CMainFrame& frameOrRefuse()
{
    CMainFrame* frame = runningFrame();
    if (!frame) refuse(E_UNEXPECTED, QStringLiteral("The program has no main window to export or print from."));
    return *frame;
}

// Gives out the application's own settings, not a copy: what a caller changes on them stays until
// it is put back.
QPrinter& printerDefaultsOrRefuse()
{
    CKestrava3App* app = CKestrava3App::theApp();
    QPrinter* defaults = app ? app->GetPrinterDefaults() : nullptr;
    if (!defaults) refuse(E_UNEXPECTED, QStringLiteral("The program has no printer settings."));
    return *defaults;
}

// Just the ending decides, in upper or lower case: "Plan.PDF" is a file, while "Plan.pdf.old" is
// the name of a job.
bool namesPdf(const QString& target) { return target.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

// The printer to print on: a PDF file (pdf, checked) gets a printer of its
// own with the defaults' paper and orientation, the defaults themselves are
// left as they were; else the defaults, when they reach a printer.
QPrinter* printerFor(QPrinter& defaults, const QString& pdf, std::unique_ptr<QPrinter>& own, const QString& what)
{
    if (!pdf.isEmpty()) {
        own = std::make_unique<QPrinter>();
        own->setPageLayout(defaults.pageLayout());
        own->setOutputFormat(QPrinter::PdfFormat);
        own->setOutputFileName(pdf);
        return own.get();
    }
    // Qt sets a QPrinter to PDF output when the system has no printer. Without a file name as well
    // there is nowhere for the sheets to go, so this is refused here.
    if (defaults.outputFormat() == QPrinter::PdfFormat && defaults.outputFileName().isEmpty())
        refuse(E_FAIL, QStringLiteral("There is no printer to print the %1 on; name a file ending .pdf to print into.")
                           .arg(what));
    return &defaults;
}
}  // namespace

void exportCurrentView(bool layout, const QString& path, int dpi, bool grayscale)
{
    CMainFrame& frame = frameOrRefuse();
    const QString target = checkedWritablePath(path);
    QString message;
    if (!frame.AutomationExportMap(layout, target, dpi, grayscale, message)) refuse(E_FAIL, message);
}

void printCurrentView(bool layout, const QString& target)
{
    CMainFrame& frame = frameOrRefuse();
    CKestrava3App* app = CKestrava3App::theApp();
    // This also covers app: without a program object the call refuses, so app is not null further
    // down.
    QPrinter* defaults = &printerDefaultsOrRefuse();
    const bool toPdf = namesPdf(target);
    // Empty for a job name. Target "Report" leaves pdf empty and names the job; "report.pdf" fills
    // pdf and leaves the job's name alone.
    const QString pdf = toPdf ? checkedWritablePath(target) : QString();
    if (!layout) {
        // The map view's own direct print knows PDF names as well; any other
        // name is the job's name on the application's printer.
        if (!runningMapView()) refuse(E_UNEXPECTED, QStringLiteral("There is no map view to print."));
        const QString before = defaults->docName();
        if (!toPdf && !target.isEmpty()) defaults->setDocName(target);
        const bool printed = app->PrintDirect(pdf);
        // Put back before the result is looked at, so a failed print does not leave the client's
        // name on the shared settings.
        defaults->setDocName(before);
        if (!printed) refuse(E_FAIL, QStringLiteral("The map was not printed."));
        return;
    }
    kv::app::LayoutViewPlaceholder* page = frame.layoutView();
    if (!page) refuse(E_UNEXPECTED, QStringLiteral("There is no page layout to print."));
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = printerFor(*defaults, pdf, own, QStringLiteral("page"));
    const QString before = printer->docName();
    if (!toPdf && !target.isEmpty()) printer->setDocName(target);
    const bool printed = page->printPageOn(*printer);
    // A PDF printer belongs to this call and ends with own, so its name needs no restoring.
    if (!toPdf) printer->setDocName(before);
    if (!printed)
        refuse(E_FAIL, toPdf ? QStringLiteral("The page could not be printed into \"%1\".").arg(echoedText(pdf))
                             : QStringLiteral("The page could not be printed."));
}

void startPrintJob(bool layout, const QString& target)
{
    CMainFrame& frame = frameOrRefuse();
    QPrinter& defaults = printerDefaultsOrRefuse();
    const QString pdf = namesPdf(target) ? checkedWritablePath(target) : QString();
    const QString what = layout ? QStringLiteral("page") : QStringLiteral("map");
    std::unique_ptr<QPrinter> own;
    // A job still open of the other kind is left to its own end.
    if (layout) {
        kv::app::LayoutViewPlaceholder* page = frame.layoutView();
        if (!page) refuse(E_UNEXPECTED, QStringLiteral("There is no page layout to print."));
        const QPrinter* printer = printerFor(defaults, pdf, own, what);
        if (!page->startPrintJob(*printer, target)) refuse(E_FAIL, QStringLiteral("The page's print job could not start."));
        return;
    }
    CKestrava3View* view = runningMapView();
    if (!view) refuse(E_UNEXPECTED, QStringLiteral("There is no map view to print."));
    const QPrinter* printer = printerFor(defaults, pdf, own, what);
    if (!view->printing().BeginPrintJob(*printer, target)) refuse(E_FAIL, QStringLiteral("The map's print job could not start."));
}

// A missing page or map view is passed over in silence here and in endPrintJob, where
// startPrintJob refuses; a missing main window is refused in them too.
void printJobPage(bool layout)
{
    CMainFrame& frame = frameOrRefuse();
    if (layout) {
        if (kv::app::LayoutViewPlaceholder* page = frame.layoutView()) page->printJobPage();
    } else if (CKestrava3View* view = runningMapView()) {
        view->printing().PrintJobPage();
    }
}

void endPrintJob(bool layout)
{
    CMainFrame& frame = frameOrRefuse();
    if (layout) {
        if (kv::app::LayoutViewPlaceholder* page = frame.layoutView()) page->endPrintJob();
    } else if (CKestrava3View* view = runningMapView()) {
        view->printing().EndPrintJob();
    }
}

void printDocumentFileMap(const QString& source, const QString& target, int mapId)
{
    CMainFrame& frame = frameOrRefuse();
    QPrinter& defaults = printerDefaultsOrRefuse();
    const QString pdf = namesPdf(target) ? checkedWritablePath(target) : QString();
    kv::app::LayoutViewPlaceholder* page = frame.layoutView();
    // The map comes from a file, but the page layout view prints it, so an open map view alone is
    // not enough.
    if (!page) refuse(E_UNEXPECTED, QStringLiteral("There is no page layout to print the map through."));
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = printerFor(defaults, pdf, own, QStringLiteral("map"));
    const QString before = printer->docName();
    if (pdf.isEmpty() && !target.isEmpty()) printer->setDocName(target);
    QString error;
    const bool printed = page->printDocumentFileMap(source, mapId, *printer, &error);
    if (pdf.isEmpty()) printer->setDocName(before);
    if (!printed) refuse(E_FAIL, error.isEmpty() ? QStringLiteral("Nothing was printed from \"%1\".").arg(echoedText(source)) : error);
}

bool runPrintSetup()
{
    CMainFrame& frame = frameOrRefuse();
    // Called for its refusal alone: without printer settings the client gets an error instead of a
    // plain false.
    printerDefaultsOrRefuse();
    kv::app::LayoutViewPlaceholder* page = frame.layoutView();
    return page && page->printSetup();
}

}  // namespace kv::automation
