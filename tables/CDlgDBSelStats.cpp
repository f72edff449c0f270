/*
 * Computes statistics of one field over the marked rows, or over the whole table when none are
 * marked, and shows them in the template's controls. OnInitDialog starts a chain: Refresh fills
 * the table box, OnTableChanged the field box, and OnFieldChanged reads the values. Row numbers
 * set after that chain has run count only at the next field change or Refresh.
 */
#include "tables/CDlgDBSelStats.h"

#include <QLabel>

#include "common/data/FieldList.h"
#include "common/strings/LocalizedStrings.h"
#include "resources/ids/Ids.h"
#include "tables/WaitCursor.h"

using namespace kv::ids;
using kv::com::ComPtr;

CDlgDBSelStats::CDlgDBSelStats(ITableSource* source, int32_t wantedField, QWidget* parent)
    : CKvDialog(IDD_SELECTION_STATISTICS, parent), source_(source), wantedField_(wantedField),
      tableCombo_(new QComboBox(this))
{
    setWindowTitle(QStringLiteral("Statistics of Selected Features"));
    controls_ = BuildStatisticsTemplate(this, tableCombo_);
    // The activated signal comes from a user's choice only, so filling the box in code does not
    // fire it; OnTableChanged therefore calls OnFieldChanged itself.
    connect(controls_.fields, &QComboBox::activated, this, [this] { OnFieldChanged(); });
}

bool CDlgDBSelStats::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    ShowZeroStatistics(controls_);
    controls_.sourceLabel->setText(LoadLocalizedString(IDS_TABLES));
    tableCombo_->setEnabled(false);
    setWindowTitle(LoadStringWithFallback(IDS_STATISTICS_OF_ALL_FEATURES));
    Refresh();
    return true;
}

void CDlgDBSelStats::Refresh()
{
    tableCombo_->clear();
    if (source_) tableCombo_->addItem(QString::fromStdString(source_->name()));
    // Without a source the count is 0 and the index becomes -1, which is no choice.
    tableCombo_->setCurrentIndex(tableCombo_->count() - 1);
    OnTableChanged();
}

void CDlgDBSelStats::OnTableChanged()
{
    FillStatisticsFields(controls_.fields, source_ ? GetTableFields(source_.get()).get() : nullptr, wantedField_);
    OnFieldChanged();
}

void CDlgDBSelStats::OnFieldChanged()
{
    int32_t field = 0;
    auto table = source_ ? kv::com::query<ITable>(source_->dataset().get()) : ComPtr<ITable>();
    if (!table || !ChosenStatisticsField(controls_.fields, field)) {
        ShowZeroStatistics(controls_);
        return;
    }
    kv::tables::WaitCursor wait;
    std::vector<double> numbers;
    if (!rowNumbers.empty()) {
        // Numbers outside the table are skipped: with 5 rows, -1 and 5 add nothing.
        const int32_t count = table->rowCount();
        for (int32_t n : rowNumbers)
            if (n >= 0 && n < count)
                if (ComPtr<ITableRow> row = table->row(n)) AppendStatisticsNumber(row->value(field), numbers);
    } else {
        ComPtr<ITableCursor> cursor = table->rows(nullptr);
        while (ComPtr<ITableRow> row = cursor ? cursor->nextRow() : ComPtr<ITableRow>())
            AppendStatisticsNumber(row->value(field), numbers);
    }
    ShowValueStatistics(controls_, int64_t(numbers.size()), ComputeValueStatistics(numbers));
}
