/*
 * Runs the Export Raster dialog: it keeps an output rectangle, a cell size and a column and row
 * count in step while the user edits them, then writes the raster in a job. The member fields are
 * the working state and the edits a view of it: a handler calls readControls, recomputes the
 * dependent values, then calls writeControls. OnInitDialog must fill the source size and bounds
 * first, since the extent choices and first cell size derive from them. OnOK validates, packs the
 * fields into a request and starts the job, whose end callback records the result.
 * ExportRasterLayer wraps this and offers to add the file to the map.
 */
#include "tools/CDlgExpRaster.h"

#include <algorithm>
#include <limits>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/DialogIconSet.h"
#include "common/files/UniqueNames.h"
#include "common/persist/ObjectXml.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/NumberText.h"
#include "document/CKestrava3View.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/IFeature.h"
#include "engine/data/IRaster.h"
#include "engine/carto/IRasterAdjustments.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "common/layers/LayerFunctions.h"
#include "tools/RasterExport.h"
#include "tools/RasterExportPlan.h"

using kv::com::ComPtr;
using kv::framework::setControlId;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

constexpr int kExportRasterTemplate = 6100;

// Rounds half away from zero, as the output size is counted; a typed cell
// far too small for its extent gives the largest count, not an overflow.
int roundHalfAway(double v)
{
    // NaN and infinity give 0, which OnOK then refuses as a count. The clamp comes before the
    // conversion because an out-of-range double has no valid int: 2.5 gives 3, -2.5 gives -3, and
    // 1e12 gives the largest int.
    if (!std::isfinite(v)) return 0;
    return int(std::lround(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max()))));
}

// For the source list, where a short text matters more than every digit: 12.500000 is shown as
// 12.5. The edits use editNumberText instead, because this one drops everything past six decimals.
QString numberText(double v)
{
    QString text = QLocale::c().toString(v, 'f', 6);
    TrimTrailingZeros(text);
    return text;
}

// The edits are read back on OK: they show every digit the value needs, so a
// fine cell size or edge reaches the export as it is.
QString editNumberText(double v)
{
    return QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
}

// Null while there is no application object, main frame or map view, so callers test the result
// before asking for the display transformation or adding a file.
CKestrava3View* mapView()
{
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    return frame ? frame->mapViewWnd() : nullptr;
}

// Creates an edit that already carries its control id, so the constructor can build the edits
// inside its initialiser list.
QLineEdit* numberEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    setControlId(edit, id);
    return edit;
}

}  // namespace

// Builds the controls and wires them, but leaves the values to OnInitDialog. The handlers hang on
// clicked and textEdited, which setChecked and setText from code do not emit; so writeControls and
// the Set functions can update the controls without calling the handlers again.
CDlgExpRaster::CDlgExpRaster(IRasterLayer* layer, QWidget* parent)
    : CToolRunDialog(kExportRasterTemplate, parent), layer_(layer), sourceList_(new QTreeWidget(this)),
      leftEdit_(numberEdit(this, 1018)), bottomEdit_(numberEdit(this, 1022)), rightEdit_(numberEdit(this, 1019)),
      topEdit_(numberEdit(this, 1020)), columnsEdit_(numberEdit(this, 1015)), rowsEdit_(numberEdit(this, 1016)),
      cellWidthEdit_(numberEdit(this, 1287)), cellHeightEdit_(numberEdit(this, 1014)),
      square_(new QCheckBox(QStringLiteral("S&quare Cell"), this)),
      forceRgb_(new QCheckBox(QStringLiteral("&Force RGB"), this)),
      useDisplay_(new QCheckBox(QStringLiteral("Use &Display Setting"), this)), output_(numberEdit(this, 1288)),
      browse_(new QPushButton(this)), progress_(new QProgressBar(this))
{
    setWindowTitle(QStringLiteral("Export Raster"));
    setControlId(sourceList_, 1011);
    setControlId(square_, 6112);
    setControlId(forceRgb_, 6108);
    setControlId(useDisplay_, 6107);
    // Three colour bands are a choice only for the colours as drawn.
    connect(useDisplay_, &QCheckBox::clicked, this, [this] { forceRgb_->setEnabled(useDisplay_->isChecked()); });
    setControlId(browse_, 1074);
    browse_->setIcon(LoadIconFromIconSet(kBrowseIcon));
    if (browse_->icon().isNull()) browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(QStringLiteral("Browse"));
    progress_->setValue(0);
    sourceList_->setColumnCount(2);
    sourceList_->setRootIsDecorated(false);
    sourceList_->setHeaderLabels({LoadLocalizedString(kv::ids::IDS_NAME), LoadLocalizedString(kv::ids::IDS_VALUE)});

    // The captions stand in the order of the Extent values, because the index is cast to Extent on
    // a click and SetExtentChoice uses the value to index the buttons. The control ids run on from
    // 6103 in the same order. The size buttons below follow the same scheme with SizeMode.
    const char* extentTexts[3] = {"&View", "&Layer", "&Custom"};
    for (int i = 0; i < 3; ++i) {
        extentButtons_[i] = new QRadioButton(QString::fromLatin1(extentTexts[i]), this);
        setControlId(extentButtons_[i], 6103 + i);
        connect(extentButtons_[i], &QRadioButton::clicked, this, [this, i] { SetExtentChoice(Extent(i)); });
    }
    const char* sizeTexts[2] = {"C&ell Size(cx, cy)", "R&aster Size(col, row)"};
    for (int i = 0; i < 2; ++i) {
        sizeButtons_[i] = new QRadioButton(QString::fromLatin1(sizeTexts[i]), this);
        setControlId(sizeButtons_[i], 6110 + i);
        connect(sizeButtons_[i], &QRadioButton::clicked, this, [this, i] { SetSizeMode(SizeMode(i)); });
    }
    // Typed edges give the custom extent; typed sizes the other pair.
    for (QLineEdit* e : {leftEdit_, bottomEdit_, rightEdit_, topEdit_})
        connect(e, &QLineEdit::textEdited, this, [this] {
            // A half-typed edge such as "-" does not parse, so nothing is recomputed until all the
            // edits hold numbers again. The edges that did parse are already stored by then.
            if (!readControls()) return;
            RecalcOutputSize();
            writeControls();
        });
    connect(columnsEdit_, &QLineEdit::textEdited, this, [this] { OnCountTyped(true); });
    connect(rowsEdit_, &QLineEdit::textEdited, this, [this] { OnCountTyped(false); });
    connect(cellWidthEdit_, &QLineEdit::textEdited, this, [this] { OnCellTyped(true); });
    connect(cellHeightEdit_, &QLineEdit::textEdited, this, [this] { OnCellTyped(false); });
    // Clicking the box counts as typing the columns: the cell width is worked out anew from the
    // width and the column count and, when the box is now ticked, the cell height and the rows
    // follow from it.
    connect(square_, &QCheckBox::clicked, this, [this] { OnCountTyped(true); });
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });

    auto* source = new QGroupBox(QStringLiteral("Source Information"), this);
    (new QVBoxLayout(source))->addWidget(sourceList_);
    // Adding the radio buttons to a group box's layout makes them children of that box. Radio
    // buttons exclude one another among siblings, so the extent and size choices stay independent
    // although all were created with the dialog as parent.
    auto* extent = new QGroupBox(QStringLiteral("Extent"), this);
    auto* extentGrid = new QGridLayout(extent);
    for (int i = 0; i < 3; ++i) extentGrid->addWidget(extentButtons_[i], 0, i);
    // The edges as a compass about the centre.
    extentGrid->addWidget(topEdit_, 1, 1);
    extentGrid->addWidget(leftEdit_, 2, 0);
    extentGrid->addWidget(rightEdit_, 2, 2);
    extentGrid->addWidget(bottomEdit_, 3, 1);
    auto* colour = new QGroupBox(QStringLiteral("Color"), this);
    auto* colourRow = new QHBoxLayout(colour);
    colourRow->addWidget(useDisplay_);
    colourRow->addWidget(forceRgb_);
    auto* size = new QGroupBox(QStringLiteral("Size"), this);
    auto* sizeGrid = new QGridLayout(size);
    sizeGrid->addWidget(sizeButtons_[0], 0, 0);
    sizeGrid->addWidget(cellWidthEdit_, 0, 1);
    sizeGrid->addWidget(cellHeightEdit_, 0, 2);
    sizeGrid->addWidget(sizeButtons_[1], 1, 0);
    sizeGrid->addWidget(columnsEdit_, 1, 1);
    sizeGrid->addWidget(rowsEdit_, 1, 2);
    sizeGrid->addWidget(square_, 2, 0);
    auto* out = new QGroupBox(QStringLiteral("Output"), this);
    auto* outRow = new QHBoxLayout(out);
    outRow->addWidget(output_, 1);
    outRow->addWidget(browse_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgExpRaster::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgExpRaster::reject);
    auto* lay = new QVBoxLayout(this);
    for (QWidget* w : std::initializer_list<QWidget*>{source, extent, colour, size, out, progress_, box}) lay->addWidget(w);
    resize(460, 560);
}

// Order matters here: the map's spatial reference is needed to ask for the extent, the extent and
// source size give the cell size, and both Set calls at the end rely on all of these. Without a
// layer it stops early and returns false.
bool CDlgExpRaster::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    if (!layer_) return false;
    auto dataset = kv::com::query<IRasterDataset>(layer_->raster().get());
    if (dataset) {
        sourceColumns_ = dataset->columns();
        sourceRows_ = dataset->rows();
    }
    if (CKestrava3View* view = mapView())
        if (auto t = view->displayTransformation()) mapSr_ = t->spatialReference();
    if (auto vov = layer_.query<IVovDataset>())
        if (auto e = vov->extent(mapSr_.get()); e && !e->isEmpty()) {
            minX_ = e->xMin(), minY_ = e->yMin(), maxX_ = e->xMax(), maxY_ = e->yMax();
        }
    columns_ = sourceColumns_;
    rows_ = sourceRows_;
    // The source's own cell size, measured over the bounds found above: 1000 units across 500
    // columns give 2. It stays 0 when the source size is unknown, and RecalcOutputSize then skips
    // that axis.
    cellWidth_ = sourceColumns_ > 0 ? (maxX_ - minX_) / sourceColumns_ : 0;
    cellHeight_ = sourceRows_ > 0 ? (maxY_ - minY_) / sourceRows_ : 0;
    const QString sourcePath = QString::fromStdString(layer_->path());
    fillSourceList(layer_->bandCount(), dataset ? dataset->pixelType() : 0);
    forceRgb_->setChecked(layer_->bandCount() == 3);
    forceRgb_->setEnabled(useDisplay_->isChecked());

    // Beside the source, in the program's raster format unless the source is
    // in a format the program writes band by band already (its own, ERDAS LAN).
    QString proposal = sourcePath;
    const kv::engine::DataFormat* sourceFormat = kv::engine::dataFormats().forEnding(sourcePath.toStdString());
    if (!sourceFormat || !sourceFormat->rasterWriting(sourcePath.toStdString()).bandSequential) {
        // The ending is cut off only if its dot comes after the last slash, so a dot in a folder
        // name is left alone: "/data.v2/scene" keeps its whole path and gains the ending, while
        // "/data/scene.tif" loses ".tif" first.
        const int dot = int(proposal.lastIndexOf(QLatin1Char('.')));
        const int slash = int(proposal.lastIndexOf(QLatin1Char('/')));
        proposal = (dot > slash ? proposal.left(dot) : proposal) +
                   QString::fromStdString(kv::engine::dataFormats().ownRasterEnding());
    }
    // A preset path is taken as it is; the generated proposal goes through MakeUniqueFileName.
    output_->setText(!preset_.isEmpty() ? preset_ : MakeUniqueFileName(proposal, QStringLiteral("_Export"), 0));
    // The edits are still empty at this point, so the readControls inside this call parses nothing
    // and the fields set above survive. Its writeControls then fills the edits for the first time.
    SetExtentChoice(kLayer);
    SetSizeMode(kCellSize);
    return true;
}

// Reads the bounds and source size from the fields, so it must run after they are set. An
// unreported band count is shown as 3.
void CDlgExpRaster::fillSourceList(int bands, int pixelType)
{
    // A file that cannot be found has size 0. The row below rounds to the nearest KB with a floor
    // of 1: 1535 bytes show as 1 KB, 1536 as 2 KB, and 0 as 1 KB.
    const qint64 bytes = QFileInfo(QString::fromStdString(layer_->path())).size();
    const QString extent = QStringList{numberText(minX_), numberText(maxY_), numberText(maxX_), numberText(minY_)}.join(
        QStringLiteral(", "));
    const std::pair<int, QString> rows[] = {
        {kv::ids::IDS_BAND_COUNT, QString::number(bands > 0 ? bands : 3)},
        {kv::ids::IDS_PIXEL_DEPTH, QStringLiteral("%1 bit").arg(kv::tools::PixelTypeBits(GDALDataType(pixelType)))},
        {kv::ids::IDS_FILE_SIZE, QStringLiteral("%1 KB").arg(std::max<qint64>(1, (std::max<qint64>(0, bytes) + 512) / 1024))},
        {kv::ids::IDS_IMAGE_SIZE_COL_X_ROW, QStringLiteral("%1 x %2").arg(sourceColumns_).arg(sourceRows_)},
        {kv::ids::IDS_EXTENT_LEFT_TOP_RIGHT_BOTTOM, extent}};
    for (const auto& [label, value] : rows)
        sourceList_->addTopLevelItem(new QTreeWidgetItem({LoadLocalizedString(label), value}));
    // Each column as wide as its header text and a margin, and at least its minimum.
    const int minimum[2] = {133, 210};
    const QFontMetrics metrics = sourceList_->header()->fontMetrics();
    for (int c = 0; c < 2; ++c)
        sourceList_->setColumnWidth(c, std::max(minimum[c], metrics.horizontalAdvance(sourceList_->headerItem()->text(c)) + 12));
}

// Stores what is typed before the edges are replaced, so a pending cell size or count is not lost.
// The custom choice leaves the edges where they stand, as a starting point for typing; so does the
// view choice when there is no view or the source cell size is unknown.
void CDlgExpRaster::SetExtentChoice(Extent choice)
{
    readControls();
    extent_ = choice;
    extentButtons_[choice]->setChecked(true);
    if (choice == kLayer) {
        left_ = minX_, top_ = maxY_, right_ = maxX_, bottom_ = minY_;
    } else if (choice == kView) {
        CKestrava3View* view = mapView();
        auto t = view ? view->displayTransformation() : nullptr;
        const double cx = sourceColumns_ > 0 ? (maxX_ - minX_) / sourceColumns_ : 0;
        const double cy = sourceRows_ > 0 ? (maxY_ - minY_) / sourceRows_ : 0;
        if (t && cx > 0 && cy > 0) {
            // Each edge moves to a line of the source's cells, toward the layer's own edge.
            const WKSEnvelope v = t->visibleBounds();
            // With minX_ 0 and cells of 10, a view starting at 37 gives trunc(3.7) = 3 and a left
            // edge of 30, so the partly visible cell is included. A view starting at -37, outside
            // the layer, gives -30. Counting from the layer's edges keeps the output cells lined
            // up with the source's.
            left_ = minX_ + cx * std::trunc((v.minx - minX_) / cx);
            top_ = maxY_ - cy * std::trunc((maxY_ - v.maxy) / cy);
            right_ = maxX_ - cx * std::trunc((maxX_ - v.maxx) / cx);
            bottom_ = minY_ + cy * std::trunc((v.miny - minY_) / cy);
        }
    }
    RecalcOutputSize();
    writeControls();
}

// Enables the pair that leads and disables the one that follows. No recalculation is needed,
// because switching the mode changes neither the extent nor the sizes; it decides which pair
// RecalcOutputSize holds fixed from now on.
void CDlgExpRaster::SetSizeMode(SizeMode mode)
{
    readControls();
    sizeMode_ = mode;
    sizeButtons_[mode]->setChecked(true);
    cellWidthEdit_->setEnabled(mode == kCellSize);
    cellHeightEdit_->setEnabled(mode == kCellSize);
    columnsEdit_->setEnabled(mode == kRasterSize);
    rowsEdit_->setEnabled(mode == kRasterSize);
    writeControls();
}

// Refits the sizes after the extent changed. In cell size mode the cell stays and the counts
// follow: a width of 1005 with cells of 10 gives 100.5, rounded to 101 columns. In raster size
// mode the counts stay and the cell is divided out exactly. A zero or negative divisor leaves its
// axis untouched. Edges with right below left give a negative count, which OnOK refuses.
void CDlgExpRaster::RecalcOutputSize()
{
    // Done here because every extent choice passes through this method, so the edges open for
    // typing just when the choice is custom.
    for (QLineEdit* e : {leftEdit_, bottomEdit_, rightEdit_, topEdit_}) e->setEnabled(extent_ == kCustom);
    const double width = right_ - left_, height = top_ - bottom_;
    if (sizeMode_ == kCellSize) {
        if (cellWidth_ > 0) columns_ = roundHalfAway(width / cellWidth_);
        if (cellHeight_ > 0) rows_ = roundHalfAway(height / cellHeight_);
    } else {
        if (columns_ > 0) cellWidth_ = width / columns_;
        if (rows_ > 0) cellHeight_ = height / rows_;
    }
}

// Parses all eight edits without stopping at the first bad one. A text that fails keeps its
// field's last good value and turns the result false, so callers may ignore the result where old
// values will do. Numbers are read in the C locale, matching how writeControls writes them,
// whatever the system's decimal sign.
bool CDlgExpRaster::readControls()
{
    bool all = true;
    const auto number = [&all](QLineEdit* e, double& field) {
        bool ok = false;
        const double v = QLocale::c().toDouble(e->text().trimmed(), &ok);
        if (ok && std::isfinite(v)) field = v;
        else
            all = false;
    };
    const auto whole = [&all](QLineEdit* e, int& field) {
        bool ok = false;
        const int v = QLocale::c().toInt(e->text().trimmed(), &ok);
        if (ok) field = v;
        else
            all = false;
    };
    number(leftEdit_, left_);
    number(bottomEdit_, bottom_);
    number(rightEdit_, right_);
    number(topEdit_, top_);
    number(cellWidthEdit_, cellWidth_);
    number(cellHeightEdit_, cellHeight_);
    whole(columnsEdit_, columns_);
    whole(rowsEdit_, rows_);
    return all;
}

// Shows the fields in the edits. The shortest exact form is written, so reading the texts back
// gives the same doubles and repeated read and write rounds do not drift.
void CDlgExpRaster::writeControls()
{
    const std::pair<QLineEdit*, QString> texts[] = {
        {leftEdit_, editNumberText(left_)},           {bottomEdit_, editNumberText(bottom_)},
        {rightEdit_, editNumberText(right_)},         {topEdit_, editNumberText(top_)},
        {cellWidthEdit_, editNumberText(cellWidth_)}, {cellHeightEdit_, editNumberText(cellHeight_)},
        {columnsEdit_, QString::number(columns_)}, {rowsEdit_, QString::number(rows_)}};
    // The edit being typed in keeps its text as typed.
    for (const auto& [edit, text] : texts)
        if (!edit->hasFocus() && edit->text() != text) edit->setText(text);
}

// A typed count fixes the cell along its axis. With an extent of 1000 by 600, typing 250 columns
// gives a cell width of 4; with square cells the height becomes 4 too and the rows 600 / 4 = 150.
// Without square cells the other axis is left alone.
void CDlgExpRaster::OnCountTyped(bool columns)
{
    if (!IsIntegerText((columns ? columnsEdit_ : rowsEdit_)->text().trimmed())) return;
    // The result is ignored on purpose of the flow: the count's own text was tested above, and
    // another edit that does not parse just contributes its last good value.
    readControls();
    const double width = right_ - left_, height = top_ - bottom_;
    int& count = columns ? columns_ : rows_;
    int& other = columns ? rows_ : columns_;
    double& cell = columns ? cellWidth_ : cellHeight_;
    double& otherCell = columns ? cellHeight_ : cellWidth_;
    // Zero or less would make the division below meaningless, so the other values wait for a
    // usable count.
    if (count <= 0) return;
    cell = (columns ? width : height) / count;
    if (square_->isChecked()) {
        otherCell = cell;
        other = roundHalfAway((columns ? height : width) / otherCell);
    }
    writeControls();
}

// A typed cell size fixes the count along its axis, and the cell itself stays as typed: 1000 units
// with cells of 3 give 333 columns, not a cell of 1000 / 333. With square cells the other axis
// takes the same cell and its count is rounded likewise.
void CDlgExpRaster::OnCellTyped(bool width)
{
    // Taken before readControls, which overwrites the field; afterwards there would be nothing to
    // compare the typed value with.
    const double before = width ? cellWidth_ : cellHeight_;
    if (!IsNumberText((width ? cellWidthEdit_ : cellHeightEdit_)->text().trimmed()) || !readControls()) return;
    double& cell = width ? cellWidth_ : cellHeight_;
    double& otherCell = width ? cellHeight_ : cellWidth_;
    int& count = width ? columns_ : rows_;
    int& other = width ? rows_ : columns_;
    // The value as it was rewrites nothing.
    if (cell == before || cell <= 0) return;
    const double along = width ? right_ - left_ : top_ - bottom_, across = width ? top_ - bottom_ : right_ - left_;
    count = roundHalfAway(along / cell);
    if (square_->isChecked()) {
        otherCell = cell;
        other = roundHalfAway(across / otherCell);
    }
    writeControls();
}

void CDlgExpRaster::OnBrowse()
{
    readControls();
    // The raster formats the program writes, from the format table.
    const kv::engine::DataFormat* rasters = kv::engine::dataFormats().byId("raster");
    kv::framework::FileDialogRequest request;
    request.open = false;
    request.filter = QStringLiteral(
        "Kestrava Raster (*.kvr)|*.kvr|JPEG Files (*.jpg;*.jpeg)|*.jpg;*.jpeg|TIFF Files (*.tif)|*.tif|ERDAS LAN (*.lan)|*.lan||");
    request.defaultExt = QStringLiteral("kvr");
    request.fileName = output_->text();
    request.dialogId = kExportRasterTemplate;
    const kv::framework::FileDialogResult chosen = UiSeam::fileDialog(request, this);
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    QString path = chosen.files.front();
    // A name without a raster ending takes the chosen filter's first pattern's
    // ("*.jpg;*.jpeg" gives ".jpg"); the first filter's when none was chosen.
    if (rasters && !rasters->hasEnding(path.toStdString())) {
        // "Name|patterns|Name|patterns||": two parts an entry, two empty ones at the end.
        const QStringList parts = request.filter.split(QLatin1Char('|'));
        // The filter has four entries, so the split gives ten parts and 10 / 2 - 1 = 4. The filter
        // index counts from 1: index 2 becomes entry 1, whose patterns are parts[3],
        // "*.jpg;*.jpeg"; the first is "*.jpg", and dropping the star leaves ".jpg".
        const int entries = int(parts.size()) / 2 - 1;
        const int entry = chosen.filterIndex >= 1 && chosen.filterIndex <= entries ? chosen.filterIndex - 1 : 0;
        path += parts[2 * entry + 1].section(QLatin1Char(';'), 0, 0).mid(1);
    }
    output_->setText(path);
}

// Read from the check box itself, so it can still be asked after the dialog has ended, as long as
// the dialog object exists.
bool CDlgExpRaster::displayedColours() const { return useDisplay_->isChecked(); }

// Returns false on every path, also when the export has started: success is reported later by the
// end callback returning true. All checks come before any running state is set, so a refused input
// leaves the dialog as it was.
bool CDlgExpRaster::OnOK()
{
    const QString path = output_->text().trimmed();
    const auto warn = [this](const QString& text) {
        UiSeam::messageBox(text, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return false;
    };
    if (path.isEmpty()) return warn(QStringLiteral("Give the file to write."));
    if (!readControls()) return warn(QStringLiteral("The extent and the size must be numbers."));
    // The comparisons are negated rather than reversed so that a NaN would be refused as well.
    if (!(right_ > left_) || !(top_ > bottom_) || columns_ < 1 || rows_ < 1 || !(cellWidth_ > 0) || !(cellHeight_ > 0))
        return warn(QStringLiteral("The extent must have a width and a height, and the output at least one column and one row."));
    // A file a layer of the map draws is not overwritten.
    switch (FindLayerByDataSource(path.toStdString())) {
    case -1: return warn(LoadLocalizedString(IDS_FILE_ALREADY_EXISTS_IN_KESTRAVA));
    case -2: return warn(LoadLocalizedString(IDS_DBF_FILE_SHARING_VIOLATION_PLEASE));
    default: break;
    }

    kv::tools::RasterExportRequest request;
    request.source = layer_->path();
    request.output = path.toStdString();
    // The request carries the top left corner, cell size and counts, but no right or bottom edge.
    // The area therefore follows from the counts: a left edge of 0 with 101 cells of 10 reaches
    // 1010 even if the right edge was typed as 1005.
    request.left = left_, request.top = top_;
    request.cellWidth = cellWidth_, request.cellHeight = cellHeight_;
    request.columns = columns_, request.rows = rows_;
    if (mapSr_) request.mapWkt = mapSr_->wkt();
    request.displayed = useDisplay_->isChecked();
    request.forceRgb = forceRgb_->isChecked();
    if (request.displayed) {
        // A renderer of the export's own: the job colours with it while the map may draw.
        request.renderer = kv::com::query<IRasterRenderer>(CloneObject(layer_->renderer()).get());
        // If the copy gives no raster renderer, the job uses the layer's own object.
        if (!request.renderer) request.renderer = layer_->renderer();
        // The layer's statistics: no second pass over the cells to learn them again.
        request.bands = layer_->bandInfos();
        if (auto adjustment = layer_.query<IRasterAdjustment>()) {
            request.brightness = adjustment->brightness();
            request.contrast = adjustment->contrast();
        }
    }
    // An empty text means the request can be carried out; otherwise the text is the reason shown
    // to the user.
    if (const std::string refusal = kv::tools::RasterExportRefusal(request); !refusal.empty())
        return warn(QString::fromStdString(refusal));

    cancel_ = false;
    running_ = true;
    auto* ok = findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Disabled until the end callback enables it again, so a second export cannot be started from
    // the button during the run.
    ok->setEnabled(false);
    progress_->setValue(0);
    showBusy(Qt::WaitCursor);
    // The raster is written in a job while the dialog answers; the request
    // holds its renderer, and the job the result.
    auto result = std::make_shared<kv::tools::RasterExportResult>();
    runInJob(
        progress_,
        [request = std::move(request), result](kv::engine::JobControl& control) {
            *result = kv::tools::RunRasterExport(request, [&control](double done) {
                // The export reports a fraction from 0 to 1, shown as a percentage: 0.42 becomes
                // 42. The value returned tells it whether to go on, so a cancel takes effect at
                // its next progress report.
                control.progress(int(done * 100));
                return !control.cancelled();
            });
        },
        [this, path, ok, warn, result](const kv::engine::JobEnd& end) {
            // After an error the job may have left the result half filled, so it is overwritten
            // here. Clearing cancelled makes sure that the failure message below is shown.
            if (end.error) {
                result->ok = false;
                result->cancelled = false;
                result->error = end.message().toStdString();
            }
            ok->setEnabled(true);
            running_ = false;
            if (result->ok) {
                progress_->setValue(100);
                // Set on success alone, so a failed or cancelled run does not put a new path here.
                // A cancelled run resets the bar and ends without a message.
                written_ = path;
                return true;
            }
            progress_->setValue(0);
            if (!result->cancelled)
                warn(LoadLocalizedString(IDS_EXPORT_FAILURE) + QStringLiteral("\n\n") +
                     QString::fromStdString(result->error));
            return false;
        });
    return false;
}

// Runs the dialog for one layer and, after a successful export, asks whether to add the file to
// the map. Answering no keeps the written file. The preset path has to be set before DoModal,
// because OnInitDialog reads it.
void ExportRasterLayer(const QString& presetPath, IRasterLayer* layer)
{
    if (!layer) return;
    CDlgExpRaster dialog(layer, QApplication::activeWindow());
    dialog.setPresetPath(presetPath);
    if (dialog.DoModal() != kv::framework::IDOK) return;
    if (UiSeam::messageBox(LoadLocalizedString(IDS_ASK_ADD_LAYER_TO_MAP), {},
                           kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION,
                           QApplication::activeWindow()) != kv::framework::IDYES)
        return;
    CKestrava3View* view = mapView();
    if (!view) return;
    // Values are drawn as the exported layer draws them; written colours are drawn as they are.
    view->setPendingRasterRenderer(
        dialog.displayedColours() ? nullptr : kv::com::query<IRasterRenderer>(CloneObject(layer->renderer()).get()));
    view->AddDataFileToMap(nullptr, dialog.outputPath(), true);
    // Cleared straight after the file is added, so that the renderer is not left pending for a
    // raster added later.
    view->setPendingRasterRenderer(nullptr);
}
