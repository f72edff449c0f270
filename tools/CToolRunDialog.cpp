/*
 * Runs a dialog's long work either as a job or on this thread, and brings both ways to the same
 * end. runReading picks the way by whether ReadingCopyOf gives a reader; in both, the busy cursor
 * goes first, then the caller's closing function runs, and its answer decides whether the dialog
 * is accepted. The derived dialog sets and clears running_, on which OnCancel, accept and
 * eventFilter depend.
 */
#include "tools/CToolRunDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

#include "tools/ReadingCopy.h"

CToolRunDialog::~CToolRunDialog() { endBusy(); }

void CToolRunDialog::OnCancel()
{
    if (running_) {
        // Both are set because either may be the one in use: cancel_ for work on this thread, job_
        // for a job.
        cancel_ = true;
        job_.cancel();
        return;
    }
    CKvDialog::OnCancel();
}

bool CToolRunDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (running_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    }
    return CKvDialog::eventFilter(watched, event);
}

void CToolRunDialog::holdEnterDuringRuns()
{
    if (enterHeld_) return;
    enterHeld_ = true;
    // Reaches only buttons that exist at the first run; one added later would not get the filter.
    for (QPushButton* button : findChildren<QPushButton*>()) button->installEventFilter(this);
}

void CToolRunDialog::accept()
{
    if (running_) return;
    CKvDialog::accept();
}

std::function<void()> CToolRunDialog::servingTick()
{
    auto sinceEvents = std::make_shared<QElapsedTimer>();
    sinceEvents->start();
    return [sinceEvents] {
        // Calls 20 and 40 ms after the last round return at once; one at 60 ms serves the events.
        // The timer restarts after that, so time spent in events is not counted.
        if (sinceEvents->elapsed() < 50) return;
        QCoreApplication::processEvents();
        sinceEvents->restart();
    };
}

void CToolRunDialog::showBusy(Qt::CursorShape shape)
{
    // Qt stacks override cursors, so busy_ keeps each set matched by a single restore.
    if (busy_) return;
    busy_ = true;
    QApplication::setOverrideCursor(shape);
}

void CToolRunDialog::endBusy()
{
    if (!busy_) return;
    busy_ = false;
    QApplication::restoreOverrideCursor();
}

void CToolRunDialog::runInJob(QProgressBar* bar, std::function<void(kv::engine::JobControl&)> work,
                              std::function<bool(const kv::engine::JobEnd&)> then)
{
    holdEnterDuringRuns();
    kv::engine::JobSetup setup;
    setup.owner = this;
    setup.work = std::move(work);
    setup.progress = [bar](int percent) {
        // The bar only moves forward: at 40, a late report of 35 is ignored. A new run therefore
        // needs the bar set back first.
        if (bar && percent > bar->value()) bar->setValue(percent);
    };
    setup.finished = [this, then = std::move(then)](const kv::engine::JobEnd& end) {
        endBusy();
        if (then(end)) acceptAfterWork();
        // Cleared after then: a modal run that answers for a user (UiSeam)
        // sees here whether the run left the dialog open.
        setProperty("kvWorking", false);
    };
    // Read by the program's modal runs that answer for a user (UiSeam).
    setProperty("kvWorking", true);
    job_ = kv::engine::Job::start(std::move(setup));
}

void CToolRunDialog::runReading(IFeatureClass* data, QProgressBar* bar, ReadingWork work,
                                std::function<bool(const kv::engine::JobEnd&)> then)
{
    holdEnterDuringRuns();
    if (kv::com::ComPtr<IFeatureClass> reader = kv::tools::ReadingCopyOf(data)) {
        runInJob(
            bar,
            [reader, work = std::move(work)](kv::engine::JobControl& control) {
                work(reader.get(), [&control](int p) { control.progress(p); }, {}, control.cancelFlag());
            },
            std::move(then));
        return;
    }
    kv::engine::JobEnd end;
    try {
        work(
            data,
            [bar](int p) {
                if (bar) bar->setValue(p);
            },
            servingTick(),
            &cancel_);
    } catch (...) {
        // Kept in end, as a job's error would be, so the closing function handles both alike.
        end.error = std::current_exception();
    }
    end.cancelled = cancel_.load();
    endBusy();
    if (then(end)) acceptAfterWork();
}

// Goes straight to QDialog, past the accept above, which would refuse if running_ were still set.
void CToolRunDialog::acceptAfterWork() { QDialog::accept(); }
