/*
 * Collects the settings of a buffer run, checks them and carries the run out. Choosing a layer
 * resets the selection box, the allowed types, the output path and the field list, and
 * UpdateConverted keeps a line of text showing what the distance comes to in the layer's units.
 * OnOK stores the quality settings, refuses bad input and then takes one of two ways: a job when
 * the layer's data can be read through a separate copy, or a run on this thread that serves the
 * dialog between features. Both finish in ended, which restores the controls and decides what is
 * reported.
 */
#include "tools/CDlgBufferTool.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <cmath>
#include <memory>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/CNumEdit.h"
#include "common/controls/CLayerComboBox.h"
#include "common/data/FeatureAccess.h"
#include "common/files/OutputPaths.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/ValueStore.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"
#include "engine/data/FieldTypes.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/BrowseButton.h"
#include "tools/BufferDistance.h"
#include "tools/BufferFeatures.h"
#include "tools/ReadingCopy.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Ids given to the controls through setControlId. The OK and Cancel buttons get 1 and 2, and
// setRunning relies on the 2.
constexpr int kLayerCombo = 1239;
constexpr int kSelectedCheck = 4402;
constexpr int kValueRadio = 4404;
constexpr int kFieldRadio = 4405;
constexpr int kDistanceEdit = 1013;
constexpr int kFieldCombo = 1138;
constexpr int kUnitCombo = 1027;
constexpr int kNormalRadio = 4407;
constexpr int kOuterRadio = 4408;
constexpr int kInnerRadio = 4409;
constexpr int kBufferOutputEdit = 1017;
constexpr int kBufferBrowse = 1240;
constexpr int kDissolveCheck = 4411;
constexpr int kOptionCombo = 1139;
constexpr int kBufferProgress = 1241;
constexpr int kConvertedText = 4412;
// The row of decimal degrees in kUnitStrings, counted from 0. It must follow if the order of that
// table changes.
constexpr int kDecimalDegrees = 11;

// The unit texts in unit-code order.
constexpr uint32_t kUnitStrings[] = {IDS_UNKNOWN_UNITS, IDS_MILLIMETERS, IDS_CENTIMETERS, IDS_DECIMETERS,
                                     IDS_METERS,        IDS_KILOMETERS,  IDS_INCHES,      IDS_FEET,
                                     IDS_YARDS,         IDS_MILES,       IDS_NAUTICAL_MILES, IDS_DECIMAL_DEGREES,
                                     IDS_POINTS};

// Null when the chosen entry is not a feature layer; the callers test for it.
ComPtr<IFeatureLayer> featureLayerOf(const CLayerComboBox* box)
{
    return kv::com::query<IFeatureLayer>(box->GetComboLayer());
}

}  // namespace

// Builds and connects the controls; units, qualities and layers are filled in by OnInitDialog. The
// initial radio buttons are checked before the signals are connected, so no handler runs on
// half-filled lists.
CDlgBufferTool::CDlgBufferTool(IMap* map, int mapUnit, QWidget* parent)
    : CToolRunDialog(IDD_BUFFER, parent), map_(map), mapUnit_(mapUnit), layer_(new CLayerComboBox(this)),
      selectedOnly_(new QCheckBox(QStringLiteral("&Use selected features only"), this)),
      byValue_(new QRadioButton(QStringLiteral("&Value:"), this)),
      byField_(new QRadioButton(QStringLiteral("&Field:"), this)), distance_(new CNumEdit(this)),
      field_(new QComboBox(this)), unit_(new QComboBox(this)), converted_(new QLabel(this)),
      normal_(new QRadioButton(QStringLiteral("&Normal"), this)),
      outer_(new QRadioButton(QStringLiteral("&Outer"), this)),
      inner_(new QRadioButton(QStringLiteral("&Inner"), this)), output_(new QLineEdit(this)),
      browse_(new QPushButton(this)), dissolve_(new QCheckBox(QStringLiteral("&Dissolve output"), this)),
      option_(new QComboBox(this)), progress_(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Buffer"));
    // Lets a negative distance be typed.
    distance_->allowSign = true;
    const std::pair<QWidget*, int> ids[] = {
        {layer_, kLayerCombo},     {selectedOnly_, kSelectedCheck}, {byValue_, kValueRadio},
        {byField_, kFieldRadio},   {distance_, kDistanceEdit},      {field_, kFieldCombo},
        {unit_, kUnitCombo},       {normal_, kNormalRadio},         {outer_, kOuterRadio},
        {inner_, kInnerRadio},     {output_, kBufferOutputEdit},    {browse_, kBufferBrowse},
        {dissolve_, kDissolveCheck}, {option_, kOptionCombo},     {progress_, kBufferProgress},
        {converted_, kConvertedText}};
    for (const auto& [w, id] : ids) setControlId(w, id);
    ShowAsBrowseButton(browse_);
    // Two groups make each set of radio buttons exclusive on its own, so choosing a type never
    // clears the choice between value and field.
    auto* modes = new QButtonGroup(this);
    modes->addButton(byValue_);
    modes->addButton(byField_);
    auto* types = new QButtonGroup(this);
    for (QRadioButton* b : {normal_, outer_, inner_}) types->addButton(b);
    byValue_->setChecked(true);
    normal_->setChecked(true);

    auto* input = new QGroupBox(QStringLiteral("Input Layer"), this);
    auto* inputLay = new QVBoxLayout(input);
    inputLay->addWidget(layer_);
    inputLay->addWidget(selectedOnly_);
    auto* distance = new QGroupBox(QStringLiteral("Distance"), this);
    auto* distanceLay = new QGridLayout(distance);
    distanceLay->addWidget(byValue_, 0, 0);
    distanceLay->addWidget(distance_, 0, 1);
    distanceLay->addWidget(byField_, 1, 0);
    distanceLay->addWidget(field_, 1, 1);
    distanceLay->addWidget(new QLabel(QStringLiteral("Unit:"), this), 2, 0);
    distanceLay->addWidget(unit_, 2, 1);
    converted_->setWordWrap(true);
    converted_->setTextFormat(Qt::PlainText);
    distanceLay->addWidget(converted_, 3, 0, 1, 2);
    auto* type = new QGroupBox(QStringLiteral("Type"), this);
    auto* typeLay = new QHBoxLayout(type);
    for (QRadioButton* b : {normal_, outer_, inner_}) typeLay->addWidget(b);
    auto* output = new QGroupBox(QStringLiteral("Output"), this);
    auto* outputLay = new QGridLayout(output);
    outputLay->addWidget(output_, 0, 0);
    outputLay->addWidget(browse_, 0, 1);
    outputLay->addWidget(dissolve_, 1, 0, 1, 2);
    auto* optionLabel = new QLabel(QStringLiteral("O&ption:"), this);
    optionLabel->setBuddy(option_);
    outputLay->addWidget(optionLabel, 2, 0);
    outputLay->addWidget(option_, 3, 0, 1, 2);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    // setRunning finds the Cancel button by this id and leaves it enabled during a run.
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgBufferTool::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgBufferTool::reject);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    // One connection is enough for the pair: the buttons exclude each other, so checking the field
    // button unchecks this one and toggles it too.
    connect(byValue_, &QRadioButton::toggled, this, [this] { OnDistanceMode(); });
    connect(layer_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnLayerChanged(); });
    connect(distance_, &QLineEdit::textChanged, this, [this] { UpdateConverted(); });
    connect(unit_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateConverted(); });
    connect(field_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateConverted(); });

    auto* lay = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{input, distance, type, output, progress_, box}) lay->addWidget(w);
    // Wide enough to show an output path.
    setMinimumWidth(440);
}

// Fills the lists, then calls the handlers by hand to bring the other controls into line with the
// first layer.
bool CDlgBufferTool::OnInitDialog()
{
    CToolRunDialog::OnInitDialog();
    for (const uint32_t id : kUnitStrings) unit_->addItem(LoadLocalizedString(id));
    // The combo rows are the unit codes themselves, so the map's unit selects its row directly:
    // code 4 selects metres. A code outside the table falls back to row 0, unknown units.
    unit_->setCurrentIndex(mapUnit_ >= 0 && mapUnit_ < unit_->count() ? mapUnit_ : 0);
    // On a map in degrees the unit is fixed; on other maps it can be changed freely, to degrees as
    // well.
    if (unit_->currentIndex() == kDecimalDegrees) unit_->setEnabled(false);
    for (const uint32_t id : {IDS_QUALITY_BETTER, IDS_QUALITY_DEFAULT, IDS_QUALITY_PERFORMANCE})
        option_->addItem(LoadLocalizedString(id));
    // Row 1 is the default quality. OnOK passes the row number to BufferQualityOf, so the order of
    // the three texts above carries meaning.
    option_->setCurrentIndex(1);
    SetNumEditValue(distance_, 0);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    {
        // Filling the combo would otherwise run OnLayerChanged for rows that are just passing; it
        // is called once below, when the first row is set.
        const QSignalBlocker quiet(layer_);
        layer_->filter = CLayerComboBox::kPoint | CLayerComboBox::kLine | CLayerComboBox::kPolygon;
        layer_->SetMap(map_.get());
        layer_->FillLayerCombo();
        layer_->setCurrentIndex(0);
    }
    OnLayerChanged();
    // OnLayerChanged returns early when there is no layer, and this call still sets the distance
    // controls in that case.
    OnDistanceMode();
    return true;
}

// Resets everything that depends on the layer, including an output path the user has typed.
// Without a feature layer the controls keep their state.
void CDlgBufferTool::OnLayerChanged()
{
    ComPtr<IFeatureLayer> layer = featureLayerOf(layer_);
    if (!layer) return;
    auto selection = kv::com::query<IFeatureSelection>(layer);
    const bool selected = selection && selection->count() > 0;
    selectedOnly_->setEnabled(selected);
    // A layer with selected features starts with the box checked, so a run covers just the
    // selection unless the user clears it.
    selectedOnly_->setChecked(selected);
    const bool polygon = layer->geometryKind() == kGeometryPolygon;
    outer_->setEnabled(polygon);
    inner_->setEnabled(polygon);
    // A disabled radio button can still be checked, and OnOK reads the checked one. Going back to
    // Normal keeps Outer or Inner from being applied to points or lines.
    if (!polygon) normal_->setChecked(true);
    output_->setText(MakeDefaultOutputPath(layer.get(), QStringLiteral(".kvg"), QStringLiteral("_Buffer")));
    field_->clear();
    if (ComPtr<IFeatureClass> fc = layer->featureClass())
        if (ComPtr<IFields> fields = fc->fields())
            for (int32_t i = 0; i < fields->count(); ++i)
                if (ComPtr<IField> f = fields->field(i); f && kv::engine::isNumericFieldType(f->type()))
                    field_->addItem(QString::fromStdString(f->name()), i);
    // With no numeric field there is nothing to take a distance from, so the mode is forced back
    // to a typed value before the field button is disabled.
    if (field_->count() == 0) {
        byValue_->setChecked(true);
        byField_->setEnabled(false);
    } else {
        field_->setCurrentIndex(0);
        byField_->setEnabled(true);
    }
    OnDistanceMode();
}

// Enables the input of the chosen mode and disables the other, then refreshes the converted text,
// which is worded differently for the two modes.
void CDlgBufferTool::OnDistanceMode()
{
    distance_->setEnabled(byValue_->isChecked());
    field_->setEnabled(!byValue_->isChecked());
    UpdateConverted();
}

// Shows the distance converted to the layer's units, using the same conversion and length test as
// OnOK, so the text warns of what OnOK will refuse. It runs on each change of distance, unit or
// field and is cleared when there is no feature class or unit.
void CDlgBufferTool::UpdateConverted()
{
    ComPtr<IFeatureLayer> layer = featureLayerOf(layer_);
    ComPtr<IFeatureClass> fc = layer ? layer->featureClass() : nullptr;
    const int unit = unit_->currentIndex();
    if (!fc || unit < 0) {
        converted_->clear();
        return;
    }
    const bool geographic = kv::tools::IsGeographicClass(fc.get());
    const QLocale shown;
    const QString unitName = unit_->currentText().toLower();
    QString layerName = QStringLiteral("the layer");
    if (auto named = kv::com::query<IMapLayer>(layer)) layerName = QString::fromStdString(named->name());
    // In the layer's own units: degrees of a geographic layer, metres of any other.
    auto inLayer = [&](double mapUnits) {
        return geographic ? QStringLiteral("%1 decimal degrees").arg(shown.toString(mapUnits, 'g', 9))
                          : QStringLiteral("%1 m").arg(shown.toString(mapUnits, 'f', std::fabs(mapUnits) < 10 ? 3 : 0));
    };
    if (!byValue_->isChecked()) {
        // The values differ from feature to feature, so what a field value of 1 comes to is shown
        // instead. The four texts go into a single arg call, which replaces them in one pass; a
        // field or layer name containing something like %2 is therefore left intact.
        converted_->setText(QStringLiteral("Each feature's %1 in %2: 1 = %3 in %4")
                                .arg(field_->currentText(), unitName,
                                     inLayer(kv::tools::BufferDistanceInMapUnits(1.0, unit, geographic)), layerName));
        return;
    }
    const double value = GetNumEditValue(distance_);
    const double mapUnits = kv::tools::BufferDistanceInMapUnits(value, unit, geographic);
    QString text = QStringLiteral("%1 %2 = %3 in %4").arg(shown.toString(value, 'g', 9), unitName, inLayer(mapUnits), layerName);
    if (kv::tools::IsBufferDistanceTooLong(mapUnits, geographic))
        text += QStringLiteral(": longer than half the earth's circumference, no shape can take it");
    converted_->setText(text);
}

void CDlgBufferTool::OnBrowse()
{
    const QString chosen = AskOutputFeatureFileFor(output_->text());
    // An empty answer keeps the path already in the box.
    if (!chosen.isEmpty()) output_->setText(chosen);
}

// Locks the inputs for a run, or releases them after it. The calls must come in pairs: releasing
// without a noted state reads the missing property as false and disables the control, and locking
// twice notes the locked state.
void CDlgBufferTool::setRunning(bool running)
{
    running_ = running;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (w == this || w == progress_) continue;
        // Cancel is recognised by its control id, 2, and must stay enabled for a run to be
        // stopped.
        if (auto* b = qobject_cast<QPushButton*>(w); b && kv::framework::controlId(b) == 2) continue;
        // Disabling a container disables what is inside it. That would take Cancel away with the
        // button box, and the inputs of a group box would be noted as disabled before their turn
        // came.
        if (qobject_cast<QGroupBox*>(w) || qobject_cast<QDialogButtonBox*>(w)) continue;
        if (running) {
            // The state is noted because not all controls were enabled before: Outer, Inner or the
            // field list may have been off for this layer.
            w->setProperty("kvEnabledBefore", w->isEnabled());
            w->setEnabled(false);
        } else {
            w->setEnabled(w->property("kvEnabledBefore").toBool());
        }
    }
}

// Returns true just when a run on this thread has written its output. After starting a job it
// returns false, and the job's end callback gives the result.
bool CDlgBufferTool::OnOK()
{
    // The quality option's settings, for the buffer operations of the process.
    const kv::tools::BufferQuality quality = kv::tools::BufferQualityOf(option_->currentIndex());
    auto& store = kv::values::ValueStore::instance();
    // These are stored for the whole process before the input is checked, so they remain even if
    // the run is then refused. request.quadrant is left at 0, which makes BufferFeatures take the
    // Quadrant setting written here.
    store.write(kv::values::kBufferAngularTolerance, quality.angularTolerance);
    store.write(kv::values::kBufferDistanceTolerance, quality.distanceTolerance);
    store.write(kv::values::kBufferQuadrant, static_cast<int64_t>(quality.quadrant));

    const QString path = output_->text().trimmed();
    const int used = FindLayerByDataSource(path.toStdString(), map_.get());
    // Both codes refuse the path, -1 as a file already in use by the program and -2 as a sharing
    // violation. The dialog can be used again with another path.
    if (used == -1 || used == -2) {
        UiSeam::messageBox(LoadLocalizedString(used == -1 ? IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA
                                                          : IDS_DBF_FILE_SHARING_VIOLATION_PLEASE),
                           {}, kv::framework::MB_OK, this);
        return false;
    }
    ComPtr<IFeatureLayer> layer = featureLayerOf(layer_);
    if (!layer || !layer->featureClass()) {
        UiSeam::messageBox(QStringLiteral("Choose the layer to buffer."), {}, kv::framework::MB_OK, this);
        return false;
    }
    ComPtr<IFeatureClass> fc = layer->featureClass();
    ComPtr<IFeatureFilter> filter;
    // Without a selection filter the request covers every feature of the layer.
    if (selectedOnly_->isChecked())
        if (auto selection = kv::com::query<IFeatureSelection>(layer)) filter = GetSelectionFilter(selection.get());

    kv::tools::BufferRequest request;
    request.input = fc.get();
    request.filter = filter.get();
    request.outputPath = path;
    request.type = outer_->isChecked()   ? kv::tools::BufferType::Outer
                   : inner_->isChecked() ? kv::tools::BufferType::Inner
                                         : kv::tools::BufferType::Normal;
    request.unitCode = unit_->currentIndex();
    request.dissolve = dissolve_->isChecked();
    // In this mode fieldIndex keeps its default of -1, which tells BufferFeatures to use the fixed
    // distance.
    if (byValue_->isChecked()) request.distance = GetNumEditValue(distance_);
    else
        request.fieldIndex = field_->currentData().toInt();
    // A distance no shape on earth can take is refused before anything is made.
    if (request.fieldIndex < 0) {
        const bool geographic = kv::tools::IsGeographicClass(fc.get());
        const double mapUnits = kv::tools::BufferDistanceInMapUnits(request.distance, request.unitCode, geographic);
        if (kv::tools::IsBufferDistanceTooLong(mapUnits, geographic)) {
            UiSeam::messageBox(kv::tools::BufferDistanceTooLongText(mapUnits, geographic), {},
                               kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
            return false;
        }
    }
    // cancel_ is what the run on this thread watches, so a cancel left from an earlier run would
    // stop it at its first feature.
    cancel_ = false;
    setRunning(true);
    showBusy();
    // Data that can be read apart is buffered in a job while the dialog
    // stays open and answers; other data (an edit session's) is read here,
    // the dialog served between features.
    ComPtr<IFeatureClass> reader = kv::tools::ReadingCopyOf(fc.get());
    if (reader) {
        // The job reads through the copy instead of the layer's own class. The request holds bare
        // pointers, so the lambda below also captures reader and filter to keep them alive after
        // OnOK has returned.
        request.input = reader.get();
        // The job holds what the request points at, and the outcome.
        auto outcome = std::make_shared<kv::tools::BufferOutcome>();
        runInJob(
            progress_,
            [request, reader, filter, outcome](kv::engine::JobControl& control) {
                *outcome = kv::tools::BufferFeatures(
                    request, [&control](int p) { control.progress(p); }, control.cancelFlag());
            },
            [this, path, outcome](const kv::engine::JobEnd& end) {
                // An error may have ended the job before the outcome was assigned, so it is turned
                // into a failure with the job's message, and ended can treat all runs alike.
                if (end.error) {
                    outcome->result = kv::tools::BufferOutcome::Failed;
                    outcome->message = end.message();
                }
                return ended(*outcome, path);
            });
        return false;
    }
    // On this thread the dialog gets no events of its own during the run. The tick, called after
    // each feature written, lets it answer Cancel, which reaches the run through cancel_. fc and
    // filter stay alive because OnOK waits here for the result.
    request.tick = servingTick();
    const kv::tools::BufferOutcome outcome =
        kv::tools::BufferFeatures(request, [this](int p) { progress_->setValue(p); }, &cancel_);
    return ended(outcome, path);
}

// The common end of both kinds of run. It releases the controls before any message is shown,
// records the path on success and returns true just for a written output.
bool CDlgBufferTool::ended(const kv::tools::BufferOutcome& outcome, const QString& path)
{
    endBusy();
    setRunning(false);
    if (outcome.result == kv::tools::BufferOutcome::Written) {
        written_ = path;
        // A written run can still have something to tell, such as input shapes that were repaired,
        // and this is shown as information, not as a warning.
        if (!outcome.message.isEmpty())
            UiSeam::messageBox(outcome.message, {}, kv::framework::MB_OK | kv::framework::MB_ICONINFORMATION, this);
        return true;
    }
    progress_->setValue(0);
    if (outcome.result == kv::tools::BufferOutcome::Cancelled) {
        // Stopped by Cancel: nothing of the output is left, and the dialog ends.
        CToolRunDialog::OnCancel();
        return false;
    }
    // After a failure the settings are still in place and the controls enabled, so the user can
    // correct them and press OK again.
    UiSeam::messageBox(outcome.message, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
    return false;
}
