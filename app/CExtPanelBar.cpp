/*
 * Connects an extension's panel with the dock pane that hosts it. Requests from the panel arrive
 * at CKvDPanelBarOp, which acts on the bar's dock widget and has nothing to act on once the bar or
 * its pane is gone. Events travel the other way: an event filter and two signal connections turn
 * resizing, showing, docking and focus changes into calls on the plugin, made through
 * CallExtension. Create must come before ActivatePage, which needs the content widget, and events
 * before Attach are dropped because no plugin is set. During DestroyWindow, destroying_ holds back
 * the size, show and focus calls.
 */
#include "app/CExtPanelBar.h"

#include <QApplication>
#include <QPixmap>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "platform/framework/FrameWnd.h"
#include "app/ExtControlOps.h"
#include "app/ExtensionCalls.h"

using kv::com::ComPtr;

namespace {

// Each bit adds one side, so a mask of left and top allows those two. Zero would allow none, which
// is why Create replaces it with KvPBA_ANY.
Qt::DockWidgetAreas areasOf(int32_t docking)
{
    Qt::DockWidgetAreas areas;
    if (docking & KvPBA_LEFT) areas |= Qt::LeftDockWidgetArea;
    if (docking & KvPBA_TOP) areas |= Qt::TopDockWidgetArea;
    if (docking & KvPBA_RIGHT) areas |= Qt::RightDockWidgetArea;
    if (docking & KvPBA_BOTTOM) areas |= Qt::BottomDockWidgetArea;
    return areas;
}

// Any other id falls back to the left side; DockControlBar deals with KvDBID_FLOAT before it comes
// here.
Qt::DockWidgetArea areaOfDockBar(int32_t dockBarId)
{
    switch (dockBarId) {
    case KvDBID_TOP: return Qt::TopDockWidgetArea;
    case KvDBID_RIGHT: return Qt::RightDockWidgetArea;
    case KvDBID_BOTTOM: return Qt::BottomDockWidgetArea;
    default: return Qt::LeftDockWidgetArea;
    }
}

}  // namespace

uintptr_t CKvDPanelBarOp::hWnd() { return bar_ ? kv::app::WindowHandleOf(bar_->paneWindow()) : 0; }

void CKvDPanelBarOp::enable(bool enable)
{
    if (bar_) kv::app::EnableWindowOf(bar_->dock(), enable);
}

bool CKvDPanelBarOp::IsVisible() { return bar_ && bar_->dock() && bar_->dock()->isVisible(); }

bool CKvDPanelBarOp::IsDocked() { return bar_ && bar_->dock() && !bar_->dock()->isFloating(); }

// The first argument is not used. The pane stops floating before it is added to the side asked
// for.
void CKvDPanelBarOp::DockControlBar(int32_t, KvDockBarID dockBarId)
{
    if (!bar_ || !bar_->dock() || !bar_->frame()) return;
    QDockWidget* dock = bar_->dock();
    if (dockBarId == KvDBID_FLOAT) {
        dock->setFloating(true);
        return;
    }
    dock->setFloating(false);
    bar_->frame()->addDockWidget(areaOfDockBar(dockBarId), dock);
}

void CKvDPanelBarOp::UnDockControlBar()
{
    if (bar_ && bar_->dock()) bar_->dock()->setFloating(true);
}

void CKvDPanelBarOp::ShowControlBar(bool show, bool activate)
{
    if (!bar_ || !bar_->dock()) return;
    QDockWidget* dock = bar_->dock();
    dock->setVisible(show);
    // Activating matters only together with showing: the pane comes to the front of its tabs and
    // its content takes the focus.
    if (show && activate) {
        dock->raise();
        if (bar_->paneWindow()) bar_->paneWindow()->setFocus(Qt::OtherFocusReason);
    }
}

// The rectangle's right and bottom lie just outside it, while a QRect made from two points
// includes both, hence the -1. Left 100 and right 300 cover 100 to 299, a width of 200.
void CKvDPanelBarOp::FloatControlBar(const KvRect& rect)
{
    if (!bar_ || !bar_->dock()) return;
    QDockWidget* dock = bar_->dock();
    dock->setFloating(true);
    // Without a rectangle the pane floats where it floated last.
    if (rect.left != 0 || rect.right != 0)
        dock->setGeometry(QRect(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1)));
    dock->show();
}

// With no bar left the window is already gone, so a repeated call succeeds without releasing the
// id twice. The id is released only after the pane has given up its object name, so a new pane can
// use it.
bool CKvDPanelBarOp::DestroyWindow()
{
    if (!bar_) return true;
    CExtPanelBar* bar = bar_;
    if (!bar->DestroyWindow()) return false;
    bar->releaseId();
    unbind();
    return true;
}

// The panel may still hold a reference to the op, so the op is cut loose and its later calls find
// no bar.
CExtPanelBar::~CExtPanelBar()
{
    if (dock_) DestroyWindow();
    if (op_) op_->unbind();
}

kv::framework::FrameWnd* CExtPanelBar::frame() const { return frame_; }

bool CExtPanelBar::Create(kv::framework::FrameWnd& frame, const QString& caption, const KvRect& rect, unsigned id,
                          int32_t docking, const QImage& icon)
{
    frame_ = &frame;
    id_ = id;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("extPanel%1").arg(id));
    // The pane shows the face colour of buttons where the panel draws nothing.
    content->setAutoFillBackground(true);
    QPalette pal = content->palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    content->setPalette(pal);
    // At least one pixel each way, so an empty or inverted rectangle still gives a valid size.
    content->resize(qMax(1, rect.right - rect.left), qMax(1, rect.bottom - rect.top));
    // What the panel puts into its window fills the pane.
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    QDockWidget* dock = frame.createDockPane(int(id), caption, content, Qt::LeftDockWidgetArea);
    if (!dock) {
        // Without a pane nothing has taken ownership of the content widget, so it is deleted here.
        delete content;
        return false;
    }
    dock_ = dock;
    content_ = content;
    if (!icon.isNull()) dock->setWindowIcon(QPixmap::fromImage(icon));
    dock->setAllowedAreas(areasOf(docking ? docking : KvPBA_ANY));
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    // Extension panes are not offered in the frame's list of bars.
    dock->toggleViewAction()->setVisible(false);
    dock->hide();
    dock->installEventFilter(this);
    content->installEventFilter(this);
    // Qt reports the change once, after it has happened, so the before and after calls are made
    // together here.
    connect(dock, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (!plugin_) return;
        // The extra reference keeps the panel object alive through its own calls, whatever they do
        // to this bar.
        ComPtr<IKvDPanelBar> p = plugin_;
        kv::app::CallExtension([&] {
            if (floating) {
                p->OnBeforeFloat();
                p->OnAfterFloat();
            } else {
                p->OnBeforeDock();
                p->OnAfterDock();
            }
        });
    });
    connect(qApp, &QApplication::focusChanged, this, &CExtPanelBar::focusChanged);
    return true;
}

// Only keeps the two references; from here on, the pane's events reach the plugin.
void CExtPanelBar::Attach(ComPtr<IKvDPanelBar> plugin, ComPtr<CKvDPanelBarOp> op)
{
    plugin_ = std::move(plugin);
    op_ = std::move(op);
}

bool CExtPanelBar::ActivatePage(ComPtr<IPropertyPage> page, const KvRect& rect)
{
    if (!page || !content_) return false;
    // The page is kept even if it makes no widget, so DestroyWindow still deactivates it.
    page_ = std::move(page);
    QWidget* shown = nullptr;
    ComPtr<IPropertyPage> p = page_;
    kv::app::CallExtension([&] {
        // Only the size of the rectangle counts, as the page starts at the content's corner: left
        // 10 and right 210 give x from 0 to 199, 200 pixels.
        shown = p->activate(content_, QRect(QPoint(0, 0), QPoint(rect.right - rect.left - 1, rect.bottom - rect.top - 1)),
                            false);
        if (shown) {
            content_->layout()->addWidget(shown);
            p->show(true);
        }
    });
    return shown != nullptr;
}

// The panel and then its page are told while the dock and content widgets still exist; only after
// that are the filters removed and the pane taken out of the frame. A pane already gone counts as
// success.
bool CExtPanelBar::DestroyWindow()
{
    if (!dock_) return true;
    destroying_ = true;
    if (plugin_) {
        ComPtr<IKvDPanelBar> p = plugin_;
        kv::app::CallExtension([&] { p->ExitControl(); });
    }
    if (page_) {
        // Moving the page out first leaves page_ empty, so it cannot be deactivated a second time.
        ComPtr<IPropertyPage> page = std::move(page_);
        kv::app::CallExtension([&] { page->deactivate(); });
    }
    QDockWidget* dock = dock_;
    dock->removeEventFilter(this);
    if (content_) content_->removeEventFilter(this);
    dock->hide();
    if (frame_) frame_->removeDockWidget(dock);
    // The panel may be asking from inside one of its own controls: the
    // window goes once that call has returned. Its id is free at once.
    dock->setObjectName(QString());
    // Deletion is put off, so these guarded pointers would not clear themselves yet. Clearing them
    // now makes the op treat the pane as gone at once.
    dock_ = nullptr;
    content_ = nullptr;
    dock->deleteLater();
    destroying_ = false;
    return true;
}

// Returns false throughout, so the widgets still handle the events themselves; the panel is only
// told.
bool CExtPanelBar::eventFilter(QObject* watched, QEvent* e)
{
    if (!plugin_ || destroying_) return false;
    ComPtr<IKvDPanelBar> p = plugin_;
    if (watched == content_ && e->type() == QEvent::Resize) {
        const QSize s = static_cast<QResizeEvent*>(e)->size();
        kv::app::CallExtension([&] { p->OnSize(0, s.width(), s.height()); });
    } else if (watched == dock_ && (e->type() == QEvent::Show || e->type() == QEvent::Hide)) {
        const bool shown = e->type() == QEvent::Show;
        kv::app::CallExtension([&] { p->OnShow(shown); });
    }
    return false;
}

void CExtPanelBar::focusChanged(QWidget* old, QWidget* now)
{
    if (!plugin_ || !dock_ || destroying_) return;
    // Only crossing the pane's edge counts. Moving between two controls inside it makes both
    // values true and calls nothing; a null widget counts as outside.
    const bool wasIn = old && dock_->isAncestorOf(old);
    const bool isIn = now && dock_->isAncestorOf(now);
    if (wasIn == isIn) return;
    ComPtr<IKvDPanelBar> p = plugin_;
    kv::app::CallExtension([&] {
        if (isIn)
            p->OnFocus();
        else
            p->OnKillFocus();
    });
}

const kv::com::DispatchTable<CKvDPanelBarOp>& CKvDPanelBarOp::dispatchTable()
{
    using kv::com::DispatchArgs;
    using kv::com::Variant;
    using Op = CKvDPanelBarOp;
    // Built once, on the first call. Callers may bind by number, so an entry's id must stay with
    // its method. Methods without a result return an empty Variant.
    static const kv::com::DispatchTable<Op> table{
        {"hWnd", 1, DISPATCH_PROPERTYGET, {}, [](Op& o, DispatchArgs&) { return Variant((unsigned long long)o.hWnd()); }},
        {"EnableWindow", 2, DISPATCH_METHOD, {VT_BOOL}, [](Op& o, DispatchArgs& a) { o.enable(a[0].toBool()); return Variant(); }},
        {"IsVisible", 3, DISPATCH_METHOD, {}, [](Op& o, DispatchArgs&) { return Variant(o.IsVisible()); }},
        {"IsDocked", 4, DISPATCH_METHOD, {}, [](Op& o, DispatchArgs&) { return Variant(o.IsDocked()); }},
        {"DockControlBar", 5, DISPATCH_METHOD, {VT_I4, VT_I4},
         [](Op& o, DispatchArgs& a) { o.DockControlBar(a[0].toInt32(), KvDockBarID(a[1].toInt32())); return Variant(); }},
        {"UnDockControlBar", 6, DISPATCH_METHOD, {}, [](Op& o, DispatchArgs&) { o.UnDockControlBar(); return Variant(); }},
        {"ShowControlBar", 7, DISPATCH_METHOD, {VT_BOOL, VT_BOOL},
         [](Op& o, DispatchArgs& a) { o.ShowControlBar(a[0].toBool(), a[1].toBool()); return Variant(); }},
        {"FloatControlBar", 8, DISPATCH_METHOD, {VT_I4, VT_I4, VT_I4, VT_I4},
         [](Op& o, DispatchArgs& a) {
             // The four numbers fill KvRect in the order of its fields; zeros for left and right
             // leave the pane where it last floated.
             o.FloatControlBar(KvRect{a[0].toInt32(), a[1].toInt32(), a[2].toInt32(), a[3].toInt32()});
             return Variant();
         }},
        {"DestroyWindow", 9, DISPATCH_METHOD, {}, [](Op& o, DispatchArgs&) { return Variant(o.DestroyWindow()); }}};
    return table;
}
