#pragma once
// The application object handed to extensions: their container (the loaded
// extensions), the hook of their toolbar items (a command target that works
// on the map shown) and the place to ask for docking panels. It lives as long
// as something holds it; once the application is gone it answers with empty
// results.
#include <QPointer>
#include <vector>

#include "engine/control/ICommands.h"
#include "engine/control/IDualApplication.h"
#include "engine/control/IExtension.h"
#include "platform/com/ComObject.h"

class CKestrava3View;
class ExtensionPanels;
namespace kv::framework {
class FrameWnd;
}

class CKvApp : public kv::com::ComObject<IDualApplication, ICommandTarget, IExtensionContainer> {
public:
    // extensions: the application's list of loaded extensions, read as it
    // changes; the main window and its extension panes are handed in once
    // there is one.
    explicit CKvApp(const std::vector<kv::com::ComPtr<IExtension>>& extensions) : extensions_(&extensions) {}
    void setWindow(kv::framework::FrameWnd* window, ExtensionPanels* panels);
    // The application is going: the object answers empty from now on.
    void detach()
    {
        extensions_ = nullptr;
        setWindow(nullptr, nullptr);
    }

    // IDualApplication
    bool CreatePanelBar(IKvDPanelBar* panel) override;

    // ICommandTarget: the map view's command target.
    kv::com::ComPtr<IMap> targetMap() override;
    kv::com::ComPtr<IDisplayTransformation> displayTransformation() override;
    void refresh() override;

    // IExtensionContainer: the extensions of the current document, read-only.
    kv::com::ComPtr<IUnknown> extension(int32_t index) override;
    void replaceExtension(int32_t index, IUnknown* extension) override;
    int32_t extensionCount() override;
    void addExtension(IUnknown* extension) override;
    void removeExtension(int32_t index) override;
    kv::com::ComPtr<IUnknown> findExtension(const IID& iid) override;

private:
    // The map view of the window (found once; it lives as long as the window).
    CKestrava3View* mapView() const;
    kv::com::ComPtr<ICommandTarget> viewTarget() const;

    const std::vector<kv::com::ComPtr<IExtension>>* extensions_;
    QPointer<kv::framework::FrameWnd> window_;
    QPointer<ExtensionPanels> panels_;
    mutable QPointer<CKestrava3View> view_;
};
