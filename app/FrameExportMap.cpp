// File > Export Map: the dialog's choices become an export of the page or
// of the map as the map view shows it, drawn strip by strip with a progress
// dialog whose Cancel stops it.
#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QUrl>

#include "app/CExpMapDialog.h"
#include "app/CMainFrame.h"
#include "app/PlaceholderViews.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "engine/display/BackgroundDrawing.h"
#include "engine/display/CancelTracker.h"
#include "engine/mapexport/PictureSources.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "platform/framework/InterfaceThreadWait.h"

namespace {

// The export arguments the chosen filter gives (the filter, not the ending, decides).
struct ExportChoice {
    int bits = 24;
    int compression = 0;
    int quality = 90;
    bool grayscale = false;
};

ExportChoice choiceOf(const CExpMapDialog& d, int filter)
{
    ExportChoice c;
    c.grayscale = d.grayscale;
    switch (filter) {
    case CExpMapDialog::kBmp:
    case CExpMapDialog::kPng:
    case CExpMapDialog::kTiff: {
        static const int bits[] = {24, 8, 4, 1};
        c.bits = d.colourIndex >= 0 && d.colourIndex < 4 ? bits[d.colourIndex] : 24;
        c.compression = d.compressionIndex;
        c.quality = d.quality;
        break;
    }
    case CExpMapDialog::kJpeg:
        if (d.colourIndex == 1) c.bits = 8, c.grayscale = true;
        c.quality = d.quality;
        break;
    case CExpMapDialog::kGif:
        // The two entries are grey: 8 bits of grey, or black and white.
        c.bits = d.colourIndex == 1 ? 1 : 8;
        c.grayscale = true;
        c.compression = d.compressionIndex;
        break;
    default: break;
    }
    return c;
}

const char* endingOf(int filter)
{
    static const char* endings[] = {"svg", "emf", "bmp", "jpg", "png", "tif", "gif", "pdf"};
    return filter >= 1 && filter <= 8 ? endings[filter - 1] : "png";
}

}  // namespace

void CMainFrame::OnExportMap()
{
    // The page when it is shown, else the map.
    const bool layout = layoutShown() || !mapViewWnd();
    QSizeF base;
    if (layout) {
        double w = 0, h = 0;
        if (!layoutView_ || !layoutView_->exportPaperSize(w, h)) return;
        base = QSizeF(w * 96 / 25.4, h * 96 / 25.4);
    } else {
        auto display = mapViewWnd()->GetDisplay();
        if (!display || !display->transformation()) return;
        const QRect frame = display->transformation()->deviceFrame();
        base = QSizeF(std::abs(frame.width()), std::abs(frame.height()));
    }
    CExpMapDialog dialog(QString(), base, !layout, this);
    if (kv::framework::UiSeam::runModal(dialog) != kv::framework::IDOK) return;
    QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty()) return;
    const int filter = dialog.filterIndex();
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + QLatin1String(endingOf(filter));
    const ExportChoice c = choiceOf(dialog, filter);
    if (ExportMap(layout, path, dialog.resolution, dialog.worldFile, c.bits, c.compression, c.quality, c.grayscale) &&
        !kv::framework::UiSeam::headless())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool CMainFrame::ExportMap(bool layout, const QString& path, int dpi, bool worldFile, int bitsPerPixel, int compression,
                           int quality, bool grayscale)
{
    QString message;
    if (exportPicture(layout, path, dpi, worldFile, bitsPerPixel, compression, quality, grayscale, message)) return true;
    if (!message.isEmpty())
        kv::framework::UiSeam::messageBox(message, QString(), kv::framework::MB_OK | kv::framework::MB_ICONERROR, this);
    return false;
}

bool CMainFrame::AutomationExportMap(bool layout, const QString& path, int dpi, bool grayscale, QString& message)
{
    message.clear();
    if (exportPicture(layout, path, dpi, false, 24, 0, 90, grayscale, message)) return true;
    if (message.isEmpty()) message = QStringLiteral("The export to %1 was cancelled.").arg(path);
    return false;
}

bool CMainFrame::exportPicture(bool layout, const QString& path, int dpi, bool worldFile, int bitsPerPixel,
                               int compression, int quality, bool grayscale, QString& message)
{
    kv::engine::PictureRequest request;
    request.path = path.toStdString();
    request.dpi = dpi;
    request.worldFile = worldFile;
    request.bitsPerPixel = bitsPerPixel;
    request.compression = compression;
    request.quality = quality;
    request.grayscale = grayscale;

    QWidget* shown = nullptr;
    kv::engine::PictureSource source;
    if (layout) {
        if (!layoutView_) {
            message = QStringLiteral("There is no page to export to %1.").arg(path);
            return false;
        }
        source = layoutView_->pageExportSource(std::max(dpi, 1));
        shown = layoutView_;
    } else if (CKestrava3View* view = mapViewWnd()) {
        if (auto display = view->GetDisplay())
            source = kv::engine::MapPictureSource(view->GetActiveMap().get(), display->transformation().get(),
                                                  view->CreateMaskRegion(), std::max(dpi, 1));
        shown = view;
    }

    // The export draws the live map and page on this thread, strip by strip;
    // between strips the events run and the progress dialog's Cancel is heard.
    // It stays off the job runner because it draws the live objects (layers,
    // symbols, the page's elements), which serve the interface thread only;
    // the user's input waits (ExcludeUserInputEvents) but for the progress
    // dialog's own (a modal progress dialog serves its clicks as it moves),
    // so no command of the window starts meanwhile.
    // The view waits meanwhile, and no background drawing of the views runs
    // while a strip draws (they are stopped before each and drawn again after).
    if (shown) shown->setUpdatesEnabled(false);
    auto cancel = kv::com::make<kv::engine::CancelTracker>();
    // Never inside a strip: a window drawn from there would share the symbols mid-drawing.
    cancel->setProcessMessages(false);
    kv::engine::PictureResult result;
    {
        QProgressDialog progress(QStringLiteral("Exporting %1").arg(QFileInfo(path).fileName()), QStringLiteral("Cancel"),
                                 0, 100, this);
        progress.setWindowTitle(LoadLocalizedString(kv::ids::IDS_EXPORT_MAP));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(300);
        progress.setValue(0);
        kv::engine::BackgroundDrawing::stopAll();
        const kv::framework::InterfaceThreadWait waiting(QStringLiteral("exporting the map"));
        try {
            result = kv::engine::ExportPicture(
                request, source,
                [&](int done, int total) {
                    // A modal progress dialog takes its own clicks as it moves.
                    progress.setValue(total > 0 ? std::min(99, done * 100 / total) : 0);
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    if (progress.wasCanceled()) cancel->cancel();
                    kv::engine::BackgroundDrawing::stopAll();
                },
                cancel.get());
        } catch (const std::exception& e) {
            result = {false, false, request.path + " cannot be written: " + kv::com::errorText(e)};
            if (const std::string details = kv::com::errorDetails(e); !details.empty())
                qWarning("Export of %s: %s", request.path.c_str(), details.c_str());
        }
    }
    if (layout && layoutView_) layoutView_->endPageExport();
    if (shown) {
        shown->setUpdatesEnabled(true);
        shown->update();
    }
    // What was stopped is drawn again.
    if (CKestrava3View* view = mapViewWnd())
        if (auto control = view->mapControl()) control->refresh();
    if (layoutView_ && layoutShown()) layoutView_->refreshPage();
    if (!result.written && !result.cancelled) message = QString::fromStdString(result.message);
    return result.written;
}
