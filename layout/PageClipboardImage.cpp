// View > Copy To Clipboard while the page is shown: the whole sheet, at the
// screen's resolution, as an image other programs take as a bitmap.
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "common/strings/LocalizedStrings.h"
#include "engine/display/Display.h"
#include "engine/elements/OutputDrawing.h"
#include "engine/mapexport/MapExport.h"
#include "layout/CLayoutView.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

QImage CLayoutView::RenderPageImage(double dpi)
{
    auto layer = graphicsLayer_.query<IMapElementLayer>();
    if (!layer || !pageSetUp() || !(dpi > 0)) return {};
    const double width = std::abs(page_.right - page_.left), height = std::abs(page_.top - page_.bottom);
    const double perMm = dpi / 25.4;
    // Sides in whole pixels; a sheet too large for a picture makes none.
    const double w = std::floor(width * perMm), h = std::floor(height * perMm);
    if (!(w >= 1 && h >= 1 && w <= kv::engine::kMaxPictureSide && h <= kv::engine::kMaxPictureSide)) return {};
    const QSize size{int(w), int(h)};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return {};
    image.fill(Qt::white);
    auto display = kv::com::make<kv::engine::Display>();
    display->setBackgroundColor(0xFFFFFF);
    auto t = display->transformation();
    t->setResolution(dpi);
    t->setDeviceFrame(QRect(QPoint(), size));
    t->setVisibleBounds({0, 0, width, height});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    display->startDrawing(&painter, QRect(QPoint(), size));
    // The maps drawn at this resolution, the page without its selection.
    drawFramesDirectly();
    try {
        kv::engine::DrawLayerElements(graphicsLayer_.get(), display.get(), nullptr);
    } catch (const std::exception& e) {
        qWarning("The page could not be drawn whole: %s", e.what());
    }
    display->finishDrawing();
    watchFramePictures();
    return image;
}

void CLayoutView::OnCopyToClipboard()
{
    if (!EnsurePage()) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QImage image = RenderPageImage(transformation_->resolution());
    QGuiApplication::restoreOverrideCursor();
    if (image.isNull()) {
        // The clipboard keeps what it held.
        kv::framework::UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_NOT_ENOUGH_STORAGE_IS_AVAILABLE), {},
                                          kv::framework::MB_OK | kv::framework::MB_ICONERROR, this);
        return;
    }
    QGuiApplication::clipboard()->setImage(image);
}
