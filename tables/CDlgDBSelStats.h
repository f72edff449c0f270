#pragma once
// Statistics of a numeric field of a stand-alone table (dialog 9300), run
// modally by the table's window: over the rows marked in its grid, or over
// every row when none is marked.
#include <QComboBox>
#include <QLabel>
#include <vector>

#include "app/CKvDialog.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"
#include "tables/StatisticsTemplate.h"

class CDlgDBSelStats : public CKvDialog {
    Q_OBJECT
public:
    CDlgDBSelStats(ITableSource* source, int32_t wantedField, QWidget* parent);

    // The numbers of the marked rows; empty: every row.
    std::vector<int32_t> rowNumbers;

    void Refresh();
    void OnTableChanged();
    void OnFieldChanged();

    QString resultText(int i) const { return controls_.results.at(size_t(i))->text(); }
    QComboBox* fieldCombo() const { return controls_.fields; }

protected:
    bool OnInitDialog() override;

private:
    kv::com::ComPtr<ITableSource> source_;
    int32_t wantedField_;
    QComboBox* tableCombo_;
    StatisticsControls controls_;
};
