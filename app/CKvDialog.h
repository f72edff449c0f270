#pragma once
// Base of the program's dialogs: translated by the language package when it
// opens, F1 asks for help on the focused control, modal or modeless.
#include <functional>

#include "platform/framework/Dialog.h"

class CKvDialog : public kv::framework::Dialog {
    Q_OBJECT
public:
    explicit CKvDialog(int dialogId, QWidget* parent = nullptr) : Dialog(dialogId, parent) {}

    // The context-help service; set by the help window when it exists.
    static std::function<void(QWidget* dialog, int dialogId, QWidget* focus)>& helpHandler();

protected:
    bool OnInitDialog() override;
    void OnHelp() override;
};

// Translates a dialog or page with the translation object, keeping its own
// texts when there is none or the translation fails.
void TranslateWindow(QWidget* window, int templateId);
