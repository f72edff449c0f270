#include "automation/python/ScriptEditor.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>

#include "app/UserCommands.h"
#include "platform/framework/UiSeam.h"

namespace {

// The editors started, by command id: a second Edit Source while one runs starts none.
QMap<int, qint64>& startedEditors()
{
    static QMap<int, qint64> editors;
    return editors;
}

bool editorRunning(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

void tell(const QString& text) { kv::framework::UiSeam::messageBox(text, {}, kv::framework::MB_ICONWARNING); }

}  // namespace

bool OpenScriptInEditor(CKvCustBase& command, QWidget*)
{
    if (!command.WriteScriptFile()) {
        tell(QStringLiteral("The script of the toolbar command %1 could not be written into the folder \"%2\".")
                 .arg(command.m_id)
                 .arg(UserScriptFolder()));
        return false;
    }
    if (editorRunning(startedEditors().value(command.m_id))) return true;
    const QString editor = PythonEditorProgram();
    const QString program = QFileInfo(editor).isAbsolute() ? (QFileInfo(editor).isExecutable() ? editor : QString())
                                                           : QStandardPaths::findExecutable(editor);
    if (program.isEmpty()) {
        tell(QStringLiteral("The Python editor \"%1\" is not installed or cannot be run. Install it (IDLE comes in the "
                            "package idle3), or name another editor under Tools > Options..., General, \"Python editor\".")
                 .arg(editor));
        return false;
    }
    qint64 pid = 0;
    // The script's path is one argument of its own: no shell sees it.
    if (!QProcess::startDetached(program, {command.m_scriptPath}, QFileInfo(command.m_scriptPath).path(), &pid)) {
        tell(QStringLiteral("The Python editor \"%1\" could not be started.").arg(program));
        return false;
    }
    startedEditors()[command.m_id] = pid;
    return true;
}
