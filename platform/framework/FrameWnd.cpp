/*
 * Ties the active view and its document to the main window. The shared state is activeView_: the
 * command chain, the caption and the close check reach the document through it. The client area
 * stretches the main pane over itself, and one progress bar can stand in for a status pane. Dock
 * panes are found again, and their layout restored, by names made from their ids.
 */
#include "platform/framework/FrameWnd.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include "platform/framework/Application.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/Document.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/View.h"

namespace kv::framework {

void ClientArea::RecalcLayout()
{
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && controlId(w) == AFX_IDW_PANE_FIRST) w->setGeometry(rect());
    }
}

void ClientArea::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    RecalcLayout();
}

FrameWnd::FrameWnd(QWidget* parent) : QMainWindow(parent), router_(new CommandRouter(this)), client_(new ClientArea(this))
{
    setCentralWidget(client_);
    router_->setChain([this] {
        // Built anew at each call, so a change of active view needs no new chain. The order gives
        // the view first claim on a command, then its document, the frame and the application.
        std::vector<CommandTarget*> chain;
        if (activeView_) {
            chain.push_back(activeView_.data());
            if (Document* d = activeView_->GetDocument()) chain.push_back(d);
        }
        chain.push_back(this);
        if (Application* app = Application::instance()) chain.push_back(app);
        return chain;
    });
}

FrameWnd::~FrameWnd() = default;

void FrameWnd::SetActiveView(View* view, bool notify)
{
    QPointer<View> previous = activeView_;
    // Set before the callbacks, so a view that asks the frame for the active document already gets
    // the new one.
    activeView_ = view;
    if (previous != view) {
        if (previous) previous->OnActivateView(false);
        if (view) view->OnActivateView(true);
    }
    // UniqueConnection keeps a repeated activation from adding a second connection, which would
    // refresh the caption twice.
    if (view && view->GetDocument())
        connect(view->GetDocument(), &Document::titleChanged, this, &FrameWnd::OnUpdateFrameTitle,
                Qt::UniqueConnection);
    OnUpdateFrameTitle();
    if (notify) Q_EMIT activeViewChanged(view);
}

Document* FrameWnd::GetActiveDocument() const { return activeView_ ? activeView_->GetDocument() : nullptr; }

void FrameWnd::RecalcLayout() { client_->RecalcLayout(); }

// The caption names the document first, then the program: "world.kvd - Kestrava".
void FrameWnd::OnUpdateFrameTitle()
{
    const Document* doc = activeView_ ? activeView_->GetDocument() : nullptr;
    if (doc && !doc->GetTitle().isEmpty() && !title_.isEmpty())
        setWindowTitle(doc->GetTitle() + QStringLiteral(" - ") + title_);
    else
        setWindowTitle(doc && !doc->GetTitle().isEmpty() ? doc->GetTitle() : title_);
}

void FrameWnd::setStatusPanes(int count)
{
    for (QLabel* l : panes_) delete l;
    panes_.clear();
    for (int i = 0; i < count; ++i) {
        auto* l = new QLabel(this);
        setControlId(l, 0);
        // Pane 0 stretches over the free width at the left; the others are permanent, so temporary
        // messages do not cover them.
        if (i == 0)
            statusBar()->addWidget(l, 1);
        else
            statusBar()->addPermanentWidget(l);
        panes_.push_back(l);
    }
}

QLabel* FrameWnd::statusPane(int index) const
{
    // Null for an index outside the panes, which lets the pane setters ignore it.
    return index >= 0 && size_t(index) < panes_.size() ? panes_[index] : nullptr;
}

void FrameWnd::SetPaneWidth(int index, int width)
{
    if (QLabel* l = statusPane(index)) l->setFixedWidth(width);
}

void FrameWnd::SetPaneText(int index, const QString& text)
{
    if (QLabel* l = statusPane(index)) l->setText(text);
}

QString FrameWnd::GetPaneText(int index) const
{
    const QLabel* l = statusPane(index);
    return l ? l->text() : QString();
}

void FrameWnd::EnablePaneProgressBar(int index, long total, bool displayText)
{
    // A negative total ends the progress display and shows the pane that progressPane_ remembers.
    if (total < 0) {
        if (progress_) progress_->hide();
        if (QLabel* l = statusPane(progressPane_)) l->show();
        progressPane_ = -1;
        return;
    }
    if (!progress_) {
        progress_ = new QProgressBar(this);
        statusBar()->addWidget(progress_, 1);
    }
    progressPane_ = index;
    if (QLabel* l = statusPane(index)) l->hide();
    // A total of 0 gives the range 0 to 0, which Qt shows as a busy indicator.
    progress_->setRange(0, int(total));
    progress_->setValue(0);
    progress_->setTextVisible(displayText);
    progress_->show();
}

void FrameWnd::SetPaneProgress(int, long current)
{
    if (progress_) progress_->setValue(int(current));
}

QDockWidget* FrameWnd::createDockPane(int id, const QString& caption, QWidget* content, Qt::DockWidgetArea area)
{
    auto* dock = new QDockWidget(caption, this);
    // saveState and restoreState match docks by object name, and dockPane searches by it; id 12
    // gives "pane12".
    dock->setObjectName(QStringLiteral("pane%1").arg(id));
    setControlId(dock, id);
    if (content) dock->setWidget(content);
    addDockWidget(area, dock);
    return dock;
}

QDockWidget* FrameWnd::dockPane(int id) const
{
    return findChild<QDockWidget*>(QStringLiteral("pane%1").arg(id), Qt::FindDirectChildrenOnly);
}

QByteArray FrameWnd::SaveBarState() const { return saveState(); }

// Create the docks first, since restoreState places those it finds by name. An empty state returns
// false and leaves the layout alone.
bool FrameWnd::LoadBarState(const QByteArray& state) { return !state.isEmpty() && restoreState(state); }

bool FrameWnd::OnClose()
{
    Document* doc = GetActiveDocument();
    // Without a document the frame may close at once; otherwise the document decides, and false
    // makes closeEvent keep the window open.
    return !doc || doc->CanCloseFrame(this);
}

void FrameWnd::closeEvent(QCloseEvent* e)
{
    if (OnClose())
        e->accept();
    else
        e->ignore();
}

}  // namespace kv::framework
