#pragma once
// A tool dialog whose OK runs long work: while it runs, Cancel stops the work
// (the dialog stays for another try) instead of closing the dialog.
#include <atomic>

#include "app/CKvDialog.h"

class CToolRunDialog : public CKvDialog {
    Q_OBJECT
public:
    using CKvDialog::CKvDialog;

protected:
    void OnCancel() override;

    // Set while the work runs; the work reads cancel_.
    bool running_ = false;
    std::atomic<bool> cancel_{false};
};
