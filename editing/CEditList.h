#pragma once
// A report list whose cells can be edited in place: a click on a cell of an
// editable column opens a small box exactly over the cell; Enter or leaving
// the box commits its text, Escape cancels it. A committed change goes to
// the owner through `edited`, which writes it back to the data; when the
// write fails the cell shows the old text again.
#include <QLineEdit>
#include <QTreeWidget>
#include <functional>
#include <optional>
#include <vector>

class CEditList;

// The box over the edited cell. Enter reports the text once; the focus going
// back to the list then ends the box without a second report. Tab drops it
// without a report, as Escape does.
class gxEditCell : public QLineEdit {
public:
    gxEditCell(CEditList* list, int row, int column, const QString& initialText);
    int row() const { return row_; }
    int column() const { return column_; }
    const QString& initialText() const { return initial_; }
    bool cancelled() const { return cancelled_; }
    // Ends the edit as leaving the box does: reports it, then goes.
    void finish();
    // Goes without a report: its text is dropped.
    void discard();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    CEditList* list_;
    int row_;
    int column_;
    QString initial_;
    bool cancelled_ = false;
    bool finished_ = false;
    bool committed_ = false;
};

class CEditList : public QTreeWidget {
public:
    explicit CEditList(QWidget* parent = nullptr);

    // Columns 0 .. header count - 1, each once; others are ignored.
    void AddEditableColumn(int column);
    bool IsEditableColumn(int column) const;
    // The row under a viewport point and its column; -1 when on no row.
    int HitTestEx(const QPoint& point, int& column) const;
    // Opens the box on a cell; none when the cell cannot be edited.
    gxEditCell* EditSubItem(int row, int column);
    gxEditCell* editor() const { return editor_; }
    // Closes the box without a report: its text is dropped.
    void DeleteEditor();

    // The end of an edit: text none when cancelled.
    void OnEndLabelEdit(int row, int column, const std::optional<QString>& text);
    void editorGone(gxEditCell* cell);

    QString CellText(int row, int column) const;
    void SetCellText(int row, int column, const QString& text);
    // Appends a row of texts and returns its index.
    int AddRow(const QStringList& texts);

    // The first row is never edited (the attributes pane shows the feature's identifier there).
    bool lockFirstRow = false;
    // Only numbers are taken (read the C way); other texts leave the old value in the cell.
    bool numbersOnly = false;
    // Called after a committed change with the row, column, old and new text
    // and, with numbersOnly, the number; false: the write failed and the
    // cell shows the old text again.
    std::function<bool(int row, int column, const QString& oldText, const QString& newText, double value)> edited;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::vector<int> editable_;
    gxEditCell* editor_ = nullptr;
};
