#pragma once
// Main frame base on QMainWindow: the command router with its chain (active
// view, its document, the frame, the application), the client area in which
// only the child with the first-pane id is laid out, status-bar panes with a
// progress bar, docking panes by id, and the saved state of bars.
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <vector>

#include "platform/framework/CommandTarget.h"
#include "platform/framework/View.h"

class QDockWidget;
class QLabel;
class QProgressBar;

namespace kv::framework {

class CommandRouter;
class Document;
class View;

// The framework's first pane id: the one child of the client area laid out.
inline constexpr int AFX_IDW_PANE_FIRST = 0xE900;

// Lays out the one child whose control id is AFX_IDW_PANE_FIRST over its whole area.
class ClientArea : public QWidget {
    Q_OBJECT
public:
    explicit ClientArea(QWidget* parent = nullptr) : QWidget(parent) {}
    void RecalcLayout();

protected:
    void resizeEvent(QResizeEvent* e) override;
};

class FrameWnd : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit FrameWnd(QWidget* parent = nullptr);
    ~FrameWnd() override;

    CommandRouter* router() const { return router_; }
    ClientArea* clientArea() const { return client_; }

    View* GetActiveView() const { return activeView_; }
    // The active view's document, or none.
    Document* GetActiveDocument() const;
    void SetActiveView(View* view, bool notify = true);
    void RecalcLayout();

    int resourceId() const { return resourceId_; }
    void setResourceId(int id) { resourceId_ = id; }
    // The title and the caption shown.
    void SetTitle(const QString& t) { title_ = t; }
    const QString& GetTitle() const { return title_; }
    void OnUpdateFrameTitle();

    // Status bar: pane 0 stretches; further panes with a fixed width.
    void setStatusPanes(int count);
    QLabel* statusPane(int index) const;
    void SetPaneWidth(int index, int width);
    void SetPaneText(int index, const QString& text);
    QString GetPaneText(int index) const;
    // A progress bar shown in a pane while enabled.
    void EnablePaneProgressBar(int index, long total, bool displayText = true);
    void SetPaneProgress(int index, long current);
    QProgressBar* paneProgress() const { return progress_; }

    // A docking pane with a control id (its object name "pane<id>").
    QDockWidget* createDockPane(int id, const QString& caption, QWidget* content, Qt::DockWidgetArea area);
    QDockWidget* dockPane(int id) const;

    // Bar and pane layout as bytes for the registry layer.
    QByteArray SaveBarState() const;
    bool LoadBarState(const QByteArray& state);

Q_SIGNALS:
    void activeViewChanged(kv::framework::View* view);

protected:
    // WM_CLOSE: closes when this returns true. The frame's own close step:
    // the active document may refuse (its save prompt was cancelled).
    virtual bool OnClose();
    void closeEvent(QCloseEvent* e) override;

private:
    CommandRouter* router_;
    ClientArea* client_;
    QPointer<View> activeView_;
    int resourceId_ = 0;
    QString title_;
    std::vector<QLabel*> panes_;
    QProgressBar* progress_ = nullptr;
    int progressPane_ = -1;
};

}  // namespace kv::framework
