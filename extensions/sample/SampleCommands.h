#pragma once
// The toolbar of the sample extension: a combo box choosing a layer of the
// map, a button that hides or shows that layer, and a button that shows or
// hides the extension's panel.
#include <memory>
#include <string>

#include "engine/control/ICommands.h"
#include "engine/control/IIconProvider.h"
#include "engine/control/IToolbarControls.h"
#include "extensions/sample/SampleState.h"
#include "platform/com/ComObject.h"

// The parts every sample command shares: texts, the hook and no late-bound members.
template <class... Extra>
class SampleCommand : public kv::com::ComObject<IKvCommand, IToolbarItem, Extra...> {
public:
    SampleCommand(std::shared_ptr<SampleState> state, std::string caption, std::string tip)
        : state_(std::move(state)), caption_(std::move(caption)), tip_(std::move(tip))
    {
    }

    std::string caption() override { return caption_; }
    std::string tooltip() override { return tip_; }
    std::string message() override { return tip_; }
    bool enabled() override { return state_->enabled && state_->layers(); }
    bool checked() override { return false; }
    int32_t bitmap() override { return 0; }
    std::string name() override { return "Sample_" + caption_; }
    std::string category() override { return "Sample"; }
    void click(IUnknown*) override {}
    void onCreate(IUnknown* hook) override { attach(hook); }
    void attach(IUnknown* hook) override { state_->hook = kv::com::query<ICommandTarget>(hook); }
    void detach() override { state_->hook = nullptr; }

    HRESULT GetTypeInfoCount(uint32_t* n) override
    {
        if (!n) return E_POINTER;
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown** out) override
    {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    std::shared_ptr<SampleState> state_;

private:
    std::string caption_, tip_;
};

// Hides the chosen layer when it is shown and shows it when it is hidden.
class ToggleLayerCommand : public SampleCommand<IIconProvider> {
public:
    explicit ToggleLayerCommand(std::shared_ptr<SampleState> state);
    bool enabled() override;
    void click(IUnknown* target) override;
    QImage GetIcon(int32_t size) override;
};

// Shows the panel when it is hidden and hides it when it is shown.
class PanelCommand : public SampleCommand<IIconProvider> {
public:
    explicit PanelCommand(std::shared_ptr<SampleState> state);
    bool enabled() override { return state_->enabled && state_->panelOp; }
    bool checked() override;
    void click(IUnknown* target) override;
    QImage GetIcon(int32_t size) override;
};

// A drop-down list of the map's layers.
class LayerComboCommand : public SampleCommand<IComboBoxCommand> {
public:
    explicit LayerComboCommand(std::shared_ptr<SampleState> state);
    bool enabled() override;
    void setComboBoxOp(IComboBoxOp* op) override;
    int32_t width() override { return 160; }
    int32_t style() override { return kComboDropDownList; }
    int32_t dropDownHeight() override { return 200; }
    void onSetFocus() override {}
    void onDropDown() override { state_->fillCombo(); }
    void onKillFocus() override {}
    void onEditChange() override {}
    void onCloseUp() override {}
    void onSelChange(int32_t index) override;
};
