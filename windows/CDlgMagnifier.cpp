/*
 * Draws the part of the main map lying under this window again at a larger scale and paints the
 * window from that picture. Moves and resizes go through placing, which restarts a short timer;
 * when it runs out, placed asks for a new picture. A finished drawing of the main map asks for one
 * as well, so the window follows the map. The dragging, snapshot and update-while-dragging flags
 * decide together what is painted and whether a new picture is started.
 */
#include "windows/CDlgMagnifier.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <charconv>
#include <cmath>

#include "document/CKestrava3View.h"
#include "engine/carto/MapDrawTasks.h"
#include "engine/display/Display.h"
#include "engine/display/DisplayClassIds.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "windows/CDlgMagProperty.h"
#include "windows/MapDrawnSink.h"

using kv::com::ComPtr;
using namespace kv::framework;

namespace {
constexpr int kMagnifierTemplate = 7900;
}

CDlgMagnifier::CDlgMagnifier(CKestrava3View* view, IMapCtrl* mapCtrl)
    : CKvDialog(kMagnifierTemplate, view ? view->window() : nullptr), picture_([this] { update(); }), view_(view),
      mapCtrl_(mapCtrl)
{
    setWindowTitle(tr("Magnifier"));
    setWindowFlag(Qt::Tool);
    // Qt no longer clears the background, so paintEvent has to cover the whole client area on each
    // of its paths.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(60, 45);
    // 164 by 124 dialog units.
    resize(246, 202);
    if (mapCtrl_) mainDisplay_ = mapCtrl_->display();
    sink_ = kv::com::make<MapDrawnSink>();
    sink_->drawn = [this] { onMapDrawn(); };
    if (mapCtrl_)
        connection_ = kv::com::Connection::to(mapCtrl_.get(), _IMapCtrlEvents::iid, static_cast<_IMapCtrlEvents*>(sink_.get()));
    // The end of a move or resize: the window stands still for a moment.
    placedTimer_.setSingleShot(true);
    placedTimer_.setInterval(kPlacedDelayMs);
    connect(&placedTimer_, &QTimer::timeout, this, &CDlgMagnifier::placed);
}

// The sink's callback holds a bare this, so the connection ends before the members go.
CDlgMagnifier::~CDlgMagnifier() { connection_.disconnect(); }

CDlgMagnifier* CDlgMagnifier::Open(CKestrava3View* view)
{
    if (!view || !view->mapControl()) return nullptr;
    auto* window = new CDlgMagnifier(view, view->mapControl().get());
    // Over the middle of the map, where there is something to magnify.
    if (QWidget* map = view->mapControl()->widget()) {
        const QPoint middle = map->mapToGlobal(map->rect().center());
        window->move(middle - QPoint(window->width() / 2, window->height() / 2));
    }
    window->Create(view->window());
    window->raise();
    // placing ignores moves and resizes of a window that is not visible, so the first picture is
    // requested here.
    window->RenderMagnified();
    return window;
}

bool CDlgMagnifier::OnInitDialog()
{
    if (!CKvDialog::OnInitDialog()) return false;
    // Kept once without the percentage, so that updateCaption rebuilds the title on each change
    // instead of appending to the last one.
    baseCaption_ = windowTitle();
    updateCaption();
    return true;
}

void CDlgMagnifier::updateCaption()
{
    setWindowTitle(baseCaption_ + QStringLiteral(" - ") + QString::number(magnification_) + QLatin1Char('%'));
}

void CDlgMagnifier::OnCancel()
{
    CKvDialog::OnCancel();
    deleteLater();
}

// Allows spaces around the number and before one percent sign: " 250 % " is trimmed to "250 %",
// loses the sign, is trimmed again and gives 250. An empty text fails in from_chars; "250.5" stops
// at the point, so rest is not end and the result is none.
std::optional<int> CDlgMagnifier::ParseMagnification(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.endsWith(QLatin1Char('%'))) text.chop(1);
    const QByteArray digits = text.trimmed().toLatin1();
    int value = 0;
    const char* end = digits.constData() + digits.size();
    const auto [rest, error] = std::from_chars(digits.constData(), end, value);
    if (error != std::errc() || rest != end) return std::nullopt;
    if (value < kMinimumMagnification || value > kMaximumMagnification) return std::nullopt;
    return value;
}

// Takes the value without the range check of ParseMagnification and does not redraw;
// RenderMagnified has to follow for the picture to match the caption.
void CDlgMagnifier::setMagnification(int percent)
{
    magnification_ = percent;
    updateCaption();
}

// Goes through global coordinates because the map widget and this dialog lie in different windows.
// With the frame's corner at global (100, 100) and this client's origin at (300, 250), the result
// starts at (-200, -150). Empty without a map widget or a transformation.
QRect CDlgMagnifier::MapAreaInClient() const
{
    QWidget* map = mapCtrl_ ? mapCtrl_->widget() : nullptr;
    auto t = mainDisplay_ ? mainDisplay_->transformation() : nullptr;
    if (!map || !t) return {};
    const QRect frame = t->deviceFrame();
    const QPoint topLeft = mapFromGlobal(map->mapToGlobal(frame.topLeft()));
    return QRect(topLeft, frame.size());
}

ComPtr<IDisplayTransformation> CDlgMagnifier::MagnifiedTransformation(const QSize& client)
{
    auto main = mainDisplay_ ? mainDisplay_->transformation() : nullptr;
    if (!main) return nullptr;
    auto t = kv::com::createInstance<IDisplayTransformation>(kv::engine::CLSID_DisplayTransformation);
    t->setExtraInt(main->extraInt());
    t->setExtraReal(main->extraReal());
    t->setResolution(main->resolution());
    t->setDeviceFrame(QRect(QPoint(0, 0), client));
    t->setSpatialReference(main->spatialReference().get());
    // The client area in device pixels of the main map.
    const QRect area = MapAreaInClient();
    const QPoint origin = -area.topLeft();
    const WKSPoint first = main->deviceToMap(origin.x() + client.width(), origin.y());
    const WKSPoint second = main->deviceToMap(origin.x(), origin.y() + client.height());
    // The top right and bottom left corners of the client span the bounds, still unmagnified. If
    // they do not come out in that order, the bounds are left unset.
    if (first.x > second.x && first.y > second.y) t->setVisibleBounds({second.x, second.y, first.x, first.y});
    // A larger scale value shows the map larger about the same centre.
    t->setScaleRatio(t->scaleRatio() * magnification_ / 100.0);
    t->setSpatialReference(main->spatialReference().get());
    // Centred after scaling, on the point under the window's middle: at 300 % a client of 240 by
    // 180 pixels shows the 80 by 60 main map pixels around it.
    const WKSPoint centre = main->deviceToMap(origin.x() + client.width() / 2, origin.y() + client.height() / 2);
    t->setCentre(centre.x, centre.y);
    return t;
}

void CDlgMagnifier::RenderMagnified()
{
    if (!mapCtrl_ || !mainDisplay_) return;
    auto t = MagnifiedTransformation(size());
    auto map = mapCtrl_->currentMap();
    if (!t || !map) return;
    auto screen = mainDisplay_.query<IScreenDisplay>();
    picture_.start(t.get(), kv::engine::mapDrawTasks(map.get(), t.get()), mainDisplay_->backgroundColor(),
                   screen ? screen->antialiasing() : true);
}

QImage CDlgMagnifier::waitForPicture()
{
    picture_.wait();
    return picture_.picture();
}

void CDlgMagnifier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage& picture = picture_.picture();
    // While the window moves without updating, a snapshot is painted unscaled, and otherwise the
    // plain map shows for aiming.
    if (!dragging_ || updateWhileDragging_) {
        if (picture.isNull())
            painter.fillRect(rect(), kv::engine::colorFromRef(mainDisplay_ ? mainDisplay_->backgroundColor() : 0xFFFFFF));
        else if (picture.size() == size())
            painter.drawImage(QPoint(0, 0), picture);
        else  // a snapshot follows the window's size; otherwise until the new picture comes
            painter.drawImage(rect(), picture);
        return;
    }
    if (snapshot_) {
        painter.fillRect(rect(), Qt::white);
        painter.drawImage(QPoint(0, 0), picture);
        return;
    }
    paintMapBeneath(painter);
}

void CDlgMagnifier::paintMapBeneath(QPainter& painter)
{
    // The map as the main window shows it, from its own picture, and white
    // wherever the window lies beside the map.
    const QRect area = MapAreaInClient();
    painter.fillRect(rect(), Qt::white);
    if (mapCtrl_ && area.isValid()) painter.drawImage(area.topLeft(), mapCtrl_->picture());
    drawTarget(painter, rect().center());
}

void CDlgMagnifier::drawTarget(QPainter& painter, QPoint c)
{
    painter.setBrush(Qt::NoBrush);
    // White lines one pixel up and to the left lie under the black ones, so the mark stands out on
    // dark and light maps alike.
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(c.x() - 1, c.y() - 20, c.x() - 1, c.y() + 20);
    painter.drawLine(c.x() - 20, c.y() - 1, c.x() + 20, c.y() - 1);
    painter.drawEllipse(QRect(QPoint(c.x() - 11, c.y() - 11), QPoint(c.x() + 8, c.y() + 8)));
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(c.x(), c.y() - 20, c.x(), c.y() + 20);
    painter.drawLine(c.x() - 20, c.y(), c.x() + 20, c.y());
    painter.drawEllipse(QRect(QPoint(c.x() - 10, c.y() - 10), QPoint(c.x() + 9, c.y() + 9)));
}

// Each move or resize restarts the timer, so placed runs only after 250 ms without one; until then
// dragging_ steers paintEvent and holds off onMapDrawn.
void CDlgMagnifier::placing()
{
    if (!isVisible()) return;
    dragging_ = true;
    placedTimer_.start();
    if (updateWhileDragging_ && !snapshot_) RenderMagnified();
    update();
}

void CDlgMagnifier::placed()
{
    dragging_ = false;
    if (!snapshot_) RenderMagnified();
    update();
}

void CDlgMagnifier::resizeEvent(QResizeEvent* e)
{
    CKvDialog::resizeEvent(e);
    placing();
}

void CDlgMagnifier::moveEvent(QMoveEvent* e)
{
    CKvDialog::moveEvent(e);
    placing();
}

void CDlgMagnifier::onMapDrawn()
{
    // During a move nothing is lost by skipping this, since placed renders at its end; a snapshot
    // has to stay as it is.
    if (isVisible() && !snapshot_ && !dragging_) RenderMagnified();
}

void CDlgMagnifier::OnSnapshot()
{
    snapshot_ = !snapshot_;
    if (snapshot_) {
        // Frozen as shown: a drawing still under way does not replace it.
        picture_.stop();
        return;
    }
    // Back to a live picture: drawn again now.
    RenderMagnified();
    update();
}

void CDlgMagnifier::OnUpdateWhileDragging() { updateWhileDragging_ = !updateWhileDragging_; }

void CDlgMagnifier::OnProperties()
{
    CDlgMagProperty dialog(this);
    dialog.text = QString::number(magnification_) + QLatin1Char('%');
    if (dialog.DoModal() != IDOK) return;
    // Text that ParseMagnification refuses leaves the old value standing. During a snapshot a new
    // value reaches the caption at once, the picture when the snapshot is released.
    if (auto value = ParseMagnification(dialog.text)) magnification_ = *value;
    if (!snapshot_) RenderMagnified();
    updateCaption();
}

void CDlgMagnifier::OnIdentify()
{
    if (!view_ || !mainDisplay_) return;
    auto main = mainDisplay_->transformation();
    auto t = MagnifiedTransformation(size());
    if (!main || !t) return;
    // The click goes from global position to client pixel, through the magnified transformation to
    // map units, and back to a pixel of the main map, which IdentifyAtPoint takes. At 300 % a
    // point 30 pixels right of the window's centre lies about 10 pixels right of it there.
    const QPoint client = mapFromGlobal(menuPosition_);
    const WKSPoint at = t->deviceToMap(client.x(), client.y());
    const QPointF device = main->mapToDevice(at.x, at.y);
    view_->IdentifyAtPoint(0, static_cast<int>(std::lround(device.x())), static_cast<int>(std::lround(device.y())));
}

void CDlgMagnifier::contextMenuEvent(QContextMenuEvent* e)
{
    // Stored before the menu opens: OnIdentify runs from the menu and searches at this point, not
    // where the pointer ends up.
    menuPosition_ = e->globalPos();
    QMenu menu(this);
    QAction* snapshot = menu.addAction(tr("&Snapshot"));
    snapshot->setCheckable(true);
    snapshot->setChecked(snapshot_);
    connect(snapshot, &QAction::triggered, this, &CDlgMagnifier::OnSnapshot);
    QAction* whileDragging = menu.addAction(tr("&Update While Dragging"));
    whileDragging->setCheckable(true);
    whileDragging->setChecked(updateWhileDragging_);
    connect(whileDragging, &QAction::triggered, this, &CDlgMagnifier::OnUpdateWhileDragging);
    menu.addSeparator();
    QAction* identify = menu.addAction(tr("&Identify"));
    identify->setEnabled(view_ != nullptr);
    connect(identify, &QAction::triggered, this, &CDlgMagnifier::OnIdentify);
    menu.addSeparator();
    connect(menu.addAction(tr("&Properties...")), &QAction::triggered, this, &CDlgMagnifier::OnProperties);
    UiSeam::popupMenu(menu, e->globalPos());
}
