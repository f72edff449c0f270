/*
 * Lets the user pair a target layer with a join layer, picks the option page for their geometry
 * kinds and runs the join. A change of target refills the join list without that layer and
 * proposes an output path, then falls through to the join handler, which sets the page and the OK
 * button. OnOK checks the pair and the path and fills a request. It runs in a job when both layers
 * give reading copies, otherwise directly on the layers' own data, and both ways finish in the
 * same closing function.
 */
#include "tools/CDlgSpatialJoin.h"

#include <QApplication>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <memory>

#include "common/controls/CLayerComboBox.h"
#include "common/files/OutputPaths.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMapLayer.h"
#include "engine/formats/DataFormats.h"
#include "platform/com/Activation.h"
#include "platform/com/AsciiChars.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/BrowseButton.h"
#include "tools/CDlgSpatialJoinOP.h"
#include "tools/ReadingCopy.h"
#include "tools/SpatialJoin.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Assigned by setControlId in the constructor. The output edit and its browse button carry the
// same numbers, 1234 and 1074, as in the grid dialog.
constexpr int kJoinCombo = 1012;
constexpr int kSourceCombo = 1013;
constexpr int kJoinOutput = 1234;
constexpr int kJoinBrowse = 1074;
constexpr int kJoinProgress = 1278;
constexpr int kJoinLoad = 1075;

ComPtr<IFeatureLayer> featureLayerIn(const CLayerComboBox* box)
{
    // Looked up from the combo at each use rather than stored, so the handlers and OnOK cannot
    // work on a layer that is no longer selected.
    return kv::com::query<IFeatureLayer>(box->GetComboLayer());
}

// What names a layer's data: its data source, else its name.
std::string dataNameOf(IFeatureLayer* layer)
{
    // The layer's data source is that of its class (or its raster).
    if (std::string p; GetLayerDataSource(layer, p) >= 0 && !p.empty()) return p;
    // Reached when the source lookup gives a negative result or an empty path. OnOK compares these
    // names to keep data from being joined to itself.
    auto named = kv::com::query<IMapLayer>(layer);
    return named ? named->name() : std::string();
}

}  // namespace

CDlgSpatialJoin::CDlgSpatialJoin(IMap* map, QWidget* parent)
    : CToolRunDialog(IDD_SPATIAL_JOIN, parent), map_(map), join_(new CLayerComboBox(this)),
      source_(new CLayerComboBox(this)), output_(new QLineEdit(this)), browse_(new QPushButton(this)),
      load_(new QPushButton(this)), pages_(new QStackedWidget(this)), progress_(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Spatial Join"));
    setControlId(join_, kJoinCombo);
    setControlId(source_, kSourceCombo);
    setControlId(output_, kJoinOutput);
    setControlId(browse_, kJoinBrowse);
    setControlId(progress_, kJoinProgress);
    setControlId(load_, kJoinLoad);
    ShowAsBrowseButton(browse_);
    ShowAsBrowseButton(load_);
    load_->setToolTip(QStringLiteral("Load a join layer from files"));
    // The index given to a page is also its place in pageList_ and in the stack. JoinPageIndex
    // answers with it and JoinRelationOf takes it, so the three must keep the same order.
    for (int i = 0; i < 9; ++i) {
        auto* page = new CDlgSpatialJoinOP(i, pages_);
        pageList_.push_back(page);
        pages_->addWidget(page);
    }
    // Hidden until OnJoinChanged has a pair of layers with a page of its own.
    pages_->setVisible(false);

    auto* layers = new QGroupBox(QStringLiteral("Layers"), this);
    auto* layersLay = new QGridLayout(layers);
    // On screen source_ is the target, the layer that gets the values, and join_ is the layer that
    // supplies them.
    auto* sourceLabel = new QLabel(QStringLiteral("&Target layer (gets the joined values):"), this);
    sourceLabel->setBuddy(source_);
    auto* joinLabel = new QLabel(QStringLiteral("&Join layer:"), this);
    joinLabel->setBuddy(join_);
    layersLay->addWidget(sourceLabel, 0, 0);
    layersLay->addWidget(source_, 1, 0);
    layersLay->addWidget(joinLabel, 2, 0);
    layersLay->addWidget(join_, 3, 0);
    layersLay->addWidget(load_, 3, 1);
    auto* output = new QGroupBox(QStringLiteral("Output"), this);
    auto* outputLay = new QHBoxLayout(output);
    outputLay->addWidget(output_);
    outputLay->addWidget(browse_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    setControlId(ok_, 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgSpatialJoin::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgSpatialJoin::reject);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(load_, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(source_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnSourceChanged(); });
    connect(join_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnJoinChanged(); });

    auto* lay = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{layers, pages_, output, progress_, box}) lay->addWidget(w);
    setMinimumWidth(480);
}

bool CDlgSpatialJoin::OnInitDialog()
{
    CToolRunDialog::OnInitDialog();
    progress_->setRange(0, 100);
    progress_->setValue(0);
    for (CLayerComboBox* c : {join_, source_}) {
        // Filling the combos would otherwise run the change handlers while one list is still
        // empty.
        const QSignalBlocker quiet(c);
        c->filter = CLayerComboBox::kPoint | CLayerComboBox::kLine | CLayerComboBox::kPolygon;
        c->SetMap(map_.get());
        c->FillLayerCombo();
        c->setCurrentIndex(0);
    }
    // Called by hand because the signals were blocked. It fills the join list a second time, now
    // without the selected target, and sets the page and the OK button.
    OnSourceChanged();
    return true;
}

void CDlgSpatialJoin::OnSourceChanged()
{
    ComPtr<IFeatureLayer> source = featureLayerIn(source_);
    // Has to be set before the refill below, which builds the list that leaves this layer out.
    join_->excludedLayer = kv::com::query<IMapLayer>(source);
    // A new target replaces the whole output path, including one typed by hand.
    if (source) output_->setText(MakeDefaultOutputPath(source.get(), QStringLiteral(".kvg"), QStringLiteral("_Join")));
    {
        // Keeps the refill from running OnJoinChanged on a half-built list; it is called once
        // afterwards. The join choice goes back to the first entry.
        const QSignalBlocker quiet(join_);
        join_->FillLayerCombo();
        join_->setCurrentIndex(0);
    }
    OnJoinChanged();
}

void CDlgSpatialJoin::OnJoinChanged()
{
    ComPtr<IFeatureLayer> source = featureLayerIn(source_);
    ComPtr<IFeatureLayer> join = featureLayerIn(join_);
    if (!source || !join) {
        ok_->setEnabled(false);
        return;
    }
    ok_->setEnabled(true);
    // page_ starts at -1 and stays there until a pair of geometry kinds has a page; OnOK refuses
    // to run before that.
    const int page = kv::tools::JoinPageIndex(source->geometryKind(), join->geometryKind());
    if (page >= 0) page_ = page;
    if (page_ >= 0) {
        pages_->setCurrentIndex(page_);
        pages_->setVisible(true);
    }
}

void CDlgSpatialJoin::OnBrowse()
{
    const QString chosen = AskOutputFeatureFileFor(output_->text());
    if (!chosen.isEmpty()) output_->setText(chosen);
}

void CDlgSpatialJoin::OnLoad()
{
    kv::framework::FileDialogRequest request;
    request.open = true;
    request.multiple = true;
    request.filter = QString::fromStdString(kv::engine::dataFormats().openFilter());
    request.dialogId = IDD_SPATIAL_JOIN;
    const kv::framework::FileDialogResult chosen = UiSeam::fileDialog(request, this);
    if (!chosen.accepted) return;
    // Each point, line or polygon data set becomes a layer of the join list
    // only (the map is not changed); anything else is named in the message.
    QStringList skipped;
    {
        // Selecting a layer for every file would run OnJoinChanged each time; the one call at the
        // end covers them together.
        const QSignalBlocker quiet(join_);
        for (const QString& path : chosen.files) {
            ComPtr<IFeatureClass> fc;
            // A file that cannot be opened is handled like one without usable shapes: the null
            // class gives kGeometryNone, and the path lands in the skipped list while the loop
            // goes on.
            try {
                fc = kv::engine::openFeatureClass(path.toStdString());
            } catch (const std::exception&) {
                fc = nullptr;
            }
            const int32_t kind = fc ? fc->geometryKind() : kGeometryNone;
            if (kind != kGeometryPoint && kind != kGeometryLine && kind != kGeometryPolygon) {
                skipped << path;
                continue;
            }
            auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
            layer->setFeatureClass(fc.get());
            auto named = layer.query<IMapLayer>();
            // Drops the folder and the last extension: "roads.north.kvg" becomes "roads.north".
            named->setName(QFileInfo(path).completeBaseName().toStdString());
            named->setTitle(named->name());
            join_->AddLayer(named.get());
            // With several files chosen, the last one loaded ends up as the selected join layer.
            join_->SelectLayer(named.get());
        }
    }
    if (!skipped.isEmpty())
        UiSeam::messageBox(QStringLiteral("These files hold no point, line or polygon features:\n%1").arg(skipped.join('\n')),
                           {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
    OnJoinChanged();
}

bool CDlgSpatialJoin::OnOK()
{
    if (page_ < 0) return false;
    // Returns false so that a check can show its message and leave OnOK in one statement.
    const auto tell = [this](const QString& text) {
        UiSeam::messageBox(text, {}, kv::framework::MB_OK, this);
        return false;
    };
    const QString path = output_->text().trimmed();
    // The same two answers as in the grid dialog, but here OnOK returns false after the message,
    // so another path can be entered.
    const int used = FindLayerByDataSource(path.toStdString(), map_.get());
    if (used == -1 || used == -2)
        return tell(LoadLocalizedString(used == -1 ? IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA
                                                   : IDS_DBF_FILE_SHARING_VIOLATION_PLEASE));
    ComPtr<IFeatureLayer> source = featureLayerIn(source_);
    ComPtr<IFeatureLayer> join = featureLayerIn(join_);
    if (!source || !join || !source->featureClass() || !join->featureClass()) return false;
    // The join list leaves out the target layer itself, yet a second layer or a loaded file can
    // stand on the same data, so the data names are compared as well.
    if (dataNameOf(source.get()) == dataNameOf(join.get()))
        return tell(LoadLocalizedString(IDS_CONFLICTS_OCCURRED_IN_THE_OPERATION));
    // With no features on one side there is nothing to join, and the run ends without a message.
    if (source->featureClass()->featureCount(nullptr) == 0 || join->featureClass()->featureCount(nullptr) == 0)
        return false;
    // Multipoint targets cannot go to this format. The ending is compared without regard to case,
    // so "OUT.KVG" is refused too.
    if (source->featureClass()->isMultiPoint() && kv::com::asciiEndsWithNoCase(path.toStdString(), ".kvg"))
        return tell(LoadLocalizedString(IDS_OUTPUT_LAYER_FORMAT_DOES_NOT));

    const CDlgSpatialJoinOP* page = pageList_[size_t(page_)];
    // Both copies are needed for the job. If one is null, the other goes unused and the request
    // points at the layers' own classes.
    ComPtr<IFeatureClass> sourceReader = kv::tools::ReadingCopyOf(source->featureClass().get());
    ComPtr<IFeatureClass> joinReader = kv::tools::ReadingCopyOf(join->featureClass().get());
    // Data without reading copies (an edit session's) is joined here, the dialog waiting.
    const bool onWorker = sourceReader && joinReader;
    kv::tools::SpatialJoinRequest request;
    request.source = onWorker ? sourceReader.get() : source->featureClass().get();
    request.join = onWorker ? joinReader.get() : join->featureClass().get();
    request.outputPath = path;
    // The chosen mode has a meaning only together with its page, so both go into the relation.
    request.relation = kv::tools::JoinRelationOf(page_, page->GetJoinMode());
    request.statistics = page->GetStatisticsFlags();

    // Clears a cancel left from an earlier run, since the direct run below polls this very flag;
    // the job has its own.
    cancel_ = false;
    running_ = true;
    // Cancel and the progress bar are left out so that they keep working. The closing function
    // enables the same six widgets, so the two lists have to be changed together.
    for (QWidget* w : {static_cast<QWidget*>(join_), static_cast<QWidget*>(source_), static_cast<QWidget*>(output_),
                       static_cast<QWidget*>(browse_), static_cast<QWidget*>(ok_), static_cast<QWidget*>(pages_)})
        w->setEnabled(false);
    showBusy();
    // What the run came to, told after it; true when the output was written.
    const auto ended = [this, path, tell](const kv::tools::SpatialJoinOutcome& outcome) {
        // The busy state ends and the controls come back before any of the message boxes below
        // opens.
        endBusy();
        for (QWidget* w : {static_cast<QWidget*>(join_), static_cast<QWidget*>(source_), static_cast<QWidget*>(output_),
                           static_cast<QWidget*>(browse_), static_cast<QWidget*>(ok_), static_cast<QWidget*>(pages_)})
            w->setEnabled(true);
        running_ = false;
        switch (outcome.result) {
        case kv::tools::SpatialJoinOutcome::Written:
            // The count is filled in before the file name, so a percent sign in the name is not
            // taken for a place marker.
            if (outcome.repaired > 0)
                UiSeam::messageBox(
                    QStringLiteral("%1 invalid shape(s) (rings crossing or touching themselves) were repaired "
                                   "as GEOS MakeValid repairs them before they were compared. %2 keeps the "
                                   "target layer's shapes as they were.")
                        .arg(outcome.repaired)
                        .arg(QFileInfo(path).fileName()),
                    {}, kv::framework::MB_OK | kv::framework::MB_ICONINFORMATION, this);
            // Path and field names are recorded for a written output alone, so the caller finds
            // them unset after a first run that failed or was cancelled.
            written_ = path;
            displayNames_ = outcome.displayNames;
            return true;
        // After a failure the bar returns to 0 and the message is shown; the remaining outcomes
        // reset the bar silently.
        case kv::tools::SpatialJoinOutcome::Failed: progress_->setValue(0); return tell(outcome.message);
        default: progress_->setValue(0); return false;
        }
    };
    if (!onWorker) {
        // The dialog is served between steps: the bar moves and Cancel is heard.
        QProgressBar* bar = progress_;
        // The join finishes before this call returns, so passing the address of cancel_ and the
        // classes held by source and join is enough to keep them valid. The bar is set before the
        // dialog is served, so the new value can be painted in the same step.
        return ended(kv::tools::RunSpatialJoin(
            request,
            [bar, serve = servingTick()](int p) {
                bar->setValue(p);
                serve();
            },
            &cancel_));
    }
    // Joined in a job while the dialog answers; the job holds the reading
    // copies the request points at, and the outcome.
    auto outcome = std::make_shared<kv::tools::SpatialJoinOutcome>();
    runInJob(
        progress_,
        [request, sourceReader, joinReader, outcome](kv::engine::JobControl& control) {
            *outcome = kv::tools::RunSpatialJoin(
                request, [&control](int p) { control.progress(p); }, control.cancelFlag());
        },
        [ended, outcome](const kv::engine::JobEnd& end) {
            // An error that ended the job overwrites whatever outcome the join had left, and the
            // closing function then reports it like any other failure.
            if (end.error) {
                outcome->result = kv::tools::SpatialJoinOutcome::Failed;
                outcome->message = end.message();
            }
            return ended(*outcome);
        });
    // The job has only been started here; its result comes through the end handler.
    return false;
}
