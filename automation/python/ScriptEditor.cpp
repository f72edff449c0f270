#include "automation/python/ScriptEditor.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include "app/UserCommands.h"
#include "platform/framework/UiSeam.h"

namespace {

// An editor started on a script: its process id and the start time the
// kernel gave that process, so that a later process under a recycled id is
// not taken for it.
struct StartedEditor {
    qint64 pid = 0;
    QByteArray startTime;
};

// The editors started, by the script file they were started on: a second
// Edit Source while one runs starts none. Keyed by the file and not by the
// command's id, since a command of another document (or one made anew) under
// the same id has a script file of its own that no running editor shows.
QMap<QString, StartedEditor>& startedEditors()
{
    static QMap<QString, StartedEditor> editors;
    return editors;
}

// Fields of /proc/<pid>/stat after the command name (which may hold spaces
// and parentheses): [0] the state, [19] the start time. Empty when there is
// no such process.
QList<QByteArray> processStat(qint64 pid)
{
    if (pid <= 0) return {};
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = f.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) return {};
    return line.mid(close + 1).simplified().split(' ');
}

QByteArray startTimeOf(qint64 pid)
{
    const QList<QByteArray> fields = processStat(pid);
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// Whether the editor still runs: its process is there, has not ended (a
// process that ended stays a zombie until its parent, not this program,
// collects it) and is the one started, not a later one under the same id.
bool editorRunning(const StartedEditor& editor)
{
    const QList<QByteArray> fields = processStat(editor.pid);
    if (fields.size() <= 19 || fields[0] == "Z" || fields[0] == "X") return false;
    return !editor.startTime.isEmpty() && fields[19] == editor.startTime;
}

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
    if (editorRunning(startedEditors().value(command.m_scriptPath))) return true;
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
    startedEditors()[command.m_scriptPath] = {pid, startTimeOf(pid)};
    return true;
}
