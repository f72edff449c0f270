#include "tools/CDlgConvertMapnote.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <QVBoxLayout>

#include "document/ScaleText.h"
#include "engine/carto/IMapLayer.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tools/BrowseButton.h"
#include "tools/MapnoteCommands.h"
#include "tools/MapnoteStore.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using namespace kv::ids;

namespace {
constexpr int kConvertMapnoteAll = 1516;
constexpr int kConvertMapnoteScale = 1520;
constexpr int kConvertMapnoteExtent = 1523;
constexpr int kConvertMapnotePath = 1015;
constexpr int kConvertMapnoteBrowse = 1074;
constexpr int kConvertMapnoteName = 1519;
constexpr int kConvertMapnoteUnplaced = 1524;
}  // namespace

CDlgConvertMapnote::CDlgConvertMapnote(IDisplayTransformation* transformation, IFeatureLayer* layer, QWidget* parent)
    : CMapnoteRunDialog(IDD_CONVERT_MAPNOTE, parent), transformation_(transformation), layer_(layer),
      scale_(new QLabel(this)), all_(new QRadioButton(QStringLiteral("All features"), this)),
      inExtent_(new QRadioButton(QStringLiteral("Features in current extent"), this)), path_(new QLineEdit(this)),
      browse_(new QPushButton(this)), nameEdit_(new QLineEdit(this)),
      unplaced_(new QCheckBox(QStringLiteral("Export unplaced labels to mapnote"), this))
{
    setWindowTitle(QStringLiteral("Convert labels to Mapnote"));
    const std::pair<QWidget*, int> ids[] = {{all_, kConvertMapnoteAll},         {scale_, kConvertMapnoteScale},
                                            {inExtent_, kConvertMapnoteExtent}, {path_, kConvertMapnotePath},
                                            {browse_, kConvertMapnoteBrowse},   {nameEdit_, kConvertMapnoteName},
                                            {unplaced_, kConvertMapnoteUnplaced}};
    for (const auto& [w, id] : ids) setControlId(w, id);
    ShowAsBrowseButton(browse_);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });

    auto* scaleBox = new QGroupBox(QStringLiteral("Reference scale"), this);
    (new QVBoxLayout(scaleBox))->addWidget(scale_);
    auto* forBox = new QGroupBox(QStringLiteral("Create Mapnote for"), this);
    auto* forLay = new QVBoxLayout(forBox);
    forLay->addWidget(all_);
    forLay->addWidget(inExtent_);
    auto* output = new QGridLayout;
    output->addWidget(new QLabel(QStringLiteral("Output geodatabase:"), this), 0, 0, 1, 2);
    output->addWidget(path_, 1, 0);
    output->addWidget(browse_, 1, 1);
    output->addWidget(new QLabel(QStringLiteral("Name:"), this), 2, 0, 1, 2);
    output->addWidget(nameEdit_, 3, 0, 1, 2);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgConvertMapnote::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgConvertMapnote::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(scaleBox);
    lay->addWidget(forBox);
    lay->addLayout(output);
    lay->addWidget(unplaced_);
    lay->addWidget(progress_);
    lay->addWidget(box);
}

bool CDlgConvertMapnote::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    if (layer_) {
        if (auto m = layer_.query<IMapLayer>()) name_ = m->name();
        referenceScale_ = transformation_ ? transformation_->scaleRatio() : 0;
        // The whole denominator the scale box shows, without separators.
        scale_->setText(ScaleBoxText(referenceScale_, false));
        nameEdit_->setText(QString::fromStdString(name_));
    }
    all_->setChecked(true);
    return true;
}

void CDlgConvertMapnote::OnBrowse()
{
    const QString chosen = ChooseMapnoteDatabase(path_->text(), this);
    if (!chosen.isEmpty()) path_->setText(chosen);
}

bool CDlgConvertMapnote::OnOK()
{
    const QString database = path_->text().trimmed();
    // Shared with the job: the write may change it.
    auto name = std::make_shared<std::string>(nameEdit_->text().toStdString());
    // What the labels are made of, taken here; the features are read in the job.
    // The labels stand where the map's last drawing put them; the view is at
    // the reference scale: labels of points it did not show are put beside them on it.
    const kv::tools::LabelSource source = kv::tools::LayerLabelSource(layer_.get(), transformation_.get(), drawn_.get());
    ComPtr<ISpatialReference> sr;
    ComPtr<IEnvelope> extent;
    if (transformation_) {
        sr = transformation_->spatialReference();
        if (inExtent_->isChecked()) extent = transformation_->visibleExtent();
    }
    const bool unplaced = unplaced_->isChecked();
    auto data = layer_ ? layer_->featureClass() : ComPtr<IFeatureClass>();
    // The job holds copies of what it reads: the layer (the label source
    // points at it), the extent and systems, the names and the scale.
    const std::string layerName = name_;
    const double referenceScale = referenceScale_;
    RunMapnoteJob(
        database, data.get(),
        [source, layer = layer_, extent, sr, unplaced, database, name, layerName, referenceScale](
            IFeatureClass* reader, const kv::tools::MapnoteRun& run, QString* reason) {
            // An unlabelled layer has nothing to convert: say so rather than
            // hand back an empty mapnote as done.
            if (source.field.empty()) {
                *reason = QStringLiteral("The layer %1 has no labels to convert.").arg(QString::fromStdString(layerName));
                return false;
            }
            kv::tools::MapnoteRun reading = run, writing = run;
            reading.to = writing.from = 50;
            const auto labels = kv::tools::CollectLabels(source, reader, extent.get(), sr.get(), unplaced, reading);
            if (run.cancelled()) return false;
            return kv::tools::WriteMapnote(database, *name, labels, sr.get(), referenceScale, reason, writing);
        },
        [this, database, name] {
            // The name the table was written under (made unique by the write).
            name_ = *name;
            database_ = database;
            output_ = database + QLatin1Char('/') + QString::fromStdString(*name);
            path_->setText(output_);
        });
    return false;
}
