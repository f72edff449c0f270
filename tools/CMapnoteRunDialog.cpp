#include "tools/CMapnoteRunDialog.h"

#include <QApplication>
#include <QProgressBar>

#include "common/strings/LocalizedStrings.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/ToolControlsWhileRunning.h"
#include "tools/ToolReadingRun.h"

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

bool CMapnoteRunDialog::RunMapnoteJob(const QString& database, IFeatureClass* data, const MapnoteJob& job)
{
    if (!kv::tools::IsMapnoteDatabasePath(database)) {
        UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_MAPNOTE_FILES_CAN_ONLY_BE), {}, kv::framework::MB_OK, this);
        return false;
    }
    QString reason;
    bool written = false;
    cancel_ = false;
    running_ = true;
    SetToolControlsRunning(this, progress_, true);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    try {
        kv::tools::RunToolReading(data, progress_,
                                  [&](IFeatureClass* reader, const std::function<void(int)>& progress,
                                      const std::function<void()>& tick) {
                                      kv::tools::MapnoteRun run;
                                      run.progress = progress;
                                      run.tick = tick;
                                      run.cancel = &cancel_;
                                      written = job(reader, run, &reason);
                                  });
    } catch (const std::exception& e) {
        written = false;
        reason = QString::fromStdString(kv::com::errorText(e));
    }
    QApplication::restoreOverrideCursor();
    SetToolControlsRunning(this, progress_, false);
    running_ = false;
    if (written) return true;
    progress_->setValue(0);
    if (cancel_.load()) {
        // Stopped by Cancel: nothing of the mapnote is left, and the dialog ends.
        CToolRunDialog::OnCancel();
        return false;
    }
    UiSeam::messageBox(reason.isEmpty() ? QStringLiteral("Convert Failed") : QStringLiteral("Convert Failed\n%1").arg(reason),
                       {}, kv::framework::MB_OK, this);
    reject();
    return false;
}
