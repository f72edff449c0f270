#pragma once
// A report list whose cells can be edited in place: a click on a cell of an
// editable column opens a small box exactly over the cell; Enter, Tab or
// leaving the box commits its text, Escape cancels it. A committed change
// goes to the owner through `edited`, which writes it back to the data; when
// the write fails the cell shows the old text again.
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class CEditList;

// The box over the edited cell. Enter and Tab take its text: a value the
// owner refuses (it has told the user why) leaves the box open with what was
// typed, for correction; a value taken closes the box and the focus goes back
// to the list. Leaving the box takes its text too and closes it either way;
// Escape drops it.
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
    friend class CEditList;
    // Enter or Tab: the text goes to the list; the box stays when it was refused.
    void take();

    QPointer<CEditList> list_;
    int row_;
    int column_;
    QString initial_;
    bool cancelled_ = false;
    bool finished_ = false;
    // While the list has the text: its owner may show a message, whose own
    // event loop takes the focus from the box (that is not the user leaving)
    // and may drop the box (a refill); it is deleted once the report returns.
    bool reporting_ = false;
    bool dropped_ = false;
};

class CEditList : public QTreeWidget {
public:
    explicit CEditList(QWidget* parent = nullptr);
    ~CEditList() override;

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

    // What became of an edit's text.
    enum class EditOutcome {
        kUnchanged,  // cancelled, the same text, or (numbers only) no number
        kTaken,      // in the cell and, with an owner, written
        kRefused,    // the owner refused it and told the user; the cell shows the old text
    };
    // The end of an edit: text none when cancelled.
    EditOutcome OnEndLabelEdit(int row, int column, const std::optional<QString>& text);
    void editorGone(gxEditCell* cell);
    // Changes whenever rows go (cleared, removed): a row index taken before
    // a call that may show a message names another row once this moved.
    uint32_t rowsVersion() const { return rowsVersion_; }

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
    // cell shows the old text again. It may show a message: the list and its
    // rows may change while that is up.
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
    uint32_t rowsVersion_ = 0;
};
