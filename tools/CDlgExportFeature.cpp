/*
 * Asks which features of a layer to export, to what path and in which coordinate system, then
 * writes them in a job. The choice list is filled once, and a flag remembers whether it got an
 * item for the selection, because OnOK reads the list index by that flag. OnOK settles the path
 * first, then turns the choice into a filter and packs both into a request for the export
 * functions. The base class runs the job, and the callback at its end, not OnOK's own return
 * value, reports success. The path and class name handed to the caller are set only after a
 * successful write.
 */
#include "tools/CDlgExportFeature.h"

#include <QApplication>
#include <QFileInfo>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "common/data/FeatureAccess.h"
#include "common/files/OutputPaths.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/formats/DataFormat.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/ISelectionSet.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/BrowseButton.h"
#include "tools/FeatureExport.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

constexpr int kExportFeatureChoice = 1130;
constexpr int kExportFeatureOutput = 1015;
constexpr int kExportFeatureBrowse = 1074;
constexpr int kExportFeatureLayerSystem = 2203;
constexpr int kExportFeatureMapSystem = 2204;
constexpr int kExportFeatureProgress = 1278;

// A layer without IFeatureSelection counts as having nothing selected, and a negative count is
// raised to 0, so callers only need to compare with 0.
int32_t selectedCountOf(IFeatureLayer* layer)
{
    auto selection = kv::com::query<IFeatureSelection>(layer);
    return selection ? std::max<int32_t>(0, selection->count()) : 0;
}

}  // namespace

// The transformation may be null: OnOK then finds no map system to project to and uses a default
// envelope as the view.
CDlgExportFeature::CDlgExportFeature(IFeatureLayer* layer, IMap* map, IDisplayTransformation* transformation,
                                     QWidget* parent)
    : CToolRunDialog(IDD_EXPORT_FEATURES, parent), layer_(layer), map_(map), transformation_(transformation),
      choice_(new QComboBox(this)), output_(new QLineEdit(this)), browse_(new QPushButton(this)),
      layerSystem_(new QRadioButton(QStringLiteral("same as the source layer"), this)),
      mapSystem_(new QRadioButton(QStringLiteral("same as the map environment"), this)), progress_(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Export Features"));
    const std::pair<QWidget*, int> ids[] = {{choice_, kExportFeatureChoice},         {output_, kExportFeatureOutput},
                                            {browse_, kExportFeatureBrowse},         {layerSystem_, kExportFeatureLayerSystem},
                                            {mapSystem_, kExportFeatureMapSystem},   {progress_, kExportFeatureProgress}};
    for (const auto& [w, id] : ids) setControlId(w, id);
    ShowAsBrowseButton(browse_);
    // The group keeps one of the two buttons checked at a time, so OnOK only has to ask
    // mapSystem_. The layer's own system is the starting choice.
    auto* systems = new QButtonGroup(this);
    systems->addButton(layerSystem_);
    systems->addButton(mapSystem_);
    layerSystem_->setChecked(true);

    auto* exportLabel = new QLabel(QStringLiteral("&Export:"), this);
    exportLabel->setBuddy(choice_);
    setControlId(exportLabel, 2201);
    auto* outputLabel = new QLabel(QStringLiteral("Output &layer location:"), this);
    outputLabel->setBuddy(output_);
    setControlId(outputLabel, 2205);
    auto* systemBox = new QGroupBox(QStringLiteral("Specify the coordinate system"), this);
    setControlId(systemBox, 2202);
    auto* systemLay = new QVBoxLayout(systemBox);
    systemLay->addWidget(layerSystem_);
    systemLay->addWidget(mapSystem_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    setControlId(ok_, 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgExportFeature::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgExportFeature::reject);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });

    auto* out = new QHBoxLayout;
    out->addWidget(output_, 1);
    out->addWidget(browse_);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(exportLabel);
    lay->addWidget(choice_);
    lay->addWidget(outputLabel);
    lay->addLayout(out);
    lay->addWidget(systemBox);
    lay->addWidget(progress_);
    lay->addWidget(box);
    setMinimumWidth(400);
}

bool CDlgExportFeature::OnInitDialog()
{
    CToolRunDialog::OnInitDialog();
    progress_->setRange(0, 100);
    progress_->setValue(0);
    output_->setText(MakeDefaultOutputPath(layer_.get(), QStringLiteral(".kvg"), QStringLiteral("_Export")));
    // Item positions depend on this flag: with a selection the list is all, selected, view (0, 1,
    // 2), without one it is all, view (0, 1). OnOK must read the index by the same flag, so it is
    // kept rather than asked again there.
    hasSelection_ = selectedCountOf(layer_.get()) > 0;
    choice_->addItem(LoadLocalizedString(IDS_ALL_FEATURES));
    if (hasSelection_) choice_->addItem(LoadLocalizedString(IDS_SELECTED_FEATURES));
    choice_->addItem(LoadLocalizedString(IDS_ALL_FEATURES_IN_VIEW_EXTENT));
    choice_->setCurrentIndex(hasSelection_ ? 1 : 0);
    return true;
}

void CDlgExportFeature::OnBrowse()
{
    const QString chosen = AskOutputFeatureFileOrDatabase(output_->text());
    // An empty answer leaves the path already in the edit.
    if (!chosen.isEmpty()) output_->setText(chosen);
}

void CDlgExportFeature::setRunning(bool running)
{
    running_ = running;
    // Cancel is not in this list, so it stays enabled during the run, while the disabled OK keeps
    // a second export from starting over the first.
    for (QWidget* w : std::initializer_list<QWidget*>{ok_, browse_, output_, layerSystem_, mapSystem_, choice_})
        w->setEnabled(!running);
}

bool CDlgExportFeature::OnOK()
{
    QString path = output_->text().trimmed();
    // A personal database has no writer here: its feature class goes into a
    // GeoPackage of that name instead, and the box says so.
    if (kv::engine::dataFormats().isPersonalDatabase(path.toStdString())) {
        // Only what follows the last dot is replaced, so a dotted name such as city.v2 in front of
        // the ending survives whole.
        path = path.left(path.lastIndexOf(QLatin1Char('.'))) +
               QString::fromStdString(kv::engine::dataFormats().byId("gpkg")->endings().front());
        output_->setText(path);
    }
    // This comes after the change of ending above, so the path looked up among the map's layers is
    // the one that would be written. A negative answer ends the attempt: -1 and -2 are told to the
    // user, others are not, and the dialog stays open.
    const int used = FindLayerByDataSource(path.toStdString(), map_.get());
    if (used == -1 || used == -2) {
        UiSeam::messageBox(LoadLocalizedString(used == -1 ? IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA
                                                          : IDS_DBF_FILE_SHARING_VIOLATION_PLEASE),
                           {}, kv::framework::MB_OK, this);
        return false;
    }
    if (used < 0) return false;
    // Another ending is refused at once with the endings offered; the dialog
    // stays for another path.
    if (kv::tools::ExportFeatureTypeCode(layer_.get(), path) == 0) {
        UiSeam::messageBox(QStringLiteral("%1 cannot be written: Export Features writes files ending in %2.")
                               .arg(QFileInfo(path).fileName(), kv::tools::ExportFeatureEndings().join(QStringLiteral(", "))),
                           {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return false;
    }
    ComPtr<IFeatureClass> fc = layer_->featureClass();
    if (!fc) return false;

    // "Selected features" is the second item only while there is a selection.
    int choice = choice_->currentIndex();
    // From here on 0 means all, 1 selected and 2 the view extent, whatever the list looked like.
    // Without a selection the view item sits at index 1 and becomes 2; with one it is at 2
    // already.
    if (choice == 1 && !hasSelection_) choice = 2;
    if (choice == 1 && selectedCountOf(layer_.get()) == 0) choice = 2;
    // Stays null for all features, which leaves the export without a restriction.
    ComPtr<IFeatureFilter> filter;
    if (choice == 1) {
        filter = GetSelectionFilter(layer_.query<IFeatureSelection>().get());
    } else if (choice == 2) {
        auto extent = kv::com::make<kv::engine::SpatialFilter>();
        ComPtr<ISpatialReference> mapSr = transformation_ ? transformation_->spatialReference() : nullptr;
        const WKSEnvelope b = transformation_ ? transformation_->visibleBounds() : WKSEnvelope{};
        extent->setGeometry(kv::engine::makeEnvelope(b.minx, b.miny, b.maxx, b.maxy, mapSr.get()).get());
        // Features that cross the edge of the view are taken too, not just those wholly inside.
        // The envelope carries the map's system because its numbers are in map coordinates, which
        // may differ from the layer's.
        extent->setSpatialRelation(kRelationIntersects);
        filter = extent.query<IFeatureFilter>();
    }

    kv::tools::FeatureExportRequest request;
    request.layer = layer_.get();
    request.filter = filter.get();
    // Counted with the same filter that the export uses, so the number fits the features chosen. A
    // negative count is passed on as 0.
    request.count = std::max<int32_t>(0, CountFeatures(layer_.get(), fc.get(), filter.get()));
    request.path = path;
    ComPtr<ISpatialReference> sr;
    if (mapSystem_->isChecked()) {
        sr = transformation_ ? transformation_->spatialReference() : nullptr;
        // Projection is asked for only when the map really has a system; otherwise the request
        // carries a null system and no projection.
        request.project = sr != nullptr;
    } else if (auto ds = fc.query<IVovDataset>()) {
        sr = ds->spatialReference();
    }
    request.sr = sr.get();

    // Clears a cancel left from an earlier attempt in this dialog, which must happen before the
    // job is given the flag.
    cancel_ = false;
    setRunning(true);
    showBusy();
    // The job holds what the request points at (the layer, the filter, the
    // system) and the outcome.
    auto outcome = std::make_shared<kv::tools::FeatureExportOutcome>();
    runReading(
        fc.get(), progress_,
        [request, layer = layer_, filter, sr, outcome](IFeatureClass* reader, const std::function<void(int)>& progress,
                                                       const std::function<void()>& tick, std::atomic<bool>* cancel) {
            // The captured request is const inside the lambda, so the reader and the tick, known
            // only once the job runs, go into a copy.
            kv::tools::FeatureExportRequest reading = request;
            reading.reader = reader;
            reading.tick = tick;
            *outcome = kv::tools::ExportLayerFeatures(reading, progress, cancel);
        },
        [this, path, outcome](const kv::engine::JobEnd& end) {
            if (end.error) {
                // A job that ended in an error may not have filled in the outcome, so it is set to
                // Failed here and takes the ordinary failure path below with the job's message.
                outcome->result = kv::tools::FeatureExportOutcome::Failed;
                outcome->message = end.message();
            }
            setRunning(false);
            if (outcome->result == kv::tools::FeatureExportOutcome::Written) {
                written_ = path;
                writtenClass_ = outcome->className;
                return true;
            }
            // Reached for a failure and for a cancel. Both keep the dialog open for another try,
            // but only a failure shows a message.
            progress_->setValue(0);
            if (outcome->result == kv::tools::FeatureExportOutcome::Failed)
                UiSeam::messageBox(outcome->message, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
            return false;
        });
    // Keeps the dialog open as far as this call is concerned; the callback's true is what reports
    // a finished export.
    return false;
}
