#pragma once
// The sample extension: a toolbar "Sample" with a layer list, a button that
// hides or shows the chosen layer and a button for its panel, which lists the
// map's layers. Off, its commands are disabled.
#include <memory>
#include <vector>

#include "engine/control/ICommands.h"
#include "engine/control/IExtension.h"
#include "extensions/sample/SampleCommands.h"
#include "extensions/sample/SampleState.h"

inline constexpr CLSID CLSID_SampleExtension = kv::com::guid("{DBC706D2-2D77-43C4-893F-9FB66FE0E7A3}");

class SamplePanel;

// The extension is its own command bar; as a command it gives the toolbar its name.
class SampleExtension : public SampleCommand<IExtension, ICommandBar> {
public:
    SampleExtension();
    ~SampleExtension() override;

    // IExtension
    std::string name() override { return "Sample Layer Tools"; }
    bool startup(IExtensionContainer* container) override;
    void shutdown(IExtensionContainer* container) override;
    bool enable() override;
    bool disable() override;
    int32_t state() override { return state_->enabled ? kExtensionEnabled : kExtensionDisabled; }
    // Not a button of its own: a toolbar named "Sample".
    bool enabled() override { return false; }

    // ICommandBar: the layer list, a separator, the two buttons.
    int32_t commandCount() override { return int32_t(items_.size()); }
    kv::com::ComPtr<IKvCommand> command(int32_t index) override;

private:
    std::vector<kv::com::ComPtr<IKvCommand>> items_;
    kv::com::ComPtr<SamplePanel> panel_;
};
