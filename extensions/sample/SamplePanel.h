/*
 * Serves as both the docking bar and the page inside it: PropertyPage returns this same object
 * under its other interface. InitControl puts the bar's operations into the shared SampleState,
 * where PanelCommand finds them, and ExitControl takes them out. Layer lines arrive through
 * showLayers, which SampleState::updatePanel calls, and OnShow asks for fresh ones.
 */
#pragma once
// The sample extension's docking panel: the map's layers, hidden ones marked,
// and what the toolbar did last. Its content is its own property page.
#include <QPointer>
#include <QStringList>

#include "engine/control/IKvDPanelBar.h"
#include "engine/control/IPropertyPage.h"
#include "extensions/sample/SampleState.h"
#include "platform/com/ComObject.h"

class QLabel;
class QListWidget;

class SamplePanel : public kv::com::ComObject<IKvDPanelBar, IPropertyPage> {
public:
    explicit SamplePanel(std::shared_ptr<SampleState> state) : state_(std::move(state)) {}

    // Shows the layer lines and the last action (kept until the page exists).
    void showLayers(const QStringList& layers, const QString& lastAction);

    // IKvDPanelBar
    void InitControl(IKvDPanelBarOp* op) override { state_->panelOp = op; }
    void ExitControl() override { state_->panelOp = nullptr; }
    std::string Caption() override { return "Sample Layers"; }
    QImage Image() override { return {}; }
    KvRect InitRect() override { return {0, 0, 220, 260}; }
    int32_t EnableDocking() override { return KvPBA_LEFT | KvPBA_RIGHT; }
    kv::com::ComPtr<IPropertyPage> PropertyPage() override { return kv::com::ComPtr<IPropertyPage>(this); }
    void OnCreate() override {}
    void OnSize(int32_t, int32_t, int32_t) override {}
    void OnShow(bool show) override;
    void OnFocus() override {}
    void OnKillFocus() override {}
    void OnAfterDock() override {}
    void OnAfterFloat() override {}
    void OnBeforeDock() override {}
    void OnBeforeFloat() override {}

    // IPropertyPage
    void setPageSite(IPropertyPageSite*) override {}
    QWidget* activate(QWidget* parent, const QRect& rect, bool modal) override;
    void deactivate() override;
    PropertyPageInfo pageInfo() override { return {"Sample Layers", QSize(220, 260)}; }
    void setObjects(const std::vector<IUnknown*>&) override {}
    void show(bool visible) override;
    void move(const QRect& rect) override;
    bool isPageDirty() override { return false; }
    void apply() override {}

private:
    void fill();

    // The panel shares ownership of the state, while the state points back with a plain pointer,
    // so the two do not keep each other alive.
    std::shared_ptr<SampleState> state_;
    // The page belongs to a parent widget that may delete it first; the QPointers are null then,
    // which show, move and fill test for.
    QPointer<QWidget> page_;
    QPointer<QListWidget> list_;
    QPointer<QLabel> action_;
    // The last texts handed in, from which fill can set up a page made again.
    QStringList layers_;
    QString lastAction_;
};
