// The frame's routing of extension commands (ids 11256 to 12999): running a
// command or making a tool current through the map view, and the enabled and
// checked state of their buttons.
#include <QDebug>

#include "app/AppStrings.h"
#include "app/CMainFrame.h"
#include "document/CKestrava3View.h"
#include "platform/com/ComError.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace {
// A command's caption for a message; empty when the command cannot give it.
QString captionOf(IKvCommand* command)
{
    try {
        return QString::fromStdString(command->caption());
    } catch (...) {
        return {};
    }
}
}  // namespace

void CMainFrame::registerExtensionCommands()
{
    onCommandRange(ExtensionCommandList::kFirstId, ExtensionCommandList::kLastId,
                   [this](int id) { OnExtensionCommand(id); });
    onUpdateRange(ExtensionCommandList::kFirstId, ExtensionCommandList::kLastId,
                  [this](kv::framework::CmdUI& ui) { OnUpdateExtensionCommand(ui); });
}

ComPtr<IKvCommand> CMainFrame::GetExtensionCommand(int id) const { return extensionCommands_.command(id); }

void CMainFrame::ClearExtensionCommands() { extensionCommands_.forgetCommands(); }

void CMainFrame::OnExtensionCommand(int id)
{
    ComPtr<IKvCommand> command = GetExtensionCommand(id);
    if (!command) return;
    const bool tool = static_cast<bool>(command.query<ITool>());
    // Tools work on the map only: with the page layout shown they do nothing.
    if (layoutShown() && tool) return;
    CKestrava3View* view = mapViewWnd();
    if (!view) return;
    // A command of an outside library that fails is reported here and goes no
    // further: the frame and the document stay as they were.
    const auto report = [&](const QString& reason, const QString& details) {
        kv::framework::UiSeam::messageBoxWithDetails(
            kv::app::LoadAppString(kv::ids::IDS_EXTENSION_COMMAND_FAILED).arg(captionOf(command.get()), reason), details,
            {}, kv::framework::MB_ICONWARNING);
    };
    try {
        view->SetCurrentMapTool(command.get());
        // A tool shows checked only once it has taken over the map.
        if (tool) mapViewSettings().currentToolId = id;
    } catch (const std::exception& e) {
        report(QString::fromStdString(kv::com::errorText(e)), QString::fromStdString(kv::com::errorDetails(e)));
    } catch (...) {
        report(kv::app::LoadAppString(kv::ids::IDS_EXTENSION_UNKNOWN_ERROR), {});
    }
}

void CMainFrame::OnUpdateExtensionCommand(kv::framework::CmdUI& ui)
{
    ComPtr<IKvCommand> command = GetExtensionCommand(ui.id());
    if (!command) {
        ui.Enable(false);
        return;
    }
    bool enabled = false;
    bool checked = false;
    try {
        enabled = command->enabled();
        checked = command->checked();
    } catch (const std::exception& e) {
        // Asked at every idle moment: a failing command shows disabled and is logged, not reported each time.
        qWarning().noquote() << "Extension command" << ui.id() << "failed to give its state:"
                             << QString::fromStdString(kv::com::errorText(e));
        enabled = false;
    } catch (...) {
        qWarning().noquote() << "Extension command" << ui.id() << "failed to give its state";
        enabled = false;
    }
    if (command.query<ITool>()) {
        if (layoutShown())
            enabled = false;
        else
            checked = mapViewSettings().currentToolId == ui.id();
    }
    ui.Enable(enabled);
    ui.SetCheck(checked ? 1 : 0);
}
