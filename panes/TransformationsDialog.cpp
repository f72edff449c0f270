/*
 * Edits a list of geographic transformations and makes or changes a single one in a second dialog.
 * CDlgTransformations works on its transformations vector, whose order its list rows mirror, and
 * opens CDlgNewTrans for New and Modify; the caller fills the public members before the dialog
 * runs. In CDlgNewTrans a change of either system box relists the operations, the current
 * operation decides what values_ holds and whether it can be edited, and OnOK alone writes to the
 * transformation. Row data ties the controls to the vectors: box entries index systems_, operation
 * rows index candidates_ or mark the custom choice.
 */
#include "panes/TransformationsDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <set>
#include <string_view>

#include "common/files/UserFolders.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/control/CoordinateSystemPicker.h"
#include "engine/geometry/DatumOperations.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/geometry/TransformationCatalogFile.h"
#include "platform/com/NumberChars.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace {

QString transformationText(const std::string& s) { return QString::fromStdString(s); }

// A missing system gives an empty name, so OnNew can compare pairs without testing for null.
std::string nameOf(IGeographicCoordinateSystem* gcs) { return gcs ? gcs->name() : std::string(); }

// A geographic system is returned as it is and a projected one gives the system it is based on.
// Any other kind gives null, which setSystem and OnInitDialog take as nothing to offer.
ComPtr<IGeographicCoordinateSystem> geographicOf(ISpatialReference* sr)
{
    if (auto g = kv::com::query<IGeographicCoordinateSystem>(sr)) return g;
    if (auto p = kv::com::query<IProjectedCoordinateSystem>(sr)) return p->geographicCoordinateSystem();
    return nullptr;
}

// Returns the OK button so that the caller can enable and disable it; CDlgNewTrans does,
// CDlgTransformations ignores it.
QPushButton* addButtons(kv::framework::Dialog* d, QVBoxLayout* layout)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    layout->addWidget(box);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box->button(QDialogButtonBox::Ok);
}

// The operations list's row data of the last choice, the seven parameters.
constexpr int kCustomOperationRow = -2;
constexpr int kParameterList = 1004;

// The seven parameters of a PROJ text that is one coordinate-frame or
// position-vector shift ("+proj=helmert"), in the dialog's units; false for
// any other operation.
bool helmertParameters(const std::string& projText, std::array<double, 7>& out)
{
    // A second Helmert step anywhere in the text means that one set of seven numbers cannot
    // describe the operation. On false, out is left untouched, and onOperationChosen relies on
    // that.
    const size_t at = projText.find("+proj=helmert");
    if (at == std::string::npos || projText.find("+proj=helmert", at + 1) != std::string::npos) return false;
    // The search stops at the next step, so a key such as +x of a later step is not taken for one
    // of the shift's.
    const size_t end = projText.find("+step", at);
    const std::string_view step = std::string_view(projText).substr(at, end == std::string::npos ? std::string::npos : end - at);
    const auto value = [&](std::string_view key) {
        // The leading blank and plus sign and the closing equals sign make the whole key match:
        // "x" finds " +x=" but not " +rx=". A key that is absent counts as 0.
        const std::string k = " +" + std::string(key) + "=";
        const size_t p = step.find(k);
        return p == std::string::npos ? 0.0 : kv::com::leadingDoubleFromChars(step.substr(p + k.size()));
    };
    // PROJ gives the rotations in arc-seconds while the dialog holds radians. One arc-second is pi
    // / 648000, about 0.000004848, so +rx=0.5 becomes about 0.000002424.
    constexpr double kRadPerArcSec = M_PI / (180.0 * 3600.0);
    // Position-vector rotations turn the other way.
    const double sign = step.find("position_vector") != std::string::npos ? -1.0 : 1.0;
    // The order is that of the parameter rows and of the transformation's parameter list: three
    // translations, three rotations, scale. Translations and scale are taken over unchanged. With
    // position_vector in the step, +rx=1 is stored as about -0.000004848.
    out = {value("x"), value("y"), value("z"), sign * value("rx") * kRadPerArcSec, sign * value("ry") * kRadPerArcSec,
           sign * value("rz") * kRadPerArcSec, value("s")};
    return true;
}

}  // namespace

QString TransformationCatalogPath() { return UserDataFolder() + QStringLiteral("/KvSFCOMs.xml"); }

// Builds the widgets only. The list stays empty until OnInitDialog, because the caller sets
// transformations after construction.
CDlgTransformations::CDlgTransformations(QWidget* parent) : kv::framework::Dialog(4000, parent)
{
    setObjectName(QStringLiteral("transformationsDialog"));
    setWindowTitle(QStringLiteral("Geographic Coordinate System Transformations"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Custom Geographic Transformations"), this);
    auto* row = new QHBoxLayout(group);
    list_ = new QListWidget(group);
    list_->setObjectName(QStringLiteral("transformationList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    row->addWidget(list_, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&New..."), group);
    add->setObjectName(QStringLiteral("newTransformation"));
    modify_ = new QPushButton(QStringLiteral("&Modify..."), group);
    modify_->setObjectName(QStringLiteral("modifyTransformation"));
    delete_ = new QPushButton(QStringLiteral("&Delete"), group);
    delete_->setObjectName(QStringLiteral("deleteTransformation"));
    for (QPushButton* b : {add, modify_, delete_}) buttons->addWidget(b);
    buttons->addStretch(1);
    row->addLayout(buttons);
    layout->addWidget(group, 1);
    addButtons(this, layout);
    resize(480, 300);
    connect(add, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(modify_, &QPushButton::clicked, this, [this] { OnModify(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    // A double click passes the clicked row itself, so it works even when several rows are
    // selected and Modify is disabled.
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { modifyRow(list_->row(item)); });
}

bool CDlgTransformations::OnInitDialog()
{
    FillList(false);
    return true;
}

// Rebuilds the list so that row i shows transformations[i]; modifyRow and OnDelete use row numbers
// as vector indexes and depend on this. Clearing drops the selection, and selectLast suits an
// entry just appended.
void CDlgTransformations::FillList(bool selectLast)
{
    list_->clear();
    for (const auto& t : transformations) list_->addItem(transformationText(t->name()));
    if (selectLast && list_->count() > 0) {
        list_->setCurrentRow(list_->count() - 1);
        list_->item(list_->count() - 1)->setSelected(true);
    }
    // Called directly because the first fill selects nothing, so no selection signal would come to
    // disable Modify and Delete.
    UpdateButtons();
}

void CDlgTransformations::UpdateButtons()
{
    const auto selected = list_->selectedItems().size();
    delete_->setEnabled(selected >= 1);
    modify_->setEnabled(selected == 1);
}

void CDlgTransformations::OnNew()
{
    CDlgNewTrans dialog(nullptr, int(transformations.size()), this);
    // Both members must be set before DoModal, since OnInitDialog reads them to fill the system
    // boxes.
    dialog.mapSystem = mapSystem;
    dialog.offeredSystems = layerSystems;
    if (dialog.DoModal() != kv::framework::IDOK || !dialog.transformation) return;
    auto made = dialog.transformation;
    const std::string source = nameOf(made->sourceGCS().get()), target = nameOf(made->targetGCS().get());
    // A pair counts as existing when source and target names both match in the same direction, so
    // A to B does not clash with B to A. Answering anything but Yes drops the new transformation
    // and leaves the list and the changed flag as they were.
    for (size_t i = 0; i < transformations.size(); ++i) {
        if (nameOf(transformations[i]->sourceGCS().get()) != source || nameOf(transformations[i]->targetGCS().get()) != target)
            continue;
        const int answer = kv::framework::UiSeam::messageBox(
            LoadLocalizedStringWithDefault(kv::ids::IDS_THE_SPECIFIED_TRANSFORMATION_ALREADY_EXISTS,
                                           QStringLiteral("The specified transformation already exists. Do you want to replace it?")),
            windowTitle(), kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION, this);
        if (answer != kv::framework::IDYES) return;
        // The replacement is appended below and does not take the old place: replacing B in A, B,
        // C gives A, C, new. Leaving the loop at once matters, as the erase shifts the later
        // indexes.
        transformations.erase(transformations.begin() + long(i));
        break;
    }
    transformations.push_back(made);
    FillList(true);
    changed = true;
}

void CDlgTransformations::OnModify()
{
    if (list_->selectedItems().size() != 1) return;
    modifyRow(list_->row(list_->selectedItems().front()));
}

// The dialog changes the object held in the vector directly, so nothing has to be stored back
// after OK. The range check also catches the -1 a list gives for an item it does not know.
void CDlgTransformations::modifyRow(int row)
{
    if (row < 0 || size_t(row) >= transformations.size()) return;
    CDlgNewTrans dialog(transformations[size_t(row)].get(), list_->count(), this);
    dialog.mapSystem = mapSystem;
    dialog.offeredSystems = layerSystems;
    if (dialog.DoModal() != kv::framework::IDOK) return;
    FillList(false);
    // The refill dropped the selection; the row number still fits because a change in place keeps
    // the order.
    list_->setCurrentRow(row);
    list_->item(row)->setSelected(true);
    UpdateButtons();
    changed = true;
}

void CDlgTransformations::OnDelete()
{
    std::set<int> rows;
    for (QListWidgetItem* item : list_->selectedItems()) rows.insert(list_->row(item));
    if (rows.empty()) return;
    // The set is sorted, and erasing from the highest row down keeps the remaining numbers valid.
    // With rows 1 and 3 chosen, erasing 1 first would make 3 point at the former row 4.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) transformations.erase(transformations.begin() + *it);
    FillList(false);
    changed = true;
}

// Creates the controls without any systems or operations. These come in OnInitDialog, after the
// caller has set mapSystem and offeredSystems.
CDlgNewTrans::CDlgNewTrans(IGeographicTransform* t, int listed, QWidget* parent)
    : kv::framework::Dialog(kv::ids::IDD_NEW_TRANSFORMATION, parent), transformation(t), listed_(listed)
{
    setObjectName(QStringLiteral("newTransformationDialog"));
    setWindowTitle(QStringLiteral("New Geographic Transformation"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("transformationName"));
    form->addRow(QStringLiteral("&Name:"), name_);
    const auto systemRow = [&](QComboBox*& box, const char* name, const QString& label) {
        auto* row = new QHBoxLayout;
        box = new QComboBox(this);
        box->setObjectName(QString::fromLatin1(name));
        row->addWidget(box, 1);
        auto* pick = new QPushButton(QStringLiteral("..."), this);
        pick->setObjectName(QString::fromLatin1(name) + QStringLiteral("Pick"));
        pick->setToolTip(QStringLiteral("Choose a geographic coordinate system"));
        row->addWidget(pick);
        auto* caption = new QLabel(label, this);
        caption->setBuddy(box);
        form->addRow(caption, row);
        // The click handler runs long after this lambda has returned, so it gets its own copy of
        // the pointer.
        QComboBox* target = box;
        connect(pick, &QPushButton::clicked, this, [this, target] {
            kv::engine::SpatialReferenceDialog picker(this, true);
            // An empty answer from the picker leaves the box as it was.
            if (!picker.RunCoordinateSystemPicker().empty()) setSystem(target, picker.GetPickedCoordinateSystem().get());
        });
        // The boxes are still empty here, so listOperations does not run before the operation and
        // parameter lists exist.
        connect(box, &QComboBox::currentIndexChanged, this, [this] { listOperations(); });
    };
    systemRow(source_, "sourceSystem", QStringLiteral("&From:"));
    systemRow(target_, "targetSystem", QStringLiteral("&To:"));
    layout->addLayout(form);
    auto* operationsCaption = new QLabel(QStringLiteral("&Operations PROJ offers between the two systems:"), this);
    layout->addWidget(operationsCaption);
    operations_ = new QTreeWidget(this);
    operationsCaption->setBuddy(operations_);
    operations_->setObjectName(QStringLiteral("operations"));
    operations_->setRootIsDecorated(false);
    operations_->setHeaderLabels(
        {QStringLiteral("Operation"), QStringLiteral("Code"), QStringLiteral("Accuracy (m)"), QStringLiteral("Area of use")});
    operations_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(operations_, 1);
    auto* parametersBox = new QGroupBox(QStringLiteral("Coordinate Frame Parameters"), this);
    auto* parametersLayout = new QVBoxLayout(parametersBox);
    parameters_ = new QTreeWidget(parametersBox);
    parameters_->setObjectName(QStringLiteral("parameters"));
    kv::framework::setControlId(parameters_, kParameterList);
    parameters_->setRootIsDecorated(false);
    parameters_->setHeaderLabels({LoadLocalizedStringWithDefault(kv::ids::IDS_NAME, QStringLiteral("Name")),
                                  LoadLocalizedStringWithDefault(kv::ids::IDS_VALUE, QStringLiteral("Value"))});
    parameters_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    const int names[7] = {kv::ids::IDS_X_AXIS_TRANSLATION_M, kv::ids::IDS_Y_AXIS_TRANSLATION_M,
                          kv::ids::IDS_Z_AXIS_TRANSLATION_M, kv::ids::IDS_X_AXIS_ROTATION_RAD,
                          kv::ids::IDS_Y_AXIS_ROTATION_RAD,  kv::ids::IDS_Z_AXIS_ROTATION_RAD,
                          kv::ids::IDS_SCALE_DIFFERENCE};
    // Row i stands for values_[i], so the ids above must keep the order in which helmertParameters
    // fills its result.
    for (int id : names) new QTreeWidgetItem(parameters_, {LoadLocalizedString(id), QStringLiteral("0")});
    parameters_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    parametersLayout->addWidget(parameters_);
    layout->addWidget(parametersBox);
    ok_ = addButtons(this, layout);
    resize(720, 560);
    // This signal also comes when code sets a text, not just when the user edits one, which is why
    // showParameters blocks it.
    connect(parameters_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 1) onParameterEdited(parameters_->indexOfTopLevelItem(item));
    });
    // A name the user has not typed follows the chosen operation.
    connect(operations_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // No current row gives -1 and the custom row a negative mark, so neither changes the name.
        // Setting the text from code clears the line edit's modified flag, so the name goes on
        // following until the user types.
        const int i = item ? item->data(0, Qt::UserRole).toInt() : -1;
        if (i >= 0 && size_t(i) < candidates_.size() && !name_->isModified()) name_->setText(transformationText(candidates_[size_t(i)].name));
        onOperationChosen();
    });
}

bool CDlgNewTrans::OnInitDialog()
{
    // With three transformations listed the suggestion is "New Transformation 3", and with none it
    // has no number.
    const QString fallback = listed_ > 0 ? QStringLiteral("New Transformation %1").arg(listed_)
                                         : QStringLiteral("New Transformation");
    name_->setText(transformation ? transformationText(transformation->name()) : fallback);
    {
        // Without the blockers each entry added or chosen below could relist the operations. They
        // end with this block, and listOperations is then called once for the final pair.
        const QSignalBlocker a(source_), b(target_);
        auto wgs84 = kv::engine::spatialReferenceFromCode(4326);
        for (ISpatialReference* sr : {mapSystem.get(), wgs84.get()}) {
            setSystem(source_, sr);
            setSystem(target_, sr);
        }
        for (const auto& sr : offeredSystems) {
            setSystem(source_, sr.get());
            setSystem(target_, sr.get());
        }
        if (transformation) {
            // A system that is not among those offered is added by setSystem, so the
            // transformation's own pair can be shown.
            setSystem(source_, transformation->sourceGCS().get());
            setSystem(target_, transformation->targetGCS().get());
        } else {
            // Data in one system shown on a map in another: the data's is the
            // source, the map's (of its projection, when projected) the target.
            setSystem(target_, geographicOf(mapSystem.get()) ? mapSystem.get() : wgs84.get());
            // The first layer system that leads to a geographic one wins. If there is none, the
            // source stays at WGS 84, the last system the first loop set.
            for (const auto& sr : offeredSystems)
                if (geographicOf(sr.get())) {
                    setSystem(source_, sr.get());
                    break;
                }
        }
    }
    listOperations();
    // This must follow listOperations, which makes the rows searched here. The text is built as
    // the code column is, for example "EPSG:1173".
    if (transformation && !transformation->authority().empty())
        chooseOperation(transformationText(transformation->authority() + ":" + std::to_string(transformation->code())));
    return true;
}

// Making the row current runs onOperationChosen, which shows values_ as they stand, so callers
// fill values_ first. While the pair of systems is unusable there is no custom row and nothing
// happens.
void CDlgNewTrans::chooseCustom()
{
    for (int i = 0; i < operations_->topLevelItemCount(); ++i)
        if (operations_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == kCustomOperationRow)
            operations_->setCurrentItem(operations_->topLevelItem(i));
}

// The custom mark is -2, apart from the -1 used for no current row and from candidate indexes,
// which start at 0.
bool CDlgNewTrans::customChosen() const
{
    QTreeWidgetItem* item = operations_->currentItem();
    return item && item->data(0, Qt::UserRole).toInt() == kCustomOperationRow;
}

// Copies values_ to the rows and lets them be edited only under the custom choice. The blocker
// keeps these writes from coming back through onParameterEdited, which itself calls this method.
void CDlgNewTrans::showParameters()
{
    const QSignalBlocker quiet(parameters_);
    const bool editable = customChosen();
    for (int i = 0; i < 7 && i < parameters_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = parameters_->topLevelItem(i);
        // Ten decimals are shown, so 0.000002424068 reads 0.0000024241. The rounding is in the
        // display only: values_ keeps its full precision in each row the user does not edit.
        item->setText(1, QString::asprintf("%.10f", values_[size_t(i)]));
        item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    }
}

void CDlgNewTrans::onParameterEdited(int row)
{
    if (row < 0 || row >= 7) return;
    // Text that is no number counts as 0.
    values_[size_t(row)] = kv::com::doubleFromChars(parameters_->topLevelItem(row)->text(1).trimmed().toStdString()).value_or(0.0);
    // Shows the number as it was understood: typing 1.5 turns into 1.5000000000, and text that is
    // no number into zero.
    showParameters();
}

void CDlgNewTrans::onOperationChosen()
{
    QTreeWidgetItem* item = operations_->currentItem();
    const int i = item ? item->data(0, Qt::UserRole).toInt() : -1;
    // A listed shift shows its parameters; other operations leave them.
    if (i >= 0 && size_t(i) < candidates_.size()) helmertParameters(candidates_[size_t(i)].pipeline, values_);
    showParameters();
}

// Selects the geographic system of sr in one box, adding it to both boxes when it is new. A
// reference without one changes nothing. Outside OnInitDialog a change of the current entry
// relists the operations.
void CDlgNewTrans::setSystem(QComboBox* box, ISpatialReference* sr)
{
    auto gcs = geographicOf(sr);
    if (!gcs) return;
    int found = -1;
    for (size_t i = 0; i < systems_.size(); ++i)
        if (systems_[i]->isSame(gcs.get()) && systems_[i]->name() == gcs->name()) found = int(i);
    if (found < 0) {
        found = int(systems_.size());
        systems_.push_back(gcs);
        // Each entry carries its index in systems_, which only grows, so stored indexes stay
        // valid.
        for (QComboBox* b : {source_, target_}) b->addItem(transformationText(gcs->name()), found);
    }
    box->setCurrentIndex(box->findData(found));
}

ComPtr<IGeographicCoordinateSystem> CDlgNewTrans::systemOf(QComboBox* box) const
{
    const int i = box->currentData().isValid() ? box->currentData().toInt() : -1;
    return i >= 0 && size_t(i) < systems_.size() ? systems_[size_t(i)] : nullptr;
}

// Either setter can relist the operations and drop the current choice, so chooseOperation and
// chooseCustom belong after both.
void CDlgNewTrans::setSourceSystem(ISpatialReference* gcs) { setSystem(source_, gcs); }
void CDlgNewTrans::setTargetSystem(ISpatialReference* gcs) { setSystem(target_, gcs); }

// Rebuilds the operations for the current pair and picks a starting choice. Rows, candidates and
// values are reset together because row data are indexes into candidates_; edits not yet confirmed
// with OK are lost.
void CDlgNewTrans::listOperations()
{
    operations_->clear();
    candidates_.clear();
    catalogueUsed_ = false;
    values_ = {};
    auto from = systemOf(source_), to = systemOf(target_);
    // Two systems, and two different ones, or nothing to make.
    const bool usable = from && to && !from->isSame(to.get()) && from->name() != to->name();
    if (ok_) ok_->setEnabled(usable);
    if (!usable) {
        // With no operation rows the parameters appear as zeros and cannot be edited.
        showParameters();
        return;
    }
    candidates_ = kv::engine::listDatumOperations(from.get(), to.get());
    for (size_t i = 0; i < candidates_.size(); ++i) {
        const auto& op = candidates_[i];
        // chooseOperation compares against this column, so its form, authority, colon and code,
        // must match what callers pass.
        const QString code = op.authority.empty() ? QString() : transformationText(op.authority + ":" + op.code);
        // A negative accuracy means that none is known.
        const QString accuracy = op.accuracy >= 0 ? transformationText(kv::com::doubleToChars(op.accuracy)) : QStringLiteral("unknown");
        auto* item = new QTreeWidgetItem(operations_, {transformationText(op.name), code, accuracy, transformationText(op.area)});
        item->setData(0, Qt::UserRole, int(i));
        item->setToolTip(3, transformationText(op.area));
        // An operation that cannot run stays visible but disabled. The user cannot pick it, and
        // chooseOperation and the default choice below skip it.
        if (!op.usable) {
            item->setText(0, item->text(0) + QStringLiteral(" (grid not installed)"));
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        }
    }
    auto* custom = new QTreeWidgetItem(operations_, {LoadLocalizedStringWithDefault(kv::ids::IDS_CUSTOM, QStringLiteral("<Custom>"))});
    custom->setData(0, Qt::UserRole, kCustomOperationRow);
    // A transformation of seven parameters being changed shows its own.
    if (transformation && transformation->operation().empty()) {
        // Parameters are copied by position, seven at most; if the list is shorter, the rest stay
        // at the zeros set above. Changing a system box brings these stored values back.
        auto list = transformation->parameterInfo();
        for (int i = 0; i < 7 && list && i < list->numParameters(); ++i) values_[size_t(i)] = list->parameter(i)->value();
        chooseCustom();
        showParameters();
        return;
    }
    // A new one starts from the user's catalogue when it lists the pair,
    // else from PROJ's best usable operation; one being changed keeps its
    // own until the user picks.
    if (!transformation) {
        const auto listed = kv::engine::LookupCatalogTransformationFile(TransformationCatalogPath().toStdString(),
                                                                        from->name(), to->name());
        if (listed.found) {
            // The values must be in place before the custom row is chosen, since that choice
            // displays them.
            values_ = listed.values;
            catalogueUsed_ = true;
            chooseCustom();
            showParameters();
            return;
        }
        // The custom row is last and enabled, so it becomes the choice, with zeros, when no listed
        // operation is usable.
        for (int i = 0; i < operations_->topLevelItemCount(); ++i)
            if (operations_->topLevelItem(i)->flags() & Qt::ItemIsEnabled) {
                operations_->setCurrentItem(operations_->topLevelItem(i));
                break;
            }
    }
    // A transformation that has an operation gets here with no row chosen by this method.
    // OnInitDialog then selects its own by code; after a later change of system the user has to
    // choose again.
    showParameters();
}

// A disabled row does not count as listed, so the result is false and the current choice stays.
bool CDlgNewTrans::chooseOperation(const QString& authorityCode)
{
    for (int i = 0; i < operations_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = operations_->topLevelItem(i);
        if (item->text(1).compare(authorityCode, Qt::CaseInsensitive) == 0 && (item->flags() & Qt::ItemIsEnabled)) {
            operations_->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

// Counts disabled rows and the custom one too: four candidates give 5, an unusable pair gives 0.
int CDlgNewTrans::operationCount() const { return operations_->topLevelItemCount(); }

// Checks everything before writing anything, so a refused or cancelled dialog leaves a
// transformation being changed as it was. Only the first problem found is reported.
bool CDlgNewTrans::OnOK()
{
    auto from = systemOf(source_), to = systemOf(target_);
    QTreeWidgetItem* item = operations_->currentItem();
    const int index = item ? item->data(0, Qt::UserRole).toInt() : -1;
    const bool chosen = index >= 0 && size_t(index) < candidates_.size() && candidates_[size_t(index)].usable;
    const bool custom = index == kCustomOperationRow;
    QString problem;
    if (name_->text().trimmed().isEmpty()) problem = QStringLiteral("The transformation needs a name.");
    else if (!from || !to)
        problem = QStringLiteral("Choose the two geographic coordinate systems.");
    else if (from->isSame(to.get()))
        problem = QStringLiteral("The two geographic coordinate systems are the same.");
    // A transformation of seven parameters may keep them when no operation is chosen.
    else if (!chosen && !custom && (!transformation || !transformation->operation().empty()))
        problem = QStringLiteral("Choose one of the operations.");
    if (!problem.isEmpty()) {
        kv::framework::UiSeam::messageBox(problem, windowTitle(), kv::framework::MB_ICONWARNING, this);
        return false;
    }
    // Created only after the checks have passed, so a cancelled new transformation stays null,
    // which OnNew tests for.
    if (!transformation) transformation = kv::engine::makeGeographicTransform();
    transformation->setName(name_->text().trimmed().toStdString());
    transformation->setSourceGCS(from.get());
    transformation->setTargetGCS(to.get());
    // When neither branch applies, a transformation of seven parameters keeps them and only its
    // name and systems change.
    if (chosen) {
        const auto& op = candidates_[size_t(index)];
        transformation->setOperation(op.pipeline);
        transformation->setAuthority(op.authority);
        // The code text is stored as a number, "1173" as 1173, and an operation without a code
        // gets 0.
        transformation->setCode(op.code.empty() ? 0 : kv::com::leadingIntFromChars(op.code));
        transformation->setRemarks(op.area);
    } else if (custom) {
        // The seven parameters of a coordinate-frame shift, run as a PROJ pipeline.
        transformation->setOperation({});
        // The empty operation set above is what marks a transformation of seven parameters:
        // listOperations and the check in OnOK both test for it, so it opens as the custom choice
        // next time.
        transformation->setAuthority({});
        transformation->setCode(0);
        auto list = transformation->parameterInfo();
        // Writes from values_, not from the rounded texts in the list, so no precision is lost.
        for (int i = 0; i < 7 && list && i < list->numParameters(); ++i) list->parameter(i)->setValue(values_[size_t(i)]);
    }
    return true;
}
