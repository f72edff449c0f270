#pragma once
// The Field Statistics dialog: for each field of the layer to dissolve,
// whether it is used and which of nine statistics it gets. The dialog edits a
// copy of the list and hands it back only on OK.
#include <array>
#include <vector>

#include "app/CKvDialog.h"
#include "engine/data/IFields.h"
#include "platform/com/ComPtr.h"
#include "tools/FieldStatisticEntry.h"

class QCheckBox;
class QLabel;
class QListWidget;

class CDlgFieldStatistic : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgFieldStatistic(QWidget* parent = nullptr);

    void SetSourceTable(IFields* fields) { fields_ = fields; }
    // The caller's list: read when the dialog opens, written on OK only.
    void SetStatisticList(std::vector<kv::tools::FieldStatisticEntry>* list) { list_ = list; }

    static constexpr int kStatistics = 9;

protected:
    bool OnInitDialog() override;
    bool OnOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnSelectionChanged();
    void OnStatisticClicked(int which);

    kv::com::ComPtr<IFields> fields_;
    std::vector<kv::tools::FieldStatisticEntry>* list_ = nullptr;
    std::vector<kv::tools::FieldStatisticEntry> working_;
    QListWidget* fieldList_;
    std::array<QCheckBox*, kStatistics> boxes_{};
    QLabel* help_;
};
