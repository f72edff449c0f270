#include "editing/CEditList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <algorithm>

#include "common/values/NumberText.h"

gxEditCell::gxEditCell(CEditList* list, int row, int column, const QString& initialText)
    : QLineEdit(list->viewport()), list_(list), row_(row), column_(column), initial_(initialText)
{
    setFont(list->font());
    setText(initialText);
    selectAll();
}

void gxEditCell::finish()
{
    if (finished_ || reporting_) return;
    QPointer<gxEditCell> self(this);
    if (!cancelled_ && list_) {
        reporting_ = true;
        list_->OnEndLabelEdit(row_, column_, text());
        if (!self) return;
        reporting_ = false;
    }
    finished_ = true;
    if (list_) {
        list_->editorGone(this);
        // Escape: the keys go on to the list, not to the next widget of the pane.
        if (hasFocus()) list_->setFocus();
    }
    hide();
    deleteLater();
}

void gxEditCell::take()
{
    if (finished_ || reporting_ || !list_) return;
    QPointer<gxEditCell> self(this);
    reporting_ = true;
    const CEditList::EditOutcome outcome = list_->OnEndLabelEdit(row_, column_, text());
    if (!self) return;
    reporting_ = false;
    if (!dropped_ && list_ && outcome == CEditList::EditOutcome::kRefused) {
        // The user was told why: what was typed stays for correction (the
        // message took the focus; it comes back here).
        setFocus(Qt::OtherFocusReason);
        selectAll();
        return;
    }
    finished_ = true;
    if (list_) {
        list_->editorGone(this);
        list_->setFocus();
    }
    hide();
    deleteLater();
}

void gxEditCell::discard()
{
    finished_ = true;
    hide();
    // Not under a report on the stack: the box goes once that has returned.
    if (reporting_) dropped_ = true;
    else
        deleteLater();
}

bool gxEditCell::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Every key with Ctrl is the box's (Ctrl+C copies its text), not a
        // shortcut of the frame acting behind the open box.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & Qt::ControlModifier) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        // Tab takes the text as Enter does (before the focus chain takes the key).
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            take();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void gxEditCell::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        cancelled_ = true;
        finish();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        take();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void gxEditCell::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // While a message about the text is up the user has not left the box.
    if (!reporting_) finish();
}

CEditList::CEditList(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    // A press on the header (sorting, resizing a column) drops the box: it
    // would sit over another place afterwards.
    header()->viewport()->installEventFilter(this);
    connect(header(), &QHeaderView::sectionResized, this, [this] { DeleteEditor(); });
    // Rows going take the box along: it would stand over another row.
    auto rowsGo = [this] {
        ++rowsVersion_;
        DeleteEditor();
    };
    connect(model(), &QAbstractItemModel::modelAboutToBeReset, this, rowsGo);
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this, rowsGo);
    connect(model(), &QAbstractItemModel::layoutAboutToBeChanged, this, rowsGo);
}

CEditList::~CEditList()
{
    // The tree empties its model as it goes, after this part of the list is
    // gone: the rows' signals must not reach it then.
    disconnect(model(), nullptr, this, nullptr);
}

bool CEditList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == header()->viewport() && event->type() == QEvent::MouseButtonPress) DeleteEditor();
    return QTreeWidget::eventFilter(watched, event);
}

void CEditList::AddEditableColumn(int column)
{
    if (column < 0 || column >= columnCount() || IsEditableColumn(column)) return;
    editable_.push_back(column);
}

bool CEditList::IsEditableColumn(int column) const
{
    return std::find(editable_.begin(), editable_.end(), column) != editable_.end();
}

int CEditList::HitTestEx(const QPoint& point, int& column) const
{
    QTreeWidgetItem* item = itemAt(point);
    if (!item) return -1;
    column = columnAt(point.x());
    if (column < 0) return -1;
    return indexOfTopLevelItem(item);
}

gxEditCell* CEditList::EditSubItem(int row, int column)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || column < 0 || column >= columnCount() || columnWidth(column) <= 4) return nullptr;
    scrollToItem(item);
    DeleteEditor();
    if (lockFirstRow && row == 0) return nullptr;
    const QRect cell = visualItemRect(item);
    const int left = header()->sectionViewportPosition(column);
    QRect box(left, cell.top(), columnWidth(column), cell.height());
    box.setRight(std::min(box.right(), viewport()->width() - 1));
    auto* cellEditor = new gxEditCell(this, row, column, item->text(column));
    cellEditor->setAlignment(Qt::Alignment(item->textAlignment(column)) & Qt::AlignHorizontal_Mask
                                 ? Qt::Alignment(item->textAlignment(column))
                                 : Qt::AlignLeft | Qt::AlignVCenter);
    cellEditor->setGeometry(box);
    editor_ = cellEditor;
    // A click on the header would hand the focus to the list (committing the
    // box) before the press reaches the header; with the box standing in for
    // the header the focus stays, and the press then drops the box.
    header()->setFocusProxy(cellEditor);
    cellEditor->show();
    cellEditor->setFocus();
    return cellEditor;
}

void CEditList::DeleteEditor()
{
    gxEditCell* cellEditor = editor_;
    editor_ = nullptr;
    if (!cellEditor) return;
    header()->setFocusProxy(nullptr);
    cellEditor->discard();
}

void CEditList::editorGone(gxEditCell* cell)
{
    if (editor_ != cell) return;
    editor_ = nullptr;
    header()->setFocusProxy(nullptr);
}

CEditList::EditOutcome CEditList::OnEndLabelEdit(int row, int column, const std::optional<QString>& text)
{
    if (!text) return EditOutcome::kUnchanged;
    const QString old = CellText(row, column);
    if (*text == old) return EditOutcome::kUnchanged;
    double value = 0;
    if (numbersOnly) {
        if (!IsNumberText(text->trimmed())) return EditOutcome::kUnchanged;
        value = QLocale::c().toDouble(text->trimmed());
    }
    SetCellText(row, column, *text);
    if (!edited) return EditOutcome::kTaken;
    // The owner may tell the user with a message, whose own event loop may
    // take the list down or refill its rows: the call holds its own copy,
    // and the old text goes back only into the row it came from.
    const auto write = edited;
    QPointer<CEditList> self(this);
    const uint32_t rows = rowsVersion_;
    if (write(row, column, old, *text, value)) return EditOutcome::kTaken;
    if (self && rowsVersion_ == rows) SetCellText(row, column, old);
    return EditOutcome::kRefused;
}

QString CEditList::CellText(int row, int column) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void CEditList::SetCellText(int row, int column, const QString& text)
{
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

int CEditList::AddRow(const QStringList& texts)
{
    addTopLevelItem(new QTreeWidgetItem(texts));
    return topLevelItemCount() - 1;
}

void CEditList::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    int column = -1;
    const int row = HitTestEx(event->position().toPoint(), column);
    if (row >= 0 && IsEditableColumn(column)) EditSubItem(row, column);
}

void CEditList::wheelEvent(QWheelEvent* event)
{
    DeleteEditor();
    QTreeWidget::wheelEvent(event);
}

void CEditList::scrollContentsBy(int dx, int dy)
{
    DeleteEditor();
    QTreeWidget::scrollContentsBy(dx, dy);
}

void CEditList::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the list, not to a default button of the pane.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
