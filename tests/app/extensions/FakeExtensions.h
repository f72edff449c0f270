/*
 * Test doubles whose behaviour is steered through plain public data instead of subclassing. A test
 * fills a FakeExtensionSetup and hands its address to an extension or bar, which reads it afresh
 * on each call, so a switch changed after construction still takes effect. Startups and shutdowns
 * are counted back into that same struct, where they can be read without reaching the object.
 * Commands carry their own switches and click counter, and reach callers through the setup's list.
 * Failures are raised as C++ exceptions, not returned as HRESULTs.
 */
#pragma once
// Extension objects for the tests of loading, routing and the manager: an
// extension with or without a command bar, a bare command bar, commands and
// tools that count their clicks, and a factory that fails.
#include <functional>
#include <string>
#include <vector>

#include "engine/control/ICommands.h"
#include "engine/control/IExtension.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

namespace kv::test {

// Extra lists further interfaces for the same object to implement, which is how FakeTool becomes a
// command and an ITool at once. With an empty list it is a plain command.
template <class... Extra>
class FakeCommandBase : public kv::com::ComObject<IKvCommand, Extra...> {
public:
    explicit FakeCommandBase(std::string caption) : caption_(std::move(caption)) {}
    // The four dispatch methods are stubs that offer no type information and resolve no names, so
    // the command can only be driven through its typed methods.
    HRESULT GetTypeInfoCount(uint32_t* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    std::string caption() override { return caption_; }
    std::string tooltip() override { return caption_; }
    std::string message() override { return {}; }
    bool enabled() override
    {
        // Checked first, so isEnabled has no effect while failState is set.
        if (failState) throw kv::com::ComError(E_FAIL, IKvCommand::iid, "state unknown");
        return isEnabled;
    }
    bool checked() override { return isChecked; }
    int32_t bitmap() override { return 0; }
    std::string name() override { return caption_; }
    std::string category() override { return "Test"; }
    void click(IUnknown*) override
    {
        // Counted before either throw, so a click that fails still adds one. If both switches are
        // set, failClick wins.
        ++clicks;
        if (failClick) throw kv::com::ComError(E_FAIL, IKvCommand::iid, "The command broke");
        // An outside library may raise something that is no standard error.
        if (failClickOddly) throw 7;
    }
    void onCreate(IUnknown*) override {}

    int clicks = 0;
    bool isEnabled = true;
    bool isChecked = false;
    bool failClick = false;
    bool failClickOddly = false;
    bool failState = false;

private:
    std::string caption_;
};

using CountingCommand = FakeCommandBase<>;

class FakeTool : public FakeCommandBase<ITool> {
public:
    using FakeCommandBase::FakeCommandBase;
    QCursor cursor() override { return QCursor(Qt::CrossCursor); }
    bool deactivate() override { return true; }
    void setHook(IUnknown*) override {}
    void mouseDown(int32_t, int32_t, int32_t, int32_t) override {}
    void mouseMove(int32_t, int32_t, int32_t, int32_t) override {}
    void mouseUp(int32_t, int32_t, int32_t, int32_t) override {}
    void doubleClick() override {}
    void keyDown(int32_t, int32_t) override {}
    void keyUp(int32_t, int32_t) override {}
    bool contextMenu(int32_t, int32_t) override { return false; }
};

// What every fake extension class shares: its commands and a switch.
struct FakeExtensionSetup {
    bool canEnable = true;
    bool failStartup = false;
    // Its command bar cannot give its items.
    bool failItems = false;
    // Each ComPtr holds a reference, so the commands live at least as long as their place in this
    // list.
    std::vector<kv::com::ComPtr<IKvCommand>> commands;
    int startups = 0;
    int shutdowns = 0;
};

template <class... Extra>
class FakeExtensionBase : public kv::com::ComObject<IExtension, Extra...> {
public:
    explicit FakeExtensionBase(FakeExtensionSetup* setup, std::string name = "Fake")
        : setup_(setup), name_(std::move(name))
    {
    }
    std::string name() override { return name_; }
    bool startup(IExtensionContainer*) override
    {
        // Counts attempts, including one that then throws.
        ++setup_->startups;
        if (setup_->failStartup) throw kv::com::ComError(E_FAIL, IExtension::iid, "Its licence file is missing");
        return true;
    }
    // Leaves state_ alone, so an extension that was enabled still reports that after shutdown.
    void shutdown(IExtensionContainer*) override { ++setup_->shutdowns; }
    bool enable() override
    {
        // A refusal keeps the previous state: with canEnable false, an already enabled extension
        // returns false yet stays enabled.
        if (setup_->canEnable) state_ = kExtensionEnabled;
        return setup_->canEnable;
    }
    bool disable() override
    {
        state_ = kExtensionDisabled;
        return true;
    }
    int32_t state() override { return state_; }

    // What a fake extension that is also a command bar gives as its items.
    int32_t setupCommandCount() { return int32_t(setup_->commands.size()); }
    kv::com::ComPtr<IKvCommand> setupCommand(int32_t i)
    {
        // Only fetching an item fails; setupCommandCount still gives the true size, so a caller
        // meets the error midway through reading the bar.
        if (setup_->failItems) throw kv::com::ComError(E_FAIL, ICommandBar::iid, "Its bar cannot be read");
        // An index out of range throws std::out_of_range, not a ComError; -1 becomes a huge size_t
        // and is caught too.
        return setup_->commands.at(size_t(i));
    }

protected:
    // Not owned: the setup must outlive every extension pointing to it. Extensions given the same
    // setup share its counters and switches, but each has its own state_.
    FakeExtensionSetup* setup_;
    std::string name_;
    int32_t state_ = kExtensionDisabled;
};

using FakeExtension = FakeExtensionBase<>;

class FakeBarExtension : public FakeExtensionBase<ICommandBar> {
public:
    using FakeExtensionBase::FakeExtensionBase;
    int32_t commandCount() override { return setupCommandCount(); }
    kv::com::ComPtr<IKvCommand> command(int32_t i) override { return setupCommand(i); }
};

// A command bar that is no extension.
class FakeBareBar : public kv::com::ComObject<ICommandBar> {
public:
    // Reads only the command list from the setup, so failItems does not affect this bar.
    explicit FakeBareBar(FakeExtensionSetup* setup) : setup_(setup) {}
    int32_t commandCount() override { return int32_t(setup_->commands.size()); }
    kv::com::ComPtr<IKvCommand> command(int32_t i) override { return setup_->commands.at(size_t(i)); }

private:
    FakeExtensionSetup* setup_;
};

}  // namespace kv::test
