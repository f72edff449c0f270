// Puts the Python console into the main frame's "Python" dock at the bottom,
// hidden, when the frame is made; Tools > Python Editor shows and hides it.
// The interpreter starts the first time the console is shown or a script
// runs through it, so that a program that never uses Python does not pay
// for it at start-up.
#include <QDockWidget>
#include <QPointer>
#include <QTextEdit>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/FramePanes.h"
#include "automation/python/CPythonWindow.h"
#include "automation/python/PythonConsolePane.h"
#include "platform/framework/CmdUI.h"
#include "resources/ids/Ids.h"

namespace {

QPointer<CPythonWindow>& consolePane()
{
    static QPointer<CPythonWindow> pane;
    return pane;
}

void installPythonConsole(CMainFrame& frame)
{
    auto* pane = new CPythonWindow(&frame);
    QDockWidget* dock =
        frame.createDockPane(kv::ids::ID_PANE_PYTHON_CONSOLE, QStringLiteral("Python"), pane, Qt::BottomDockWidgetArea);
    if (!dock) {
        delete pane;
        return;
    }
    dock->hide();
    consolePane() = pane;
    QObject::connect(dock, &QDockWidget::visibilityChanged, pane, [pane](bool visible) {
        if (visible) pane->OnCreate();
    });
    frame.onCommand(kv::ids::ID_TOOLS_PYTHON_EDITOR, [&frame] {
        CKestrava3App* app = CKestrava3App::theApp();
        if (app && app->pythonHome.isEmpty()) return;
        QDockWidget* d = frame.dockPane(kv::ids::ID_PANE_PYTHON_CONSOLE);
        if (!d) return;
        d->setVisible(!d->isVisible());
        if (d->isVisible()) {
            d->raise();
            if (CPythonWindow* p = consolePane(); p && p->console()) p->console()->setFocus();
        }
    });
    frame.onUpdate(kv::ids::ID_TOOLS_PYTHON_EDITOR, [&frame](kv::framework::CmdUI& ui) {
        QDockWidget* d = frame.dockPane(kv::ids::ID_PANE_PYTHON_CONSOLE);
        ui.Enable(d != nullptr);
        ui.SetCheck(d && d->isVisible());
    });
}

const bool pythonConsoleRegistered = [] {
    QObject::connect(&framePanes(), &FramePanes::created, &installPythonConsole);
    QObject::connect(&framePanes(), &FramePanes::frameDestroyed, [](CMainFrame&) {
        if (CPythonWindow* pane = consolePane()) pane->ReleaseApplicationObject();
    });
    return true;
}();

}  // namespace

CPythonWindow* PythonConsolePane()
{
    CPythonWindow* pane = consolePane();
    if (pane) pane->OnCreate();
    return pane;
}
