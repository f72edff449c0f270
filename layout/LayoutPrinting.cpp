// Print setup, Print and Print Preview of the page layout.
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "app/CKestrava3App.h"
#include "app/PrinterDefaults.h"
#include "layout/CDlgPrintSetup.h"
#include "layout/CLayoutView.h"
#include "layout/LayoutPageSetup.h"
#include "layout/LayoutPrintJob.h"
#include "layout/OffscreenDocument.h"
#include "layout/PrintLayoutPage.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace {

QPrinter* appPrinter()
{
    // The application's answer is passed on as it is, even when null, so callers test the result.
    // The process-wide printer below is used only without an application object.
    if (CKestrava3App* app = CKestrava3App::theApp()) return app->GetPrinterDefaults();
    if (!GetAppPrinterDefaults()) SetAppPrinterDefaults(std::make_unique<QPrinter>());
    return GetAppPrinterDefaults();
}

void tellPrintFailed(QWidget* parent, const QString& text)
{
    kv::framework::UiSeam::messageBox(text, QString(), kv::framework::MB_OK | kv::framework::MB_ICONERROR, parent);
}

}  // namespace

void CLayoutView::registerPrintCommands()
{
    using kv::framework::CmdUI;
    onCommand(kv::ids::ID_FILE_PRINT_SETUP, [this] { DoPrintSetup(); });
    onCommand(kv::ids::ID_FILE_PRINT, [this] { OnFilePrint(); });
    onCommand(kv::ids::ID_FILE_PRINT_DIRECT, [this] {
        QPrinter* printer = appPrinter();
        // A PDF printer that already has a file name prints to it without asking.
        if (!printer) return;
        // Printing into a PDF file needs the file: it is asked for each time.
        const bool toFile = printer->outputFormat() == QPrinter::PdfFormat && printer->outputFileName().isEmpty();
        if (toFile) {
            kv::framework::FileDialogRequest request;
            request.open = false;
            request.title = tr("Print to PDF File");
            request.filter = QStringLiteral("PDF Files (*.pdf)|*.pdf||");
            request.defaultExt = QStringLiteral("pdf");
            const auto chosen = kv::framework::UiSeam::fileDialog(request, this);
            if (!chosen.accepted || chosen.files.isEmpty()) return;
            // The name goes into the shared printer, so it is cleared again after the job;
            // otherwise the next print would write to this file without asking.
            printer->setOutputFileName(chosen.files.front());
        }
        const bool printed = PrintToPrinter(*printer);
        // Read before the name is cleared, because the failure message needs it.
        const QString where = toFile ? printer->outputFileName() : printer->printerName();
        if (toFile) printer->setOutputFileName(QString());
        if (!printed) tellPrintFailed(this, tr("The page could not be printed on \"%1\".").arg(where));
    });
    onCommand(kv::ids::ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
    for (int id : {kv::ids::ID_FILE_PRINT, kv::ids::ID_FILE_PRINT_DIRECT, kv::ids::ID_FILE_PRINT_PREVIEW})
        onUpdate(id, [this](CmdUI& ui) { ui.Enable(graphicsLayer_ != nullptr); });
}

// Returns 1 when the set-up was accepted and 0 on Cancel or without a printer.
int CLayoutView::DoPrintSetup()
{
    QPrinter* printer = appPrinter();
    if (!printer) return 0;
    // A page that never had a size of its own offers its present one; Cancel
    // leaves the stored values as they were.
    kv::layout::LayoutPageSetup& offered = kv::layout::layoutPageSetup();
    // A copy, since offered refers to the shared values themselves and the next lines may already
    // change them before the dialog opens.
    const kv::layout::LayoutPageSetup before = offered;
    if (!(offered.customWidth > 0) || !(offered.customHeight > 0)) {
        double width = 0, height = 0;
        GetPaperSize(width, height);
        offered.customWidth = width;
        offered.customHeight = height;
        // A sheet of 297 x 210 counts as landscape (1); 210 x 297 and a square one count as
        // portrait (0).
        offered.customOrientation = width > height ? 1 : 0;
    }
    CDlgPrintSetup dialog(printer, this);
    if (dialog.DoModal() != kv::framework::IDOK) {
        offered = before;
        return 0;
    }
    const kv::layout::LayoutPageSetup& setup = kv::layout::layoutPageSetup();
    // An own size counts only when it is switched on and both sides are above zero; in every other
    // case the printer's paper is used.
    if (setup.UseCustomPage && setup.customWidth > 0 && setup.customHeight > 0) {
        setOwnPageSize(setup.customWidth, setup.customHeight);
    } else {
        // The page takes the printer's paper again, turned as the printer is.
        setOwnPageSize(-1, -1);
        landscape_ = printer->pageLayout().orientation() == QPageLayout::Landscape;
    }
    // A page not yet set up has nothing to refit, and the document is not marked modified for it.
    // For the others the page is fitted first, then the visible area is set again.
    if (pageSetUp()) {
        FitPageToPaper();
        SetVisibleArea(true, false, visible_);
        markModified();
    }
    update();
    return 1;
}

// The common path of direct print, the print dialog and the preview. It changes the frames'
// drawing and the printer's page layout for the job and puts both back before it returns.
bool CLayoutView::PrintToPrinter(QPrinter& printer)
{
    if (!EnsurePage() || !graphicsLayer_) return false;
    double width = 0, height = 0;
    GetPaperSize(width, height);
    if (!(width > 0) || !(height > 0)) return false;
    // The map frames draw their maps at the printer's resolution, not from
    // the screen pictures.
    drawFramesDirectly();
    // Kept because printing may change the paper of a printer that the caller goes on using.
    const QPageLayout before = printer.pageLayout();
    bool printed = false;
    // An exception is turned into a failed print here, so that the lines after it still restore
    // the printer and the frames.
    try {
        printed = kv::layout::PrintSheet(printer, graphicsLayer_.get(), width, height);
    } catch (const std::exception& e) {
        qWarning("The page could not be printed: %s", e.what());
    }
    // A file printer took the sheet as its paper for this job only.
    printer.setPageLayout(before);
    watchFramePictures();
    return printed;
}

void CLayoutView::OnFilePrint()
{
    QPrinter* printer = appPrinter();
    if (!printer) return;
    // The dialog works on the shared printer, so the choices made in it also hold for later
    // prints.
    QPrintDialog dialog(printer, this);
    // The layout prints as a single sheet, so a page range would have nothing to select.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (kv::framework::UiSeam::runModal(dialog) != kv::framework::IDOK) return;
    if (!PrintToPrinter(*printer))
        tellPrintFailed(this, tr("The page could not be printed on \"%1\".").arg(printer->printerName()));
}

void CLayoutView::OnFilePrintPreview()
{
    QPrinter* defaults = appPrinter();
    if (!defaults || !graphicsLayer_) return;
    // The preview shows the sheet as a file printer would print it.
    QPrinter preview(QPrinter::HighResolution);
    // PDF output is not tied to the papers of a real device, so the sheet can keep its own size.
    preview.setOutputFormat(QPrinter::PdfFormat);
    double width = 0, height = 0;
    GetPaperSize(width, height);
    kv::layout::FitPrinterToSheet(preview, width, height);
    QPrintPreviewDialog dialog(&preview, this);
    dialog.setObjectName(QStringLiteral("printPreview"));
    if (QWidget* top = window()) dialog.resize(top->size() * 0.9);
    // The dialog asks for this each time it has to draw its pages anew, so the page is printed
    // into the preview's printer and not into the shared one.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintToPrinter(*p); });
    kv::framework::UiSeam::runModal(dialog);
}

// Uses the shared printer. Without one, a job still open is ended all the same, as the other
// StartPrint would do.
bool CLayoutView::StartPrint(const QString& documentName)
{
    QPrinter* printer = appPrinter();
    if (!printer) {
        EndPrint();
        return false;
    }
    return StartPrint(*printer, documentName);
}

bool CLayoutView::StartPrint(const QPrinter& settings, const QString& documentName)
{
    // At most one job is open. The old one ends first, even when the new one then cannot be
    // started.
    EndPrint();
    if (!graphicsLayer_) return false;
    double width = 0, height = 0;
    GetPaperSize(width, height);
    // The paper size is read once here and holds for all sheets of the job; a later change of the
    // page does not alter it.
    printJob_ = kv::layout::LayoutPrintJob::Start(settings, documentName, width, height);
    return printJob_ != nullptr;
}

// Prints the page as it is now, as the next sheet of the open job; false when no job was started.
bool CLayoutView::PrintPage()
{
    if (!printJob_ || !EnsurePage() || !graphicsLayer_) return false;
    // As in PrintToPrinter: the map frames draw at the printer's resolution.
    drawFramesDirectly();
    bool printed = false;
    try {
        printed = printJob_->PrintPage(graphicsLayer_.get());
    } catch (const std::exception& e) {
        // The job stays open after a failed sheet; only EndPrint, a new StartPrint or the end of
        // the view closes it.
        qWarning("The page could not be printed: %s", e.what());
    }
    watchFramePictures();
    return printed;
}

// Destroying the job ends its painter and with it the printed document. Without a job this does
// nothing.
void CLayoutView::EndPrint() { printJob_.reset(); }

bool CLayoutView::printDocumentFileMap(const QString& path, int mapId, QPrinter& printer, QString* error)
{
    // The file is read off-screen, lent the open document's map window.
    CKestrava3View* view = mapView();
    if (!view) {
        // The error text is optional, so a caller that passes null learns of the failure from the
        // result alone.
        if (error) *error = QStringLiteral("\"%1\": there is no map window to print it with.").arg(path);
        return false;
    }
    return kv::layout::PrintDocumentFileMap(*view, path, mapId, printer, error);
}
