/*
 * Sets up and runs one of five layer operations, writing its result to a new file. OnInitDialog
 * counts the map's layers by geometry, enables the operations they allow and restores the last
 * choices; OnOperation then filters the layer lists, and the layer handlers refresh the selection
 * boxes, fields and output path. OnOK checks the input, holds the tolerance in topology_ and runs
 * the operation in a job, or on the dialog's own thread when the data cannot be copied for
 * reading. Both ways finish in ended, which undoes the running state and decides whether the
 * dialog closes.
 */
#include "tools/CDlgGeoprocessing.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "app/DialogIconSet.h"
#include "common/controls/CLayerComboBox.h"
#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/files/OutputPaths.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/ValueStore.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/formats/DataFormats.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/CDlgFieldStatistic.h"
#include "tools/ClipFeatures.h"
#include "tools/ReadingCopy.h"
#include "tools/DissolveFeatures.h"
#include "tools/GeoprocessingTipPicture.h"
#include "tools/MergeFeatures.h"
#include "tools/OverlayFeatures.h"
#include "tools/ToolControlsWhileRunning.h"
#include "tools/TopologyTolerance.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

constexpr int kGeoFirstOperationRadio = 6702;
constexpr int kGeoTipPicture = 1011;
constexpr int kGeoTipText = 1230;
constexpr int kGeoInputCombo = 1138;
constexpr int kGeoInputSelected = 6709;
constexpr int kGeoFieldLabel = 6711;
constexpr int kGeoFieldCombo = 1231;
constexpr int kGeoStatisticsButton = 6710;
constexpr int kGeoOperationCombo = 1139;
constexpr int kGeoOperationSelected = 6713;
constexpr int kGeoToleranceEdit = 1013;
constexpr int kGeoOutputEdit = 1234;
constexpr int kGeoBrowse = 1233;
constexpr int kGeoProgress = 1237;
constexpr int kGeoAllKinds = CLayerComboBox::kPoint | CLayerComboBox::kLine | CLayerComboBox::kPolygon;

struct GeoOperationSetting {
    const char* caption;
    uint32_t tip;
    const char* suffix;
};

// Indexed by the Operation enum and by radios_, so the order must stay Dissolve, Merge, Clip,
// Intersect, Union. The suffix goes into the proposed file name.
const GeoOperationSetting kGeoOperations[] = {
    {"&Dissolve", IDS_DISSOLVE_AGGREGATES_FEATURES_THAT_HAVE, "_Dissolve"},
    {"&Merge", IDS_MERGE_APPENDS_THE_FEATURES_OF, "_Merge"},
    {"&Clip", IDS_CLIP_USES_A_CLIP_LAYER, "_Clip"},
    {"&Intersect", IDS_INTERSECT_CUTS_AN_INPUT_LAYER, "_Intersect"},
    {"&Union", IDS_UNION_COMBINES_FEATURES_OF_AN, "_Union"},
};

ComPtr<IFeatureLayer> geoLayerOf(const CLayerComboBox* box)
{
    return kv::com::query<IFeatureLayer>(box->GetComboLayer());
}

// Returns -1 for a layer that offers no selection, as against 0 for one with nothing selected; the
// callers leave their check box alone on -1.
int geoSelectedCount(IFeatureLayer* layer)
{
    auto selection = kv::com::query<IFeatureSelection>(layer);
    return selection ? selection->count() : -1;
}

// The filter bit of a layer's geometry kind.
int geoFilterOfKind(int32_t kind)
{
    return kind == kGeometryPoint ? CLayerComboBox::kPoint
           : kind == kGeometryLine ? CLayerComboBox::kLine
           : kind == kGeometryPolygon ? CLayerComboBox::kPolygon
                                      : 0;
}

// Asks for IUnknown because COM gives the same IUnknown pointer for an object whichever interface
// one starts from. The address is kept without a reference and may be reused by a later object,
// which is why the name goes with it.
CDlgGeoprocessing::LayerIdentity geoIdentityOf(IMapLayer* layer)
{
    if (!layer) return {};
    return {kv::com::query<IUnknown>(layer).get(), layer->name()};
}

// The entry of the list that is the remembered layer; -1 when the map no longer has it.
int geoFindRemembered(const CLayerComboBox* box, const CDlgGeoprocessing::LayerIdentity& remembered)
{
    // An empty identity, as stored for the operation layer of a Dissolve, matches nothing.
    if (!remembered.address) return -1;
    for (int i = 0; i < box->count(); ++i) {
        const CDlgGeoprocessing::LayerIdentity here = geoIdentityOf(box->GetLayerAt(i).get());
        if (here.address == remembered.address && here.name == remembered.name) return i;
    }
    return -1;
}

}  // namespace

CDlgGeoprocessing::CDlgGeoprocessing(IMap* map, double metresPerMapUnit, QWidget* parent)
    : CToolRunDialog(IDD_GEOPROCESSING, parent), map_(map), metresPerMapUnit_(metresPerMapUnit),
      picture_(new CGeoprocessingTipPicture(this)), tip_(new QLabel(this)),
      input_(new CLayerComboBox(this)),
      inputSelected_(new QCheckBox(QStringLiteral("U&se selected features only"), this)),
      fieldLabel_(new QLabel(QStringLiteral("&Field:"), this)), field_(new QComboBox(this)),
      statisticsButton_(new QPushButton(QStringLiteral("Fie&ld Statistics..."), this)),
      operationLayer_(new CLayerComboBox(this)),
      operationSelected_(new QCheckBox(QStringLiteral("Us&e selected features only"), this)),
      tolerance_(new QLineEdit(this)), output_(new QLineEdit(this)), browse_(new QPushButton(this)),
      progress_(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Geoprocessing Tool"));
    auto* radios = new QButtonGroup(this);
    auto* operation = new QGroupBox(QStringLiteral("Operation"), this);
    auto* operationLay = new QHBoxLayout(operation);
    for (int i = 0; i < 5; ++i) {
        radios_[i] = new QRadioButton(QString::fromLatin1(kGeoOperations[i].caption), this);
        setControlId(radios_[i], kGeoFirstOperationRadio + i);
        radios->addButton(radios_[i], i);
        operationLay->addWidget(radios_[i]);
        // clicked is not sent by setChecked, so OnInitDialog has to call OnOperation itself after
        // ticking a button.
        connect(radios_[i], &QRadioButton::clicked, this, [this, i] { OnOperation(i); });
    }
    tip_->setWordWrap(true);
    tip_->setMinimumHeight(48);
    const std::pair<QWidget*, int> ids[] = {
        {picture_, kGeoTipPicture},
        {tip_, kGeoTipText},
        {input_, kGeoInputCombo},
        {inputSelected_, kGeoInputSelected},
        {fieldLabel_, kGeoFieldLabel},
        {field_, kGeoFieldCombo},
        {statisticsButton_, kGeoStatisticsButton},
        {operationLayer_, kGeoOperationCombo},
        {operationSelected_, kGeoOperationSelected},
        {tolerance_, kGeoToleranceEdit},
        {output_, kGeoOutputEdit},
        {browse_, kGeoBrowse},
        {progress_, kGeoProgress}};
    for (const auto& [w, id] : ids) setControlId(w, id);
    fieldLabel_->setBuddy(field_);
    // The tolerance is proposed, not edited: hidden as in the dialog's design.
    tolerance_->setVisible(false);
    tolerance_->setEnabled(false);
    browse_->setIcon(LoadIconFromIconSet(kBrowseIcon));
    if (browse_->icon().isNull()) browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(QStringLiteral("Browse"));

    auto* tip = new QGroupBox(QStringLiteral("Tip"), this);
    auto* tipLay = new QHBoxLayout(tip);
    tipLay->addWidget(picture_);
    tipLay->addWidget(tip_, 1);
    auto* input = new QGroupBox(QStringLiteral("Input Layer"), this);
    auto* inputLay = new QGridLayout(input);
    inputLay->addWidget(input_, 0, 0, 1, 3);
    inputLay->addWidget(inputSelected_, 1, 0, 1, 3);
    inputLay->addWidget(fieldLabel_, 2, 0);
    inputLay->addWidget(field_, 2, 1);
    inputLay->addWidget(statisticsButton_, 2, 2);
    auto* opLayer = new QGroupBox(QStringLiteral("Operation Layer"), this);
    auto* opLay = new QVBoxLayout(opLayer);
    opLay->addWidget(operationLayer_);
    opLay->addWidget(operationSelected_);
    auto* output = new QGroupBox(QStringLiteral("Output Layer"), this);
    auto* outputLay = new QHBoxLayout(output);
    outputLay->addWidget(output_);
    outputLay->addWidget(browse_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgGeoprocessing::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgGeoprocessing::reject);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    connect(statisticsButton_, &QPushButton::clicked, this, [this] { OnFieldStatistics(); });
    // activated comes only from a choice by the user, not from setCurrentIndex, so code that
    // changes the index must call the handler itself.
    connect(input_, qOverload<int>(&QComboBox::activated), this, [this] { OnInputLayerChanged(); });
    connect(operationLayer_, qOverload<int>(&QComboBox::activated), this, [this] { OnOperationLayerChanged(); });

    auto* lay = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{operation, tip, input, opLayer, tolerance_, output, progress_, box})
        lay->addWidget(w);
    setMinimumWidth(480);
}

bool CDlgGeoprocessing::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    for (CLayerComboBox* box : {input_, operationLayer_}) {
        box->SetMap(map_.get());
        box->useName = 1;
    }
    // Must come before the choice of operation: the isEnabled test below and the Merge filter in
    // OnOperation both rest on these counts.
    UpdateOperationButtons();
    // The last operation is taken up only if it is in range and its button is enabled; a first run
    // (operation -1) or a map that lost its layers falls back to Dissolve.
    const Choices* last = remembered_;
    const int operation = last && last->operation >= Dissolve && last->operation <= Union &&
                                  radios_[last->operation]->isEnabled()
                              ? last->operation
                              : Dissolve;
    radios_[operation]->setChecked(true);
    OnOperation(operation);
    // The last run's layers where the map still has them, wherever they now stand in the lists.
    if (last && last->operation == operation) {
        if (const int i = geoFindRemembered(input_, last->input); i >= 0) {
            input_->setCurrentIndex(i);
            // This clears statistics_ and, for Dissolve, refills the field list, so the remembered
            // field and statistics are put back after it.
            OnInputLayerChanged();
        }
        if (operation == Dissolve) {
            if (field_->findText(last->field) >= 0) field_->setCurrentText(last->field);
            // Statistics belong to the fields of one layer, so they return only when the
            // remembered layer is really the one chosen now.
            if (geoIdentityOf(input_->GetComboLayer().get()).address == last->input.address)
                statistics_ = last->statistics;
        } else if (const int j = geoFindRemembered(operationLayer_, last->other); j >= 0) {
            operationLayer_->setCurrentIndex(j);
            OnOperationLayerChanged();
        }
    }
    progress_->setRange(0, 100);
    progress_->setValue(0);
    tolerance_->setText(TopologyToleranceText(metresPerMapUnit_));
    return true;
}

void CDlgGeoprocessing::UpdateOperationButtons()
{
    pointLayers_ = lineLayers_ = polygonLayers_ = 0;
    LayerArray layers;
    if (auto group = kv::com::query<ILayerGroup>(map_)) CollectLayers(group.get(), layers, true, false, true);
    for (const auto& layer : layers) {
        auto fl = kv::com::query<IFeatureLayer>(layer);
        if (!fl) continue;
        switch (fl->geometryKind()) {
        case kGeometryPoint: ++pointLayers_; break;
        case kGeometryLine: ++lineLayers_; break;
        case kGeometryPolygon: ++polygonLayers_; break;
        default: break;
        }
    }
    const int features = pointLayers_ + lineLayers_ + polygonLayers_;
    radios_[Dissolve]->setEnabled(features >= 1);
    // Merge needs two layers of one geometry: a point and a line layer are not enough, two line
    // layers are.
    radios_[Merge]->setEnabled(pointLayers_ > 1 || lineLayers_ > 1 || polygonLayers_ > 1);
    // Clip needs a polygon layer to cut with and a second layer to be cut, which may itself be a
    // polygon layer.
    radios_[Clip]->setEnabled(features >= 2 && polygonLayers_ >= 1);
    radios_[Intersect]->setEnabled(features >= 2);
    radios_[Union]->setEnabled(polygonLayers_ >= 2);
}

void CDlgGeoprocessing::refillOperationCombo(int filter)
{
    // The layer chosen stays chosen when the new list has it.
    const ComPtr<IMapLayer> chosen = operationLayer_->GetComboLayer();
    // Keeps the refill silent, so a caller that needs the selection box brought up to date calls
    // OnOperationLayerChanged afterwards.
    const QSignalBlocker quiet(operationLayer_);
    operationLayer_->filter = filter;
    operationLayer_->FillLayerCombo();
    // A negative SelectLayer result means the new filter shut the old layer out; the first entry
    // is taken then, or -1 for an empty list.
    if (!chosen || operationLayer_->SelectLayer(chosen.get()) < 0)
        operationLayer_->setCurrentIndex(operationLayer_->count() > 0 ? 0 : -1);
}

// Switches the dialog to one operation: tip, input list, operation list, then the fields and the
// output path. The input list goes first because for Merge the operation list depends on the layer
// chosen there.
void CDlgGeoprocessing::OnOperation(int operation)
{
    operation_ = operation;
    picture_->setTipOperation(operation);
    tip_->setText(LoadLocalizedString(kGeoOperations[operation].tip));
    if (operation == Merge && pointLayers_ + lineLayers_ + polygonLayers_ == 0) UpdateOperationButtons();
    int inputFilter = kGeoAllKinds;
    // Merge offers only geometries with at least two layers, so that a partner exists for each
    // input: with two polygon layers and one line layer, only polygons are listed.
    if (operation == Merge)
        inputFilter = (pointLayers_ > 1 ? CLayerComboBox::kPoint : 0) | (lineLayers_ > 1 ? CLayerComboBox::kLine : 0) |
                      (polygonLayers_ > 1 ? CLayerComboBox::kPolygon : 0);
    else if (operation == Union)
        inputFilter = CLayerComboBox::kPolygon;
    {
        const ComPtr<IMapLayer> chosen = input_->GetComboLayer();
        const QSignalBlocker quiet(input_);
        input_->filter = inputFilter;
        input_->FillLayerCombo();
        if (!chosen || input_->SelectLayer(chosen.get()) < 0) input_->setCurrentIndex(input_->count() > 0 ? 0 : -1);
    }
    OnInputLayerChanged();
    switch (operation) {
    case Dissolve:
        operationLayer_->setCurrentIndex(-1);
        operationLayer_->setEnabled(false);
        operationSelected_->setEnabled(false);
        FillDissolveFields();
        break;
    case Merge:
        // Its filter was set from the input layer's kind just now.
        operationLayer_->setEnabled(true);
        if (operationLayer_->currentIndex() < 0) operationLayer_->setCurrentIndex(operationLayer_->count() > 0 ? 0 : -1);
        OnOperationLayerChanged();
        DisableDissolveFields();
        break;
    case Clip:
    case Intersect:
        operationLayer_->setEnabled(true);
        refillOperationCombo(operation == Clip ? CLayerComboBox::kPolygon : kGeoAllKinds);
        OnOperationLayerChanged();
        DisableDissolveFields();
        break;
    case Union:
        operationLayer_->setEnabled(true);
        refillOperationCombo(CLayerComboBox::kPolygon);
        operationSelected_->setEnabled(true);
        DisableDissolveFields();
        break;
    default: break;
    }
    // Called again here because OnInputLayerChanged returns before this step when there is no
    // feature layer or no selection to count.
    UpdateDefaultOutputPath();
}

// Brings everything that depends on the input layer into line: the field list for Dissolve, the
// partner list for Merge, then the selection box, output path and statistics. OnInitDialog and
// OnOperation call it too, since their own changes of the index do not reach it.
void CDlgGeoprocessing::OnInputLayerChanged()
{
    ComPtr<IFeatureLayer> layer = geoLayerOf(input_);
    if (!layer) return;
    if (operation_ == Dissolve) {
        FillDissolveFields();
    } else if (operation_ == Merge) {
        // Both layers of a merge must have the same geometry, so the operation list follows the
        // input layer's. A kind without a filter bit gives 0 and leaves the list as it was.
        if (const int bit = geoFilterOfKind(layer->geometryKind())) refillOperationCombo(bit);
        OnOperationLayerChanged();
    }
    const int selected = geoSelectedCount(layer.get());
    if (selected < 0) return;
    // A selection is taken as wanted: with 3 features selected the box is enabled and ticked, with
    // none it is disabled and cleared.
    inputSelected_->setEnabled(selected > 0);
    inputSelected_->setChecked(selected > 0);
    UpdateDefaultOutputPath();
    // The next Field Statistics dialog starts from fresh records.
    statistics_.clear();
}

void CDlgGeoprocessing::OnOperationLayerChanged()
{
    ComPtr<IFeatureLayer> layer = geoLayerOf(operationLayer_);
    const int selected = layer ? geoSelectedCount(layer.get()) : -1;
    if (selected < 0) return;
    operationSelected_->setEnabled(selected > 0);
    operationSelected_->setChecked(selected > 0);
}

// Lists the fields in table order and chooses the first, so an earlier choice of field is lost on
// each refill. If the layer gives no fields, the controls stay as they are.
void CDlgGeoprocessing::FillDissolveFields()
{
    ComPtr<IFields> fields = GetLayerFields(input_->GetComboLayer().get());
    if (!fields) return;
    field_->setEnabled(true);
    statisticsButton_->setEnabled(true);
    fieldLabel_->setEnabled(true);
    field_->clear();
    for (int32_t i = 0; i < fields->count(); ++i) field_->addItem(QString::fromStdString(fields->field(i)->name()));
    field_->setCurrentIndex(field_->count() > 0 ? 0 : -1);
}

void CDlgGeoprocessing::DisableDissolveFields()
{
    field_->clear();
    field_->setEnabled(false);
    statisticsButton_->setEnabled(false);
    fieldLabel_->setEnabled(false);
}

// Overwrites whatever stands in the output box, a typed path included, when the operation or input
// layer changes. For Clip the proposal is built with _Clip and .kvg.
void CDlgGeoprocessing::UpdateDefaultOutputPath()
{
    ComPtr<IMapLayer> layer = input_->GetComboLayer();
    output_->setText(
        MakeDefaultOutputPath(layer.get(), QStringLiteral(".kvg"), QString::fromLatin1(kGeoOperations[operation_].suffix)));
}

void CDlgGeoprocessing::OnBrowse()
{
    const QString chosen = AskOutputFeatureFileFor(output_->text());
    if (!chosen.isEmpty()) output_->setText(chosen);
}

void CDlgGeoprocessing::OnFieldStatistics()
{
    ComPtr<IMapLayer> layer = input_->GetComboLayer();
    if (!layer) return;
    ComPtr<IFields> fields = GetLayerFields(layer.get());
    if (!fields) return;
    // One entry per field, in field order, because CDlgFieldStatistic matches its rows to the
    // fields by index. A list already made is kept, so opening the dialog again shows the earlier
    // ticks.
    if (statistics_.empty())
        for (int32_t i = 0; i < fields->count(); ++i) {
            kv::tools::FieldStatisticEntry e;
            e.field = QString::fromStdString(fields->field(i)->name());
            statistics_.push_back(e);
        }
    CDlgFieldStatistic dialog(this);
    dialog.SetSourceTable(fields.get());
    dialog.SetStatisticList(&statistics_);
    dialog.DoModal();
}

void CDlgGeoprocessing::setRunning(bool running)
{
    running_ = running;
    SetToolControlsRunning(this, progress_, running);
}

// All checks come before any state is changed, so each can leave with false, which keeps the
// dialog open. After them the tolerance, busy cursor and controls are switched on together, and
// ended must follow to switch them back.
bool CDlgGeoprocessing::OnOK()
{
    auto tell = [this](const QString& text) {
        UiSeam::messageBox(text, {}, kv::framework::MB_OK, this);
        return false;
    };
    ComPtr<IFeatureLayer> input = geoLayerOf(input_);
    if (!input || !input->featureClass() || !input->featureClass()->fields())
        return tell(QStringLiteral("Choose an input layer whose data can be read."));
    ComPtr<IFeatureLayer> other = geoLayerOf(operationLayer_);
    if (operation_ != Dissolve && (!other || !other->featureClass() || !other->featureClass()->fields()))
        return tell(QStringLiteral("Choose an operation layer whose data can be read."));
    const QString path = output_->text().trimmed();
    if (path.isEmpty()) return tell(QStringLiteral("Enter the path of the output file."));
    // Negative results turn the path down: -1 and -2 have messages of their own, any other gets
    // the general text. Zero or more lets the run go on.
    const int used = FindLayerByDataSource(path.toStdString(), map_.get());
    if (used == -1) return tell(LoadLocalizedString(IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA));
    if (used == -2) return tell(LoadLocalizedString(IDS_DBF_FILE_SHARING_VIOLATION_PLEASE));
    if (used < 0) return tell(QStringLiteral("%1 cannot be used as the output file.").arg(path));
    if (operation_ == Dissolve) {
        if (kv::engine::dataFormats().is(QFile::encodeName(path).toStdString(), "kvg") &&
            input->geometryKind() == kGeometryPoint)
            return tell(LoadLocalizedString(IDS_KVG_FORMAT_DOESNT_SUPPORT_MULTI));
    } else if (kv::com::query<IUnknown>(input).get() == kv::com::query<IUnknown>(other).get()) {
        // The two layers are compared through IUnknown, the pointer COM keeps equal for one
        // object, so a layer cannot be combined with itself.
        return tell(LoadLocalizedString(IDS_CONFLICTS_OCCURRED_IN_THE_OPERATION));
    }

    // The operations snap to the tolerance of this run, set from here until
    // the run's end is handled (or the dialog goes); the setting before it
    // comes back however the run ends.
    bool number = false;
    // Read in the C locale, so that 0.5 means the same where the user's locale writes 0,5. Text
    // that is no number gives a tolerance of 0.0.
    const double typed = QLocale::c().toDouble(tolerance_->text(), &number);
    ComPtr<ISpatialReference> dataSr;
    if (auto ds = kv::com::query<IVovDataset>(input->featureClass())) dataSr = ds->spatialReference();

    // A member rather than a local: OnOK returns while the job still runs, and a local would give
    // the old tolerance back too early.
    topology_ = std::make_unique<kv::values::ScopedStoredValue>(
        kv::values::kTopologyFuzzyTolerance, number ? ToleranceInDataUnits(typed, metresPerMapUnit_, dataSr.get()) : 0.0);
    showBusy(Qt::WaitCursor);
    progress_->setValue(0);
    // Cleared for each run, or a Cancel left from an earlier one could stop this one at its start.
    cancel_ = false;
    setRunning(true);
    using namespace kv::tools;
    // The job reads through copies with handles of their own, as background
    // drawing does, so that the map may still draw from the same data. Data
    // without such a copy (an edit session's) serves one thread only: the run
    // then reads it here, the dialog served between steps.
    ComPtr<IFeatureClass> inputClass = ReadingCopyOf(input->featureClass().get());
    ComPtr<IFeatureClass> otherClass = other ? ReadingCopyOf(other->featureClass().get()) : nullptr;
    // Both sources must have a copy for the job to be used. If only one has, both go back to the
    // original classes and the run stays on this thread.
    const bool apart = inputClass && (!other || otherClass);
    if (!apart) {
        inputClass = input->featureClass();
        otherClass = other ? other->featureClass() : nullptr;
    }
    ComPtr<IFeatureFilter> inputFilter, otherFilter;
    if (inputSelected_->isChecked())
        if (auto s = kv::com::query<IFeatureSelection>(input)) inputFilter = GetSelectionFilter(s.get());
    if (other && operationSelected_->isChecked())
        if (auto s = kv::com::query<IFeatureSelection>(other)) otherFilter = GetSelectionFilter(s.get());
    // The run holds what its sources point at.
    const auto run = [inputClass, otherClass, inputFilter, otherFilter, path, operation = operation_,
                      field = field_->currentText(),
                      statistics = PlanDissolveStatistics(statistics_)](const GeoControl& control) {
        // GeoSource takes bare pointers. The lambda's captured ComPtrs keep the objects alive, and
        // the field name and statistics were copied too, so the job touches no control of the
        // dialog.
        const GeoSource a{inputClass.get(), inputFilter.get()};
        const GeoSource b{otherClass.get(), otherFilter.get()};
        GeoOutcome outcome;
        // An exception becomes a Failed outcome with its text, so that ended still runs and
        // restores the controls and the tolerance.
        try {
            switch (operation) {
            case Dissolve: outcome = DissolveFeatures({a, field, statistics, path}, control); break;
            case Merge: outcome = MergeFeatures({a, b, path}, control); break;
            case Clip: outcome = ClipFeatures({a, b, path}, control); break;
            case Intersect: outcome = OverlayFeatures({OverlayKind::Intersect, a, b, path}, control); break;
            case Union: outcome = OverlayFeatures({OverlayKind::Union, a, b, path}, control); break;
            default: break;
            }
        } catch (const std::exception& e) {
            outcome.result = GeoOutcome::Failed;
            outcome.message = QString::fromStdString(kv::com::errorText(e));
        }
        return outcome;
    };
    if (!apart) {
        GeoControl control;
        control.cancel = &cancel_;
        QProgressBar* bar = progress_;
        // Each progress step also serves the dialog's events, which is how a press of Cancel can
        // get through while this thread is busy.
        control.progress = [bar, serve = servingTick()](int p) {
            bar->setValue(p);
            serve();
        };
        const GeoOutcome outcome = run(control);
        return ended(outcome, cancel_.load());
    }
    // The dialog answers Cancel and shows the progress while the job runs.
    auto outcome = std::make_shared<GeoOutcome>();
    // The outcome is shared because both lambdas outlive this call: the job fills it in, and the
    // end handler reads it once the job is over.
    runInJob(
        progress_,
        [run, outcome](kv::engine::JobControl& job) {
            GeoControl control;
            control.cancel = job.cancelFlag();
            control.progress = [&job](int p) { job.progress(p); };
            *outcome = run(control);
        },
        [this, outcome](const kv::engine::JobEnd& end) {
            if (end.error) {
                outcome->result = GeoOutcome::Failed;
                outcome->message = end.message();
            }
            return ended(*outcome, end.cancelled);
        });
    // The job has only been started, so the dialog must stay open; ended gives the real answer
    // through the end handler.
    return false;
}

bool CDlgGeoprocessing::ended(const kv::tools::GeoOutcome& outcome, bool cancelled)
{
    // These three undo what OnOK switched on, and come before any message or return, so every way
    // out leaves the dialog ready and the stored tolerance restored.
    endBusy();
    topology_.reset();
    setRunning(false);
    // Written: what it tells of repaired shapes, if anything.
    const QString& message = outcome.message;
    if (outcome.result == kv::tools::GeoOutcome::Written) {
        written_ = output_->text().trimmed();
        // Choices are kept only after a written file, so a failed or cancelled run leaves the
        // earlier ones in place. Dissolve stores an empty operation layer.
        if (remembered_) {
            remembered_->operation = operation_;
            remembered_->input = geoIdentityOf(input_->GetComboLayer().get());
            remembered_->other = operation_ == Dissolve ? LayerIdentity{} : geoIdentityOf(operationLayer_->GetComboLayer().get());
            remembered_->field = field_->currentText();
            remembered_->statistics = statistics_;
        }
        progress_->setValue(progress_->maximum());
        if (!message.isEmpty()) UiSeam::messageBox(message, {}, kv::framework::MB_OK | kv::framework::MB_ICONINFORMATION, this);
        return true;
    }
    // A failure stays a failure, told, though Cancel was pressed after it.
    if (outcome.result == kv::tools::GeoOutcome::Cancelled || (cancelled && outcome.result != kv::tools::GeoOutcome::Failed)) {
        // Stopped by Cancel: nothing of the output is left; the dialog ends.
        CToolRunDialog::OnCancel();
        return false;
    }
    // A failure leaves the dialog open for another try with the bar back at zero; a missing
    // message is replaced by the file sharing text.
    progress_->setValue(0);
    UiSeam::messageBox(message.isEmpty() ? LoadLocalizedString(IDS_DBF_FILE_SHARING_VIOLATION_PLEASE) : message, {},
                       kv::framework::MB_OK, this);
    return false;
}
