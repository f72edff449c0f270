/*
 * Copies the mapnote of a layer into a database under a name the user gives. OnOK gathers the
 * path, the name and the coordinate system from the controls and the layer, then hands the base
 * class a job that reads all labels first and writes them afterwards. The job works on captured
 * copies and never touches the widgets. The name is shared between the job and the closing
 * callback, which stores the results that the caller reads from the dialog.
 */
#include "tools/CDlgExportMNote.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

#include "engine/carto/IMapLayer.h"
#include "engine/data/IFeature.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tools/BrowseButton.h"
#include "tools/MapnoteCommands.h"
#include "tools/MapnoteStore.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using namespace kv::ids;

namespace {
constexpr int kExportMapnotePath = 1015;
constexpr int kExportMapnoteBrowse = 1074;
constexpr int kExportMapnoteName = 1013;
}  // namespace

CDlgExportMNote::CDlgExportMNote(IUnknown* mapnoteLayer, QWidget* parent)
    : CMapnoteRunDialog(IDD_EXPORT_MAPNOTE, parent), layer_(mapnoteLayer), path_(new QLineEdit(this)),
      browse_(new QPushButton(this)), nameEdit_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Export Mapnote"));
    setControlId(path_, kExportMapnotePath);
    setControlId(browse_, kExportMapnoteBrowse);
    setControlId(nameEdit_, kExportMapnoteName);
    ShowAsBrowseButton(browse_);
    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString chosen = ChooseMapnoteDatabase(path_->text(), this);
        // An empty answer keeps the path typed or chosen before.
        if (!chosen.isEmpty()) path_->setText(chosen);
    });
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgExportMNote::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgExportMNote::reject);
    auto* lay = new QGridLayout(this);
    // Each caption's underlined key leads to its edit (without one the "&" shows).
    auto* pathLabel = new QLabel(QStringLiteral("Out&put geodatabase:"), this);
    pathLabel->setBuddy(path_);
    auto* nameLabel = new QLabel(QStringLiteral("Out&put Name:"), this);
    nameLabel->setBuddy(nameEdit_);
    lay->addWidget(pathLabel, 0, 0);
    lay->addWidget(path_, 0, 1);
    lay->addWidget(browse_, 0, 2);
    lay->addWidget(nameLabel, 1, 0);
    lay->addWidget(nameEdit_, 1, 1, 1, 2);
    lay->addWidget(progress_, 2, 0, 1, 3);
    lay->addWidget(box, 3, 0, 1, 3);
}

bool CDlgExportMNote::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    // The layer's name is the proposal for the copy, and a source that is no map layer gets a
    // fixed one.
    auto m = layer_.query<IMapLayer>();
    nameEdit_->setText(m ? QString::fromStdString(m->name()) : QStringLiteral("Export"));
    return true;
}

bool CDlgExportMNote::OnOK()
{
    auto layer = layer_.query<IFeatureLayer>();
    if (!layer) return false;
    const QString database = path_->text().trimmed();
    // Shared with the job: the write may change it.
    auto name = std::make_shared<std::string>(nameEdit_->text().toStdString());
    auto source = layer->featureClass();
    auto dataset = kv::com::query<IVovDataset>(source.get());
    // A source that offers no dataset leaves the system null, and the labels are then written with
    // a null system.
    ComPtr<ISpatialReference> sr = dataset ? dataset->spatialReference() : ComPtr<ISpatialReference>();
    // The job holds the system and the names it writes with.
    RunMapnoteJob(
        database, source.get(),
        [database, name, sr](IFeatureClass* reader, const kv::tools::MapnoteRun& run, QString* reason) {
            kv::tools::MapnoteRun reading = run, writing = run;
            // Reading and writing share one progress bar: reading ends at 50 and writing starts
            // there, so the bar does not run back between the two steps.
            reading.to = writing.from = 50;
            double referenceScale = 0;
            const auto labels = kv::tools::ReadMapnote(reader, &referenceScale, reading);
            // Checked between the steps so that a cancel during reading never starts the write.
            if (run.cancelled()) return false;
            // The reader gives the scale as a denominator and the writer takes the fraction: 5000
            // becomes 0.0002. A scale of 0 or less is passed as 0, which also avoids a division by
            // zero.
            return kv::tools::WriteMapnote(database, *name, labels, sr.get(),
                                           referenceScale > 0 ? 1.0 / referenceScale : 0, reason, writing);
        },
        [this, database, name] {
            // The name the table was written under (made unique by the write).
            database_ = database;
            // Must be read here and not when the job is set up, since the write may have changed
            // the shared string by then.
            name_ = *name;
        });
    // The job's end, not this return value, decides whether the dialog closes.
    return false;
}
