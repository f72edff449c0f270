/*
 * Runs the part that table windows share: it lays out the grid and its controls, ties grid columns
 * to fields and supplies the cell texts from a cached page of rows. Before drawing, the grid
 * announces its visible range; refillCache gathers the row keys, the subclass's FillPage stores
 * the texts, and the cell callback then only looks them up. Display columns, data columns and
 * field indexes are separate numberings, joined by the grid and columnMap_. BuildColumns has to
 * run before cells are formatted or cached, and each SuspendForReload needs its ResumeAfterReload.
 */
#include "tables/TableWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QTableView>
#include <QVBoxLayout>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "app/DialogIconSet.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/VariantText.h"
#include "engine/data/FieldTypes.h"
#include "panes/CommandMenus.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiResources.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/GridColumns.h"
#include "tables/RealEditText.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;
using kv::framework::setControlId;
using namespace kv::ids;

namespace kv::tables {

namespace {
// Colours of the settings come in the platform's layout (red in the low
// byte); one with any bit of the high byte set is replaced by light grey.
QColor settingColor(uint32_t value)
{
    // For example 0x0000FF80 gives red 128, green 255 and blue 0, while a value with a high byte
    // becomes 246, 246, 246.
    if (value & 0xFF000000u) value = 0xF6F6F6;
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The engine keeps dates as "YYYY-MM-DD[ HH:MM:SS]"; the table shows the day as "YYYY/MM/DD".
QString dateText(const std::string& text)
{
    // Only the first ten characters count as the day, so "2024-03-05 10:20:30" is shown as
    // "2024/03/05" without its time.
    QString day = QString::fromStdString(text.substr(0, 10));
    if (day.size() == 10 && day[4] == QLatin1Char('-') && day[7] == QLatin1Char('-')) {
        day[4] = QLatin1Char('/');
        day[7] = QLatin1Char('/');
        return day;
    }
    // Text without dashes in the fifth and eighth places is not taken for a date and comes back
    // whole, including whatever follows the tenth character.
    return QString::fromStdString(text);
}
}  // namespace

TableWindow::TableWindow(QWidget* parent) : CKvDialog(kTableDialogId, parent)
{
    // A dialog of the main frame: the window manager keeps it above its owner
    // (an ordinary window falls behind at a click on the frame), and unlike a
    // tool window it keeps Ctrl+Z and Ctrl+Y from the frame's shortcuts.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    resize(600, 360);

    grid_ = new CKvgrid(this);
    setControlId(grid_, kGridControlId);
    auto* showLabel = new QLabel(QStringLiteral("Show:"), this);
    setControlId(showLabel, kShowLabelId);
    showCombo_ = new QComboBox(this);
    setControlId(showCombo_, kShowComboId);
    recordBox_ = new QLineEdit(this);
    setControlId(recordBox_, kRecordBoxId);
    // The validator only keeps the entry a whole number from 0 up. GoToRecord compares it with the
    // number of records, which changes as the table is reloaded.
    recordBox_->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), recordBox_));
    recordBox_->setMaximumWidth(80);
    status_ = new QLabel(this);
    setControlId(status_, kStatusTextId);
    newRecord_ = new QPushButton(QStringLiteral("*"), this);
    setControlId(newRecord_, kNewRecordButtonId);
    newRecord_->setMaximumWidth(24);
    newRecord_->hide();
    options_ = new QPushButton(LoadLocalizedString(IDS_OPTIONS), this);
    setControlId(options_, kOptionsButtonId);
    grip_ = new QSizeGrip(this);
    setControlId(grip_, kSizeGripId);
    // Enter in the dialog never presses a button: it would close nothing, but
    // a default button would swallow the record box's Enter.
    for (QPushButton* b : {newRecord_, options_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 2, 0, 0);
    bottom->addWidget(showLabel);
    bottom->addWidget(showCombo_);
    bottom->addWidget(recordBox_);
    bottom->addWidget(status_, 1);
    bottom->addWidget(newRecord_);
    bottom->addWidget(options_);
    bottom->addWidget(grip_, 0, Qt::AlignBottom | Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);

    // The callbacks hold this window's pointer, which is why the destructor empties them before it
    // deletes the grid.
    grid_->events.click = [this](int b, int r, int c) { OnGridClick(b, r, c); };
    grid_->events.headingClick = [this](int b, int r, int c, Qt::KeyboardModifiers k) { OnGridHeadingClick(b, r, c, k); };
    grid_->events.drawRange = [this](int r1, int c1, int r2, int c2) { OnGridDrawRange(r1, c1, r2, c2); };
    grid_->events.cellText = [this](int r, int c) { return OnGridCellText(r, c); };
    // The editor asks more than once (for its kind, then for its text).
    grid_->events.editText = [this](int r, int c) {
        // The first question ends the one-shot state, but the pending row and column stay, so the
        // second question gets the same text. Any other cell falls back to its displayed text.
        editOneShot_ = false;
        return r == pendingEditRow_ && c == pendingEditColumn_ ? pendingEditText_ : OnGridCellText(r, c);
    };
    grid_->events.beforeEdit = [this](int r, int c, bool& cancel) { OnGridBeforeEdit(r, c, cancel); };
    grid_->events.afterEdit = [this](int r, int c) { return OnGridAfterEdit(r, c); };
    grid_->events.selectionChanged = [this] { OnGridSelChange(); };
    // The vector the grid offers is left untouched and the answer is false, because
    // SortByGridColumn takes over the whole sort.
    grid_->events.sortRows = [this](int c, bool ascending, std::vector<int32_t>&) {
        SortByGridColumn(c, ascending);
        return false;
    };

    // The activated signal comes from the user's choice only, not from setCurrentIndex, so
    // SetShowMode can correct the combo box without being called again.
    connect(showCombo_, qOverload<int>(&QComboBox::activated), this, [this](int index) { SetShowMode(index); });
    connect(options_, &QPushButton::clicked, this, [this] { OnOptionsButton(); });
    connect(recordBox_, &QLineEdit::returnPressed, this, [this] { GoToRecord(recordBox_->text()); });
    // Both the view and its viewport are watched; eventFilter accepts key presses from exactly
    // these two.
    grid_->view()->installEventFilter(this);
    grid_->view()->viewport()->installEventFilter(this);
}

CKestrava3View* TableWindow::view()
{
    CKestrava3App* app = CKestrava3App::theApp();
    CMainFrame* frame = app ? app->mainFrame() : nullptr;
    return frame ? frame->mapViewWnd() : nullptr;
}

TableWindow::~TableWindow()
{
    // The grid goes first: while it is taken down it must not call back
    // into this window's members.
    grid_->events = GridEvents{};
    // Deleting a child widget also takes it off its parent's list, so the base class does not
    // delete it a second time. Left to the base class, the grid would go only after this window's
    // own members.
    delete grid_;
}

bool TableWindow::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    setWindowIcon(LoadIconFromIconSet(kTableWindowIcon));
    // Headings and record selectors centred, with an ellipsis at the end.
    grid_->SetFixedCellAlignment(Qt::AlignCenter);
    grid_->setFont(font());
    showCombo_->clear();
    // The position of an entry is the show mode passed to SetShowMode, 0 for all and 1 for
    // selected, so the order of these two must stay.
    showCombo_->addItem(LoadLocalizedString(IDS_ALL));
    showCombo_->addItem(LoadLocalizedString(IDS_SELECTED));
    showCombo_->setCurrentIndex(0);
    return true;
}

void TableWindow::SetShowMode(int mode)
{
    if (mode < 0 || mode > 1) return;
    // The combo box is brought into line even when the mode is unchanged, but only a real change
    // goes on to the reload.
    if (showCombo_->currentIndex() != mode) showCombo_->setCurrentIndex(mode);
    if (mode == showMode_) return;
    // Stored before the two calls below, so that both the subclass's handler and the reload work
    // with the new mode.
    showMode_ = mode;
    OnShowModeChanged();
    ReloadGrid(false);
}

QString TableWindow::statusText() const { return status_->text(); }

// Gives kNoField for a column outside the map as well as for one that has no field behind it, so
// callers need a single test.
int TableWindow::FieldOfDataColumn(int dataColumn) const
{
    return dataColumn >= 0 && dataColumn < int(columnMap_.size()) ? columnMap_[size_t(dataColumn)] : kNoField;
}

int TableWindow::FieldOfColumn(int displayColumn) const
{
    return FieldOfDataColumn(grid_->GetDataColumn(displayColumn));
}

void TableWindow::SetCachedText(int row, int dataColumn, const QString& text)
{
    // A row outside the cached page needs no update here: its text is read when the row comes into
    // view.
    if (!cache_.holdsRow(row)) return;
    cache_.setText(row, dataColumn, text);
    grid_->Redraw();
}

void TableWindow::InvalidatePageCache()
{
    // Clearing alone shows nothing new; the redraw makes the grid announce its visible range
    // again, and that fills the page afresh.
    cache_.clear();
    grid_->Redraw();
}

void TableWindow::RefreshRowsInPage(const std::vector<int>& rows)
{
    // Beyond a few rows one reading of the page costs less than a cursor per row.
    constexpr size_t kRowsReadOneByOne = 4;
    // After a reorder the cached row numbers stand for other records. The page is then dropped
    // first, no row counts as held, and nothing is read here.
    forgetMovedRows();
    std::vector<int> held;
    for (int row : rows)
        if (cache_.holdsRow(row)) held.push_back(row);
    // Four held rows are read one by one; with five the whole page is dropped and read again at
    // the next drawing.
    if (held.size() > kRowsReadOneByOne) {
        InvalidatePageCache();
        return;
    }
    for (int row : held) {
        // Writes a single row into the page that is already prepared; its neighbours keep their
        // texts.
        FillPage({grid_->GetRowData(row)}, row);
        grid_->RedrawRow(row);
    }
}

// Columns.

void TableWindow::BuildColumns(IFields* fields, IFieldInfos* infos, const std::vector<int>& hidden)
{
    fields_ = fields;
    fieldCount_ = fields ? fields->count() : 0;
    hiddenFields_ = hidden;
    auto isHidden = [&](int w) { return std::find(hiddenFields_.begin(), hiddenFields_.end(), w) != hiddenFields_.end(); };
    ComPtr<IFieldInfo> idInfo = infos ? infos->entry(kv::engine::kObjectIdFieldIndex) : ComPtr<IFieldInfo>();
    idFieldHidden_ = idInfo && idInfo->hidden();

    // Starts from the case of no identifier field. A text identifier sets textIds_ and leaves
    // noWholeNumberIds_ true; any other type clears it, and only then can the selector column get
    // a heading.
    noWholeNumberIds_ = true;
    textIds_ = false;
    QString idHeading;
    if (ComPtr<IField> id = fields ? fields->field(kv::engine::kObjectIdFieldIndex) : ComPtr<IField>()) {
        if (kv::engine::isTextFieldType(id->type())) {
            textIds_ = true;
        } else {
            noWholeNumberIds_ = false;
            if (!idFieldHidden_) {
                const std::string alias = idInfo ? idInfo->alias() : std::string();
                idHeading = QString::fromStdString(alias.empty() ? id->name() : alias);
            }
        }
    }

    int shown = 0;
    for (int w = 0; w < fieldCount_; ++w) shown += isHidden(w) ? 0 : 1;
    // One more than the fields shown, since column 0 is the record selector. Five fields with two
    // hidden give four columns, numbered 0 to 3.
    const int columns = shown + 1;
    grid_->SetColumnCount(columns);
    headings_.assign(size_t(columns), QString());
    headings_[0] = idHeading;
    grid_->SetColumnKind(0, kKindWhole);
    numberFormats_.assign(size_t(fieldCount_), QString());
    fieldTypes_.assign(size_t(fieldCount_), 0);
    // The entries start as kNoField, so a column that the loop below does not reach stays without
    // a field instead of pointing at a wrong one.
    columnMap_.assign(size_t(fieldCount_) + 1, kNoField);
    columnMap_.resize(size_t(columns));
    columnMap_[0] = noWholeNumberIds_ ? kNoField : kv::engine::kObjectIdFieldIndex;

    int column = 0;
    for (int w = 0; w < fieldCount_; ++w) {
        ComPtr<IField> f = fields->field(w);
        // A field that cannot be fetched uses up no column: the fields after it move one to the
        // left.
        if (!f) continue;
        const int32_t type = f->type();
        // Types and number formats are kept by field index and filled in before the hidden test,
        // so hidden fields have theirs too.
        fieldTypes_[size_t(w)] = type;
        int32_t decimals = 0;
        if (auto precision = f.query<IFieldPrecision>()) decimals = precision->precision();
        // A real whose width the data does not keep (GeoPackage, GeoJSON) has no
        // decimals to round to: it is shown with the digits it has.
        const bool unsizedReal = kv::engine::isRealFieldType(type) && type < 0x10000 && decimals == 0 && f->length() <= 0;
        const int kind = unsizedReal ? kKindReal : FieldColumnKind(type, decimals);
        // A real field shown as whole numbers needs a format as well, because its values still
        // arrive as doubles. Two decimals give "%.2f", none gives "%.0f".
        if (unsizedReal)
            numberFormats_[size_t(w)] = QStringLiteral("%.15g");
        else if (kind == kKindReal || (kind == kKindWhole && kv::engine::isRealFieldType(type) && type < 0x10000))
            numberFormats_[size_t(w)] = QStringLiteral("%.%1f").arg(decimals);
        if (isHidden(w)) continue;
        ++column;
        columnMap_[size_t(column)] = w;
        grid_->SetColumnKind(column, kind);
        grid_->SetColumnAlignment(column, kind == kKindText ? 0 : 2);
        ComPtr<IFieldInfo> info = infos ? infos->entry(w) : ComPtr<IFieldInfo>();
        const std::string alias = info ? info->alias() : std::string();
        headings_[size_t(column)] = QString::fromStdString(alias.empty() ? f->name() : alias);
        // Widths go by display position, while kind and alignment go by data column. Without the
        // translation a moved column would give its width to another one.
        grid_->SetColumnWidth(grid_->GetDisplayPosition(column), FieldColumnWidth(type, f->length()));
    }
    // Texts stored under the former column numbering would show up in the wrong columns.
    cache_.reset();
}

bool TableWindow::FieldsDiffer(IFields* fields) const
{
    // No fields to compare with counts as no difference, so the present columns stand.
    if (!fields) return false;
    // Compares the object and its count only: another object with equal fields differs, and so
    // does the same object once a field was added or removed.
    return fields != fields_.get() || fields->count() != fieldCount_;
}

void TableWindow::SetSelectorWidth()
{
    grid_->SetColumnWidth(0, SelectorColumnWidth(!noWholeNumberIds_, idFieldHidden_, recordsShown_));
}

QString TableWindow::FormatCell(int dataColumn, const FieldValue& value) const
{
    const int field = FieldOfDataColumn(dataColumn);
    // A column's own formatter comes before everything else, so it also receives null values and
    // decides how they look.
    if (dataColumn < int(formatters_.size()) && formatters_[size_t(dataColumn)])
        return QString::fromStdString(formatters_[size_t(dataColumn)]->format(value));
    if (kv::engine::isNull(value)) return QStringLiteral("<NULL>");
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (field >= 0 && field < int(fieldTypes_.size()) && kv::engine::isDateFieldType(fieldTypes_[size_t(field)]))
            return dateText(*text);
        return QString::fromStdString(*text);
    }
    if (const auto* whole = std::get_if<int64_t>(&value)) return QString::number(*whole);
    // Only a double is expected by now; std::get throws for any other kind of value. A column
    // without a field uses an empty format.
    const QString format = field >= 0 && field < int(numberFormats_.size()) ? numberFormats_[size_t(field)] : QString();
    QString out;
    FormatFieldValue(format, kv::com::Variant(std::get<double>(value)), out);
    return out;
}

void TableWindow::ReadRowTexts(int firstRow, int count, TablePageCache& into)
{
    // All rows have to be in the grid first, or the count below would be cut to the rows read so
    // far.
    EnsureAllRows();
    firstRow = std::max(1, firstRow);
    // The grid's row count includes heading row 0. With 11 rows, a request for 5 from row 8 gives
    // 11 - 8 = 3, that is rows 8, 9 and 10. A start past the end gives none.
    count = std::max(0, std::min(count, grid_->GetRowCount() - firstRow));
    std::vector<int32_t> keys;
    keys.reserve(size_t(count));
    for (int r = firstRow; r < firstRow + count; ++r) keys.push_back(grid_->GetRowData(r));
    // The subclass fills the cache it knows: the page in view waits aside meanwhile.
    std::swap(cache_, into);
    // The swap back sits in a destructor so that it also happens when FillPage throws. Afterwards
    // the page in view is in place again and the texts read are in the caller's cache.
    struct Restore {
        TablePageCache& a;
        TablePageCache& b;
        ~Restore() { std::swap(a, b); }
    } restore{cache_, into};
    cache_.prepare(firstRow, count, int(columnMap_.size()));
    FillPage(keys, firstRow);
}

void TableWindow::LookUpFormatters(IFieldInfos* infos)
{
    // Sized by columnMap_, so it has to be called after BuildColumns. Column 0 and columns without
    // a field keep a null entry, and FormatCell then applies its own rules.
    formatters_.assign(columnMap_.size(), nullptr);
    if (!infos) return;
    for (size_t c = 1; c < columnMap_.size(); ++c) {
        if (columnMap_[c] < 0) continue;
        if (ComPtr<IFieldInfo> info = infos->entry(columnMap_[c]))
            if (ComPtr<IUnknown> f = info->formatter()) formatters_[c] = f.query<IFormatter>();
    }
}

void TableWindow::StoreCacheRow(int row, int32_t key, const std::function<FieldValue(int field)>& value)
{
    // The key is shown only when it is a whole number and its field is visible; otherwise the
    // selector cell is stored blank.
    const bool showId = !noWholeNumberIds_ && !idFieldHidden_;
    cache_.setText(row, 0, showId ? QString::number(key) : QString());
    for (int c = 1; c < int(columnMap_.size()); ++c) {
        const int field = columnMap_[size_t(c)];
        if (field == kNoField) continue;
        // The value is asked for shown columns only, so hidden fields cost no reading through this
        // callback.
        cache_.setText(row, c, FormatCell(c, value(field)));
    }
}

// Reload steps shared by both windows.

void TableWindow::ApplyGridLook(uint32_t selectedMarkColor)
{
    CKestrava3App* app = CKestrava3App::theApp();
    QFont f = font();
    // Family and size are taken separately: an empty name or a size of 0 leaves that part of the
    // window's font as it is.
    if (app && !app->tablesysfont) {
        if (!app->tablefont.isEmpty()) f.setFamily(app->tablefont);
        if (app->tablefontsize > 0) f.setPointSize(app->tablefontsize);
    }
    grid_->setFont(f);
    grid_->view()->setFont(f);
    grid_->SetEditable(IsEditable());
    const QColor text = app ? settingColor(app->tabletextcolor) : QColor(Qt::black);
    const QColor sel = app ? settingColor(app->tableselcolor) : QColor(Qt::yellow);
    grid_->SetTextColor(text);
    // While only selected records are shown, every row is one of them, so the selection colour
    // becomes the background and marks take the caller's colour to stay distinct. With all records
    // shown, marks take the selection colour on white.
    grid_->SetCellBackground(showMode_ == 0 ? QColor(Qt::white) : sel);
    grid_->SetMarkColor(showMode_ == 0 ? sel : settingColor(selectedMarkColor));
}

void TableWindow::SuspendForReload()
{
    // Qt stacks override cursors, so each call needs exactly one restore in ResumeAfterReload. A
    // path that skips it would leave the wait cursor on and the grid without redrawing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    editOneShot_ = false;
    // Text fetched for an edit before the reload must not be offered for whichever record lands on
    // the same row.
    pendingEditRow_ = -1;
    grid_->SetRedraw(false);
    cache_.clear();
}

void TableWindow::ResumeAfterReload(bool rowSourceOpened)
{
    UpdateStatusText();
    grid_->SetRedraw(true);
    firstLoad_ = false;
    reloadPending_ = false;
    neverShown_ = false;
    // Without an open row source the Options button is disabled, so its menu cannot be opened.
    options_->setEnabled(rowSourceOpened);
    QApplication::restoreOverrideCursor();
}

void TableWindow::UpdateStatusText()
{
    int records = 0, selected = 0;
    StatusCounts(records, selected);
    // The text's two %d, in order.
    QString text = LoadLocalizedString(IDS_RECORDS_SELECTED_OF);
    // Each pass replaces the first %d still there, so the record count takes the first place and
    // the selected count the second. A text with fewer places just drops the rest.
    for (int n : {records, selected})
        if (const int at = text.indexOf(QLatin1String("%d")); at >= 0) text.replace(at, 2, QString::number(n));
    status_->setText(text);
}

// The page cache.

void TableWindow::refillCache(int firstVisible, int lastVisible)
{
    const CacheRows rows = CacheRowsFor(firstVisible, lastVisible, grid_->GetRowCount());
    const int columns = int(columnMap_.size());
    cache_.prepare(rows.first, rows.count, columns);
    // Noted together with the page, so forgetMovedRows can tell later whether the rows still stand
    // where they stood when it was read.
    cacheRowsVersion_ = grid_->rowsVersion();
    std::vector<int32_t> keys;
    keys.reserve(size_t(rows.count));
    for (int r = rows.first; r < rows.first + rows.count; ++r) keys.push_back(grid_->GetRowData(r));
    FillPage(keys, rows.first);
}

void TableWindow::OnGridDrawRange(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    // A range that begins in the heading row or the selector column is passed over, and the
    // visible range last noted stays.
    if (firstRow <= 0 || firstColumn <= 0 || lastRow <= 0) return;
    visibleFirstRow_ = firstRow;
    visibleFirstColumn_ = firstColumn;
    visibleLastRow_ = lastRow;
    visibleLastColumn_ = lastColumn;
    forgetMovedRows();
    // One missing row is enough to read a new page; scrolling inside the cached rows reads
    // nothing.
    if (cache_.holds(firstRow, lastRow)) return;
    refillCache(firstRow, lastRow);
}

void TableWindow::forgetMovedRows()
{
    // The noted version is not brought up to date here. Until refillCache notes the new one, each
    // call clears a cache that cannot be trusted anyway.
    if (cacheRowsVersion_ != grid_->rowsVersion()) cache_.clear();
}

QString TableWindow::OnGridCellText(int row, int column)
{
    const int data = grid_->GetDataColumn(column);
    // Headings are looked up by data column, so they travel with a column the user has moved.
    if (row <= 0) return data >= 0 && data < int(headings_.size()) ? headings_[size_t(data)] : QString();
    forgetMovedRows();
    if (!cache_.holdsRow(row)) {
        // Nothing is read while the grid draws. A record selector shows its
        // row's key, known without the record: the header measures rows far
        // from view, and reading a page for each would walk the whole table.
        if (column == 0 && row < grid_->GetRowCount() && !noWholeNumberIds_ && !idFieldHidden_)
            return QString::number(grid_->GetRowData(row));
        return {};
    }
    return cache_.text(row, data);
}

// In-place editing.

void TableWindow::OnGridBeforeEdit(int row, int column, bool& cancel)
{
    cancel = !ColumnCanBeEdited(grid_->GetDataColumn(column));
    if (cancel) return;
    // A null value or a failed reading leaves this empty, so the editor opens blank and not with
    // the "<NULL>" shown in the cell.
    pendingEditText_.clear();
    const int field = FieldOfColumn(column);
    if (field != kNoField && row >= 1) {
        // Read from the record and not from the cache, whose texts are made for display. A date
        // shown as "2024/03/05" is edited as the engine keeps it, time included.
        if (auto value = RecordValue(grid_->GetRowData(row), field)) {
            if (const auto* text = std::get_if<std::string>(&*value)) pendingEditText_ = QString::fromStdString(*text);
            else if (const auto* whole = std::get_if<int64_t>(&*value))
                pendingEditText_ = QString::number(*whole);
            else if (const auto* real = std::get_if<double>(&*value))
                pendingEditText_ = EditTextOfReal(*real, FormatCell(grid_->GetDataColumn(column), *value));
        }
    }
    // Until the editor has fetched its text, this keeps eventFilter from taking Ctrl keys as table
    // commands.
    editOneShot_ = true;
    pendingEditRow_ = row;
    pendingEditColumn_ = column;
}

bool TableWindow::OnGridAfterEdit(int row, int column)
{
    // The pending state ends before the value is written, so anything the write sets off sees
    // displayed text and not the old edit text.
    editOneShot_ = false;
    pendingEditRow_ = -1;
    return WriteCell(row, column, grid_->GetEditText());
}

// Clicks and popup menus.

QMenu* TableWindow::BuildPopupMenu(int menuId)
{
    CKestrava3App* app = CKestrava3App::theApp();
    const kv::framework::MenuResource res = app ? app->LoadMenu(menuId) : kv::framework::MenuResource{};
    // Callers have to test for null: it comes back without an application, for an empty resource,
    // or when the first item has no popup. A menu that is returned deletes itself only if the
    // caller sets that attribute.
    if (res.items.empty() || !res.items.front().popup) return nullptr;
    auto* menu = new QMenu(this);
    kv::panes::AddCommandItems(
        menu, res.items.front().children, this, [this](int id) { return CommandEnabled(id); },
        [this](int id) { RunCommand(id); });
    kv::panes::greySubMenusWithoutCommands(menu);
    return menu;
}

void TableWindow::OnGridClick(int button, int row, int column)
{
    if (button == 1) {
        if (row == 0 && column == 0 && grid_->GetSelectedColumnCount() > 0) {
            grid_->ClearColumnSelection();
            grid_->Redraw();
        }
        return;
    }
    if (button != 2) return;
    // Stored before the menu is built, since the sort commands use the clicked column both to
    // decide whether they are enabled and to choose what they sort.
    clickedRow_ = row;
    clickedColumn_ = column;
    // The last valid column is the map's size less one. A click beyond the cells opens no menu and
    // only gives the grid the focus.
    if (row < 0 || column < 0 || column > int(columnMap_.size()) - 1) {
        grid_->view()->setFocus();
        return;
    }
    if (row > 0 && column > 0) grid_->SetCurrentCell(row, column);
    int menuId = kCellMenuId;
    if (row == 0) {
        menuId = kFieldMenuId;
        // Brought up to date before BuildPopupMenu, whose entries are enabled through
        // CommandEnabled.
        notEditableNow_ = !IsEditable();
        fieldsCanBeAdded_ = CanAddFields();
    } else if (column == 0) {
        menuId = kRecordMenuId;
    }
    if (QMenu* menu = BuildPopupMenu(menuId)) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // The call returns while the menu is still open, so the menu has to delete itself on
        // closing.
        menu->popup(QCursor::pos());
    }
}

void TableWindow::OnOptionsButton()
{
    allRecordsShown_ = showMode_ == 0;
    // False only when all records are shown and none is selected; the selected-only mode counts as
    // having a selection even when it is empty.
    hasSelection_ = !(showMode_ == 0 && recordsSelected_ == 0);
    notEditableNow_ = !IsEditable();
    fieldsCanBeAdded_ = CanAddFields();
    if (QMenu* menu = BuildPopupMenu(kOptionsMenuId)) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(options_->mapToGlobal(QPoint(options_->width(), 1)));
    }
}

void TableWindow::OnGridHeadingClick(int button, int row, int column, Qt::KeyboardModifiers keys)
{
    if (button != 1 || row != 0 || column <= 0 || !(keys & Qt::ControlModifier)) return;
    // Column 0 is the selector, so two columns mean a single field. Stopping below three keeps the
    // last visible field from being turned off.
    if (grid_->GetColumnCount() < 3) return;
    TurnFieldOff(FieldOfColumn(column), column);
}

// Keys, showing and closing.

void TableWindow::GoToRecord(const QString& text)
{
    // The limit tested below is the number of records shown, so all rows have to be in first.
    EnsureAllRows();
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    // Text that is empty or not a number gets the same message as a number that is too high. Zero
    // is accepted and leads to the heading row.
    if (!ok || number < 0 || number > recordsShown_) {
        kv::framework::UiSeam::messageBox(LoadLocalizedString(IDS_RECORD_NUMBER_EXCEEDED), windowTitle(),
                                          kv::framework::MB_OK | kv::framework::MB_ICONERROR, this);
        return;
    }
    // Record numbers are grid rows as they stand, because row 0 holds the headings and the first
    // record is in row 1.
    grid_->SetCurrentCell(number, 0);
    grid_->ScrollToCell(number, 0);
}

bool TableWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && (watched == grid_->view() || watched == grid_->view()->viewport())) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool editing = grid_->IsEditingCell();
        // During an edit the key is left alone, so Delete removes characters in the editor and not
        // the selected records.
        if (key->key() == Qt::Key_Delete && !editing) {
            RunCommand(ID_TABLE_DELETE_SELECTED);
            return true;
        }
        if ((key->modifiers() & Qt::ControlModifier) && !editing && !editOneShot_) {
            const bool editable = IsEditable();
            switch (key->key()) {
            case Qt::Key_C: RunCommand(ID_TABLE_CELL_COPY); return true;
            case Qt::Key_V:
                // In a table that cannot be edited the key is not consumed and goes on to the base
                // class. Copying above needs no such test.
                if (!editable) break;
                RunCommand(ID_TABLE_CELL_PASTE);
                return true;
            case Qt::Key_X:
                if (!editable) break;
                // Copy has to run before delete, or the cell's content would be gone before it
                // reached the clipboard.
                RunCommand(ID_TABLE_CELL_COPY);
                RunCommand(ID_TABLE_CELL_DELETE);
                return true;
            case Qt::Key_Z:
            case Qt::Key_Y:
                if (!editable) break;
                UndoEdit(key->key() == Qt::Key_Y);
                return true;
            default: break;
            }
        }
    }
    return CKvDialog::eventFilter(watched, event);
}

// Does nothing when there is no application or main frame to pass the command to.
void TableWindow::UndoEdit(bool redo)
{
    // A layer's edits belong to its map's edit session: the frame's Undo and Redo.
    if (CKestrava3App* app = CKestrava3App::theApp(); app && app->mainFrame())
        app->mainFrame()->router()->execute(redo ? ID_EDIT_REDO : ID_EDIT_UNDO);
}

void TableWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Control) ctrlDown_ = true;
    // Enter and Escape never close the window.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        // Accepted without calling the base class, where QDialog would press a default button on
        // Enter and reject the dialog on Escape.
        e->accept();
        return;
    }
    // The grid's own Delete is taken in eventFilter; this serves presses that reach the window
    // otherwise, such as from the Options button.
    if (e->key() == Qt::Key_Delete) {
        RunCommand(ID_TABLE_DELETE_SELECTED);
        e->accept();
        return;
    }
    CKvDialog::keyPressEvent(e);
}

void TableWindow::OnCancel()
{
    // Escape was taken above; what reaches here is the window's own closing.
    hide();
}

void TableWindow::showEvent(QShowEvent* e)
{
    // Shown by its owner without Create: the first show initialises the dialog.
    ensureInitialised();
    CKvDialog::showEvent(e);
    OnShown();
}

void TableWindow::closeEvent(QCloseEvent* e)
{
    // Closing hides the window; its owner destroys it.
    e->ignore();
    hide();
    // Set after hiding and before OnClosed, so the subclass's handler finds the window already
    // hidden and marked as closed.
    closed_ = true;
    OnClosed();
}

}  // namespace kv::tables
