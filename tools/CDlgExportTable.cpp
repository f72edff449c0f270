/*
 * Exports the records of a layer or a table to a dBase or text file. OnInitDialog offers all
 * records, plus the selected ones when there are some, and proposes a path. OnOK builds one
 * request and runs it in one of two ways: in a job on a separate copy of the data when such a copy
 * can be made, otherwise directly while serving the dialog between records. Both ways finish in
 * the same closing function, which unlocks the controls, shows a failure and tells whether the
 * dialog may close. Each run must be framed by setWorking, which also resets the cancel flag.
 */
#include "tools/CDlgExportTable.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/DialogIconSet.h"
#include "common/files/OutputPaths.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMapLayer.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/TableExport.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

constexpr int kChoiceCombo = 1130;
constexpr int kOutputEdit = 1015;
constexpr int kBrowseButton = 1074;
constexpr int kProgress = 1278;

// The first ending the format table gives a format.
QString endingOf(const char* formatId)
{
    // An unknown format, or one without endings, gives an empty string; the test must come before
    // front(), which is undefined on an empty list.
    const kv::engine::DataFormat* format = kv::engine::dataFormats().byId(formatId);
    return format && !format->endings().empty() ? QString::fromStdString(format->endings().front()) : QString();
}

}  // namespace

// Whether the source is a layer is decided once here. It later picks the wording of the choices
// and where the selected records come from: the layer's own selection, or the row numbers passed
// in markedRows.
CDlgExportTable::CDlgExportTable(IUnknown* source, std::vector<int32_t> markedRows, QWidget* parent)
    : CToolRunDialog(IDD_EXPORT_TABLE, parent), source_(source), marked_(std::move(markedRows)),
      isLayer_(kv::com::query<IFeatureLayer>(source) != nullptr), choice_(new QComboBox(this)),
      output_(new QLineEdit(this)), browse_(new QPushButton(this)), progress_(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Export Data"));
    setControlId(choice_, kChoiceCombo);
    setControlId(output_, kOutputEdit);
    setControlId(browse_, kBrowseButton);
    setControlId(progress_, kProgress);
    browse_->setIcon(LoadIconFromIconSet(kBrowseIcon));
    // Keeps the button recognisable when the icon set yields no icon.
    if (browse_->icon().isNull()) browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(QStringLiteral("Browse"));
    progress_->setValue(0);

    auto* exportLabel = new QLabel(QStringLiteral("&Export:"), this);
    exportLabel->setBuddy(choice_);
    setControlId(exportLabel, 2101);
    auto* outputLabel = new QLabel(QStringLiteral("Out&put table location:"), this);
    outputLabel->setBuddy(output_);
    setControlId(outputLabel, 2102);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgExportTable::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgExportTable::reject);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });

    auto* out = new QHBoxLayout;
    out->addWidget(output_, 1);
    out->addWidget(browse_);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(exportLabel);
    lay->addWidget(choice_);
    lay->addWidget(outputLabel);
    lay->addLayout(out);
    lay->addWidget(progress_);
    lay->addWidget(box);
    resize(420, 200);
}

bool CDlgExportTable::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    auto selection = kv::com::query<IFeatureSelection>(source_.get());
    // For a layer the live selection counts and markedRows is ignored; for a table only markedRows
    // counts.
    const bool selected = isLayer_ ? selection && selection->count() > 0 : !marked_.empty();
    choice_->addItem(LoadLocalizedString(isLayer_ ? IDS_ALL_FEATURES : IDS_ALL_RECORDS));
    if (selected) {
        choice_->addItem(LoadLocalizedString(isLayer_ ? IDS_SELECTED_FEATURES : IDS_RECORDS));
        // The second item exists only when something is selected, and then it is the default. OnOK
        // relies on this when it takes index 1 to mean selected only.
        choice_->setCurrentIndex(1);
    }

    // Beside the source's data, named after it; the home folder when the data has no folder.
    std::string dataPath, name;
    if (auto layer = kv::com::query<IMapLayer>(source_.get())) name = layer->name();
    if (auto layer = kv::com::query<IFeatureLayer>(source_.get()); layer && layer->featureClass())
        if (auto data = layer->featureClass().query<ILayerDataSource>()) dataPath = data->path();
    // Asked last, so a source that is also a table source ends up with the table's name, and with
    // the path of the table's dataset if that has one.
    if (auto table = kv::com::query<ITableSource>(source_.get())) {
        name = table->name();
        if (auto data = kv::com::query<ILayerDataSource>(table->dataset().get())) dataPath = data->path();
    }
    const QString base = name.empty() ? QStringLiteral("Export") : QString::fromStdString(name);
    output_->setText(kv::files::defaultOutputPath(true, QString::fromStdString(dataPath), base, endingOf("dbase"),
                                                  QStringLiteral("_Export")));
    return true;
}

void CDlgExportTable::OnBrowse()
{
    const QString dbase = endingOf("dbase"), text = endingOf("text");
    kv::framework::FileDialogRequest request;
    request.open = false;
    // Caption and pattern alternate, separated by bars, so the dBase type has index 1 and the text
    // type index 2. The test on filterIndex below depends on this order.
    request.filter = QStringLiteral("dBase Table|*%1|Text Files|*%2||").arg(dbase, text);
    request.fileName = output_->text();
    request.dialogId = IDD_EXPORT_TABLE;
    const kv::framework::FileDialogResult chosen = UiSeam::fileDialog(request, this);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    // The chosen type decides the ending; the dialog opens showing the type of the path proposed.
    const QFileInfo file(chosen.files.front());
    // Only the last suffix is dropped: roads.v2.txt chosen as a dBase table becomes roads.v2 with
    // the dBase ending.
    output_->setText(QDir(file.absolutePath()).filePath(file.completeBaseName() + (chosen.filterIndex == 1 ? dbase : text)));
}

bool CDlgExportTable::OnOK()
{
    const QString path = output_->text().trimmed();
    if (path.isEmpty()) {
        UiSeam::messageBox(QStringLiteral("Give the file to write."), {}, kv::framework::MB_OK, this);
        return false;
    }
    auto request = std::make_shared<kv::tools::TableExportRequest>();
    request->source = source_.get();
    const bool selectedOnly = choice_->currentIndex() == 1;
    // The two ways to limit the export exclude each other: a layer sets the flag, a table fills in
    // the rows instead. With all records chosen, neither is set.
    request->selectedOnly = isLayer_ && selectedOnly;
    if (!isLayer_ && selectedOnly) request->rows = marked_;
    request->path = path;
    setWorking(true);
    // The run's end as the dialog shows it: true closes the dialog as accepted.
    auto ended = [this, path](kv::tools::TableExportOutcome outcome, const QString& reason) {
        // Comes first so that the controls are usable again on every outcome, and before a message
        // box can open.
        setWorking(false);
        if (outcome == kv::tools::TableExportOutcome::Written) {
            // Set outright because the job reports only some records, so the bar may stop short of
            // the end.
            progress_->setValue(100);
            path_ = path;
            return true;
        }
        // Cancelled: nothing was written, and the dialog stays for another try.
        progress_->setValue(0);
        if (outcome == kv::tools::TableExportOutcome::Failed)
            UiSeam::messageBox(reason, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return false;
    };
    // The records are read through a copy of the data with a handle of its
    // own, in a job, while the dialog answers.
    if (auto copy = kv::tools::TableExportCopyOf(*request)) {
        // The request holds the copy by plain pointer, so the job captures this shared owner to
        // keep it alive until the export is over. The source pointer is cleared because the job
        // reads from the copy alone.
        auto held = std::make_shared<kv::tools::TableExportCopy>(std::move(*copy));
        request->source = nullptr;
        request->copy = held.get();
        auto reason = std::make_shared<QString>();
        // Starts as Failed, so a job that ends before storing a result is not taken for a success.
        auto outcome = std::make_shared<kv::tools::TableExportOutcome>(kv::tools::TableExportOutcome::Failed);
        runInJob(
            progress_,
            [request, held, reason, outcome](kv::engine::JobControl& control) {
                request->progress = [&control](int64_t done, int64_t total) {
                    // Progress is reported on every 256th record only, while a cancel is looked
                    // for at each call. Multiplying before dividing keeps the fraction: record 256
                    // of 1000 gives 25, where 256 / 1000 alone would give 0. The test on total
                    // avoids a division by zero.
                    if (total > 0 && done % 256 == 0) control.progress(int(done * 100 / total));
                    return !control.cancelled();
                };
                *outcome = kv::tools::ExportTableRecords(*request, reason.get());
            },
            [ended, reason, outcome](const kv::engine::JobEnd& end) {
                // An error is looked at first, since its message comes from the job's end and not
                // from the shared reason.
                if (end.error) return ended(kv::tools::TableExportOutcome::Failed, end.message());
                return ended(end.cancelled ? kv::tools::TableExportOutcome::Cancelled : *outcome, *reason);
            });
        return false;
    }
    // Data without such a copy (made in memory, being written) is read here,
    // the dialog served between records.
    request->progress = [this, serve = servingTick()](int64_t done, int64_t total) {
        if (total > 0) progress_->setValue(int(done * 100 / total));
        serve();
        return !cancel_.load();
    };
    QString reason;
    const kv::tools::TableExportOutcome outcome = kv::tools::ExportTableRecords(*request, &reason);
    // The flag is read while the arguments are formed, before ended calls setWorking(false), which
    // clears it.
    return ended(cancel_.load() ? kv::tools::TableExportOutcome::Cancelled : outcome, reason);
}

void CDlgExportTable::setWorking(bool working)
{
    // Cancel stays: during the run it stops the writing (CToolRunDialog::OnCancel).
    for (QWidget* w : std::initializer_list<QWidget*>{choice_, output_, browse_}) w->setEnabled(!working);
    if (auto* ok = findChild<QDialogButtonBox*>()) ok->button(QDialogButtonBox::Ok)->setEnabled(!working);
    // Both flags are set before the run begins, so a cancel from an earlier run cannot stop a new
    // one.
    running_ = working;
    cancel_ = false;
    if (working) {
        progress_->setValue(0);
        showBusy(Qt::WaitCursor);
    } else {
        endBusy();
    }
}
