#pragma once
// Base of the tool dialogs whose OK runs long work: the run is a job while
// the dialog stays open and answers, its bar showing the progress; Cancel
// during the run stops the work instead of closing the dialog (what the
// dialog does after a cancelled run is its own).
#include <atomic>
#include <functional>

#include "app/CKvDialog.h"
#include "engine/data/IFeature.h"
#include "engine/display/Job.h"

class QProgressBar;

class CToolRunDialog : public CKvDialog {
    Q_OBJECT
public:
    using CKvDialog::CKvDialog;
    // A dialog that goes while its run goes on takes back its busy cursor;
    // the run, cancelled, ends on its own.
    ~CToolRunDialog() override;
    // OK while a run goes on (the default button's Enter, a second click
    // while the dialog is served) is refused: a second run would take the
    // place of the first one's job mid-way, or start inside its reading.
    void accept() override;

protected:
    // While a run goes on, Enter on a button does nothing: the run moves the
    // focus to Cancel, whose Enter would otherwise end the run a user meant
    // to confirm. Escape and a click still cancel.
    bool eventFilter(QObject* watched, QEvent* event) override;

    void OnCancel() override;

    // Starts work as a job and returns at once (OnOK then returns false: the
    // dialog stays open). bar (none: no bar) shows the progress. then is
    // called on this thread when the work has ended, while the dialog lives,
    // after the busy cursor was taken back; true closes the dialog as
    // accepted, false leaves it open (a failure told). A cancelled run is
    // ended by then too (OnCancel, running_ clear).
    // The work must hold what it uses: the dialog may go first (the job is
    // then cancelled and ends alone).
    void runInJob(QProgressBar* bar, std::function<void(kv::engine::JobControl&)> work,
                  std::function<bool(const kv::engine::JobEnd&)> then);

    // A run over a layer's data: what it reads (the data or a reading copy of
    // it), where its progress (0..100) goes, what it calls between features
    // (nothing in a job) and its cancel.
    using ReadingWork = std::function<void(IFeatureClass* reader, const std::function<void(int)>& progress,
                                           const std::function<void()>& tick, std::atomic<bool>* cancel)>;
    // Runs work over a reading copy of data in a job, as runInJob does. Data
    // that has no such copy (made in memory, a class being written) is read
    // here, the dialog served between features (servingTick), and then is
    // called before this returns (true closing the dialog as accepted). The
    // job's work holds a copy of work: work must hold what it uses.
    void runReading(IFeatureClass* data, QProgressBar* bar, ReadingWork work,
                    std::function<bool(const kv::engine::JobEnd&)> then);

    // For a run that reads data serving one thread (no reading copy) here:
    // called between features, it lets the dialog's Cancel and painting
    // through every 50 ms. This is the one event loop a tool run spins: such
    // data cannot be read on the runner's threads while the map reads it here.
    // The dialog is modal (the program's other windows take no input
    // meanwhile) and refuses a second OK while running_ (accept).
    std::function<void()> servingTick();

    // The busy cursor over the program while a run goes on: set once, taken
    // back at the run's end (before then) or when the dialog goes.
    void showBusy(Qt::CursorShape shape = Qt::BusyCursor);
    void endBusy();

    // Set while the work runs; the work reads cancel_ (a run on this thread)
    // or its job's cancel.
    bool running_ = false;
    std::atomic<bool> cancel_{false};

private:
    // Closes as accepted after the run (OnOK, which started it, is not asked again).
    void acceptAfterWork();
    // Puts eventFilter on the dialog's buttons, once.
    void holdEnterDuringRuns();
    kv::engine::Job job_;
    bool busy_ = false;
    bool enterHeld_ = false;
};
