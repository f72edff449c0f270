#pragma once
// The rows of a stand-alone table (a table of the table contents): one grid
// row per record by its position, read page by page. The window keeps the
// selected and highlighted records itself, as sorted lists of positions.
#include <cstdint>
#include <string>
#include <vector>

#include "document/EventSink.h"
#include "engine/carto/IFeatureLayer.h"
#include "tables/StandaloneTableWindow.h"

// A field the user turned off in a table that keeps no field settings of its
// own: its index and name (the name finds it again when the fields moved).
struct HideFieldInfo {
    int32_t index = -1;
    std::string name;
};

class CDlgDBTable : public kv::tables::StandaloneTableWindow {
    Q_OBJECT
public:
    explicit CDlgDBTable(QWidget* parent = nullptr);
    ~CDlgDBTable() override;

    // Binds the window to a table source with the editing state.
    void SetTableSource(IUnknown* source, bool editing);
    kv::com::ComPtr<IUnknown> GetTableSource() const override { return source_; }
    kv::com::ComPtr<IUnknown> GetDataset() const override { return dataset_; }
    // A data set that tells of its selection changes (a raster layer) is
    // followed: its open window shows the selected records as they are now.
    void SetDataset(IUnknown* dataset);
    void SetEditing(bool editing);
    // The "*" button: adds an empty record at the end of the table being
    // edited and makes its first cell current.
    void AddNewRecord();
    bool editing() const override { return editing_; }

    bool IsEditable() override { return editing_; }
    // The table's own edit session takes back or makes again its last edit,
    // and the rows show the values as they are then.
    void UndoEdit(bool redo) override;
    void ReloadGrid(bool rebuildColumns) override;
    bool CommandEnabled(int id) override;
    void RunCommand(int id) override;
    void OnGridSelChange() override;

    const std::vector<int32_t>& selectedRecords() const override { return selected_; }
    const std::vector<int32_t>& highlightedRecords() const override { return highlighted_; }
    void SetSelectedRecords(std::vector<int32_t> positions) override;
    void ClearHighlightedRecords() override { highlighted_.clear(); }
    void HighlightRow(int row) override;
    void UnmarkHighlightedRows() override;
    const std::vector<HideFieldInfo>& hiddenFieldInfos() const { return hideFieldInfos_; }
    // In the source's display settings, or else in the window's hidden-field list.
    void StoreFieldOff(int field) override;
    kv::com::ComPtr<ITable> table() const override { return table_; }
    kv::com::ComPtr<IFeatureClass> featureClass() const override { return featureClass_; }
    QString calculatorExpression() const override { return calculatorExpression_; }
    void SetCalculatorExpression(const QString& expression) override { calculatorExpression_ = expression; }

protected:
    std::optional<kv::engine::FieldValue> RecordValue(int32_t key, int field) override;
    void FillPage(const std::vector<int32_t>& keys, int firstRow) override;
    void TurnFieldOff(int field, int displayColumn) override;
    void OnShown() override;
    void StatusCounts(int& records, int& selected) const override;
    bool CanAddFields() override;
    // The first two data columns of a dataset that Start Editing opened stay as they are.
    bool ColumnCanBeEdited(int dataColumn) const override { return !dataset_ || (dataColumn != 1 && dataColumn != 2); }
    bool WriteCell(int row, int column, const QString& text) override;
    void SortByGridColumn(int column, bool ascending) override;

private:
    // The table and its fields, taken again from the source.
    void takeTable();
    // A data set that keeps a selection by the values of the field "Value"
    // (a raster layer): the selected records give it their values, and the
    // records of its selected values become the selected records.
    void pushDatasetSelection();
    void pullDatasetSelection();
    // The data set's selection changed elsewhere (the map, identify results).
    void OnDatasetSelectionChanged();
    std::vector<int> hiddenFieldIndexes(IFields* fields, IFieldInfos* infos);

    kv::com::ComPtr<IUnknown> source_;
    kv::com::ComPtr<ITable> table_;
    kv::com::ComPtr<IFeatureClass> featureClass_;
    kv::com::ComPtr<IUnknown> dataset_;
    kv::com::ComPtr<EventSink<_IFeatureSelectionEvents>> datasetSink_;
    // Set while the window gives the data set its own selection.
    bool pushingSelection_ = false;
    bool editing_ = false;
    std::vector<HideFieldInfo> hideFieldInfos_;
    std::vector<int32_t> selected_;
    std::vector<int32_t> highlighted_;
    QString calculatorExpression_;
};
