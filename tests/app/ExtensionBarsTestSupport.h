/*
 * Test doubles that stand in for an extension's side of the conversation with the frame. The
 * frame's queries are answered from constants, constructor arguments or public fields that a test
 * fills in beforehand, while many of its notifications append a short word to a CallLog, so a test
 * can check both how often and in what order they came. The command, bar, combo and edit doubles
 * share one base and therefore one log per object. The panel and its page log separately, so
 * neither log shows how their calls interleave. Pointers the frame passes in are kept in public
 * fields, which lets a test call back through them.
 */
#pragma once
// Extension objects as an extension library makes them: commands, command
// bars, combo-box and edit-box commands and a panel, each recording what the
// frame calls on it.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <QLabel>
#include <QPointer>

#include "engine/control/IKvDPanelBar.h"
#include "engine/control/IToolbarControls.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

namespace kv::test {

struct CallLog {
    std::vector<std::string> calls;
    void add(std::string c) { calls.push_back(std::move(c)); }
    // Compares whole entries: after onSelChange(2) the log holds "select 2", so count("select 2")
    // gives 1 and count("select") gives 0.
    int count(const std::string& c) const { return int(std::count(calls.begin(), calls.end(), c)); }
};

// Each interface in Extra joins the same object, so a control and its command share one identity
// and one log. A derived class has to implement the methods Extra adds; with no Extra the template
// is complete as it stands.
template <class... Extra>
class FakeItem : public kv::com::ComObject<IKvCommand, IToolbarItem, Extra...> {
public:
    explicit FakeItem(std::string caption, std::string tip = {}) : caption_(std::move(caption)), tip_(std::move(tip)) {}

    std::string caption() override { return caption_; }
    std::string tooltip() override { return tip_; }
    std::string message() override { return tip_; }
    bool enabled() override { return true; }
    bool checked() override { return false; }
    int32_t bitmap() override { return 0; }
    std::string name() override { return caption_; }
    std::string category() override { return "Test"; }
    void click(IUnknown*) override { log.add("click"); }
    // Leaves no entry, so a log that starts with "attach" does not show whether onCreate came
    // first.
    void onCreate(IUnknown*) override {}
    void attach(IUnknown* h) override
    {
        // A raw pointer that holds no reference: it is usable only while the attaching side keeps
        // the object alive, and detach resets it to null.
        hook = h;
        log.add("attach");
    }
    void detach() override
    {
        hook = nullptr;
        log.add("detach");
    }
    // Reports no type information, and the three methods below answer E_NOTIMPL, so the item can
    // be driven only through its interfaces, not by name.
    HRESULT GetTypeInfoCount(uint32_t* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*) override
    {
        return E_NOTIMPL;
    }

    IUnknown* hook = nullptr;
    CallLog log;

private:
    std::string caption_, tip_;
};

using FakeCommand = FakeItem<>;

// A command bar (an item of another bar too). A failing item raises the
// error an extension's failed call raises.
class FakeBar : public FakeItem<ICommandBar> {
public:
    using FakeItem::FakeItem;
    int32_t commandCount() override { return int32_t(items.size()); }
    kv::com::ComPtr<IKvCommand> command(int32_t i) override
    {
        // Tested before the list is read, so the error comes even for an index past the end. With
        // three items and failAt 1, commandCount still says 3, commands 0 and 2 are returned and
        // command 1 throws.
        if (i == failAt) throw kv::com::ComError(E_FAIL, ICommandBar::iid, "item unreadable");
        return items.at(size_t(i));
    }
    std::vector<kv::com::ComPtr<IKvCommand>> items;
    // The default -1 matches no valid index, so nothing fails until a test sets it.
    int failAt = -1;
};

// A bar that is nothing but a bar (no name of its own).
class PlainBar : public kv::com::ComObject<ICommandBar> {
public:
    int32_t commandCount() override { return int32_t(items.size()); }
    // An index outside the list, negative ones included, raises std::out_of_range, not a ComError.
    kv::com::ComPtr<IKvCommand> command(int32_t i) override { return items.at(size_t(i)); }
    std::vector<kv::com::ComPtr<IKvCommand>> items;
};

class FakeCombo : public FakeItem<IComboBoxCommand, IComboBoxKeyEvents> {
public:
    FakeCombo(int32_t w, int32_t s, int32_t h = 0) : FakeItem("Combo", "Pick one"), w_(w), s_(s), h_(h) {}
    void setComboBoxOp(IComboBoxOp* o) override { op = o; }
    int32_t width() override { return w_; }
    int32_t style() override { return s_; }
    int32_t dropDownHeight() override { return h_; }
    void onSetFocus() override { log.add("setfocus"); }
    void onDropDown() override { log.add("dropdown"); }
    void onKillFocus() override { log.add("killfocus"); }
    void onEditChange() override { log.add("editchange"); }
    void onCloseUp() override { log.add("closeup"); }
    void onSelChange(int32_t i) override { log.add("select " + std::to_string(i)); }
    // Only the key code is kept; the second argument is dropped, so code 13 logs "keydown 13".
    void onKeyDown(int32_t code, int32_t) override { log.add("keydown " + std::to_string(code)); }
    void onKeyUp(int32_t code, int32_t) override { log.add("keyup " + std::to_string(code)); }
    kv::com::ComPtr<IComboBoxOp> op;

private:
    int32_t w_, s_, h_;
};

class FakeEdit : public FakeItem<IEditBoxCommand> {
public:
    FakeEdit(int32_t w, int32_t s) : FakeItem("Edit", "Type here"), w_(w), s_(s) {}
    void setEditBoxOp(IEditBoxOp* o) override { op = o; }
    int32_t width() override { return w_; }
    int32_t style() override { return s_; }
    void onSetFocus() override { log.add("setfocus"); }
    void onKillFocus() override { log.add("killfocus"); }
    // The entry is "update", not the method's name.
    void onTextUpdated() override { log.add("update"); }
    kv::com::ComPtr<IEditBoxOp> op;

private:
    int32_t w_, s_;
};

// A property page showing one label.
class FakePage : public kv::com::ComObject<IPropertyPage> {
public:
    void setPageSite(IPropertyPageSite*) override {}
    QWidget* activate(QWidget* parent, const QRect&, bool) override
    {
        log.add("activate");
        // The parent owns the label too. If the parent is destroyed first, the QPointer turns null
        // and the delete in deactivate does nothing.
        label = new QLabel(QStringLiteral("panel content"), parent);
        return label;
    }
    void deactivate() override
    {
        log.add("deactivate");
        delete label;
    }
    PropertyPageInfo pageInfo() override { return {}; }
    void setObjects(const std::vector<IUnknown*>&) override {}
    // Records the request only; the label's own visibility is unchanged.
    void show(bool visible) override { log.add(visible ? "show" : "hide"); }
    void move(const QRect&) override {}
    bool isPageDirty() override { return false; }
    void apply() override {}

    QPointer<QLabel> label;
    CallLog log;
};

class FakePanel : public kv::com::ComObject<IKvDPanelBar> {
public:
    explicit FakePanel(std::string caption = {}) : caption_(std::move(caption)) {}
    void InitControl(IKvDPanelBarOp* o) override
    {
        op = o;
        log.add("init");
    }
    // Leaves op set, so it still holds its pointer after "exit".
    void ExitControl() override { log.add("exit"); }
    std::string Caption() override { return caption_; }
    QImage Image() override { return {}; }
    KvRect InitRect() override { return rect; }
    int32_t EnableDocking() override { return docking; }
    // Null unless the test assigns a page before the frame asks.
    kv::com::ComPtr<IPropertyPage> PropertyPage() override { return page; }
    void OnCreate() override { log.add("create"); }
    void OnSize(int32_t, int32_t, int32_t) override { log.add("size"); }
    void OnShow(bool show) override { log.add(show ? "show" : "hide"); }
    void OnFocus() override { log.add("focus"); }
    void OnKillFocus() override { log.add("killfocus"); }
    void OnAfterDock() override { log.add("afterdock"); }
    void OnAfterFloat() override { log.add("afterfloat"); }
    void OnBeforeDock() override { log.add("beforedock"); }
    void OnBeforeFloat() override { log.add("beforefloat"); }

    kv::com::ComPtr<IKvDPanelBarOp> op;
    kv::com::ComPtr<FakePage> page;
    KvRect rect;
    int32_t docking = 0;
    CallLog log;

private:
    std::string caption_;
};

}  // namespace kv::test
