#pragma once
// Base of the tool dialogs whose OK runs long work: the run is a job while
// the dialog stays open and answers, its bar showing the progress; Cancel
// during the run stops the work instead of closing the dialog (what the
// dialog does after a cancelled run is its own).
#include <atomic>
#include <functional>

#include "app/CKvDialog.h"
#include "engine/display/Job.h"

class QProgressBar;

class CToolRunDialog : public CKvDialog {
    Q_OBJECT
public:
    using CKvDialog::CKvDialog;

protected:
    void OnCancel() override;

    // Starts work as a job and returns at once (OnOK then returns false: the
    // dialog stays open). bar (none: no bar) shows the progress. then is
    // called on this thread when the work has ended, while the dialog lives;
    // true closes the dialog as accepted, false leaves it open (a failure
    // told). A cancelled run is ended by then too (OnCancel, running_ clear).
    // The work must hold what it uses: the dialog may go first (the job is
    // then cancelled and ends alone).
    void runInJob(QProgressBar* bar, std::function<void(kv::engine::JobControl&)> work,
                  std::function<bool(const kv::engine::JobEnd&)> then);

    // Set while the work runs; the work reads cancel_ (a run on this thread)
    // or its job's cancel.
    bool running_ = false;
    std::atomic<bool> cancel_{false};

private:
    // Closes as accepted after the run (OnOK, which started it, is not asked again).
    void acceptAfterWork();
    kv::engine::Job job_;
};
