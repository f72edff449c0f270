#pragma once
// Base of the program's dialogs: translated by the language package when it
// opens, F1 asks for help on the focused control, modal or modeless.
#include "platform/framework/Dialog.h"

class CKvDialog : public kv::framework::Dialog {
    Q_OBJECT
public:
    explicit CKvDialog(int dialogId, QWidget* parent = nullptr) : Dialog(dialogId, parent) {}

    // F1 in a dialog or property page (by its template id): the main
    // frame's help on the focused control; nothing while there is no frame.
    static void ShowHelp(QWidget* dialog, int dialogId, QWidget* focus);

protected:
    bool OnInitDialog() override;
    void OnHelp() override;
};

// Translates a dialog or page with the translation object, keeping its own
// texts when there is none or the translation fails.
void TranslateWindow(QWidget* window, int templateId);
