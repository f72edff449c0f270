/*
 * Asks for a layer type, code page, fields and coordinate system, then creates an empty data set
 * from them. OnInitDialog fills the lists, AddField and OnDeleteFields edit the field list, and
 * OnOK asks for a file name and leaves the rest to createAt. The rows of the field list,
 * fieldTypes and fieldAliasList run in parallel and must be changed together. OK closes the dialog
 * even if no file was made, so callers go by createdClass, with layerName and fieldAliases
 * describing the new class.
 */
#include "panes/CNewLayerDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/carto/IMap.h"
#include "engine/data/CodePages.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/FieldTypes.h"
#include "engine/control/CoordinateSystemPicker.h"
#include "engine/data/Fields.h"
#include "panes/CDlgAddField.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"


using kv::com::ComPtr;
using namespace kv::framework;

namespace {

// One entry of the layer type list: its text, the suggested file name, and what the format needs
// to create the class.
struct LayerTypeRow {
    uint32_t stringId;
    const char* text;
    const char* defaultName;
    const char* formatId;
    int32_t kind;
    bool multipoint;
};

// The row order is the order of the list, and layerType is an index into it. Type 6, for instance,
// is a shapefile with point geometry and the multipoint flag set.
constexpr std::array<LayerTypeRow, 7> kLayerTypes{{
    {2410, "KVG file - Point", "Point.kvg", "kvg", kGeometryPoint, false},
    {2411, "KVG file - Line", "Line.kvg", "kvg", kGeometryLine, false},
    {2412, "KVG file - Polygon", "Polygon.kvg", "kvg", kGeometryPolygon, false},
    {2413, "Shapefile - Point", "Point.shp", "shapefile", kGeometryPoint, false},
    {2414, "Shapefile - Line", "Line.shp", "shapefile", kGeometryLine, false},
    {2415, "Shapefile - Polygon", "Polygon.shp", "shapefile", kGeometryPolygon, false},
    {2416, "Shapefile - Multipoint", "Multi.shp", "shapefile", kGeometryPoint, true},
}};

struct CodePageRow {
    int32_t codePage;
    const char* text;
};

// The last row must stay UTF-8, as OnInitDialog falls back to it.
constexpr std::array<CodePageRow, 15> kCodePages{{
    {874, "874 - Thai"},
    {932, "932 - Japanese"},
    {936, "936 - Chinese(Simplified)"},
    {949, "949 - Korean"},
    {950, "950 - Chinese(Traditional)"},
    {1250, "1250 - Latin(Central European)"},
    {1251, "1251 - Russian"},
    {1252, "1252 - ANSI"},
    {1253, "1253 - Greek"},
    {1254, "1254 - Turkish"},
    {1255, "1255 - Hebrew"},
    {1256, "1256 - Arabic"},
    {1257, "1257 - Latin(Baltic)"},
    {65000, "65000 - UTF-7"},
    {65001, "65001 - UTF-8"},
}};

// Texts and codes run in parallel. A type index means the same in both arrays and in the cases of
// ApplyFieldRules, so a new type has to be added at the same place in all three.
constexpr std::array<const char*, 7> kTypeTexts{"Text", "Short", "Long", "Float", "Double", "Date", "Logical"};
constexpr std::array<int32_t, 7> kTypeCodes{kv::engine::kFieldTypeText, kv::engine::kFieldTypeInt16,
                                            kv::engine::kFieldTypeInt32, kv::engine::kFieldTypeSingle,
                                            kv::engine::kFieldTypeDouble, kv::engine::kFieldTypeDate,
                                            kv::engine::kFieldTypeBool};

// A name the new data set can take: not blank, short enough for dBase, and
// not listed already in any case.
bool usableName(const QString& name, const QStringList& taken)
{
    const QString trimmed = name.trimmed();
    // NameProblem gets no list of names here, so the duplicate test is made separately. Both work
    // on the trimmed name: " id " is refused while Id is listed.
    return !trimmed.isEmpty() && CDlgAddField::NameProblem(trimmed, nullptr).isEmpty() &&
           !taken.contains(trimmed, Qt::CaseInsensitive);
}

const kv::engine::DataFormat* formatOf(int layerType)
{
    // The index is not checked, so it must be a row of kLayerTypes. The result can be null, which
    // OnOK tests before it goes on.
    return kv::engine::dataFormats().byId(kLayerTypes[size_t(layerType)].formatId);
}

}  // namespace

QString& CNewLayerDlg::rememberedFolder()
{
    // One string serves all dialogs until the program ends. It is returned by reference so that
    // createAt can write it.
    static QString folder;
    return folder;
}

// Corrects length and precision in place to fit the type. AddField calls it before the values
// reach the list, so the list shows what the file will be asked for.
void CNewLayerDlg::ApplyFieldRules(int typeIndex, int& length, int& precision)
{
    switch (typeIndex) {
    case 0:
        // Text holds 1 to 254 characters: 0, a negative length or 300 all become 254.
        if (length <= 0 || length > 254) length = 254;
        precision = 0;
        break;
    case 1:
        // Whole numbers only have a zero length replaced; any other length and the precision pass
        // through unchanged.
        if (length == 0) length = 4;
        break;
    case 2:
        if (length == 0) length = 9;
        break;
    case 3:
    case 4:
        // A zero length brings its own precision and overrides the one given. For a Float this
        // makes 13, exactly the 11 digits plus 2 required below. A given length is only widened: 5
        // with precision 6 becomes 8.
        if (length == 0) {
            length = typeIndex == 3 ? 13 : 19;
            precision = 11;
        }
        // Room for the digits after the point, the point and a sign.
        if (length < precision + 2) length = precision + 2;
        break;
    case 5:
        // Dates and logical values have a fixed size, so whatever was entered is overwritten.
        length = 8;
        precision = 0;
        break;
    case 6:
        length = 1;
        precision = 0;
        break;
    default:
        break;
    }
}

QString CNewLayerDlg::FieldTypeText(int typeIndex)
{
    // An index outside the table gives an empty text here and code 0 in FieldTypeCode, so neither
    // reads past its array.
    return typeIndex >= 0 && typeIndex < int(kTypeTexts.size()) ? QString::fromLatin1(kTypeTexts[size_t(typeIndex)]) : QString();
}

int32_t CNewLayerDlg::FieldTypeCode(int typeIndex)
{
    return typeIndex >= 0 && typeIndex < int(kTypeCodes.size()) ? kTypeCodes[size_t(typeIndex)] : 0;
}

// Builds the controls and their connections; the lists stay empty until OnInitDialog. The widgets
// are children of the dialog, which deletes them.
CNewLayerDlg::CNewLayerDlg(IUnknown* map, QWidget* parent)
    : CKvDialog(2400, parent), map_(map), typeList_(new QComboBox(this)), codePageList_(new QComboBox(this)),
      withZ_(new QCheckBox(QStringLiteral("Add &Z values"), this)), fieldList_(new QTreeWidget(this)),
      addButton_(new QPushButton(QStringLiteral("+"), this)), deleteButton_(new QPushButton(QStringLiteral("X"), this)),
      srName_(new QLabel(QStringLiteral("<Unknown>"), this)), okButton_(nullptr)
{
    setWindowTitle(QStringLiteral("New Feature Layer"));
    setControlId(typeList_, 1020);
    setControlId(codePageList_, 1354);
    setControlId(withZ_, 2402);
    setControlId(fieldList_, 1002);
    setControlId(addButton_, 2405);
    setControlId(deleteButton_, 2406);
    setControlId(srName_, 2408);
    // Plain text keeps the angle brackets of <Unknown> visible and stops a system's name from
    // being read as markup.
    srName_->setTextFormat(Qt::PlainText);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The button box makes the OK button, so the pointer is null until this line, and
    // updateButtons must not run earlier.
    okButton_ = box->button(QDialogButtonBox::Ok);
    setControlId(okButton_, 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CNewLayerDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CNewLayerDlg::reject);

    auto* top = new QGridLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Layer type:"), this);
    setControlId(typeLabel, 2401);
    auto* codeLabel = new QLabel(QStringLiteral("Code page:"), this);
    setControlId(codeLabel, 2403);
    top->addWidget(typeLabel, 0, 0);
    top->addWidget(typeList_, 0, 1);
    top->addWidget(codeLabel, 1, 0);
    top->addWidget(codePageList_, 1, 1);
    top->addWidget(withZ_, 2, 0, 1, 2);

    auto* fields = new QGroupBox(QStringLiteral("Fields"), this);
    setControlId(fields, 2404);
    auto* fieldButtons = new QVBoxLayout;
    fieldButtons->addWidget(addButton_);
    fieldButtons->addWidget(deleteButton_);
    fieldButtons->addStretch();
    auto* fieldsLayout = new QHBoxLayout(fields);
    fieldsLayout->addWidget(fieldList_);
    fieldsLayout->addLayout(fieldButtons);

    auto* sr = new QGroupBox(QStringLiteral("Coordinate System"), this);
    setControlId(sr, 2407);
    auto* edit = new QPushButton(QStringLiteral("Edit..."), this);
    setControlId(edit, 2409);
    connect(edit, &QPushButton::clicked, this, &CNewLayerDlg::OnEditCoordinateSystem);
    auto* srLayout = new QHBoxLayout(sr);
    srLayout->addWidget(srName_, 1);
    srLayout->addWidget(edit);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(fields, 1);
    lay->addWidget(sr);
    lay->addWidget(box);

    connect(addButton_, &QPushButton::clicked, this, &CNewLayerDlg::OnAddField);
    connect(deleteButton_, &QPushButton::clicked, this, &CNewLayerDlg::OnDeleteFields);
    connect(fieldList_, &QTreeWidget::itemSelectionChanged, this, &CNewLayerDlg::updateButtons);
    // The combo box reports -1 when nothing is selected. Raising it to 0 keeps layerType a valid
    // row of kLayerTypes.
    connect(typeList_, &QComboBox::currentIndexChanged, this, [this](int i) { layerType = std::max(i, 0); });
}

bool CNewLayerDlg::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    for (const LayerTypeRow& row : kLayerTypes)
        typeList_->addItem(LoadLocalizedStringWithDefault(row.stringId, QString::fromLatin1(row.text)));
    typeList_->setCurrentIndex(0);
    layerType = 0;

    codePages.clear();
    const int32_t ansi = kv::engine::systemAnsiCodePage();
    // The last row is the fallback when the system's code page is not in the table. A match takes
    // the number of rows added so far as its index: for 1252 seven rows came before, so row 7 is
    // selected.
    int selected = int(kCodePages.size()) - 1;
    for (const CodePageRow& row : kCodePages) {
        if (row.codePage == ansi) selected = int(codePages.size());
        // The numbers are kept in the order of the list, so createAt can look up the code page by
        // the selected row.
        codePages.push_back(row.codePage);
        codePageList_->addItem(QString::fromLatin1(row.text));
    }
    codePageList_->setCurrentIndex(selected);

    fieldList_->setRootIsDecorated(false);
    fieldList_->setMinimumWidth(300);
    fieldList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    fieldList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    fieldList_->setHeaderLabels({LoadLocalizedStringWithDefault(2417, LoadLocalizedStringWithDefault(kv::ids::IDS_NAME, QStringLiteral("Name"))),
                                 LoadLocalizedStringWithDefault(kv::ids::IDS_TYPE, LoadLocalizedStringWithDefault(kv::ids::IDS_TYPE_DEFAULT, QStringLiteral("Type"))),
                                 LoadLocalizedStringWithDefault(2419, QStringLiteral("Length")),
                                 LoadLocalizedStringWithDefault(2420, QStringLiteral("Precision"))});
    const std::array<int, 4> widths{80, 45, 45, 45};
    for (int c = 0; c < 4; ++c) fieldList_->setColumnWidth(c, widths[size_t(c)]);

    // All three parallel lists are emptied together before the first field goes in.
    fieldList_->clear();
    fieldTypes.clear();
    fieldAliasList.clear();
    // The list starts with one Long field of length 9, so OK is available from the start.
    AddField(QStringLiteral("Id"), 2, 9, 0);

    // The map's own system is the default. Without a map the label keeps <Unknown> from the
    // constructor.
    if (auto map = kv::com::query<IMap>(map_.get())) spatialReference = map->spatialReference();
    if (spatialReference) srName_->setText(QString::fromStdString(spatialReference->name()));
    updateButtons();
    return true;
}

int CNewLayerDlg::FieldCount() const
{
    return fieldList_->topLevelItemCount();
}

// Checks the type and the name first, so a refusal returns false with the list unchanged.
bool CNewLayerDlg::AddField(const QString& name, int typeIndex, int length, int precision, const QString& alias)
{
    if (typeIndex < 0 || typeIndex >= int(kTypeTexts.size())) return false;
    if (!usableName(name, fieldNames())) return false;
    ApplyFieldRules(typeIndex, length, precision);
    // Passing the tree to the constructor appends the row and makes the tree its owner.
    auto* item = new QTreeWidgetItem(fieldList_, {name, FieldTypeText(typeIndex), QString::number(length), QString::number(precision)});
    // The type index travels with the row, so createAt need not work it out from the text shown.
    item->setData(0, Qt::UserRole, typeIndex);
    fieldTypes.push_back(typeIndex);
    // A field without an alias takes its name, so no entry is empty.
    fieldAliasList.push_back(alias.isEmpty() ? name : alias);
    updateButtons();
    return true;
}

QStringList CNewLayerDlg::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < fieldList_->topLevelItemCount(); ++i) names << fieldList_->topLevelItem(i)->text(0);
    return names;
}

void CNewLayerDlg::OnAddField()
{
    // The dialog is given only a pointer to this list, so the list is declared first and outlives
    // it.
    const QStringList names = fieldNames();
    CDlgAddField dlg(this);
    dlg.existingNames = &names;
    if (dlg.DoModal() != IDOK || !dlg.accepted) return;
    // The dialog refused a name listed already, in any case; the list checks again as it takes the field.
    if (!AddField(dlg.name, dlg.typeIndex, dlg.length, dlg.precision, dlg.alias))
        UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_FIELD_NAME_ALREADY_EXISTS), windowTitle(),
                           kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
}

void CNewLayerDlg::OnDeleteFields()
{
    // Goes from the last row to the first, because each removal moves the later rows up. With rows
    // 1 and 3 selected, row 3 goes first and row 1 still has its number.
    for (int i = fieldList_->topLevelItemCount() - 1; i >= 0; --i) {
        if (!fieldList_->topLevelItem(i)->isSelected()) continue;
        // Taking the item out ends the tree's ownership, so it has to be deleted here.
        delete fieldList_->takeTopLevelItem(i);
        fieldTypes.erase(fieldTypes.begin() + i);
        fieldAliasList.removeAt(i);
    }
    updateButtons();
}

void CNewLayerDlg::OnEditCoordinateSystem()
{
    kv::engine::SpatialReferenceDialog picker(this);
    // An empty answer leaves the present system and its label alone.
    if (picker.RunCoordinateSystemPicker().empty()) return;
    spatialReference = picker.GetPickedCoordinateSystem();
    srName_->setText(spatialReference ? QString::fromStdString(spatialReference->name()) : QStringLiteral("<Unknown>"));
}

void CNewLayerDlg::updateButtons()
{
    deleteButton_->setEnabled(!fieldList_->selectedItems().isEmpty());
    // A data set needs at least one field, so deleting the last row disables OK until another is
    // added.
    okButton_->setEnabled(fieldList_->topLevelItemCount() > 0);
}

bool CNewLayerDlg::OnOK()
{
    // The dialog closes with OK whatever follows; createdClass tells whether a file was made.
    createdClass = nullptr;
    // Results of an earlier run are cleared first, so that leaving early cannot pass them off as
    // new.
    fieldAliases.clear();
    layerName.clear();
    const kv::engine::DataFormat* format = formatOf(layerType);
    if (!format) return true;
    const LayerTypeRow& type = kLayerTypes[size_t(layerType)];
    FileDialogRequest request;
    request.open = false;
    request.dialogId = 2400;
    request.fileName = QString::fromLatin1(type.defaultName);
    // The filter is built as name, bar, patterns joined by semicolons, and two closing bars:
    // patterns *.a and *.b of a format named X give "X|*.a;*.b||".
    const std::vector<std::string> patterns = format->dialogPatterns();
    request.filter = QString::fromStdString(format->displayName()) + QLatin1Char('|');
    for (size_t i = 0; i < patterns.size(); ++i)
        request.filter += (i ? QStringLiteral(";") : QString()) + QString::fromStdString(patterns[i]);
    request.filter += QStringLiteral("||");
    request.directory = rememberedFolder().isEmpty() ? QDir::homePath() : rememberedFolder();
    const FileDialogResult chosen = UiSeam::fileDialog(request, this);
    if (!chosen.accepted || chosen.files.isEmpty()) return true;
    QString path = chosen.files.front();
    // A name without one of the format's endings gets the first of them. The format must therefore
    // list at least one.
    if (!format->hasEnding(path.toStdString())) path += QString::fromStdString(format->endings().front());
    createAt(path);
    return true;
}

// Checks the path, collects the fields and creates the class, in that order, so nothing is written
// until the path has passed and the user has agreed to a replacement. True means that createdClass
// is set.
bool CNewLayerDlg::createAt(const QString& path)
{
    const kv::engine::DataFormat* format = formatOf(layerType);
    const LayerTypeRow& type = kLayerTypes[size_t(layerType)];
    const QFileInfo info(path);
    // Only the last ending is cut off: "a.b.shp" gives the title "a.b", while ".shp" alone gives
    // an empty title and is refused.
    const QString title = info.completeBaseName();
    if (title.trimmed().isEmpty() || !info.dir().exists()) {
        UiSeam::messageBox(QStringLiteral("%1: not a usable file name, or its folder does not exist.").arg(path),
                           windowTitle(), MB_OK | MB_ICONWARNING, this);
        return false;
    }
    // Both negative answers stop here, before the question about replacing, because such a file
    // must not be overwritten. Any other answer goes on.
    switch (FindLayerByDataSource(path.toStdString(), map_.get())) {
    case -1:
        UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA), windowTitle(), MB_OK, this);
        return false;
    case -2:
        UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_DBF_FILE_SHARING_VIOLATION_PLEASE), windowTitle(), MB_OK, this);
        return false;
    default:
        break;
    }
    // The save dialog asks before replacing only the name as typed; the ending
    // may have been added since, so ask here for whatever exists.
    if (info.exists() &&
        UiSeam::messageBox(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path), windowTitle(),
                           MB_YESNO | MB_ICONWARNING, this) != IDYES)
        return false;
    // The folder is remembered once the path is accepted, even if creating the file fails
    // afterwards.
    rememberedFolder() = info.absolutePath();

    auto fields = kv::com::make<kv::engine::FieldsEdit>();
    for (int i = 0; i < fieldList_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = fieldList_->topLevelItem(i);
        const int typeIndex = row->data(0, Qt::UserRole).toInt();
        auto field = kv::com::make<kv::engine::FieldDefinition>(row->text(0).toStdString(), FieldTypeCode(typeIndex),
                                                                row->text(2).toInt(), row->text(3).toInt());
        // Falls back to the field's name should the alias list be shorter than the field list.
        const std::string alias = fieldAliasList.value(i, row->text(0)).toStdString();
        field->setAlias(alias);
        fields->add(field);
        // The name can serve as the key because AddField refuses duplicates, so no row overwrites
        // another's alias.
        fieldAliases[row->text(0).toStdString()] = alias;
    }
    layerName = title;

    kv::engine::NewClass spec;
    spec.path = path.toStdString();
    spec.kind = type.kind;
    spec.multipoint = type.multipoint;
    spec.withZ = withZ_->isChecked();
    // With nothing selected, row 0 is used. The lookup is checked and throws on an empty list, so
    // OnInitDialog must have filled codePages before.
    spec.codePage = codePages.at(size_t(std::max(codePageList_->currentIndex(), 0)));
    // The specification takes plain pointers. The local fields object and the member
    // spatialReference hold the objects until create returns.
    spec.fields = fields.get();
    spec.sr = spatialReference.get();
    try {
        createdClass = format->create(spec);
        // New KVG files and shapefiles take their places when finished; the
        // new layer starts empty, so it is finished now and the document
        // never names a missing file.
        if (auto edit = kv::com::query<IFeatureClassEdit>(createdClass)) edit->flush();
    } catch (const kv::com::ComError& e) {
        UiSeam::messageBoxWithDetails(QStringLiteral("%1 could not be created: %2").arg(path, QString::fromStdString(e.text())),
                                      QString::fromStdString(e.details()), windowTitle(), MB_OK | MB_ICONERROR, this);
        // The failure may have come from the flush, when createdClass was already set, so it is
        // cleared again. The title and aliases stay filled, which is why they count only together
        // with a class.
        createdClass = nullptr;
        return false;
    }
    return createdClass != nullptr;
}
