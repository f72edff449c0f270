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

class FullExtentCommand : public NavigationCommand {
public:
    FullExtentCommand() : NavigationCommand("Full Extent", "Zoom to the full extent of the map") {}
    // The target is the map control (or none: the hooked one).
    void click(IUnknown* target) override;
};

// Registers the control's classes (call once at start).
void registerControlClasses();

}  // namespace kv::engine
