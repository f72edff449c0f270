/*
 * Answers an extension's calls from three things it only points to: the main window, its extension
 * panes and the application's list of loaded extensions. Map requests go through mapView() and
 * viewTarget() to the view's command target. Each step tests its pointer, so without a window or
 * list the answers are null, false or zero, while extension() throws.
 */
#include "app/CKvApp.h"

#include "app/ExtensionPanels.h"
#include "document/CKestrava3View.h"
#include "platform/com/ComError.h"
#include "platform/framework/FrameWnd.h"

using kv::com::ComPtr;

void CKvApp::setWindow(kv::framework::FrameWnd* window, ExtensionPanels* panels)
{
    window_ = window;
    panels_ = panels;
    // Forgetting the cached view makes mapView() search the new window instead of returning the
    // view of the previous one.
    view_ = nullptr;
}

bool CKvApp::CreatePanelBar(IKvDPanelBar* panel)
{
    ExtensionPanels* panels = panels_;
    if (!panels || !panel) return false;
    return panels->create(panel) != 0;
}

CKestrava3View* CKvApp::mapView() const
{
    // A failed search is not remembered, so a view created after setWindow is still found by a
    // later call.
    if (!view_ && window_) view_ = window_->findChild<CKestrava3View*>();
    return view_;
}

ComPtr<ICommandTarget> CKvApp::viewTarget() const
{
    CKestrava3View* view = mapView();
    return view ? view->GetCommandTarget() : ComPtr<ICommandTarget>();
}

ComPtr<IMap> CKvApp::targetMap()
{
    const ComPtr<ICommandTarget> target = viewTarget();
    return target ? target->targetMap() : ComPtr<IMap>();
}

ComPtr<IDisplayTransformation> CKvApp::displayTransformation()
{
    const ComPtr<ICommandTarget> target = viewTarget();
    return target ? target->displayTransformation() : ComPtr<IDisplayTransformation>();
}

void CKvApp::refresh()
{
    if (CKestrava3View* view = mapView()) view->RefreshActiveView(0);
}

ComPtr<IUnknown> CKvApp::extension(int32_t index)
{
    // Valid indexes run from 0 to the count less one: with two extensions loaded, index 2 throws.
    if (!extensions_ || index < 0 || index >= extensionCount())
        throw kv::com::ComError(E_INVALIDARG, IExtensionContainer::iid, "No extension at index " + std::to_string(index));
    return ComPtr<IUnknown>((*extensions_)[size_t(index)].get());
}

void CKvApp::replaceExtension(int32_t, IUnknown*)
{
    throw kv::com::ComError(E_NOTIMPL, IExtensionContainer::iid, "The program's extensions are loaded with the document");
}

int32_t CKvApp::extensionCount() { return extensions_ ? int32_t(extensions_->size()) : 0; }

void CKvApp::addExtension(IUnknown* extension) { replaceExtension(-1, extension); }

void CKvApp::removeExtension(int32_t index) { replaceExtension(index, nullptr); }

ComPtr<IUnknown> CKvApp::findExtension(const IID& iid)
{
    if (!extensions_) return {};
    for (const ComPtr<IExtension>& extension : *extensions_) {
        void* pv = nullptr;
        // QueryInterface has already added a reference for the caller; attach takes that one over,
        // so it is released exactly once.
        if (extension && SUCCEEDED(extension->QueryInterface(iid, &pv)) && pv)
            return ComPtr<IUnknown>::attach(static_cast<IUnknown*>(pv));
    }
    return {};
}
