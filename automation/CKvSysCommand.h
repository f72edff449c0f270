#pragma once
// One built-in command of the program as a command object: its caption from
// the layer menus, and running it. It runs only for a command that the
// program's menus or toolbars offer, when its item is enabled, while no modal
// dialog is open, and only
// through the application object it was attached to; the commands of the map
// contents pane go to that pane, all others through the main window.
#include <mutex>
#include <string>

#include "automation/AutomationInterfaces.h"
#include "automation/UiObjectInterfaces.h"
#include "engine/control/ICommands.h"

class CMainFrame;
class QWidget;

namespace kv::automation {

class CKvSysCommand
    : public kv::com::DispatchObject<CKvSysCommand, IKvSysCommand, IKvCommand, IToolbarItem, IBusExportable> {
public:
    static const kv::com::DispatchTable<CKvSysCommand>& dispatchTable();
    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/SysCommands/"); }

    int32_t resourceId() const;
    void setResourceId(int32_t id);

    // The text of the command in the layer menus without "&" and tabs;
    // "Default string" when those menus do not hold it within one sub-menu.
    static std::string captionOf(int32_t id);
    // Whether the program's menus or toolbars offer the command.
    static bool isProgramCommand(int32_t id);
    // Whether the map contents pane handles the command.
    static bool isContentsPaneCommand(int32_t id);

    // IKvCommand
    std::string caption() override;
    std::string tooltip() override { return caption(); }
    std::string message() override { return caption(); }
    // Whether the command's item is enabled now (its update handlers ask).
    bool enabled() override;
    bool checked() override { return false; }
    int32_t bitmap() override;
    std::string name() override { return {}; }
    std::string category() override { return {}; }
    void click(IUnknown* target) override;
    void onCreate(IUnknown* hook) override { attach(hook); }

    // IToolbarItem
    void attach(IUnknown* hook) override;
    void detach() override;

private:
    // Runs the command (see the class comment); errors say why it did not.
    void run();
    static bool enabledOn(CMainFrame& frame, int32_t id);
    // The map contents pane, which carries out its own menus' commands.
    static QWidget* contentsPane(CMainFrame& frame);
    static QString commandText(CMainFrame& frame, int32_t id);

    mutable std::mutex lock_;
    int32_t id_ = 0;
    std::string caption_;
    kv::com::ComPtr<IUnknown> hook_;
};

}  // namespace kv::automation
