#pragma once
// The edit target of the map view's active frame: the layer new features go
// to and its kind code, shown and changed in the Edit Target box of the
// Editor toolbar, and set by automation. One per view; it follows the
// view's layer and active-map messages to keep the box in step.
#include <QObject>

#include "engine/carto/IFeatureLayer.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;
class CMainFrame;
class CMapFrameData;
namespace kv::framework {
class CmdUI;
}

class CEditTarget : public QObject {
    Q_OBJECT
public:
    explicit CEditTarget(CKestrava3View* view);
    ~CEditTarget() override;
    // The view's object, made on first use; none without a view.
    static CEditTarget* of(CKestrava3View* view);

    // 0 binds the box to the active map and fills it (the frame's target
    // selected, else the first layer becomes the target); 1 detaches it.
    void UpdateEditTargetCombo(int unbind);
    // Makes the layer the target of the active frame (also outside a
    // session), selects it in the box and tells automation clients.
    void SetEditTarget(IUnknown* layer);
    // The user picked a layer in the box.
    void OnEditTargetChanged();
    void OnUpdateEditTarget(kv::framework::CmdUI& ui);

    // Low byte the layer's geometry kind, plus 256 for multipoints; 0 for none.
    static int32_t TargetKindOf(IFeatureLayer* layer);

protected:
    bool event(QEvent* e) override;

private:
    CMapFrameData* activeFrame() const;
    CMainFrame* mainFrame() const;
    // Target and kind; with Create New Feature current the view's sketch
    // starts anew for it.
    void makeTarget(CMapFrameData& frame, IFeatureLayer* layer, bool restartSketch);
    void fireCurrentEditLayer(CMapFrameData& frame);

    CKestrava3View* view_;
};
