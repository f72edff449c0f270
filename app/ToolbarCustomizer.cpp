/*
 * Rearranges toolbar buttons by drag and drop through one event filter on the application, since
 * mouse events go to the widgets inside a bar and not to the bar. A press remembers bar and index;
 * a long enough move packs them into a ButtonDrag, and runDrag blocks until the drop. Meanwhile
 * the same filter decodes the drag events and hands a drop to dropOnToolBar or dropOnMenu, which
 * both get their action from actionFor. The flag dropped_ tells runDrag that a bar took the drop.
 */
#include "app/ToolbarCustomizer.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include <QToolBar>
#include "app/CKvDToolBar.h"
#include "app/FrameBars.h"
#include "platform/framework/FrameWnd.h"
#include "app/UserCommands.h"
#include "app/UserControls.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"

using kv::framework::CommandRouter;

ToolbarCustomizer::ToolbarCustomizer(FrameBars& bars) : QObject(&bars.window()), bars_(bars)
{
    for (QToolBar* bar : bars_.allToolBars()) acceptDropsOn(bar);
    if (QMenuBar* menus = bars_.menuBar()) menus->setAcceptDrops(true);
    connect(&bars_, &FrameBars::toolBarAdded, this, &ToolbarCustomizer::acceptDropsOn);
    bars_.setCustomizer(this);
    qApp->installEventFilter(this);
}

// The new object is not kept here: its constructor registers it with the bars and makes the window
// its parent, and leaving the mode deletes it through that registration.
void ToolbarCustomizer::setCustomizing(FrameBars& bars, bool on)
{
    if (on == bars.customizing()) return;
    if (on)
        new ToolbarCustomizer(bars);
    else
        delete bars.customizer();
}

ToolbarCustomizer::~ToolbarCustomizer()
{
    qApp->removeEventFilter(this);
    bars_.setCustomizer(nullptr);
    for (QToolBar* bar : bars_.allToolBars()) bar->setAcceptDrops(false);
    if (QMenuBar* menus = bars_.menuBar()) menus->setAcceptDrops(false);
}

void ToolbarCustomizer::acceptDropsOn(QToolBar* bar) { bar->setAcceptDrops(true); }

// The fields must keep the order and widths that decode reads. The bar travels as a plain number
// that means something only inside this process.
QMimeData* ToolbarCustomizer::encode(const ButtonDrag& drag)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(drag.command) << qint32(drag.userKind) << drag.text << quint64(quintptr(drag.sourceBar))
        << qint32(drag.sourceIndex);
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType), bytes);
    return data;
}

bool ToolbarCustomizer::decode(const QMimeData* data, ButtonDrag& drag)
{
    if (!data || !data->hasFormat(QString::fromLatin1(kMimeType))) return false;
    QDataStream in(data->data(QString::fromLatin1(kMimeType)));
    qint32 command = 0, kind = -1, index = -1;
    quint64 bar = 0;
    in >> command >> kind >> drag.text >> bar >> index;
    if (in.status() != QDataStream::Ok) return false;
    drag.command = command;
    drag.userKind = kind;
    drag.sourceBar = reinterpret_cast<QToolBar*>(quintptr(bar));
    drag.sourceIndex = index;
    return true;
}

// Climbs from a widget to the toolbar around it. The cast comes before the window test because a
// floating toolbar is a window itself; a pop-up opened from a button is a window too and ends the
// climb with null.
QToolBar* ToolbarCustomizer::toolBarOf(QObject* o) const
{
    for (; o; o = o->parent()) {
        if (auto* bar = qobject_cast<QToolBar*>(o)) return bar->parent() == &bars_.window() ? bar : nullptr;
        if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) return nullptr;
    }
    return nullptr;
}

// Gives the first button whose middle lies beyond the drop point, or -1 for the end. With two
// buttons 24 pixels wide, side by side from 0, the middles are 11 and 35: a drop at x 20 gives 1,
// one at x 40 gives -1.
int ToolbarCustomizer::dropIndex(QToolBar* bar, const QPoint& pos) const
{
    const QList<QAction*> buttons = bar->actions();
    for (int i = 0; i < buttons.size(); ++i) {
        const QRect r = bar->actionGeometry(buttons[i]);
        if (r.isEmpty()) continue;
        const bool before = bar->orientation() == Qt::Horizontal ? pos.x() < r.center().x() : pos.y() < r.center().y();
        if (before) return i;
    }
    return -1;
}

// For a new user control each successful call makes another one and uses up an identifier, so a
// drop must call this once.
QAction* ToolbarCustomizer::actionFor(const ButtonDrag& drag)
{
    if (drag.sourceBar) {
        // The button itself, when its toolbar still shows it at that place.
        bool known = false;
        // The pointer is only compared until it proves to be one of the present bars; the bar may
        // have gone since the drag began.
        for (QToolBar* own : bars_.allToolBars()) known = known || own == drag.sourceBar;
        if (!known) return nullptr;
        const QList<QAction*> buttons = drag.sourceBar->actions();
        if (drag.sourceIndex < 0 || drag.sourceIndex >= buttons.size()) return nullptr;
        QAction* a = buttons[drag.sourceIndex];
        return CommandRouter::commandId(a) == drag.command ? a : nullptr;
    }
    if (drag.userKind >= 0 && drag.userKind <= 3) {
        const int id = NextFreeUserCommandId([this](int c) { return bars_.commandOnToolBar(c); });
        if (id == 0) {
            kv::framework::UiSeam::messageBox(
                QStringLiteral("No more user controls can be added: every user command identifier up to %1 is in use.")
                    .arg(kLastUserCommandId),
                {}, kv::framework::MB_ICONWARNING, &bars_.window());
            return nullptr;
        }
        RaiseLastUserCommandId(id);
        return MakeUserControl(UserControlKind(drag.userKind), id, drag.text, bars_.router());
    }
    return drag.command > 0 ? bars_.router().action(drag.command) : nullptr;
}

bool ToolbarCustomizer::dropOnToolBar(const ButtonDrag& drag, QToolBar* bar, int index)
{
    if (!bar) return false;
    const QList<QAction*> buttons = bar->actions();
    // The target is held as an action, not an index, because removing the dragged button shifts
    // the places behind it. Dragging A to index 2 of A B C picks C, the removal leaves B C, and
    // the result is B A C.
    QAction* before = index >= 0 && index < buttons.size() ? buttons[index] : nullptr;
    QAction* a = actionFor(drag);
    if (!a) return false;
    if (drag.sourceBar) {
        if (a == before) return true;  // dropped on its own place
        drag.sourceBar->removeAction(a);
    }
    bar->insertAction(before, a);
    bars_.router().updateAction(a);
    return true;
}

bool ToolbarCustomizer::dropOnMenu(const ButtonDrag& drag, QMenu* menu)
{
    if (!menu || drag.userKind == int(UserControlKind::Edit) || drag.userKind == int(UserControlKind::Combo)) return false;
    // A button from a toolbar carries kind -1, so its real kind is read from its action. The extra
    // actionFor call makes no new control, because a source bar is set.
    if (drag.sourceBar) {
        const int kind = UserControlKindOf(actionFor(drag));
        if (kind == int(UserControlKind::Edit) || kind == int(UserControlKind::Combo)) return false;
    }
    QAction* a = actionFor(drag);
    if (!a) return false;
    if (drag.sourceBar) drag.sourceBar->removeAction(a);
    menu->addAction(a);
    return true;
}

void ToolbarCustomizer::dropNowhere(const ButtonDrag& drag)
{
    if (QAction* a = drag.sourceBar ? actionFor(drag) : nullptr) drag.sourceBar->removeAction(a);
}

void ToolbarCustomizer::runDrag(const ButtonDrag& drag, QWidget* source, const QPixmap& picture)
{
    auto* qdrag = new QDrag(source);
    qdrag->setMimeData(encode(drag));
    if (!picture.isNull()) qdrag->setPixmap(picture);
    dropped_ = false;
    const Qt::DropAction result = qdrag->exec(drag.sourceBar ? Qt::MoveAction : Qt::CopyAction);
    if (result == Qt::IgnoreAction && !dropped_ && drag.sourceBar) dropNowhere(drag);
}

bool ToolbarCustomizer::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        QToolBar* bar = toolBarOf(watched);
        if (!bar) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        QAction* a = bar->actionAt(bar->mapFromGlobal(me->globalPosition().toPoint()));
        pressBar_ = a ? bar : nullptr;
        pressIndex_ = a ? int(bar->actions().indexOf(a)) : -1;
        pressPos_ = me->globalPosition().toPoint();
        // The bar's handle still moves the bar; buttons do not run.
        return a != nullptr;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (!pressBar_ || !(me->buttons() & (Qt::LeftButton | Qt::RightButton)) || toolBarOf(watched) != pressBar_)
            return false;
        // A small move is swallowed but starts nothing: with a start distance of 10, going from
        // (100, 50) to (104, 53) counts as 7.
        if ((me->globalPosition().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return true;
        const QList<QAction*> buttons = pressBar_->actions();
        if (pressIndex_ < 0 || pressIndex_ >= buttons.size()) return true;
        QAction* a = buttons[pressIndex_];
        ButtonDrag drag{CommandRouter::commandId(a), -1, a->text(), pressBar_, pressIndex_};
        QPixmap picture;
        if (QWidget* w = pressBar_->widgetForAction(a)) picture = w->grab();
        // Cleared before the blocking drag, so that moves filtered while it runs cannot start a
        // second one.
        pressBar_ = nullptr;
        runDrag(drag, bars_.menuBar(), picture);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!toolBarOf(watched)) return false;
        pressBar_ = nullptr;
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* de = static_cast<QDragMoveEvent*>(event);
        ButtonDrag drag;
        const bool onMenus = watched == bars_.menuBar();
        if (!(toolBarOf(watched) || onMenus) || !decode(de->mimeData(), drag)) return false;
        de->setDropAction(drag.sourceBar ? Qt::MoveAction : Qt::CopyAction);
        de->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(event);
        ButtonDrag drag;
        if (!decode(de->mimeData(), drag)) return false;
        auto* target = static_cast<QWidget*>(watched);
        bool placed = false;
        if (QToolBar* bar = toolBarOf(watched)) {
            placed = dropOnToolBar(drag, bar, dropIndex(bar, bar->mapFrom(target, de->position().toPoint())));
        } else if (watched == bars_.menuBar()) {
            QAction* title = bars_.menuBar()->actionAt(de->position().toPoint());
            placed = title && dropOnMenu(drag, title->menu());
        } else {
            return false;
        }
        // Set even when nothing was placed: a button that a menu refuses then stays on its toolbar
        // instead of being removed by runDrag.
        dropped_ = true;
        de->setDropAction(drag.sourceBar ? Qt::MoveAction : Qt::CopyAction);
        de->accept();
        (void)placed;
        return true;
    }
    default: return false;
    }
}
