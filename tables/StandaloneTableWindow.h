#pragma once
// What the commands of a stand-alone table's window need of the window they
// work on, beyond the grid and columns every table window has: the table
// source, its table or feature class and the dataset Start Editing opened,
// whether it is being edited, the records it keeps selected and highlighted
// (positions), the fields it keeps off, and the calculator's last
// expression. The stand-alone table's window (CDlgDBTable) is the one
// implementation; the command files take this face, so they never reach
// back into the window that calls them.
#include <QString>
#include <cstdint>
#include <vector>

#include "engine/carto/IFeatureLayer.h"
#include "platform/com/ComPtr.h"
#include "tables/TableWindow.h"

namespace kv::tables {

class StandaloneTableWindow : public TableWindow {
    Q_OBJECT
public:
    explicit StandaloneTableWindow(QWidget* parent = nullptr);
    ~StandaloneTableWindow() override;

    // The source and the dataset (a new reference; none when absent).
    virtual kv::com::ComPtr<IUnknown> GetTableSource() const = 0;
    virtual kv::com::ComPtr<IUnknown> GetDataset() const = 0;
    // The table read now (none for a source with only a feature class), and
    // the feature class (none for a plain table).
    virtual kv::com::ComPtr<ITable> table() const = 0;
    virtual kv::com::ComPtr<IFeatureClass> featureClass() const = 0;
    // Whether the table is being edited.
    virtual bool editing() const = 0;

    // Positions of the selected and the highlighted records, ascending.
    virtual const std::vector<int32_t>& selectedRecords() const = 0;
    virtual const std::vector<int32_t>& highlightedRecords() const = 0;
    // Replaces the selected records (positions; sorted here) and shows them.
    virtual void SetSelectedRecords(std::vector<int32_t> positions) = 0;
    // Empties the highlighted records (the marks go with the next reload).
    virtual void ClearHighlightedRecords() = 0;
    // Highlights the record of a row that shows only the selected records:
    // marks the row and adds its position to the highlighted records.
    virtual void HighlightRow(int row) = 0;
    // Unmarks every row and empties the highlighted records.
    virtual void UnmarkHighlightedRows() = 0;
    // Keeps field `field` (>= 0) out of the columns from the next reload on.
    virtual void StoreFieldOff(int field) = 0;

    // The field calculator's expression remembered for this window.
    virtual QString calculatorExpression() const = 0;
    virtual void SetCalculatorExpression(const QString& expression) = 0;
};

}  // namespace kv::tables
