#pragma once
// Docking panels of extensions. An extension (or an automation client) hands
// a panel plug-in (IKvDPanelBar) to the application's
// IDualApplication::CreatePanelBar; the main frame makes a docking pane for it,
// hands the plug-in an operation object (IKvDPanelBarOp) through which it
// shows, docks, floats and destroys its pane, and tells it what happens to the
// pane. The plug-in's content is its property page, activated inside the pane.
//
// A pane is created hidden; the plug-in shows it with ShowControlBar.
#include <cstdint>
#include <string>

#include <QImage>

#include "engine/control/IPropertyPage.h"
#include "engine/control/IToolbarControls.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Guid.h"
#include "resources/ids/Ids.h"

// The sides a pane may dock at (may be combined).
enum KvPanelBarAlign : int32_t {
    KvPBA_LEFT = 4096,
    KvPBA_TOP = 8192,
    KvPBA_RIGHT = 16384,
    KvPBA_BOTTOM = 32768,
    KvPBA_ANY = KvPBA_LEFT | KvPBA_TOP | KvPBA_RIGHT | KvPBA_BOTTOM,
};

// Where a pane is docked.
enum KvDockBarID : int32_t {
    KvDBID_Unknown = 0,
    KvDBID_TOP = kv::ids::AFX_IDW_DOCKBAR_TOP,
    KvDBID_LEFT = kv::ids::AFX_IDW_DOCKBAR_LEFT,
    KvDBID_RIGHT = kv::ids::AFX_IDW_DOCKBAR_RIGHT,
    KvDBID_BOTTOM = kv::ids::AFX_IDW_DOCKBAR_BOTTOM,
    KvDBID_FLOAT = kv::ids::AFX_IDW_DOCKBAR_FLOAT,
};

// A rectangle in pixels, right and bottom excluded.
struct KvRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// hWnd and enable (IKvWindowOp) give the pane's window (0 once the pane is
// gone) and enable or disable it.
struct IKvDPanelBarOp : IKvWindowOp {
    static constexpr IID iid = kv::com::guid("{58419C3D-68B2-4CA1-9F76-71ED258EAA83}");
    using Base = IKvWindowOp;

    // False once the pane is gone.
    virtual bool IsVisible() = 0;
    virtual bool IsDocked() = 0;
    // Docks the pane at a side of the main frame; mode is not used.
    virtual void DockControlBar(int32_t mode, KvDockBarID dockBarId) = 0;
    virtual void UnDockControlBar() = 0;
    virtual void ShowControlBar(bool show, bool activate) = 0;
    // Floats the pane at rect, or where it last floated when left and right are 0.
    virtual void FloatControlBar(const KvRect& rect) = 0;
    // Destroys the pane; true when it is gone (also when it was already).
    virtual bool DestroyWindow() = 0;
};

struct IKvDPanelBar : IUnknown {
    static constexpr IID iid = kv::com::guid("{5BD0ADD3-4868-4545-9417-E73579D9DC58}");
    using Base = IUnknown;

    // The operation object of the new pane; keep it to work the pane.
    virtual void InitControl(IKvDPanelBarOp* op) = 0;
    // The pane is about to be destroyed.
    virtual void ExitControl() = 0;
    // The pane's caption; empty gives "Ext" and the pane's identifier.
    virtual std::string Caption() = 0;
    // The pane's small icon, or a null image.
    virtual QImage Image() = 0;
    // The first rectangle; left and right both 0 keeps 0,0,200,200.
    virtual KvRect InitRect() = 0;
    // KvPanelBarAlign bits; 0 allows every side.
    virtual int32_t EnableDocking() = 0;
    // The panel's content, activated inside the pane; none for an empty pane.
    virtual kv::com::ComPtr<IPropertyPage> PropertyPage() = 0;
    virtual void OnCreate() = 0;
    // type: 0 restored, 1 minimised, 2 maximised; cx, cy: the new client size.
    virtual void OnSize(int32_t type, int32_t cx, int32_t cy) = 0;
    virtual void OnShow(bool show) = 0;
    virtual void OnFocus() = 0;
    virtual void OnKillFocus() = 0;
    virtual void OnAfterDock() = 0;
    virtual void OnAfterFloat() = 0;
    virtual void OnBeforeDock() = 0;
    virtual void OnBeforeFloat() = 0;
};
