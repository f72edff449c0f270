#include "tools/CToolRunDialog.h"

#include <QProgressBar>

void CToolRunDialog::OnCancel()
{
    if (running_) {
        cancel_ = true;
        job_.cancel();
        return;
    }
    CKvDialog::OnCancel();
}

void CToolRunDialog::runInJob(QProgressBar* bar, std::function<void(kv::engine::JobControl&)> work,
                              std::function<bool(const kv::engine::JobEnd&)> then)
{
    kv::engine::JobSetup setup;
    setup.owner = this;
    setup.work = std::move(work);
    setup.progress = [bar](int percent) {
        if (bar && percent > bar->value()) bar->setValue(percent);
    };
    setup.finished = [this, then = std::move(then)](const kv::engine::JobEnd& end) {
        setProperty("kvWorking", false);
        if (then(end)) acceptAfterWork();
    };
    // Read by the program's modal runs that answer for a user (UiSeam).
    setProperty("kvWorking", true);
    job_ = kv::engine::Job::start(std::move(setup));
}

void CToolRunDialog::acceptAfterWork() { QDialog::accept(); }
