#pragma once
// What the two attribute-table windows share: the dialog with its grid, the
// Show choice, the record-number box, the status line and the Options
// button; the columns built from a source's fields; the page cache that
// answers the grid's text requests; keys, showing and closing; the popup
// menus of headings, record selectors, cells and the Options button.
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/CKvDialog.h"
#include "engine/data/FieldValue.h"
#include "engine/data/IFields.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"
#include "resources/ids/Ids.h"
#include "tables/CKvgrid.h"
#include "tables/TablePageCache.h"

class CKestrava3View;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSizeGrip;

namespace kv::tables {

// Template and control identifiers of the table windows' dialog.
inline constexpr int kTableDialogId = 3300;
inline constexpr int kGridControlId = 1351;
inline constexpr int kShowComboId = 1104;
inline constexpr int kRecordBoxId = 1013;
inline constexpr int kShowLabelId = 3301;
inline constexpr int kStatusTextId = 3302;
inline constexpr int kOptionsButtonId = 3303;
inline constexpr int kNewRecordButtonId = 3304;
inline constexpr int kSizeGripId = 1022;
// Popup menus: Options button, cells, headings, record selectors.
inline constexpr int kOptionsMenuId = kv::ids::IDR_TABLE_OPTIONS_MENU;
inline constexpr int kCellMenuId = kv::ids::IDR_TABLE_CELL_MENU;
inline constexpr int kFieldMenuId = kv::ids::IDR_TABLE_FIELD_MENU;
inline constexpr int kRecordMenuId = kv::ids::IDR_TABLE_RECORD_MENU;
// Data column 0 shows no field (no whole-number identifier).
inline constexpr int kNoField = -99;

class TableWindow : public CKvDialog {
    Q_OBJECT
public:
    explicit TableWindow(QWidget* parent = nullptr);
    ~TableWindow() override;

    CKvgrid* grid() const { return grid_; }
    // 0 All, 1 Selected.
    int showMode() const { return showMode_; }
    // Picks the Show choice as the combo box does.
    void SetShowMode(int mode);
    int clickedRow() const { return clickedRow_; }
    int clickedColumn() const { return clickedColumn_; }
    int recordsShown() const { return recordsShown_; }
    int recordsTotal() const { return recordsTotal_; }
    int recordsSelected() const { return recordsSelected_; }
    bool closed() const { return closed_; }
    bool reloadPending() const { return reloadPending_; }
    // The rows are read again when the window shows next.
    void reloadPendingOnShow() { reloadPending_ = true; }
    bool neverShown() const { return neverShown_; }
    QString statusText() const;
    // The map view of the program (none in a bare test).
    static CKestrava3View* view();

    // Reload with or without rebuilding the columns.
    virtual void ReloadGrid(bool rebuildColumns) = 0;
    // The window's commands: whether one runs now, and running it.
    virtual bool CommandEnabled(int id) = 0;
    virtual void RunCommand(int id) = 0;
    // Whether cells may be edited now.
    virtual bool IsEditable() = 0;
    // Ctrl+Z (or with redo Ctrl+Y) while the window is editable: takes back
    // the last edit of what the window shows, or makes it again.
    virtual void UndoEdit(bool redo);

    // The field a data column shows (-2 the identifier, kNoField none), and
    // the data column of a display position.
    int FieldOfDataColumn(int dataColumn) const;
    int FieldOfColumn(int displayColumn) const;
    const std::vector<int>& columnMap() const { return columnMap_; }
    const std::vector<QString>& headings() const { return headings_; }
    int fieldCount() const { return fieldCount_; }
    const std::vector<int>& hiddenFields() const { return hiddenFields_; }
    bool noWholeNumberIds() const { return noWholeNumberIds_; }
    bool idFieldHidden() const { return idFieldHidden_; }
    const TablePageCache& pageCache() const { return cache_; }
    // The fields shown, as the last rebuild read them.
    kv::com::ComPtr<IFields> loadedFields() const { return fields_; }

    // Writes a text into a cell's record as an ended edit does (Paste,
    // Delete); false when nothing was written (the user has been told why).
    bool WriteCellText(int row, int column, const QString& text) { return WriteCell(row, column, text); }

    // Drops the cached page so that the rows are read again when drawn
    // (after a write or a sort).
    void InvalidatePageCache();
    // Reads again those rows of the cached page (the rest stays) and repaints
    // them; rows out of the page are read when they come into view.
    void RefreshRowsInPage(const std::vector<int>& rows);
    // The rows were put in another order (a sort): lookups by key start anew.
    virtual void RowsReordered() {}
    // Rows still being read (a window opening on a large source shows its
    // first rows at once): reads the rest now, before what needs them all.
    virtual void EnsureAllRows() {}
    // Runs `then` once every row is in: at once when none is being read,
    // else when the reading ends, the window staying live meanwhile (a
    // progress window with Cancel shows while it waits; Cancel, a reload or
    // closing the window drop it).
    virtual void WhenAllRows(std::function<void()> then) { then(); }
    // The cached text of a row and data column (empty outside the cache), and
    // replacing it when the row is cached (after a write).
    QString CachedText(int row, int dataColumn) const { return cache_.text(row, dataColumn); }
    void SetCachedText(int row, int dataColumn, const QString& text);
    // The text of a value in a data column, as the cache keeps it.
    QString FormatCell(int dataColumn, const kv::engine::FieldValue& value) const;
    // The texts of count rows from firstRow on (as far as the grid goes), as
    // their cells show them, read into `into` apart from the page in view: a
    // search walks the whole table so.
    void ReadRowTexts(int firstRow, int count, TablePageCache& into);

    // The popup menus as they open for the last right click (tests and the
    // Options button); null when the menu resource is missing.
    QMenu* BuildPopupMenu(int menuId);
    void OnOptionsButton();
    // The record-number box: moves to the row, or says that it does not exist.
    void GoToRecord(const QString& text);

    // Grid events.
    void OnGridClick(int button, int row, int column);
    void OnGridHeadingClick(int button, int row, int column, Qt::KeyboardModifiers keys);
    void OnGridDrawRange(int firstRow, int firstColumn, int lastRow, int lastColumn);
    QString OnGridCellText(int row, int column);
    void OnGridBeforeEdit(int row, int column, bool& cancel);
    // False when the text was refused (the user was told).
    bool OnGridAfterEdit(int row, int column);
    virtual void OnGridSelChange() = 0;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // What the subclasses give the shared loading.
    // The value of field `field` (-2 the identifier) of the record a key
    // names, for the in-place editor; nothing when there is no such record.
    virtual std::optional<kv::engine::FieldValue> RecordValue(int32_t key, int field) = 0;
    // Fills the cache rows from the records their keys name.
    virtual void FillPage(const std::vector<int32_t>& keys, int firstRow) = 0;
    // A heading click with Ctrl turns a field off (per window).
    virtual void TurnFieldOff(int field, int displayColumn) = 0;
    // After the window was closed (hidden) by the user.
    virtual void OnClosed() {}
    // After the Show choice changed, before the reload.
    virtual void OnShowModeChanged() {}
    // The window is being shown.
    virtual void OnShown() = 0;
    // The two numbers of the status line.
    virtual void StatusCounts(int& records, int& selected) const = 0;
    // Whether fields can be added to the source.
    virtual bool CanAddFields() = 0;
    // Whether the cells of a data column may be edited in place.
    virtual bool ColumnCanBeEdited(int) const { return true; }
    // An edit of a cell ended with its text; false when nothing was written.
    virtual bool WriteCell(int row, int column, const QString& text) = 0;
    // The grid's own sort by one column (a reload that restores a sort asks
    // for it): the window puts its rows in that order.
    virtual void SortByGridColumn(int column, bool ascending) = 0;

    // Whether the source's fields are not those the columns were built from
    // (a join made or removed gives a layer other fields): the columns must
    // be built again before any page is read.
    bool FieldsDiffer(IFields* fields) const;
    // Rebuilds the columns from the fields; hidden lists the field indexes
    // not shown, infos the per-field display settings (may be none).
    void BuildColumns(IFields* fields, IFieldInfos* infos, const std::vector<int>& hidden);
    // The record selectors' width for the rows shown.
    void SetSelectorWidth();
    // The formatters of the data columns, looked up once per page.
    void LookUpFormatters(IFieldInfos* infos);
    void StoreCacheRow(int row, int32_t key, const std::function<kv::engine::FieldValue(int field)>& value);
    void UpdateStatusText();
    // Font, editability and colours of a reload; the marks of Selected mode
    // take the given colour (the platform's layout, red in the low byte).
    void ApplyGridLook(uint32_t selectedMarkColor);
    void SuspendForReload();
    void ResumeAfterReload(bool rowSourceOpened);

    CKvgrid* grid_ = nullptr;
    QComboBox* showCombo_ = nullptr;
    QLineEdit* recordBox_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* options_ = nullptr;
    QPushButton* newRecord_ = nullptr;
    QSizeGrip* grip_ = nullptr;

    int showMode_ = 0;
    int clickedRow_ = -1;
    int clickedColumn_ = -1;
    int recordsShown_ = 0;
    int recordsTotal_ = 0;
    int recordsSelected_ = 0;
    bool ctrlDown_ = false;
    bool reloadPending_ = false;
    bool neverShown_ = true;
    bool closed_ = false;
    bool firstLoad_ = true;
    // The command flags of the Options and field menus.
    bool allRecordsShown_ = true;
    bool hasSelection_ = true;
    bool notEditableNow_ = true;
    bool fieldsCanBeAdded_ = true;

    // Loading state.
    kv::com::ComPtr<IFields> fields_;
    int fieldCount_ = 0;
    std::vector<int> hiddenFields_;
    std::vector<int> columnMap_;
    std::vector<QString> headings_;
    std::vector<QString> numberFormats_;
    std::vector<int32_t> fieldTypes_;
    std::vector<kv::com::ComPtr<IFormatter>> formatters_;
    bool noWholeNumberIds_ = true;
    bool textIds_ = false;
    bool idFieldHidden_ = false;
    TablePageCache cache_;
    int visibleFirstRow_ = 0;
    int visibleFirstColumn_ = 0;
    int visibleLastRow_ = 0;
    int visibleLastColumn_ = 0;
    QString lastDataSourceName_;
    // The in-place editor's raw text, answered once instead of the display text.
    bool editOneShot_ = false;
    // The cell of the edit under way, whose editor starts with pendingEditText_.
    int pendingEditRow_ = -1, pendingEditColumn_ = -1;
    QString pendingEditText_;

private:
    void refillCache(int firstVisible, int lastVisible);
    // Drops the cached texts when the grid's rows moved since they were read.
    void forgetMovedRows();
    uint32_t cacheRowsVersion_ = 0;
};

}  // namespace kv::tables
