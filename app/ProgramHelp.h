#pragma once
// The program's help: the help folder of the chosen language, the help window
// of Help Topics, the small context-help window beside a control or at the
// cursor, and the What's This? mode that waits for the click naming a command
// or window. The main frame owns it and forwards its Help commands to it; the
// program's dialogs reach it through DialogHelp, so neither the dialogs nor
// this know the frame.
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "app/DialogHelp.h"

struct CustomSettings;
class CTipWnd;
class HelpWindow;
class QWidget;
namespace kv::framework {
class FrameWnd;
}  // namespace kv::framework

class ProgramHelp : public QObject, public DialogHelp {
    Q_OBJECT
public:
    // window: where the help windows belong and whose commands are explained;
    // settings: the user's language picks the help folder.
    ProgramHelp(kv::framework::FrameWnd& window, const CustomSettings& settings);

    // Help > Help Topics: the help window, at a page of the help folder when
    // one is named. A contents file that does not read is reported.
    void ShowHelpTopics(const QString& page = {});

    // What's This?: the next click on a command or window shows its help; Escape ends it.
    void StartContextHelpMode();
    void EndContextHelpMode();
    bool contextHelpMode() const { return whatsThis_ != nullptr; }

    // The help of a help identifier (commands 0x10000 + id, windows 0x50000 + id)
    // at a screen point: its page "<id>.htm" in the context-help window, for a
    // command without one its name, prompt and a link to its topic. Left Shift
    // and Control held show the identifier instead, for page authors.
    bool WinHelp(int helpId, QPoint at);
    // A window's help: its own page, else the help window at its topic, else the contents.
    void WindowHelp(QWidget* window, QPoint at);
    // F1 in a dialog: the page "<dialog id>/<control id>.htm" beside the control;
    // without one, the dialog's own topic in a help window (ShowDialogHelp).
    bool ShowControlHelp(QWidget* dialog, int dialogId, QWidget* control) override;
    // The topic of the help contents that names the dialog, in the help window;
    // a modal dialog gets a help window of its own, as it blocks every other
    // window. False when no topic names the dialog.
    bool ShowDialogHelp(QWidget* dialog, int dialogId);

    // The help folder of the language now chosen, ending in a slash.
    QString helpFolder() const;
    // The help window and the context-help window, made on first use.
    HelpWindow* helpWindow();
    CTipWnd* contextHelpWindow();

private:
    kv::framework::FrameWnd& window_;
    const CustomSettings& settings_;
    QPointer<HelpWindow> helpWindow_;
    QPointer<CTipWnd> tipWnd_;
    QObject* whatsThis_ = nullptr;
};
