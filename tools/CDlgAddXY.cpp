/*
 * Turns the rows of a chosen table into a file of points. Tables offered by the caller and tables
 * opened from disk both go through addTableSource, which keeps the list rows and tables_ in step,
 * so a row number is also the index of its table. A change of row refills the field lists and
 * guesses X and Y. OnOK settles the output path, looks the chosen fields up by name and starts a
 * job; the job's end callback, not OnOK's return value, records the path and reports success.
 */
#include "tools/CDlgAddXY.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "common/data/FeatureAccess.h"
#include "common/files/OutputPaths.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/control/CoordinateSystemPicker.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/ITableSource.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/AddXYData.h"
#include "tools/BrowseButton.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Ids given to the controls through setControlId in the constructor. The labels and group boxes
// get theirs as plain numbers where they are made, and OK and Cancel get 1 and 2.
constexpr int kXYTableList = 1011;
constexpr int kXYAddTable = 1074;
constexpr int kXYFieldX = 1161;
constexpr int kXYFieldY = 1162;
constexpr int kXYFieldZ = 1163;
constexpr int kXYSystemName = 4806;
constexpr int kXYEditSystem = 4807;
constexpr int kXYProgress = 1278;

// The label starts under the buddy's parent, and the layout it is added to moves both into the
// group box. The buddy link makes the label's & shortcut put the focus in the field list.
QLabel* xyLabel(const QString& text, QWidget* buddy, int id)
{
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    setControlId(label, id);
    return label;
}

// The rows behind a table source (or the table itself).
ComPtr<ITable> tableOfSource(IUnknown* source)
{
    // A stand-alone object may be the table itself, so that is tried before asking a table source
    // for its dataset. The result is null when neither way leads to a table, and addTableSource
    // then skips the source.
    if (auto table = kv::com::query<ITable>(source)) return table;
    auto ts = kv::com::query<ITableSource>(source);
    ComPtr<IUnknown> data = ts ? ts->dataset() : nullptr;
    return kv::com::query<ITable>(data.get());
}

}  // namespace

// Builds and connects the controls but fills none of them: the offered tables wait in offered_
// until OnInitDialog lists them.
CDlgAddXY::CDlgAddXY(std::vector<ComPtr<IUnknown>> tables, IMap* map, QWidget* parent)
    : CToolRunDialog(IDD_ADD_XY_DATA, parent), offered_(std::move(tables)), map_(map), list_(new QListWidget(this)),
      addTable_(new QPushButton(this)), x_(new QComboBox(this)), y_(new QComboBox(this)), z_(new QComboBox(this)),
      srName_(new QLabel(QStringLiteral("<Unknown>"), this)), editSr_(new QPushButton(QStringLiteral("Edit..."), this)),
      progress_(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Add XY Data"));
    const std::pair<QWidget*, int> ids[] = {{list_, kXYTableList}, {addTable_, kXYAddTable}, {x_, kXYFieldX},
                                            {y_, kXYFieldY},       {z_, kXYFieldZ},         {srName_, kXYSystemName},
                                            {editSr_, kXYEditSystem}, {progress_, kXYProgress}};
    for (const auto& [w, id] : ids) setControlId(w, id);
    ShowAsBrowseButton(addTable_);
    addTable_->setToolTip(QStringLiteral("Add a table from a file"));
    // Plain text keeps angle brackets, as in <Unknown>, and whatever a system's name contains from
    // being read as markup.
    srName_->setTextFormat(Qt::PlainText);

    auto* source = new QLabel(QStringLiteral("Choose X, Y Data Source :"), this);
    setControlId(source, 4801);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(list_, 1);
    sourceRow->addWidget(addTable_, 0, Qt::AlignTop);
    auto* fieldsBox = new QGroupBox(QStringLiteral("Choose X, Y Field"), this);
    setControlId(fieldsBox, 4802);
    auto* fieldsLay = new QGridLayout(fieldsBox);
    fieldsLay->addWidget(xyLabel(QStringLiteral("&X Field:"), x_, 4803), 0, 0);
    fieldsLay->addWidget(x_, 0, 1);
    fieldsLay->addWidget(xyLabel(QStringLiteral("&Y Field:"), y_, 4804), 1, 0);
    fieldsLay->addWidget(y_, 1, 1);
    fieldsLay->addWidget(xyLabel(QStringLiteral("&Z Field:"), z_, 4808), 2, 0);
    fieldsLay->addWidget(z_, 2, 1);
    auto* srBox = new QGroupBox(QStringLiteral("Source Coordinate System"), this);
    setControlId(srBox, 4805);
    auto* srLay = new QHBoxLayout(srBox);
    srLay->addWidget(srName_, 1);
    srLay->addWidget(editSr_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    setControlId(ok_, 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgAddXY::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgAddXY::reject);
    connect(addTable_, &QPushButton::clicked, this, [this] { OnAddTable(); });
    connect(editSr_, &QPushButton::clicked, this, [this] { OnEditCoordinateSystem(); });
    // This fires for a row set by code as well as for a click, which is why the list is filled
    // with its signals blocked.
    connect(list_, &QListWidget::currentRowChanged, this, [this] { OnTableChanged(); });

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(source);
    lay->addLayout(sourceRow);
    for (QWidget* w : std::initializer_list<QWidget*>{fieldsBox, srBox, progress_, box}) lay->addWidget(w);
    setMinimumWidth(380);
}

// Lists the offered tables and starts with no row chosen. OK stays disabled until OnTableChanged
// finds a table with at least one usable field.
bool CDlgAddXY::OnInitDialog()
{
    CToolRunDialog::OnInitDialog();
    progress_->setRange(0, 100);
    progress_->setValue(0);
    ok_->setEnabled(false);
    const QSignalBlocker quiet(list_);
    for (const ComPtr<IUnknown>& source : offered_) addTableSource(source.get());
    // Row -1 matches the initial lastTable_, so the first table picked, even row 0, counts as a
    // change.
    list_->setCurrentRow(-1);
    return true;
}

// Adds one list row and one tables_ entry together, or neither when the source has no table behind
// it. OnTableChanged and OnOK index tables_ by row, so the two must grow in the same order. A
// source that is neither a table source nor a stand-alone table is listed with an empty name.
void CDlgAddXY::addTableSource(IUnknown* source)
{
    ComPtr<ITable> table = tableOfSource(source);
    if (!table) return;
    std::string name;
    if (auto ts = kv::com::query<ITableSource>(source)) name = ts->name();
    else if (auto st = kv::com::query<IStandaloneTable>(source))
        name = st->name();
    list_->addItem(QString::fromStdString(name));
    tables_.push_back(table);
}

void CDlgAddXY::OnAddTable()
{
    kv::framework::FileDialogRequest request;
    request.open = true;
    request.multiple = true;
    request.filter = LoadLocalizedString(IDS_TABLES) + QStringLiteral("|*.dbf;*.xls;*.xlsx;*.txt;*.csv||");
    request.dialogId = IDD_ADD_XY_DATA;
    const kv::framework::FileDialogResult chosen = UiSeam::fileDialog(request, this);
    if (!chosen.accepted) return;
    QStringList unopened;
    {
        // The blocker lives just for this block, so that adding several files does not refill the
        // field lists on the way, while the setCurrentRow below can signal again.
        const QSignalBlocker quiet(list_);
        for (const QString& path : chosen.files) {
            const int before = list_->count();
            if (ComPtr<ITableSource> ts = OpenTableFile(path)) addTableSource(ts.get());
            // An unchanged row count covers both ways to fail: the file did not open, or it opened
            // but gave no table. Files that did work stay in the list even when others are
            // reported.
            if (list_->count() == before) unopened << path;
        }
    }
    if (!unopened.isEmpty())
        UiSeam::messageBox(QStringLiteral("These files could not be opened as tables:\n%1").arg(unopened.join('\n')), {},
                           kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
    list_->setCurrentRow(list_->count() - 1);
    // When the row really changed, the signal has already done this work and the lastTable_ test
    // makes the call return at once. It matters when setCurrentRow gave no signal.
    OnTableChanged();
}

// Rebuilds the X, Y and Z lists for the current row and enables OK when X has an entry. With no
// valid row the lists end up empty, apart from Z's blank entry, and OK is disabled.
void CDlgAddXY::OnTableChanged()
{
    const int index = list_->currentRow();
    if (index == lastTable_) return;  // the same table keeps the choices made
    lastTable_ = index;
    x_->clear();
    y_->clear();
    z_->clear();
    // The blank first entry means no Z, and OnOK takes a Z field just for an index above 0. It
    // also shifts the Z list by one: the field at row 0 of X is at row 1 of Z.
    z_->addItem(QString());
    z_->setCurrentIndex(0);
    std::vector<std::string> names;
    if (index >= 0 && index < int(tables_.size())) {
        ITable* table = tables_[size_t(index)].get();
        const bool untyped = kv::tools::IsUntypedTable(table);
        names.clear();
        if (ComPtr<IFields> fields = table->tableFields())
            for (int32_t i = 0, n = fields->count(); i < n; ++i) {
                ComPtr<IField> f = fields->field(i);
                // Fields that cannot hold coordinates are left out, so a row in these lists is not
                // the field's index in the table. With a name field followed by lon and lat, lon
                // is row 0 here but field 1 there.
                if (!f || !kv::tools::CanHoldCoordinates(f->type(), untyped)) continue;
                const QString name = QString::fromStdString(f->name());
                // Grows in step with the X and Y lists, so the positions GuessXYFields returns can
                // be used directly as their rows.
                names.push_back(f->name());
                x_->addItem(name);
                y_->addItem(name);
                z_->addItem(name);
            }
    }
    if (x_->count() > 0) {
        // lon/lat, x/y, easting/northing... when the table has them.
        const auto [x, y] = kv::tools::GuessXYFields(names);
        x_->setCurrentIndex(x);
        y_->setCurrentIndex(y);
    }
    ok_->setEnabled(x_->count() > 0);
}

void CDlgAddXY::OnEditCoordinateSystem()
{
    kv::engine::SpatialReferenceDialog picker(this);
    // An empty result leaves the system chosen before, and its name, as they were.
    if (picker.RunCoordinateSystemPicker().empty()) return;
    sr_ = picker.GetPickedCoordinateSystem();
    if (sr_) srName_->setText(QString::fromStdString(sr_->name()));
}

// Returns false on every path, also after starting the job. The end callback returns true once the
// points are written, and written_ is set there, so outputPath() must not be read earlier.
bool CDlgAddXY::OnOK()
{
    const int index = list_->currentRow();
    if (index < 0 || index >= int(tables_.size()) || x_->count() == 0) return false;
    // The new layer is proposed beside the table's file.
    QString folder = QDir::homePath();
    if (auto data = kv::com::query<ILayerDataSource>(tables_[size_t(index)]))
        if (const QFileInfo file(QString::fromStdString(data->path())); file.isFile()) folder = file.absolutePath();
    const QString path = AskOutputFeatureFile(QDir(folder).filePath(QStringLiteral("Point.kvg")));
    if (path.isEmpty()) return false;
    const int used = FindLayerByDataSource(path.toStdString(), map_.get());
    // Both codes refuse the path: -1 gives the message that the file is already in use by the
    // program, -2 the one about a sharing violation.
    if (used == -1 || used == -2) {
        UiSeam::messageBox(LoadLocalizedString(used == -1 ? IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA
                                                          : IDS_DBF_FILE_SHARING_VIOLATION_PLEASE),
                           {}, kv::framework::MB_OK, this);
        return false;  // the dialog stays for another try
    }
    const auto& formats = kv::engine::dataFormats();
    if (!formats.is(path.toStdString(), "kvg") && !formats.is(path.toStdString(), "shapefile")) return false;

    ITable* table = tables_[size_t(index)].get();
    ComPtr<IFields> fields = table->tableFields();
    kv::tools::XYRequest request;
    request.table = table;
    // The lists hold a filtered set of fields, so their rows cannot serve as field indexes; the
    // name is looked up in the full table instead. A negative result for X or Y ends the attempt.
    request.xField = fields->find(x_->currentText().toStdString());
    request.yField = fields->find(y_->currentText().toStdString());
    if (z_->currentIndex() > 0) request.zField = fields->find(z_->currentText().toStdString());
    if (request.xField < 0 || request.yField < 0) return false;
    request.sr = sr_.get();
    request.path = path;

    cancel_ = false;
    running_ = true;
    // Cancel is not in this list and stays usable during the run. Disabling OK prevents a second
    // job from being started over the first.
    for (QWidget* w : std::initializer_list<QWidget*>{list_, addTable_, x_, y_, z_, editSr_, ok_}) w->setEnabled(false);
    showBusy();
    // The points are written in a job while the dialog answers; the job
    // holds the table and system the request points at, and the outcome.
    auto outcome = std::make_shared<kv::tools::XYOutcome>();
    runInJob(
        progress_,
        [request, held = tables_[size_t(index)], sr = sr_, outcome](kv::engine::JobControl& control) {
            *outcome = kv::tools::WriteXYPoints(
                request, [&control](int p) { control.progress(p); }, control.cancelFlag());
        },
        [this, path, outcome](const kv::engine::JobEnd& end) {
            // After an error the outcome may never have been assigned, so it is set to Failed with
            // the job's own message before it is looked at.
            if (end.error) {
                outcome->result = kv::tools::XYOutcome::Failed;
                outcome->message = end.message();
            }
            // OK can be enabled without a test, because OnOK does not get as far as the job unless
            // the X list has fields.
            for (QWidget* w : std::initializer_list<QWidget*>{list_, addTable_, x_, y_, z_, editSr_, ok_})
                w->setEnabled(true);
            running_ = false;
            if (outcome->result == kv::tools::XYOutcome::Written) {
                written_ = path;
                if (!outcome->message.isEmpty())
                    UiSeam::messageBox(outcome->message, {},
                                       kv::framework::MB_OK | kv::framework::MB_ICONINFORMATION, this);
                return true;
            }
            // A cancelled run shows no message: the bar goes back to 0 and false is returned, as
            // after a failure.
            progress_->setValue(0);
            if (outcome->result == kv::tools::XYOutcome::Failed)
                UiSeam::messageBox(outcome->message, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
            return false;
        });
    return false;
}
