#pragma once
// The navigation tools the control drives itself: zoom in, zoom out, pan, and
// the full-extent command. They work on the map control they are hooked to.
#include "engine/control/ICommands.h"
#include "engine/control/IMapCtrl.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_ZoomInTool = kv::com::guid("{AF4CABED-4B76-4171-BB86-457A90DE6BF4}");
inline constexpr CLSID CLSID_ZoomOutTool = kv::com::guid("{F5F907EB-0E4E-4A32-91DA-5170ABA84A36}");
inline constexpr CLSID CLSID_PanTool = kv::com::guid("{24779860-9241-44DE-9A06-C4F44D8138B8}");
inline constexpr CLSID CLSID_FullExtentCommand = kv::com::guid("{328E6D19-959C-4473-910B-3285E82F9143}");
inline constexpr CLSID CLSID_ContinuousZoomTool = kv::com::guid("{2972EF78-5EE8-4C03-97A8-563ED3C1AEB3}");

// Shared command part: texts, enabling, hook and the dispatch stubs.
class NavigationCommand : public kv::com::ComObject<IKvCommand, ITool, IToolbarItem> {
public:
    NavigationCommand(std::string caption, std::string tooltip) : caption_(std::move(caption)), tooltip_(std::move(tooltip)) {}

    std::string caption() override { return caption_; }
    std::string tooltip() override { return tooltip_; }
    std::string message() override { return tooltip_; }
    bool enabled() override { return ctrl_ != nullptr; }
    bool checked() override { return false; }
    int32_t bitmap() override { return 0; }
    std::string name() override { return caption_; }
    std::string category() override { return "Navigation"; }
    void click(IUnknown*) override {}
    void onCreate(IUnknown* hook) override { setHook(hook); }
    void attach(IUnknown* hook) override { setHook(hook); }
    void detach() override { setHook(nullptr); }

    QCursor cursor() override { return QCursor(Qt::CrossCursor); }
    bool deactivate() override { return true; }
    void setHook(IUnknown* hook) override;
    void mouseDown(int32_t, int32_t, int32_t, int32_t) override {}
    void mouseMove(int32_t, int32_t, int32_t, int32_t) override {}
    void mouseUp(int32_t, int32_t, int32_t, int32_t) override {}
    void doubleClick() override {}
    void keyDown(int32_t, int32_t) override {}
    void keyUp(int32_t, int32_t) override {}
    bool contextMenu(int32_t, int32_t) override { return false; }

    HRESULT GetTypeInfoCount(uint32_t* n) override;
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown** out) override;
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override;
    HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*) override;

protected:
    kv::com::ComPtr<IMapCtrl> ctrl_;

private:
    std::string caption_, tooltip_;
};

// A box zooms to the box; a click zooms in twice around the point.
class ZoomInTool : public NavigationCommand {
public:
    ZoomInTool() : NavigationCommand("Zoom In", "Zoom in by clicking a point or dragging a box") {}
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
};

// A box makes the present extent fit into the box; a click zooms out twice.
class ZoomOutTool : public NavigationCommand {
public:
    ZoomOutTool() : NavigationCommand("Zoom Out", "Zoom out by clicking a point or dragging a box") {}
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
};

class PanTool : public NavigationCommand {
public:
    PanTool() : NavigationCommand("Pan", "Pan the map by dragging it") {}
    QCursor cursor() override { return QCursor(Qt::OpenHandCursor); }
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
};

} // namespace kv::engine

// The continuous zoom's own setting: which way a drag zooms.
struct IContinuousZoomTool : IUnknown {
    static constexpr IID iid = kv::com::guid("{BB4C6432-4BF9-4940-806C-FC1121A897DF}");
    using Base = IUnknown;
    virtual int32_t direction() = 0;
    // 1: dragging up zooms out (down zooms in); 0 the other way round.
    virtual void setDirection(int32_t upZoomsOut) = 0;
};

namespace kv::engine {

// Held down, the map zooms about the pressed point as the mouse moves up or
// down: a tenth of the window's height doubles or halves the scale.
class ContinuousZoomTool : public NavigationCommand, public IContinuousZoomTool {
public:
    ContinuousZoomTool() : NavigationCommand("Continuous Zoom", "Zoom out or zoom in by clicking moving mouse") {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    uint32_t AddRef() override { return NavigationCommand::AddRef(); }
    uint32_t Release() override { return NavigationCommand::Release(); }

    QCursor cursor() override { return QCursor(Qt::SizeVerCursor); }
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    int32_t direction() override { return upZoomsOut_; }
    void setDirection(int32_t upZoomsOut) override { upZoomsOut_ = upZoomsOut != 0 ? 1 : 0; }

    // The zoom factor of a drag by dy pixels (down positive) in a window
    // that high: above 1 zooms in.
    static double FactorOfDrag(int32_t dy, int32_t windowHeight, int32_t upZoomsOut);

private:
    int32_t upZoomsOut_ = 1;
    bool dragging_ = false;
    int32_t pressX_ = 0, pressY_ = 0, lastY_ = 0;
};

class FullExtentCommand : public NavigationCommand {
public:
    FullExtentCommand() : NavigationCommand("Full Extent", "Zoom to the full extent of the map") {}
    // The target is the map control (or none: the hooked one).
    void click(IUnknown* target) override;
};

// Registers the control's classes (call once at start).
void registerControlClasses();

}  // namespace kv::engine
