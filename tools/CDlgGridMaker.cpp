/*
 * Keeps one extent and two descriptions of the same grid, cell counts and cell size, in step while
 * the user edits them. The pair belonging to the checked radio button is the input; the other is
 * computed from it and the extent by GridByCount or GridBySize and shown read-only. Handlers parse
 * the edits into the number fields, and the show functions write the fields back as text. OnOK
 * builds the plan once more from those fields, disables the controls and hands the plan to a job,
 * whose end handler restores the controls and records the written path.
 */
#include "tools/CDlgGridMaker.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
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
#include <cmath>
#include <memory>

#include "common/files/OutputPaths.h"
#include "common/files/UniqueNames.h"
#include "common/layers/LayerFunctions.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/NumberText.h"
#include "engine/carto/IMapLayer.h"
#include "engine/data/IFeature.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tools/BrowseButton.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Given to the widgets by setControlId in the constructor. An id means nothing without its dialog:
// 1013 is the left edit here and the target layer's combo in the spatial join dialog.
constexpr int kGridLeft = 1013;
constexpr int kGridTop = 1020;
constexpr int kGridRight = 1019;
constexpr int kGridBottom = 1022;
constexpr int kGridColumns = 1328;
constexpr int kGridRows = 1018;
constexpr int kGridWidth = 1329;
constexpr int kGridHeight = 1330;
constexpr int kGridOutput = 1234;
constexpr int kGridBrowse = 1074;
constexpr int kGridCountRadio = 6903;
constexpr int kGridSizeRadio = 6905;
constexpr int kGridExtentCombo = 1156;
constexpr int kGridProgress = 6910;

// The folder of the last grid written, for the next proposal.
QString& lastGridFolder()
{
    // Created at the first call and shared by later dialogs of the same process. The reference
    // lets the end of a run assign to it; nothing here stores it beyond the process.
    static QString folder;
    return folder;
}

// Fifteen significant digits show 0.1 as 0.1 and not as 0.10000000000000001, and the C locale
// keeps the decimal point whatever the user's language. The text can be shorter than the stored
// value: one third reads back as 0.333333333333333.
QString gridNumberText(double v) { return QLocale::c().toString(v, 'g', 15); }
// A label whose "&" letter moves the focus to its edit.
QLabel* buddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

// Unreadable text would give 0 here, indistinguishable from a typed 0, so callers test it with
// IsNumberText or IsIntegerText first.
double gridNumberOf(const QString& text) { return QLocale::c().toDouble(text.trimmed()); }

}  // namespace

CDlgGridMaker::CDlgGridMaker(IMap* map, IDisplayTransformation* transformation, QWidget* parent)
    : CToolRunDialog(IDD_GRID_MAKER, parent), map_(map), transformation_(transformation), extent_(new QComboBox(this)),
      leftEdit_(new QLineEdit(this)), topEdit_(new QLineEdit(this)), rightEdit_(new QLineEdit(this)),
      bottomEdit_(new QLineEdit(this)), byCount_(new QRadioButton(QStringLiteral("Count"), this)),
      bySize_(new QRadioButton(QStringLiteral("Size"), this)), columnsEdit_(new QLineEdit(this)),
      rowsEdit_(new QLineEdit(this)), widthEdit_(new QLineEdit(this)), heightEdit_(new QLineEdit(this)),
      output_(new QLineEdit(this)), browse_(new QPushButton(this)), progress_(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Grid Maker"));
    const std::pair<QWidget*, int> ids[] = {
        {leftEdit_, kGridLeft},       {topEdit_, kGridTop},         {rightEdit_, kGridRight},
        {bottomEdit_, kGridBottom},   {columnsEdit_, kGridColumns}, {rowsEdit_, kGridRows},
        {widthEdit_, kGridWidth},     {heightEdit_, kGridHeight},   {output_, kGridOutput},
        {browse_, kGridBrowse},       {byCount_, kGridCountRadio},  {bySize_, kGridSizeRadio},
        {extent_, kGridExtentCombo},  {progress_, kGridProgress}};
    for (const auto& [w, id] : ids) setControlId(w, id);
    ShowAsBrowseButton(browse_);
    auto* modes = new QButtonGroup(this);
    modes->addButton(byCount_);
    modes->addButton(bySize_);
    // Checked before toggled is connected: OnMode ends in a handler that uses ok_, which is still
    // null at this point.
    byCount_->setChecked(true);

    auto* extent = new QGroupBox(QStringLiteral("Extent"), this);
    auto* extentLay = new QGridLayout(extent);
    extentLay->addWidget(extent_, 0, 0, 1, 4);
    extentLay->addWidget(new QLabel(QStringLiteral("Top:"), this), 1, 1);
    extentLay->addWidget(topEdit_, 1, 2);
    extentLay->addWidget(new QLabel(QStringLiteral("Left:"), this), 2, 0);
    extentLay->addWidget(leftEdit_, 2, 1);
    extentLay->addWidget(new QLabel(QStringLiteral("Right:"), this), 2, 2);
    extentLay->addWidget(rightEdit_, 2, 3);
    extentLay->addWidget(new QLabel(QStringLiteral("Bottom:"), this), 3, 1);
    extentLay->addWidget(bottomEdit_, 3, 2);
    auto* grid = new QGroupBox(QStringLiteral("Grid"), this);
    auto* gridLay = new QGridLayout(grid);
    gridLay->addWidget(byCount_, 0, 0);
    gridLay->addWidget(buddyLabel(QStringLiteral("&Horizontal:"), columnsEdit_), 0, 1);
    gridLay->addWidget(columnsEdit_, 0, 2);
    gridLay->addWidget(buddyLabel(QStringLiteral("&Vertical:"), rowsEdit_), 0, 3);
    gridLay->addWidget(rowsEdit_, 0, 4);
    gridLay->addWidget(bySize_, 1, 0);
    gridLay->addWidget(buddyLabel(QStringLiteral("&Width:"), widthEdit_), 1, 1);
    gridLay->addWidget(widthEdit_, 1, 2);
    gridLay->addWidget(buddyLabel(QStringLiteral("H&eight:"), heightEdit_), 1, 3);
    gridLay->addWidget(heightEdit_, 1, 4);
    auto* output = new QGroupBox(QStringLiteral("Output"), this);
    auto* outputLay = new QHBoxLayout(output);
    outputLay->addWidget(output_);
    outputLay->addWidget(browse_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    // OK is 1 and Cancel is 2. OnOK looks for id 2 to leave Cancel enabled during a run.
    setControlId(ok_, 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgGridMaker::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgGridMaker::reject);
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });
    // One connection serves both buttons, because checking either one of the exclusive pair
    // toggles the other.
    connect(byCount_, &QRadioButton::toggled, this, [this] { OnMode(); });
    connect(extent_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnExtentChanged(); });
    // textEdited fires for typing but not for setText, so the handlers can write the computed pair
    // into its edits without setting off each other.
    for (QLineEdit* e : {columnsEdit_, rowsEdit_})
        connect(e, &QLineEdit::textEdited, this, [this] { OnCountChanged(); });
    for (QLineEdit* e : {widthEdit_, heightEdit_})
        connect(e, &QLineEdit::textEdited, this, [this] { OnSizeChanged(); });
    // An extent edit reports twice: each keystroke moves the list to custom, while the numbers are
    // read when editing finishes, by Enter or by leaving the field. A half-typed coordinate
    // therefore does not recompute the grid.
    for (QLineEdit* e : {leftEdit_, topEdit_, rightEdit_, bottomEdit_}) {
        connect(e, &QLineEdit::textEdited, this, [this] { OnExtentTyped(); });
        connect(e, &QLineEdit::editingFinished, this, [this] { OnExtentEdited(); });
    }

    auto* lay = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{extent, grid, output, progress_, box}) lay->addWidget(w);
    setMinimumWidth(440);
}

bool CDlgGridMaker::OnInitDialog()
{
    CToolRunDialog::OnInitDialog();
    progress_->setRange(0, 100);
    progress_->setValue(0);
    {
        // The first item added to an empty combo becomes current at once, which would run
        // OnExtentChanged on an unfinished list.
        const QSignalBlocker quiet(extent_);
        extent_->addItem(QStringLiteral("<Map extent>"));
        LayerArray layers;
        if (auto group = kv::com::query<ILayerGroup>(map_)) CollectLayers(group.get(), layers, true, false, true);
        for (const auto& layer : layers) {
            extent_->addItem(QString::fromStdString(layer->name()));
            // Pushed together with its combo item, so that combo item i belongs to layers_[i - 1];
            // item 0 is the map extent.
            layers_.push_back(layer.query<IUnknown>());
        }
        // Has to stay the last item, since OnExtentChanged and OnExtentTyped find it as count() -
        // 1.
        extent_->addItem(QStringLiteral("<Custom>"));
        extent_->setCurrentIndex(0);
    }
    const QString folder = lastGridFolder().isEmpty() ? QDir::homePath() : lastGridFolder();
    output_->setText(MakeUniqueFileName(QDir(folder).filePath(QStringLiteral("Grid.kvg")), QString(), 1));
    // This first pass meets blank count edits. OnMode then writes the stored counts into them and
    // computes again, so it has to come second.
    OnExtentChanged();
    OnMode();
    return true;
}

void CDlgGridMaker::showExtent()
{
    leftEdit_->setText(gridNumberText(left_));
    topEdit_->setText(gridNumberText(top_));
    rightEdit_->setText(gridNumberText(right_));
    bottomEdit_->setText(gridNumberText(bottom_));
}

void CDlgGridMaker::showCounts()
{
    columnsEdit_->setText(QString::number(columns_));
    rowsEdit_->setText(QString::number(rows_));
}

void CDlgGridMaker::showSizes()
{
    widthEdit_->setText(gridNumberText(width_));
    heightEdit_->setText(gridNumberText(height_));
}

// Loads the numbers of the chosen extent and recomputes the grid. With two layers the items are 0
// for the map, 1 and 2 for the layers and 3 for custom, so item 2 reads layers_[1]. Custom, or a
// layer that yields no extent, leaves the previous numbers standing as a start for editing.
void CDlgGridMaker::OnExtentChanged()
{
    const int index = extent_->currentIndex();
    const bool custom = index == extent_->count() - 1;
    if (index == 0) {
        if (transformation_) {
            const WKSEnvelope b = transformation_->visibleBounds();
            left_ = b.minx, top_ = b.maxy, right_ = b.maxx, bottom_ = b.miny;
        }
    } else if (!custom && index - 1 < static_cast<int>(layers_.size())) {
        auto data = kv::com::query<IVovDataset>(layers_[index - 1]);
        // The layer's extent is requested in the transformation's spatial reference, the same one
        // OnOK passes on for the new grid.
        ComPtr<ISpatialReference> sr = transformation_ ? transformation_->spatialReference() : nullptr;
        if (ComPtr<IEnvelope> e = data ? data->extent(sr.get()) : nullptr) {
            const WKSEnvelope b = e->extent2D();
            left_ = b.minx, top_ = b.maxy, right_ = b.maxx, bottom_ = b.miny;
        }
    }
    showExtent();
    if (byCount_->isChecked()) OnCountChanged();
    else
        OnSizeChanged();
}

// Derives the cell size from the typed counts. The typed pair is not rewritten when it is valid,
// so the text under the cursor stays as it was entered.
void CDlgGridMaker::OnCountChanged()
{
    if (IsIntegerText(columnsEdit_->text()) && IsIntegerText(rowsEdit_->text())) {
        const double c = gridNumberOf(columnsEdit_->text()), r = gridNumberOf(rowsEdit_->text());
        // A double outside the range of uint32_t must not be cast, as the result is undefined. The
        // bound of 4.0e9 lies below the limit of 4294967295, so 5000000000 becomes 0, and so does
        // -3.
        columns_ = c > 0 && c < 4.0e9 ? static_cast<uint32_t>(c) : 0;
        rows_ = r > 0 && r < 4.0e9 ? static_cast<uint32_t>(r) : 0;
        const kv::tools::GridPlan plan = kv::tools::GridByCount(left_, top_, right_, bottom_, columns_, rows_);
        width_ = plan.cellWidth;
        height_ = plan.cellHeight;
        showSizes();
    } else {
        // Text that is no whole number goes back to the stored counts.
        showCounts();
    }
    // The handler of the active mode decides about OK, judging by the computed pair: a cell width
    // or height of 0 means there is no grid to write.
    if (byCount_->isChecked()) ok_->setEnabled(width_ != 0 && height_ != 0);
}

// The mirror of OnCountChanged: the size is stored as typed, the counts follow from it, and text
// that is no number is replaced by the last stored size.
void CDlgGridMaker::OnSizeChanged()
{
    if (IsNumberText(widthEdit_->text()) && IsNumberText(heightEdit_->text())) {
        const double w = gridNumberOf(widthEdit_->text()), h = gridNumberOf(heightEdit_->text());
        width_ = w;
        height_ = h;
        const kv::tools::GridPlan plan = kv::tools::GridBySize(left_, top_, right_, bottom_, w, h);
        columns_ = plan.columns;
        rows_ = plan.rows;
        showCounts();
    } else {
        showSizes();
    }
    if (bySize_->isChecked()) ok_->setEnabled(rows_ != 0 && columns_ != 0);
}

void CDlgGridMaker::OnExtentTyped()
{
    // A value typed over the map's or a layer's extent makes it the user's
    // own: the list says so, and the typed values (not the ones chosen
    // before) are what the grid covers.
    const int custom = extent_->count() - 1;
    if (extent_->currentIndex() == custom) return;
    // Without the block, the index change would run OnExtentChanged, whose showExtent would
    // overwrite the text being typed with the old numbers.
    const QSignalBlocker quiet(extent_);
    extent_->setCurrentIndex(custom);
}

void CDlgGridMaker::OnExtentEdited()
{
    const QLineEdit* edits[] = {leftEdit_, topEdit_, rightEdit_, bottomEdit_};
    // The four bounds are taken together or not at all. With "12x" in one edit, the fields keep
    // their earlier values and the text stays for correction.
    for (const QLineEdit* e : edits)
        if (!IsNumberText(e->text())) return;
    left_ = gridNumberOf(leftEdit_->text());
    top_ = gridNumberOf(topEdit_->text());
    right_ = gridNumberOf(rightEdit_->text());
    bottom_ = gridNumberOf(bottomEdit_->text());
    if (byCount_->isChecked()) OnCountChanged();
    else
        OnSizeChanged();
}

// Both pairs are written from the fields first, so the newly active pair starts from the last
// computed grid. Going from counts to size, for example, offers the cell size the counts had
// produced.
void CDlgGridMaker::OnMode()
{
    const bool count = byCount_->isChecked();
    columnsEdit_->setReadOnly(!count);
    rowsEdit_->setReadOnly(!count);
    widthEdit_->setReadOnly(count);
    heightEdit_->setReadOnly(count);
    showCounts();
    showSizes();
    if (count) OnCountChanged();
    else
        OnSizeChanged();
}

void CDlgGridMaker::OnBrowse()
{
    const QString chosen = AskOutputFeatureFileFor(output_->text());
    // An empty answer keeps the path already in the edit.
    if (!chosen.isEmpty()) output_->setText(chosen);
}

bool CDlgGridMaker::OnOK()
{
    // Picks up the extent texts as they stand now and brings the computed pair up to date before
    // the plan is made.
    OnExtentEdited();
    kv::tools::GridPlan plan = bySize_->isChecked()
                                   ? kv::tools::GridBySize(left_, top_, right_, bottom_, width_, height_)
                                   : kv::tools::GridByCount(left_, top_, right_, bottom_, columns_, rows_);
    if (!plan.usable()) return false;
    const QString path = output_->text().trimmed();
    // Two negative answers stop the run with a message: -1 for a file already in Kestrava and -2
    // for a sharing violation. Other results let it go on.
    const int used = FindLayerByDataSource(path.toStdString(), map_.get());
    if (used == -1 || used == -2) {
        UiSeam::messageBox(LoadLocalizedString(used == -1 ? IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA
                                                          : IDS_DBF_FILE_SHARING_VIOLATION_PLEASE),
                           {}, kv::framework::MB_OK, this);
        return true;  // the run ends without a file; the dialog closes
    }
    ComPtr<ISpatialReference> sr = transformation_ ? transformation_->spatialReference() : nullptr;
    cancel_ = false;
    running_ = true;
    // The search also reaches nested widgets. Group boxes and the button box are left alone
    // because disabling a parent disables its children, and Cancel sits inside the button box.
    for (QWidget* w : findChildren<QWidget*>())
        if (w != progress_ && kv::framework::controlId(w) != 2 && !qobject_cast<QGroupBox*>(w) &&
            !qobject_cast<QDialogButtonBox*>(w) && !qobject_cast<QLabel*>(w)) {
            // The earlier state is kept on the widget itself as a dynamic property, which the end
            // handler reads instead of enabling everything.
            w->setProperty("kvEnabledBefore", w->isEnabled());
            w->setEnabled(false);
        }
    showBusy();
    // The grid is written in a job while the dialog answers; the job holds
    // the system and the outcome.
    auto outcome = std::make_shared<kv::tools::GridOutcome>();
    // The work function captures values and no dialog pointer, so edits or widgets are never
    // reached from the job. The plan is a copy, and the captured ComPtr keeps the spatial
    // reference alive behind the raw pointer passed on.
    runInJob(
        progress_,
        [plan, path, sr, outcome](kv::engine::JobControl& control) {
            *outcome = kv::tools::BuildGridLayer(
                plan, path, sr.get(), [&control](int p) { control.progress(p); }, control.cancelFlag());
        },
        [this, path, outcome](const kv::engine::JobEnd& end) {
            // An error that ended the job is turned into a Failed outcome, so it reaches the user
            // through the same message box as a failure reported by BuildGridLayer.
            if (end.error) {
                outcome->result = kv::tools::GridOutcome::Failed;
                outcome->message = end.message();
            }
            for (QWidget* w : findChildren<QWidget*>())
                if (w->property("kvEnabledBefore").isValid()) w->setEnabled(w->property("kvEnabledBefore").toBool());
            running_ = false;
            if (outcome->result == kv::tools::GridOutcome::Cancelled) {
                progress_->setValue(0);
                return false;
            }
            if (outcome->result == kv::tools::GridOutcome::Written) {
                // Set for a written grid alone, which keeps outputPath() empty after a cancel or a
                // failure.
                written_ = path;
                // A typed path may mix both separators, so the later one counts: "C:\data/a.kvg"
                // has them at 2 and 7, and left(7) gives "C:\data". Without a separator the
                // remembered folder stays.
                const int sep = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
                if (sep >= 0) lastGridFolder() = path.left(sep);
            } else {
                UiSeam::messageBox(outcome->message, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
            }
            return true;
        });
    // Returned as soon as the job is started; the result of the run comes later, from the end
    // handler above.
    return false;
}
