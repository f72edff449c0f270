/*
 * Turns one event of a Python user command into source text and runs it in the console's
 * interpreter. RunUserCommandScript passes its gates in order: a started interpreter, a class name
 * that can stand in code, an idle pane, and trust for a script that came with a document. It then
 * runs script, instance and call as one piece and, if that succeeded, reads the combo box's state
 * and the queried value back through further runs, which rely on btn still being defined.
 * UserToolCalls writes the call texts for a tool's mouse and key events.
 */
#include "automation/python/UserScriptRun.h"

#include <QDockWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>
#include <cstring>

#include "app/CMainFrame.h"
#include "automation/python/CPythonWindow.h"
#include "automation/python/PythonBridge.h"
#include "automation/python/PythonConsolePane.h"
#include "automation/python/ScriptTrust.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "resources/ids/Ids.h"

namespace {

// The separator of the combo box's items handed over as one value.
constexpr char16_t kItemSeparator = u'\x1f';

// Seventeen significant digits bring a double back unchanged when Python reads it. A bare nan or
// inf would be an undefined name in Python, so both infinities and NaN are written as the
// float('nan') expression.
QString pythonNumber(double v)
{
    if (!std::isfinite(v)) return QStringLiteral("float('nan')");
    return QString::number(v, 'g', 17);
}

// Empty when there is no map view, no document or no path yet; the result becomes part of the
// trust key.
QString documentPathOf(CMainFrame& frame)
{
    CKestrava3View* view = frame.mapViewWnd();
    CKestrava3Doc* doc = view ? view->document() : nullptr;
    return doc ? doc->GetPathName() : QString();
}

void showConsole(CMainFrame& frame)
{
    if (QDockWidget* dock = frame.dockPane(kv::ids::ID_PANE_PYTHON_CONSOLE)) dock->show();
}

}  // namespace

QStringList UserToolCalls(const char* event, int button, int shift, int x, int y, double mapX, double mapY)
{
    const auto pixels = [&](const char* name) {
        return QStringLiteral("%1(%2,%3,%4,%5)")
            .arg(QLatin1String(name), QString::number(x), QString::number(y), QString::number(button), QString::number(shift));
    };
    const auto map = [&](const char* name) {
        return QStringLiteral("%1(%2,%3,%4,%5)")
            .arg(QLatin1String(name), pythonNumber(mapX), pythonNumber(mapY), QString::number(button), QString::number(shift));
    };
    // Key codes and shift states travel as 16-bit signed values.
    const auto key = [&](const char* name) {
        return QStringLiteral("%1(%2,%3)").arg(QLatin1String(name), QString::number(int16_t(x)), QString::number(int16_t(shift)));
    };
    // A mouse event makes two calls, the pixel one first; PythonUserTools runs them in this order
    // and stops at the first that could not run.
    if (!std::strcmp(event, "MouseDown")) return {pixels("onMouseDown"), map("onMouseDownMap")};
    if (!std::strcmp(event, "MouseUp")) return {pixels("onMouseUp"), map("onMouseUpMap")};
    if (!std::strcmp(event, "MouseMove")) return {pixels("onMouseMove"), map("onMouseMoveMap")};
    if (!std::strcmp(event, "DblClick")) return {QStringLiteral("onDblClick()")};
    if (!std::strcmp(event, "KeyDown")) return {key("onKeyDown")};
    if (!std::strcmp(event, "KeyUp")) return {key("onKeyUp")};
    return {};
}

UserScriptOutcome RunUserCommandScript(CMainFrame& frame, CKvCustBase& command, const UserScriptEvent& event)
{
    UserScriptOutcome outcome;
    CPythonWindow* pane = PythonConsolePane();
    if (!pane || !kv::automation::python::PythonBridge::instance().interpreterStarted()) return outcome;
    // The class name goes into the code: only a plain Python name will do.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(command.m_className).hasMatch()) {
        pane->AppendConsoleText(
            QStringLiteral("\nThe user command %1 names no usable Python class (\"%2\"); nothing was run.\n")
                .arg(command.m_id)
                .arg(command.m_className),
            CPythonWindow::kErrorColour);
        showConsole(frame);
        return outcome;
    }
    // While the busy flag holds, the event runs nothing at all: no trust
    // question (its answer could run nothing), no call, no reading back of a
    // combo box's state.
    if (pane->IsBusy()) return outcome;
    // Read once, so that the text shown in the trust question is the very text that is run below.
    const QString script = command.scriptText();
    if (command.m_fromDocument &&
        !TrustDocumentScript(documentPathOf(frame), QStringLiteral("the toolbar command \"%1\" (%2)").arg(command.m_className).arg(command.m_id),
                             script, &frame, event.userAsked))
        return outcome;

    std::map<std::string, QString> values = event.values;
    // The whole script runs again for each event and btn is a new instance, so attributes that one
    // event sets on btn are gone at the next.
    QString code = script + QStringLiteral("\nbtn = %1()\n").arg(command.m_className);
    if (event.comboState) {
        // The items travel as one bound string, never as source text, so quotes in them cannot
        // break the code. Items A and B arrive as "A\x1fB" and are split into two; the else branch
        // is needed because splitting an empty string in Python gives one empty item, not none.
        values["_kv_items"] = event.items.join(QChar(kItemSeparator));
        code += QStringLiteral("btn.items = _kv_items.split('\\x1f') if _kv_items else []\n");
        code += QStringLiteral("btn.enabled = %1\nbtn.editable = %2\n")
                    .arg(event.enabled ? QLatin1String("True") : QLatin1String("False"),
                         event.editable ? QLatin1String("True") : QLatin1String("False"));
    }
    if (!event.call.isEmpty()) code += QStringLiteral("btn.") + event.call + QLatin1Char('\n');
    bool failed = false;
    pane->RunPythonCode(code, true, &failed, values);
    // Says that the code reached the interpreter, not that it succeeded: after a call that raised
    // an error, a tool's next call is still made.
    outcome.ran = true;
    outcome.failed = failed;
    auto& bridge = kv::automation::python::PythonBridge::instance();
    if (event.comboState && !failed) {
        // Goes through the bridge and not the pane, so that the printed JSON is captured here.
        // str() and bool() make whatever the script stored in btn fit for JSON.
        const kv::automation::python::CapturedRun state = bridge.run(QStringLiteral(
            "import json as _kv_json\nprint(_kv_json.dumps([[str(i) for i in btn.items], bool(btn.editable), "
            "bool(btn.enabled)]))\n"));
        const QJsonArray read = QJsonDocument::fromJson(state.output.trimmed().toUtf8()).array();
        // Output of another shape leaves hasState false, so the caller can tell that the lists and
        // flags in the outcome were not read.
        if (state.errors.isEmpty() && read.size() == 3 && read[0].isArray()) {
            outcome.hasState = true;
            // Empty items are dropped: "A", "", "B" comes back as A and B.
            for (const QJsonValue& item : read[0].toArray())
                if (!item.toString().isEmpty()) outcome.items << item.toString();
            outcome.editable = read[1].toBool();
            outcome.enabled = read[2].toBool();
        } else if (!state.errors.isEmpty()) {
            pane->AppendConsoleText(state.errors, CPythonWindow::kErrorColour);
            outcome.failed = true;
        }
    }
    // Depends on the event's own call only; the query is still evaluated when reading the combo
    // state went wrong.
    if (!event.query.isEmpty() && !failed) {
        const kv::automation::python::CapturedRun answer =
            bridge.run(QStringLiteral("print(str(%1))\n").arg(event.query));
        if (answer.errors.isEmpty()) {
            outcome.answer = answer.output.trimmed();
        } else {
            pane->AppendConsoleText(answer.errors, CPythonWindow::kErrorColour);
            outcome.failed = true;
        }
    }
    // Runs after failures too. The script may have raised an error before btn was assigned, hence
    // the NameError branch.
    bridge.run(QStringLiteral("try:\n    del btn\nexcept NameError:\n    pass\n"));
    if (outcome.failed) showConsole(frame);
    return outcome;
}
