#include "automation/AutomationPrinting.h"

#include <memory>

#include <QPrinter>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "automation/ClientPaths.h"
#include "automation/RunningFrame.h"
#include "document/CKestrava3View.h"
#include "platform/com/ComError.h"

namespace kv::automation {

using kv::com::ComError;

namespace {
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
    QPrinter* defaults = app ? app->GetPrinterDefaults() : nullptr;
    if (!defaults) refuse(E_UNEXPECTED, QStringLiteral("The program has no printer settings."));
    const bool toPdf = target.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    const QString pdf = toPdf ? checkedWritablePath(target) : QString();
    if (!layout) {
        // The map view's own direct print knows PDF names as well.
        if (!runningMapView()) refuse(E_UNEXPECTED, QStringLiteral("There is no map view to print."));
        if (!app->PrintDirect(pdf)) refuse(E_FAIL, QStringLiteral("The map was not printed."));
        return;
    }
    kv::app::LayoutViewPlaceholder* page = frame.layoutView();
    if (!page) refuse(E_UNEXPECTED, QStringLiteral("There is no page layout to print."));
    // A PDF file gets a printer of its own with the defaults' paper; the
    // defaults themselves are left as they were.
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = defaults;
    if (toPdf) {
        own = std::make_unique<QPrinter>();
        own->setPageLayout(defaults->pageLayout());
        own->setOutputFormat(QPrinter::PdfFormat);
        own->setOutputFileName(pdf);
        printer = own.get();
    } else if (defaults->outputFormat() == QPrinter::PdfFormat && defaults->outputFileName().isEmpty()) {
        refuse(E_FAIL, QStringLiteral("There is no printer to print the page on; name a file ending .pdf to print into."));
    }
    const QString before = printer->docName();
    if (!toPdf && !target.isEmpty()) printer->setDocName(target);
    const bool printed = page->printPageOn(*printer);
    if (!toPdf) printer->setDocName(before);
    if (!printed)
        refuse(E_FAIL, toPdf ? QStringLiteral("The page could not be printed into \"%1\".").arg(pdf)
                             : QStringLiteral("The page could not be printed."));
}

}  // namespace kv::automation
