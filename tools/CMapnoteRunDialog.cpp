/*
 * Runs the writing of a mapnote behind a dialog's OK and turns its end into one of three closings.
 * RunMapnoteJob checks the path, then hands the caller's job to runReading; the job's answer and
 * reason come back through a shared Result, which the closing function reads on the dialog's
 * thread. That function then accepts, cancels or reports a failure.
 */
#include "tools/CMapnoteRunDialog.h"

#include <QProgressBar>
#include <memory>

#include "common/strings/LocalizedStrings.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/ToolControlsWhileRunning.h"

using kv::framework::UiSeam;

namespace {
constexpr int kMapnoteProgress = 1526;
}  // namespace

CMapnoteRunDialog::CMapnoteRunDialog(int idd, QWidget* parent) : CToolRunDialog(idd, parent), progress_(new QProgressBar(this))
{
    kv::framework::setControlId(progress_, kMapnoteProgress);
    progress_->setRange(0, 100);
    progress_->setValue(0);
}

void CMapnoteRunDialog::RunMapnoteJob(const QString& database, IFeatureClass* data, MapnoteJob job,
                                      std::function<void()> written)
{
    // Checked before any running state is set, so a refused path leaves the dialog ready for
    // another OK.
    if (!kv::tools::IsMapnoteDatabasePath(database)) {
        UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_MAPNOTE_FILES_CAN_ONLY_BE), {}, kv::framework::MB_OK, this);
        return;
    }
    cancel_ = false;
    running_ = true;
    SetToolControlsRunning(this, progress_, true);
    showBusy();
    struct Result {
        bool written = false;
        QString reason;
    };
    // Shared by the work and the closing function, so it outlives this call and, if need be, the
    // dialog.
    auto result = std::make_shared<Result>();
    runReading(
        data, progress_,
        [job = std::move(job), result](IFeatureClass* reader, const std::function<void(int)>& progress,
                                       const std::function<void()>& tick, std::atomic<bool>* cancel) {
            kv::tools::MapnoteRun run;
            run.progress = progress;
            run.tick = tick;
            run.cancel = cancel;
            result->written = job(reader, run, &result->reason);
        },
        [this, result, written = std::move(written)](const kv::engine::JobEnd& end) {
            // An exception overrides whatever the job had stored, so a run that threw is never
            // taken as written.
            if (end.error) {
                result->written = false;
                result->reason = end.message();
            }
            SetToolControlsRunning(this, progress_, false);
            running_ = false;
            // Asked before end.cancelled: a Cancel that comes after the mapnote was written still
            // ends as accepted.
            if (result->written) {
                written();
                return true;
            }
            progress_->setValue(0);
            if (end.cancelled) {
                // Stopped by Cancel: nothing of the mapnote is left, and the dialog ends.
                CToolRunDialog::OnCancel();
                return false;
            }
            UiSeam::messageBox(result->reason.isEmpty() ? QStringLiteral("Convert Failed")
                                                        : QStringLiteral("Convert Failed\n%1").arg(result->reason),
                               {}, kv::framework::MB_OK, this);
            // Closes the dialog as cancelled; the false below then keeps acceptAfterWork from
            // accepting it.
            reject();
            return false;
        });
}
