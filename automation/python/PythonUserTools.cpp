#include "automation/python/PythonUserTools.h"

#include <QRegularExpression>
#include <QTimer>
#include <string_view>

#include "app/CMainFrame.h"
#include "app/IUserScripts.h"
#include "app/UserCommands.h"
#include "automation/python/UserScriptRun.h"
#include "document/MapViewSettings.h"

namespace {

// Whether the class of the tool has an after-draw event.
bool hasAfterDraw(const CKvCustBase& tool)
{
    static const QRegularExpression method(QStringLiteral("^[ \\t]+def[ \\t]+onAfterDraw[ \\t]*\\("),
                                           QRegularExpression::MultilineOption);
    return method.match(tool.scriptText()).hasMatch();
}

}  // namespace

bool PythonUserTools::userToolEvent(const char* event, int button, int shift, int x, int y, double mapX, double mapY)
{
    if (!frame_) return false;
    auto* tool = dynamic_cast<CKvCustTool*>(FindUserCommand(mapViewSettings().currentToolId));
    if (!tool) return false;
    CurrentUserTool() = tool;
    // A press may ask about a refused document script again; the moves
    // and keys that follow stay refused.
    for (const QString& call : UserToolCalls(event, button, shift, x, y, mapX, mapY)) {
        UserScriptEvent e;
        e.call = call;
        e.userAsked = std::string_view(event) == "MouseDown";
        if (!userScripts().runUserScriptEvent(*tool, e).ran) break;
    }
    return true;
}

// The current user tool's after-draw event: run once the drawing is over
// (its Python may itself ask for a drawing, or ask the user about trust),
// once for drawings that follow each other before it ran.
void PythonUserTools::userToolAfterDraw()
{
    if (!frame_) return;
    static bool pending = false;
    auto* tool = dynamic_cast<CKvCustTool*>(FindUserCommand(mapViewSettings().currentToolId));
    if (pending || !tool || !hasAfterDraw(*tool)) return;
    pending = true;
    const int id = tool->m_id;
    QTimer::singleShot(0, frame_, [id] {
        pending = false;
        if (mapViewSettings().currentToolId != id) return;
        auto* current = dynamic_cast<CKvCustTool*>(FindUserCommand(id));
        if (!current) return;
        UserScriptEvent drawn;
        drawn.call = QStringLiteral("onAfterDraw()");
        drawn.userAsked = false;
        userScripts().runUserScriptEvent(*current, drawn);
    });
}
