#pragma once
// Where F1 in one of the program's dialogs or property pages goes: the
// program's help (ProgramHelp) shows the help of the focused control. The main
// frame puts its help in place while it lives; the dialogs ask through this, so
// they need not know the help, the frame or the application. Without a frame
// F1 does nothing.
class QWidget;

class DialogHelp {
public:
    virtual ~DialogHelp() = default;
    // The help of a control of a dialog (by the dialog's template id); false
    // when there is none to show.
    virtual bool ShowControlHelp(QWidget* dialog, int dialogId, QWidget* control) = 0;

    // The one in place, or null.
    static DialogHelp* current();
    // Puts one in place (null: none); the one going away takes itself out.
    static void setCurrent(DialogHelp* help);
};
