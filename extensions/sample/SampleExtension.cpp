/*
 * Builds the toolbar's commands and ties them to the program's container. The constructor makes
 * one SampleState and gives it to the commands, startup adds the hook and the panel to it, and
 * shutdown takes these away again. The exported functions at the end let COM create, register and
 * unload the class.
 */
#include "extensions/sample/SampleExtension.h"

#include "engine/control/IDualApplication.h"
#include "extensions/sample/SampleCommands.h"
#include "extensions/sample/SamplePanel.h"
#include "platform/com/ComError.h"
#include "platform/com/ServerExports.h"

using kv::com::ComPtr;

SampleExtension::SampleExtension()
    : SampleCommand(std::make_shared<SampleState>(), "Sample", "The sample extension's layer tools")
{
    items_.push_back(kv::com::make<LayerComboCommand>(state_));
    // The null entry is the separator: command(1) succeeds with a null pointer, so callers must
    // test what they get.
    items_.push_back(nullptr);
    items_.push_back(kv::com::make<ToggleLayerCommand>(state_));
    items_.push_back(kv::com::make<PanelCommand>(state_));
}

SampleExtension::~SampleExtension() = default;

ComPtr<IKvCommand> SampleExtension::command(int32_t index)
{
    if (index < 0 || index >= commandCount()) throw kv::com::ComError(E_INVALIDARG, ICommandBar::iid);
    return items_[size_t(index)];
}

bool SampleExtension::startup(IExtensionContainer* container)
{
    state_->hook = kv::com::query<ICommandTarget>(container);
    // The panel is made hidden; the Layer Panel button shows it.
    panel_ = kv::com::make<SamplePanel>(state_);
    // A plain pointer: panel_ owns the panel, so shutdown clears this one before it releases
    // panel_.
    state_->panel = panel_.get();
    // With a container that is no IDualApplication no bar is made here, yet startup still
    // succeeds; the Layer Panel button stays disabled until InitControl sets panelOp.
    if (auto app = kv::com::query<IDualApplication>(container)) app->CreatePanelBar(panel_.get());
    return true;
}

void SampleExtension::shutdown(IExtensionContainer*)
{
    // The pane went with the document's bars; the references go now, so no
    // cycle keeps the objects of this document alive.
    state_->panel = nullptr;
    state_->panelOp = nullptr;
    state_->combo = nullptr;
    state_->hook = nullptr;
    panel_ = nullptr;
}

bool SampleExtension::enable()
{
    // Only the flag changes: the commands read it in enabled().
    state_->enabled = true;
    return true;
}

bool SampleExtension::disable()
{
    state_->enabled = false;
    return true;
}

namespace {
KV_REGISTER_CLASS(SampleExtension, CLSID_SampleExtension, "KvSample.Extension.1");
}

KV_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** ppv)
{
    return kv::com::server::getClassObject(clsid, iid, ppv);
}

KV_COM_EXPORT HRESULT DllCanUnloadNow() { return kv::com::server::canUnloadNow(); }

KV_COM_EXPORT HRESULT DllRegisterServer()
{
    return kv::com::server::registerClass(CLSID_SampleExtension, "Sample Layer Tools", {CATID_ExtensionA});
}

KV_COM_EXPORT HRESULT DllUnregisterServer() { return kv::com::server::unregisterClass(CLSID_SampleExtension); }
