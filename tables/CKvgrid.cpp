#include "tables/CKvgrid.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "tables/GridCellDelegate.h"

namespace kv::tables {

// The rows and columns of the grid as Qt sees them: row r is grid row r + 1,
// column c is data column c + 1 (the header's logical index).
class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(CKvgrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(grid_->rowKeys().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : std::max(0, grid_->GetColumnCount() - 1);
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        switch (role) {
        case Qt::DisplayRole:
            return grid_->textOf(index.row() + 1, grid_->GetDisplayPosition(index.column() + 1));
        // Asked apart from the text shown: the view draws, and so asks for
        // the shown text, between the start of an edit and its editor's text.
        case Qt::EditRole:
            return grid_->editTextOf(index.row() + 1, grid_->GetDisplayPosition(index.column() + 1));
        case Qt::BackgroundRole: return grid_->backgroundOf(index.row() + 1);
        case Qt::ForegroundRole: return grid_->textColor();
        case Qt::TextAlignmentRole: return QVariant::fromValue(grid_->alignmentOfData(index.column() + 1));
        default: return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole) return false;
        // The window's message about a refused text runs its own event loop,
        // in which the grid (and this model) may go.
        const QPointer<GridModel> self(this);
        const bool taken = grid_->endEdit(index.row() + 1, grid_->GetDisplayPosition(index.column() + 1), value.toString());
        if (self) lastEditTaken_ = taken;
        return taken;
    }
    // Whether the window took the text of the edit that ended last.
    bool lastEditTaken() const { return lastEditTaken_; }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.isValid() && grid_->IsEditable()) f |= Qt::ItemIsEditable;
        return f;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        if (role == Qt::BackgroundRole && orientation == Qt::Vertical) return grid_->backgroundOf(section + 1);
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Horizontal) return grid_->textOf(0, grid_->GetDisplayPosition(section + 1));
        return grid_->textOf(section + 1, 0);
    }
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void rowsChanged(int oldCount, int newCount)
    {
        if (newCount > oldCount) {
            beginInsertRows({}, oldCount, newCount - 1);
            endInsertRows();
        } else if (newCount < oldCount) {
            beginRemoveRows({}, newCount, oldCount - 1);
            endRemoveRows();
        }
    }
    void columnsChanged(int oldCount, int newCount)
    {
        if (newCount > oldCount) {
            beginInsertColumns({}, oldCount, newCount - 1);
            endInsertColumns();
        } else if (newCount < oldCount) {
            beginRemoveColumns({}, newCount, oldCount - 1);
            endRemoveColumns();
        }
    }
    void allChanged()
    {
        if (rowCount() > 0 && columnCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        if (rowCount() > 0) Q_EMIT headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
        if (columnCount() > 0) Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }

private:
    CKvgrid* grid_;
    bool lastEditTaken_ = true;
};

// A table view that tells the grid what it is about to draw, asks before
// an in-place edit starts and hands right clicks to the grid.
//
// Enter and Tab in a cell's editor take its text here rather than through
// the delegate: a text the window refuses (it has told the user, maybe with
// a message) stays in the open editor for correction, Escape then drops it;
// a text taken closes the editor, and Tab moves on to the next cell. The
// window's message runs its own event loop, which takes the focus from the
// editor and may read the rows again (closing the editor): a commit or a
// close arriving meanwhile is not the user's, and an editor gone meanwhile
// is not touched again.
class GridView : public QTableView {
public:
    explicit GridView(CKvgrid* grid, QWidget* parent) : QTableView(parent), grid_(grid) {}
    bool editing() const { return state() == EditingState; }
    // Lays out rows added after the first `before`: the scroll bar and the
    // headers follow at once, and the cells in view are painted again only
    // when some of the new rows show (rows added below the view change
    // nothing in it, and a repaint per batch of rows read in is costly).
    void layOutAddedRows(int before)
    {
        const bool newRowsShow =
            before == 0 || rowViewportPosition(before - 1) + rowHeight(before - 1) < viewport()->height();
        QWidget* port = viewport();
        const bool quiet = !newRowsShow && port->updatesEnabled();
        // The attribute, not setUpdatesEnabled: turning that back on repaints.
        if (quiet) port->setAttribute(Qt::WA_UpdatesDisabled, true);
        doItemsLayout();
        if (quiet) port->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    // The cells start right of the record-number column: after that column
    // changes width the viewport's margins must follow, or the column lies
    // over the first field until something else lays the view out.
    void layOutMargins() { updateGeometries(); }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        grid_->noteDrawRange();
        QTableView::paintEvent(e);
    }
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        if (!index.isValid() || !grid_->IsEditable()) return QTableView::edit(index, trigger, event);
        // Only the triggers that open an editor ask the window.
        if (trigger == NoEditTriggers || state() == EditingState) return QTableView::edit(index, trigger, event);
        if (!(editTriggers() & trigger) && trigger != AllEditTriggers) return QTableView::edit(index, trigger, event);
        if (!grid_->beginEdit(index.row() + 1, grid_->GetDisplayPosition(index.column() + 1))) return false;
        if (!QTableView::edit(index, trigger, event)) return false;
        if (QWidget* editor = indexWidget(index)) {
            editor->installEventFilter(this);
            editor_ = editor;
            editIndex_ = index;
        }
        return true;
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == editor_ && editor_) {
            if (event->type() == QEvent::KeyPress) {
                switch (static_cast<QKeyEvent*>(event)->key()) {
                case Qt::Key_Return:
                case Qt::Key_Enter: takeEdit(QAbstractItemDelegate::SubmitModelCache); return true;
                case Qt::Key_Tab: takeEdit(QAbstractItemDelegate::EditNextItem); return true;
                case Qt::Key_Backtab: takeEdit(QAbstractItemDelegate::EditPreviousItem); return true;
                default: break;
                }
            }
            if (event->type() == QEvent::FocusOut && taking_) return true;
        }
        return QTableView::eventFilter(watched, event);
    }
    void commitData(QWidget* editor) override
    {
        if (taking_) return;
        const QPointer<GridView> self(this);
        taking_ = true;
        QTableView::commitData(editor);
        if (self) taking_ = false;
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // Only an editor still open here: one the rows' reading closed
        // during a message is gone (compared, never used).
        if (taking_ || !viewport()->children().contains(editor)) return;
        QTableView::closeEditor(editor, hint);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const QModelIndex index = indexAt(e->position().toPoint());
        if (e->button() == Qt::RightButton) {
            if (index.isValid()) grid_->onCellPress(index.row() + 1, grid_->GetDisplayPosition(index.column() + 1), e->button());
            else
                grid_->onCellPress(-1, -1, e->button());
            e->accept();
            return;
        }
        QTableView::mousePressEvent(e);
        if (index.isValid()) grid_->onCellPress(index.row() + 1, grid_->GetDisplayPosition(index.column() + 1), e->button());
    }

private:
    // The editor's text goes to the window; closed when taken, kept (with
    // the focus back) when refused.
    void takeEdit(QAbstractItemDelegate::EndEditHint hint)
    {
        const QPointer<QWidget> editor = editor_;
        const QPersistentModelIndex index = editIndex_;
        auto* cells = dynamic_cast<GridModel*>(model());
        if (!editor || !index.isValid() || !cells || taking_) return;
        const QPointer<GridView> self(this);
        taking_ = true;
        itemDelegateForIndex(index)->setModelData(editor, cells, index);
        if (!self) return;
        taking_ = false;
        if (!editor || !viewport()->children().contains(editor.data())) return;
        if (!cells->lastEditTaken()) {
            editor->setFocus(Qt::OtherFocusReason);
            if (auto* line = qobject_cast<QLineEdit*>(editor.data())) line->selectAll();
            return;
        }
        closeEditor(editor, hint);
    }

    CKvgrid* grid_;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editIndex_;
    bool taking_ = false;
};

}  // namespace kv::tables

using kv::tables::GridModel;
using kv::tables::GridView;

namespace {
constexpr int kDefaultRowHeight = 20;

void setUpView(QTableView* v, QAbstractItemModel* model)
{
    v->setModel(model);
    v->setSelectionMode(QAbstractItemView::ContiguousSelection);
    v->setSelectionBehavior(QAbstractItemView::SelectItems);
    v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
    v->setWordWrap(false);
    v->setTextElideMode(Qt::ElideRight);
    v->setCornerButtonEnabled(false);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Fixed row heights: the view never measures rows, so a million rows cost nothing.
    QHeaderView* vh = v->verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(kDefaultRowHeight);
    vh->setMinimumSectionSize(4);
    QHeaderView* hh = v->horizontalHeader();
    hh->setSectionResizeMode(QHeaderView::Interactive);
    hh->setSectionsMovable(true);
    hh->setHighlightSections(false);
    hh->setMinimumSectionSize(4);
    hh->setDefaultSectionSize(100);
}
}  // namespace

CKvgrid::CKvgrid(QWidget* parent) : QWidget(parent)
{
    model_ = new GridModel(this);
    view_ = new GridView(this, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    setUpView(view_, model_);
    view_->setItemDelegate(new kv::tables::GridCellDelegate(this, view_));
    view_->verticalHeader()->setFixedWidth(selectorWidth_);

    frozenView_ = new GridView(this, view_);
    // It takes the model while columns are frozen only: each view's header
    // keeps an entry per row, which a million rows read in make costly.
    setUpView(frozenView_, nullptr);
    frozenView_->setItemDelegate(new kv::tables::GridCellDelegate(this, frozenView_));
    frozenView_->verticalHeader()->hide();
    frozenView_->horizontalHeader()->setSectionsMovable(false);
    frozenView_->setFocusPolicy(Qt::NoFocus);
    frozenView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenView_->setFrameShape(QFrame::NoFrame);
    frozenView_->hide();
    // Without the model (no frozen columns) its scroll bar has no rows and
    // must not pull the table to the top.
    connect(frozenView_->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this](int value) {
        if (frozenView_->model() == model_) view_->verticalScrollBar()->setValue(value);
    });
    connect(view_->verticalScrollBar(), &QAbstractSlider::valueChanged, frozenView_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { syncFrozen(); });
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { syncFrozen(); });
    connect(view_->verticalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int size) {
        if (!syncing_) frozenView_->verticalHeader()->setDefaultSectionSize(size);
    });

    view_->verticalHeader()->viewport()->installEventFilter(this);
    view_->horizontalHeader()->viewport()->installEventFilter(this);
    frozenView_->horizontalHeader()->viewport()->installEventFilter(this);
    if (auto* corner = view_->findChild<QAbstractButton*>()) corner->installEventFilter(this);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (events.selectionChanged) events.selectionChanged();
    });
}

CKvgrid::~CKvgrid()
{
    // The views ask the model for headings while they go, and the model asks
    // this grid: they go while the grid is still whole.
    delete frozenView_;
    delete view_;
}

QTableView* CKvgrid::view() const { return view_; }
bool CKvgrid::IsEditingCell() const { return view_->editing() || frozenView_->editing(); }
QTableView* CKvgrid::frozenView() const { return frozenView_; }

void CKvgrid::resetModel()
{
    model_->reset();
    syncFrozen();
}

int CKvgrid::GetColumnCount() const { return columns_; }

void CKvgrid::SetColumnCount(int count)
{
    count = std::max(1, count);
    if (count == columns_) return;
    const int old = columns_;
    columns_ = count;
    kinds_.resize(size_t(count), 0);
    alignments_.resize(size_t(count), 0);
    columnSelected_.resize(size_t(count), 0);
    hiddenWidth_.resize(size_t(count), 0);
    if (!kinds_.empty()) kinds_[0] = 1;
    model_->columnsChanged(old - 1, count - 1);
    frozen_ = std::min(frozen_, count - 1);
    syncFrozen();
}

int CKvgrid::GetRowCount() const { return int(keys_.size()) + 1; }

void CKvgrid::SetRowCount(int count)
{
    const int rows = std::max(0, count - 1);
    const int old = int(keys_.size());
    if (rows == old) return;
    if (rows < old)
        for (int r = rows; r < old; ++r) markedCount_ -= marks_[size_t(r)];
    keys_.resize(size_t(rows), 0);
    marks_.resize(size_t(rows), 0);
    ++rowsVersion_;
    model_->rowsChanged(old, rows);
}

void CKvgrid::SetRowKeys(std::vector<int32_t> keys)
{
    keys_ = std::move(keys);
    ++rowsVersion_;
    marks_.assign(keys_.size(), 0);
    markedCount_ = 0;
    resetModel();
}

void CKvgrid::AppendRowKeys(const std::vector<int32_t>& keys)
{
    if (keys.empty()) return;
    const int old = int(keys_.size());
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    marks_.resize(keys_.size(), 0);
    model_->rowsChanged(old, int(keys_.size()));
    // The views lay the new rows out at once: a scroll to one of them may
    // follow before the event loop runs again. The frozen view too, shown or
    // not: the two views' scroll bars follow each other, and a stale range
    // there would pull the table back to the rows known before.
    view_->layOutAddedRows(old);
    frozenView_->layOutAddedRows(old);
}

QString CKvgrid::GetCellText(int row, int column) const
{
    return events.cellText ? events.cellText(row, column) : QString();
}

void CKvgrid::SetCellText(int row, int column, const QString& text)
{
    if (row < 1 || row >= GetRowCount() || column < 0 || column >= columns_) return;
    editText_ = text;
    if (events.afterEdit) events.afterEdit(row, column);
}

int32_t CKvgrid::GetRowData(int row) const
{
    return row >= 1 && row <= int(keys_.size()) ? keys_[size_t(row - 1)] : 0;
}

void CKvgrid::SetRowData(int row, int32_t key)
{
    if (row < 1 || row > int(keys_.size())) return;
    keys_[size_t(row - 1)] = key;
    ++rowsVersion_;
}

bool CKvgrid::GetRowMark(int row) const { return row >= 1 && row <= int(marks_.size()) && marks_[size_t(row - 1)]; }

void CKvgrid::SetRowMark(int row, bool mark)
{
    if (row == 0) {
        SetColumnSelected(1, mark);
        return;
    }
    if (row < 1 || row > int(marks_.size())) return;
    uint8_t& m = marks_[size_t(row - 1)];
    if (bool(m) == mark) return;
    m = mark;
    markedCount_ += mark ? 1 : -1;
}

void CKvgrid::ClearMarks()
{
    std::fill(marks_.begin(), marks_.end(), 0);
    markedCount_ = 0;
}

std::vector<int> CKvgrid::MarkedRows() const
{
    std::vector<int> rows;
    rows.reserve(size_t(markedCount_));
    for (size_t i = 0; i < marks_.size(); ++i)
        if (marks_[i]) rows.push_back(int(i) + 1);
    return rows;
}

bool CKvgrid::IsColumnSelected(int column) const
{
    const int d = GetDataColumn(column);
    return d > 0 && columnSelected_[size_t(d)];
}

void CKvgrid::SetColumnSelected(int column, bool selected)
{
    const int d = GetDataColumn(column);
    if (d <= 0) return;
    columnSelected_[size_t(d)] = selected;
    model_->headerDataChanged(Qt::Horizontal, d - 1, d - 1);
}

int CKvgrid::GetSelectedColumnCount() const
{
    return int(std::count(columnSelected_.begin() + std::min<size_t>(1, columnSelected_.size()), columnSelected_.end(), 1));
}

std::vector<int> CKvgrid::SelectedColumns() const
{
    std::vector<int> out;
    for (int p = 1; p < columns_; ++p)
        if (IsColumnSelected(p)) out.push_back(p);
    return out;
}

void CKvgrid::GetSelectedColumnRange(int& first, int& last) const
{
    const auto cols = SelectedColumns();
    first = cols.empty() ? -1 : cols.front();
    last = cols.empty() ? -1 : cols.back();
}

void CKvgrid::ClearColumnSelection()
{
    std::fill(columnSelected_.begin(), columnSelected_.end(), 0);
    view_->horizontalHeader()->viewport()->update();
}

int CKvgrid::GetRowHeight(int row) const
{
    if (row == 0) return view_->horizontalHeader()->height();
    return view_->verticalHeader()->defaultSectionSize();
}

void CKvgrid::SetRowHeight(int row, int height)
{
    if (height <= 0) return;
    if (row == 0) {
        view_->horizontalHeader()->setFixedHeight(height);
        frozenView_->horizontalHeader()->setFixedHeight(height);
        return;
    }
    // Every data row has one height.
    view_->verticalHeader()->setDefaultSectionSize(height);
    frozenView_->verticalHeader()->setDefaultSectionSize(height);
}

int CKvgrid::logicalOf(int column) const
{
    const int d = GetDataColumn(column);
    return d > 0 ? d - 1 : -1;
}

int CKvgrid::GetColumnWidth(int column) const
{
    if (column == 0) return selectorWidth_;
    const int logical = logicalOf(column);
    if (logical < 0) return 0;
    if (view_->horizontalHeader()->isSectionHidden(logical)) return -1;
    return view_->horizontalHeader()->sectionSize(logical);
}

void CKvgrid::SetColumnWidth(int column, int width)
{
    if (column == 0) {
        selectorWidth_ = std::max(0, width);
        view_->verticalHeader()->setFixedWidth(selectorWidth_);
        view_->verticalHeader()->setVisible(selectorWidth_ > 0);
        view_->layOutMargins();
        placeFrozen();
        return;
    }
    const int logical = logicalOf(column);
    if (logical < 0) return;
    QHeaderView* h = view_->horizontalHeader();
    if (width < 0) {
        h->hideSection(logical);
    } else {
        h->showSection(logical);
        h->resizeSection(logical, width);
    }
    syncFrozen();
}

void CKvgrid::SetTextColor(QColor color)
{
    textColor_ = color;
    model_->allChanged();
}

void CKvgrid::SetMarkColor(QColor color)
{
    markColor_ = color;
    view_->viewport()->update();
}

void CKvgrid::SetCellBackground(QColor color)
{
    cellBackground_ = color;
    view_->viewport()->update();
}

void CKvgrid::SetFixedCellAlignment(Qt::Alignment alignment)
{
    view_->horizontalHeader()->setDefaultAlignment(alignment);
    view_->verticalHeader()->setDefaultAlignment(alignment);
    frozenView_->horizontalHeader()->setDefaultAlignment(alignment);
}

int CKvgrid::GetColumnKind(int dataColumn) const
{
    return dataColumn >= 0 && dataColumn < int(kinds_.size()) ? kinds_[size_t(dataColumn)] : 0;
}

void CKvgrid::SetColumnKind(int dataColumn, int kind)
{
    if (dataColumn >= 0 && dataColumn < int(kinds_.size())) kinds_[size_t(dataColumn)] = kind;
}

void CKvgrid::SetColumnAlignment(int dataColumn, int alignment)
{
    if (dataColumn >= 0 && dataColumn < int(alignments_.size())) alignments_[size_t(dataColumn)] = alignment;
}

Qt::Alignment CKvgrid::alignmentOfData(int dataColumn) const
{
    const int a = dataColumn >= 0 && dataColumn < int(alignments_.size()) ? alignments_[size_t(dataColumn)] : 0;
    const Qt::Alignment h = a == 2 ? Qt::AlignRight : a == 1 ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

int CKvgrid::GetDataColumn(int column) const
{
    if (column == 0) return 0;
    if (column < 0 || column >= columns_) return -1;
    const int logical = view_->horizontalHeader()->logicalIndex(column - 1);
    return logical < 0 ? -1 : logical + 1;
}

int CKvgrid::GetDisplayPosition(int dataColumn) const
{
    if (dataColumn == 0) return 0;
    if (dataColumn < 0 || dataColumn >= columns_) return -1;
    const int visual = view_->horizontalHeader()->visualIndex(dataColumn - 1);
    return visual < 0 ? -1 : visual + 1;
}

bool CKvgrid::MoveColumn(int from, int to)
{
    if (from < 1 || to < 1 || from >= columns_ || to >= columns_) return false;
    if (from == to) return true;
    view_->horizontalHeader()->moveSection(from - 1, to - 1);
    return true;
}

void CKvgrid::SetColumnOrder(const std::vector<int>& order)
{
    QHeaderView* h = view_->horizontalHeader();
    const QSignalBlocker block(h);
    for (int p = 0; p < int(order.size()) && p < columns_ - 1; ++p) {
        const int logical = order[size_t(p)] - 1;
        if (logical < 0 || logical >= columns_ - 1) continue;
        const int from = h->visualIndex(logical);
        if (from != p) h->moveSection(from, p);
    }
    syncFrozen();
    view_->viewport()->update();
}

bool CKvgrid::FreezeColumns(int column, bool freeze)
{
    int upTo = column;
    if (column == -1) {
        const auto selected = SelectedColumns();
        if (selected.empty()) return false;
        upTo = selected.back();
        if (freeze) {
            // The selected columns move to the front, in their order, and freeze.
            int p = frozen_ + 1;
            for (int c : selected) {
                const int logical = logicalOf(c);
                if (logical < 0) continue;
                const int visual = view_->horizontalHeader()->visualIndex(logical);
                if (visual + 1 >= p) MoveColumn(visual + 1, p++);
            }
            upTo = p - 1;
        }
    }
    if (upTo < 0 || upTo >= columns_) return false;
    frozen_ = freeze ? std::max(frozen_, upTo) : std::min(frozen_, column == -1 ? 0 : upTo - 1);
    frozen_ = std::clamp(frozen_, 0, columns_ - 1);
    syncFrozen();
    return true;
}

void CKvgrid::syncFrozen()
{
    if (syncing_) return;
    syncing_ = true;
    QHeaderView* main = view_->horizontalHeader();
    QHeaderView* fh = frozenView_->horizontalHeader();
    if (frozen_ <= 0 || columns_ <= 1) {
        frozenView_->hide();
        attachFrozen(false);
        syncing_ = false;
        return;
    }
    attachFrozen(true);
    // The overlay shows the first frozen display positions in the main order.
    for (int p = 0; p < columns_ - 1; ++p) {
        const int logical = main->logicalIndex(p);
        const int from = fh->visualIndex(logical);
        if (from != p) fh->moveSection(from, p);
        fh->setSectionHidden(logical, p >= frozen_ || main->isSectionHidden(logical));
        fh->resizeSection(logical, main->sectionSize(logical));
    }
    fh->setFixedHeight(main->height());
    frozenView_->verticalHeader()->setDefaultSectionSize(view_->verticalHeader()->defaultSectionSize());
    frozenView_->show();
    placeFrozen();
    syncing_ = false;
}

void CKvgrid::attachFrozen(bool attach)
{
    if (attach == (frozenView_->model() == model_)) return;
    // Each model set gives the view a selection model of its own: the
    // frozen view shares the main view's instead, and its own ones go.
    QItemSelectionModel* shared = view_->selectionModel();
    QItemSelectionModel* before = frozenView_->selectionModel();
    {
        // Its scroll bar's range changes on the way, before the view knows
        // its new model: that must not move the table.
        const QSignalBlocker quiet(frozenView_->verticalScrollBar());
        frozenView_->setModel(attach ? model_ : nullptr);
    }
    if (attach) {
        QItemSelectionModel* own = frozenView_->selectionModel();
        frozenView_->setSelectionModel(shared);
        if (own && own != shared) own->deleteLater();
        // Its rows laid out now, so that it can scroll to where the table is.
        frozenView_->doItemsLayout();
    }
    if (before && before != shared) before->deleteLater();
}

void CKvgrid::placeFrozen()
{
    if (frozen_ <= 0 || !frozenView_->isVisible()) return;
    QHeaderView* main = view_->horizontalHeader();
    int width = 0;
    for (int p = 0; p < frozen_ && p < columns_ - 1; ++p) {
        const int logical = main->logicalIndex(p);
        if (!main->isSectionHidden(logical)) width += main->sectionSize(logical);
    }
    const int x = view_->frameWidth() + (view_->verticalHeader()->isVisible() ? view_->verticalHeader()->width() : 0);
    frozenView_->setGeometry(x, view_->frameWidth(), width, view_->viewport()->height() + main->height());
    frozenView_->verticalScrollBar()->setValue(view_->verticalScrollBar()->value());
}

void CKvgrid::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeFrozen();
}

void CKvgrid::SortByColumn(int column, bool ascending)
{
    if (column < 0 || column >= columns_ || !events.sortRows) return;
    std::vector<int32_t> order;
    if (!events.sortRows(column, ascending, order)) return;
    order.insert(order.begin(), 0);
    ReorderRows(order);
    SetSortState(column, ascending);
}

void CKvgrid::ReorderRows(const std::vector<int32_t>& order)
{
    const size_t n = keys_.size();
    if (order.size() != n + 1) return;
    std::vector<int32_t> keys(n);
    std::vector<uint8_t> marks(n);
    for (size_t i = 0; i < n; ++i) {
        const int32_t from = order[i + 1];
        if (from < 1 || size_t(from) > n) return;
        keys[i] = keys_[size_t(from - 1)];
        marks[i] = marks_[size_t(from - 1)];
    }
    keys_.swap(keys);
    marks_.swap(marks);
    ++rowsVersion_;
    model_->allChanged();
}

bool CKvgrid::ReorderRowsByKeys(const std::vector<int32_t>& sortedKeys)
{
    const size_t n = keys_.size();
    if (sortedKeys.size() != n) return false;
    // Each key's former rows, in row order, so that equal keys keep their order.
    std::vector<std::pair<int32_t, int32_t>> byKey(n);
    for (size_t i = 0; i < n; ++i) byKey[i] = {keys_[i], int32_t(i)};
    std::sort(byKey.begin(), byKey.end());
    std::vector<uint8_t> used(n, 0);
    std::vector<int32_t> order(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        auto it = std::lower_bound(byKey.begin(), byKey.end(), std::pair<int32_t, int32_t>(sortedKeys[i], INT32_MIN));
        while (it != byKey.end() && it->first == sortedKeys[i] && used[size_t(it->second)]) ++it;
        if (it == byKey.end() || it->first != sortedKeys[i]) return false;
        used[size_t(it->second)] = 1;
        order[i + 1] = it->second + 1;
    }
    ReorderRows(order);
    return true;
}

void CKvgrid::SetSortState(int column, bool ascending)
{
    sortColumn_ = column < 0 ? -1 : GetDataColumn(column);
    sortAscending_ = ascending;
    const int logical = logicalOf(column);
    QHeaderView* h = view_->horizontalHeader();
    h->setSortIndicatorShown(logical >= 0);
    if (logical >= 0) h->setSortIndicator(logical, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CKvgrid::Redraw()
{
    view_->viewport()->update();
    view_->verticalHeader()->viewport()->update();
    view_->horizontalHeader()->viewport()->update();
    if (frozenView_->isVisible()) frozenView_->viewport()->update();
}

void CKvgrid::RedrawRow(int row)
{
    if (row < 1 || row > int(keys_.size())) return;
    for (QTableView* v : {static_cast<QTableView*>(view_), static_cast<QTableView*>(frozenView_)}) {
        if (!v->isVisible()) continue;
        QWidget* port = v->viewport();
        const int y = v->rowViewportPosition(row - 1);
        const int h = v->rowHeight(row - 1);
        if (y + h <= 0 || y >= port->height()) continue;
        port->update(0, y, port->width(), h);
    }
}

void CKvgrid::ClearRows()
{
    keys_.clear();
    marks_.clear();
    ++rowsVersion_;
    markedCount_ = 0;
    sortColumn_ = -1;
    view_->horizontalHeader()->setSortIndicatorShown(false);
    resetModel();
}

void CKvgrid::ClearAll()
{
    keys_.clear();
    marks_.clear();
    ++rowsVersion_;
    markedCount_ = 0;
    sortColumn_ = -1;
    frozen_ = 0;
    columns_ = 1;
    kinds_.assign(1, 1);
    alignments_.assign(1, 0);
    columnSelected_.assign(1, 0);
    anchorColumn_ = 0;
    hiddenWidth_.assign(1, 0);
    QHeaderView* h = view_->horizontalHeader();
    h->setSortIndicatorShown(false);
    resetModel();
    // A rebuilt grid starts from the load order with every column shown.
    for (int i = 0; i < h->count(); ++i) h->showSection(i);
}

void CKvgrid::SetRedraw(bool on)
{
    redraw_ = on;
    view_->setUpdatesEnabled(on);
    if (on) {
        model_->allChanged();
        syncFrozen();
        Redraw();
    }
}

void CKvgrid::ScrollToCell(int row, int column)
{
    if (row < 1 || row >= GetRowCount()) {
        if (row == 0) view_->verticalScrollBar()->setValue(0);
        return;
    }
    const int logical = column >= 1 ? logicalOf(column) : view_->horizontalHeader()->logicalIndex(0);
    if (logical < 0) return;
    view_->scrollTo(model_->index(row - 1, logical), QAbstractItemView::EnsureVisible);
}

void CKvgrid::SetCurrentCell(int row, int column)
{
    QItemSelectionModel* sel = view_->selectionModel();
    if (row < 1 || row >= GetRowCount()) {
        sel->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
        return;
    }
    int logical = column >= 1 ? logicalOf(column) : -1;
    if (logical < 0) logical = view_->horizontalHeader()->logicalIndex(0);
    if (logical < 0) return;
    sel->setCurrentIndex(model_->index(row - 1, logical), QItemSelectionModel::NoUpdate);
}

void CKvgrid::GetCurrentCell(int& row, int& column) const
{
    const QModelIndex i = view_->selectionModel()->currentIndex();
    row = i.isValid() ? i.row() + 1 : -1;
    column = i.isValid() ? GetDisplayPosition(i.column() + 1) : -1;
}

void CKvgrid::GetSelectedRange(int& firstRow, int& firstColumn, int& lastRow, int& lastColumn) const
{
    firstRow = firstColumn = lastRow = lastColumn = -1;
    auto widen = [&](int r1, int c1, int r2, int c2) {
        firstRow = firstRow < 0 ? r1 : std::min(firstRow, r1);
        lastRow = std::max(lastRow, r2);
        firstColumn = firstColumn < 0 ? c1 : std::min(firstColumn, c1);
        lastColumn = std::max(lastColumn, c2);
    };
    for (const QItemSelectionRange& r : view_->selectionModel()->selection()) {
        int c1 = columns_, c2 = 0;
        for (int l = r.left(); l <= r.right(); ++l) {
            const int p = GetDisplayPosition(l + 1);
            c1 = std::min(c1, p);
            c2 = std::max(c2, p);
        }
        widen(r.top() + 1, c1, r.bottom() + 1, c2);
    }
    if (markedCount_ > 0) {
        const auto first = std::find(marks_.begin(), marks_.end(), 1);
        const auto last = std::find(marks_.rbegin(), marks_.rend(), 1);
        widen(int(first - marks_.begin()) + 1, 0, int(marks_.rend() - last), columns_ - 1);
    }
}

void CKvgrid::VisibleRows(int& first, int& last) const
{
    const int n = int(keys_.size());
    if (n == 0) {
        first = last = 0;
        return;
    }
    const int top = view_->rowAt(0);
    int bottom = view_->rowAt(view_->viewport()->height() - 1);
    if (bottom < 0) bottom = n - 1;
    first = (top < 0 ? 0 : top) + 1;
    last = bottom + 1;
}

void CKvgrid::noteDrawRange()
{
    if (inDrawRange_ || !events.drawRange || keys_.empty()) return;
    int first = 0, last = 0;
    VisibleRows(first, last);
    QHeaderView* h = view_->horizontalHeader();
    int c1 = h->visualIndexAt(0);
    int c2 = h->visualIndexAt(view_->viewport()->width() - 1);
    if (c1 < 0) c1 = 0;
    if (c2 < 0) c2 = columns_ - 2;
    inDrawRange_ = true;
    events.drawRange(first, columns_ > 1 ? c1 + 1 : 0, last, columns_ > 1 ? c2 + 1 : 0);
    inDrawRange_ = false;
}

QString CKvgrid::textOf(int row, int displayColumn)
{
    return events.cellText ? events.cellText(row, displayColumn) : QString();
}

QString CKvgrid::editTextOf(int row, int displayColumn)
{
    return events.editText ? events.editText(row, displayColumn) : textOf(row, displayColumn);
}

QColor CKvgrid::backgroundOf(int row) const { return GetRowMark(row) ? markColor_ : cellBackground_; }

bool CKvgrid::beginEdit(int row, int displayColumn)
{
    bool cancel = false;
    if (events.beforeEdit) events.beforeEdit(row, displayColumn, cancel);
    return !cancel;
}

bool CKvgrid::endEdit(int row, int displayColumn, const QString& text)
{
    editText_ = text;
    return !events.afterEdit || events.afterEdit(row, displayColumn);
}

void CKvgrid::markRange(int from, int to, bool mark)
{
    if (from > to) std::swap(from, to);
    for (int r = std::max(1, from); r <= to && r <= int(marks_.size()); ++r) SetRowMark(r, mark);
}

void CKvgrid::onSelectorPress(int row, Qt::MouseButton button, Qt::KeyboardModifiers keys, bool drag)
{
    if (button == Qt::RightButton) {
        if (events.click) events.click(2, row, 0);
        return;
    }
    if (button != Qt::LeftButton || row < 1) return;
    if (drag) {
        // Dragging over the selectors marks the rows from the anchor on.
        ClearMarks();
        markRange(anchorRow_, row, true);
    } else if (keys & Qt::ShiftModifier) {
        if (!(keys & Qt::ControlModifier)) ClearMarks();
        markRange(anchorRow_ > 0 ? anchorRow_ : row, row, true);
    } else if (keys & Qt::ControlModifier) {
        SetRowMark(row, !GetRowMark(row));
        anchorRow_ = row;
    } else {
        ClearMarks();
        SetRowMark(row, true);
        anchorRow_ = row;
    }
    SetCurrentCell(row, 0);
    Redraw();
    if (events.selectionChanged) events.selectionChanged();
}

void CKvgrid::onCellPress(int row, int displayColumn, Qt::MouseButton button)
{
    if (events.click) events.click(button == Qt::RightButton ? 2 : 1, row, displayColumn);
}

void CKvgrid::onHeadingPress(int displayColumn, Qt::MouseButton button, Qt::KeyboardModifiers keys)
{
    const int b = button == Qt::RightButton ? 2 : 1;
    // A heading click selects that column alone; with Shift, the columns shown
    // from the one clicked last to this one. Ctrl + click belongs to the
    // window (it turns the field off) and leaves the selection as it is.
    if (button == Qt::LeftButton && displayColumn > 0 && !(keys & Qt::ControlModifier)) {
        const int anchor = (keys & Qt::ShiftModifier) && anchorColumn_ > 0 ? GetDisplayPosition(anchorColumn_) : -1;
        ClearColumnSelection();
        if (anchor > 0) {
            for (int c = std::min(anchor, displayColumn); c <= std::max(anchor, displayColumn); ++c)
                if (GetColumnWidth(c) >= 0) SetColumnSelected(c, true);
        } else {
            SetColumnSelected(displayColumn, true);
            anchorColumn_ = GetDataColumn(displayColumn);
        }
        Redraw();
    }
    if (events.headingClick) events.headingClick(b, 0, displayColumn, keys);
    if (button == Qt::RightButton && events.click) events.click(2, 0, displayColumn);
}

void CKvgrid::onCornerPress(Qt::MouseButton button)
{
    if (events.click) events.click(button == Qt::RightButton ? 2 : 1, 0, 0);
}

bool CKvgrid::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseMove && t != QEvent::MouseButtonRelease &&
        t != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    QHeaderView* vh = view_->verticalHeader();
    if (watched == vh->viewport()) {
        // The record selectors mark rows; the grid keeps the marks itself.
        const int section = vh->logicalIndexAt(me->position().toPoint());
        const int row = section < 0 ? -1 : section + 1;
        if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick)
            onSelectorPress(row, me->button(), me->modifiers(), false);
        else if (t == QEvent::MouseMove && (me->buttons() & Qt::LeftButton) && row > 0 && anchorRow_ > 0)
            onSelectorPress(row, Qt::LeftButton, me->modifiers(), true);
        return true;
    }
    QHeaderView* hh = view_->horizontalHeader();
    QHeaderView* fh = frozenView_->horizontalHeader();
    if (watched == hh->viewport() || watched == fh->viewport()) {
        QHeaderView* h = watched == hh->viewport() ? hh : fh;
        if (t == QEvent::MouseButtonPress) {
            const int logical = h->logicalIndexAt(me->position().toPoint());
            const int column = logical < 0 ? -1 : GetDisplayPosition(logical + 1);
            if (me->button() == Qt::RightButton) {
                onHeadingPress(column, me->button(), me->modifiers());
                return true;
            }
            if (me->button() == Qt::LeftButton) onHeadingPress(column, me->button(), me->modifiers());
            // Left presses go on to the header so that columns can be moved and sized;
            // the header does not select the cells of the column.
            return false;
        }
        return false;
    }
    if (qobject_cast<QAbstractButton*>(watched) && t == QEvent::MouseButtonPress) {
        onCornerPress(me->button());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
