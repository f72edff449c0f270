#pragma once
// The main frame's bars as the windows it opens work on them: the menu bar,
// the program's own toolbars and the user-defined ones, the command router
// behind their buttons and, while the Customize dialog is open, the customise
// mode that drags buttons about. The frame owns it and fills it in as it makes
// its bars; the Customize dialog and its pages are handed it instead of the
// frame, so they need nothing of the frame above the window it is.
#include <QList>
#include <QObject>
#include <QString>
#include <vector>

#include "app/CKvDToolBar.h"
#include "app/ProgramResources.h"

class QToolBar;
class ToolbarCustomizer;
namespace kv::framework {
class CommandRouter;
class FrameWnd;
}  // namespace kv::framework

class FrameBars : public QObject {
    Q_OBJECT
public:
    FrameBars(kv::framework::FrameWnd& window, const ProgramResources& resources);

    // The window the bars dock on.
    kv::framework::FrameWnd& window() const { return window_; }
    kv::framework::CommandRouter& router() const;
    const ProgramResources& resources() const { return resources_; }

    CKvDMenuBar* menuBar() const { return menuBar_; }
    void setMenuBar(CKvDMenuBar* bar) { menuBar_ = bar; }
    // The program's own six toolbars, in creation order.
    const std::vector<CKvDToolBar*>& builtIn() const { return builtIn_; }
    void addBuiltIn(CKvDToolBar* bar) { builtIn_.push_back(bar); }
    // Every toolbar of the window (the menu bar is none), in creation order.
    QList<QToolBar*> allToolBars() const;

    // A new empty user-defined toolbar named `name`, docked at the top, with
    // the id asked for (ID_USER_TOOLBAR_FIRST to _LAST) or, for 0, the first free one; null
    // when that id is taken or outside the range, or all ten exist.
    CKvDToolBar* createUserToolBar(const QString& name, int id = 0);
    void deleteUserToolBar(QToolBar* bar);
    static bool isUserToolBarId(int id);
    // Whether a button of some toolbar shows the command.
    bool commandOnToolBar(int id) const;
    // For every user command up to LastUserCommandId shown on a toolbar,
    // makes its object in UserCommandList when it has none (of the kind of
    // the first button that shows it).
    void rebuildCustomButtons();

    // While customising (ToolbarCustomizer::setCustomizing), toolbar buttons
    // are dragged instead of run, and the toolbars and the menu bar take
    // dropped commands. The customizer enters itself here for as long as it lives.
    bool customizing() const { return customizer_ != nullptr; }
    ToolbarCustomizer* customizer() const { return customizer_; }
    void setCustomizer(ToolbarCustomizer* customizer) { customizer_ = customizer; }

    // The bar that a stored bar state passes through on its way onto a bar.
    CTmpControlBar& carrier() { return carrier_; }

Q_SIGNALS:
    // A user-defined toolbar was made (customise mode lets it take drops).
    void toolBarAdded(QToolBar* bar);

private:
    kv::framework::FrameWnd& window_;
    const ProgramResources& resources_;
    CKvDMenuBar* menuBar_ = nullptr;
    std::vector<CKvDToolBar*> builtIn_;
    ToolbarCustomizer* customizer_ = nullptr;
    CTmpControlBar carrier_;
};
