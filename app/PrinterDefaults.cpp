/*
 * Keeps one QPrinter in a function-local static that the getter lends out and the setter replaces.
 * The SetPrinterPaperDefaults without a printer argument forwards to the other one, which does the
 * checking.
 */
#include "app/PrinterDefaults.h"

#include <QDebug>
#include <QPageSize>
#include <QPrinter>

namespace {

std::unique_ptr<QPrinter>& appPrinter()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

constexpr short kPortrait = 1;
constexpr short kLandscape = 2;

}  // namespace

QPrinter* GetAppPrinterDefaults() { return appPrinter().get(); }

// Replacing the printer destroys the previous one, so a pointer obtained earlier from
// GetAppPrinterDefaults must not be used after this call.
void SetAppPrinterDefaults(std::unique_ptr<QPrinter> printer) { appPrinter() = std::move(printer); }

void SetPrinterPaperDefaults(short paperSize, short orientation)
{
    if (QPrinter* printer = GetAppPrinterDefaults()) SetPrinterPaperDefaults(*printer, paperSize, orientation);
}

bool SetPrinterPaperDefaults(QPrinter& printer, short paperSize, short orientation)
{
    bool ok = true;
    const QPageSize::PageSizeId id = QPageSize::id(int(paperSize));
    // Custom is what an unknown code maps to: keep the paper rather than invent one.
    if (paperSize > 0 && id != QPageSize::Custom) {
        printer.setPageSize(QPageSize(id));
    } else {
        qWarning() << "Unknown paper code" << paperSize << "left the printer's paper unchanged";
        ok = false;
    }
    // Judged apart from the paper: an unknown paper code with orientation 2 still turns the page
    // to landscape, and the result is false.
    if (orientation == kPortrait || orientation == kLandscape) {
        printer.setPageOrientation(orientation == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    } else {
        qWarning() << "Unknown orientation" << orientation << "left the printer's orientation unchanged";
        ok = false;
    }
    return ok;
}
