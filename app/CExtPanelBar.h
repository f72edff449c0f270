#pragma once
// A docking pane of an extension's panel, and the operation object through
// which the panel shows, docks, floats and destroys it. The pane tells the
// panel of its size, showing, focus and docking; the panel puts its controls
// into the pane's window (the op's window handle).
#include <QDockWidget>
#include <QObject>
#include <QPointer>

#include "engine/control/IKvDPanelBar.h"
#include "platform/com/DispatchTable.h"

class CExtPanelBar;
namespace kv::framework {
class FrameWnd;
}

class CKvDPanelBarOp : public kv::com::DispatchObject<CKvDPanelBarOp, IKvDPanelBarOp> {
public:
    static const kv::com::DispatchTable<CKvDPanelBarOp>& dispatchTable();
    explicit CKvDPanelBarOp(CExtPanelBar* bar) : bar_(bar) {}
    CExtPanelBar* bar() const { return bar_; }
    void unbind() { bar_ = nullptr; }

    uintptr_t hWnd() override;
    void enable(bool enable) override;
    bool IsVisible() override;
    bool IsDocked() override;
    void DockControlBar(int32_t mode, KvDockBarID dockBarId) override;
    void UnDockControlBar() override;
    void ShowControlBar(bool show, bool activate) override;
    void FloatControlBar(const KvRect& rect) override;
    bool DestroyWindow() override;

private:
    QPointer<CExtPanelBar> bar_;
};

class CExtPanelBar : public QObject {
    Q_OBJECT
public:
    CExtPanelBar() = default;
    ~CExtPanelBar() override;

    // Makes the pane in the frame, hidden, docked at its default place; false
    // when it cannot be made.
    bool Create(kv::framework::FrameWnd& frame, const QString& caption, const KvRect& rect, unsigned id, int32_t docking,
                const QImage& icon);
    // Hands the panel its op object and tells it the pane was created.
    void Attach(kv::com::ComPtr<IKvDPanelBar> plugin, kv::com::ComPtr<CKvDPanelBarOp> op);
    // Activates the panel's property page in the pane's window; false when
    // the page made no widget (the pane stays, empty).
    bool ActivatePage(kv::com::ComPtr<IPropertyPage> page, const KvRect& rect);
    // Tells the panel, then destroys the pane's window; true when it is gone.
    bool DestroyWindow();

    unsigned barId() const { return id_; }
    QDockWidget* dock() const { return dock_; }
    // The window the panel puts its controls into.
    QWidget* paneWindow() const { return content_; }
    kv::framework::FrameWnd* frame() const;
    bool destroying() const { return destroying_; }
    IKvDPanelBar* plugin() const { return plugin_.get(); }
    // The panel destroyed its pane: its id is free for the next panel.
    void releaseId() { Q_EMIT idReleased(id_); }

Q_SIGNALS:
    void idReleased(unsigned id);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void focusChanged(QWidget* old, QWidget* now);

    QPointer<kv::framework::FrameWnd> frame_;
    QPointer<QDockWidget> dock_;
    QPointer<QWidget> content_;
    unsigned id_ = 0;
    bool destroying_ = false;
    kv::com::ComPtr<IKvDPanelBar> plugin_;
    kv::com::ComPtr<CKvDPanelBarOp> op_;
    kv::com::ComPtr<IPropertyPage> page_;
};
