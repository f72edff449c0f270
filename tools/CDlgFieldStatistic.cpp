/*
 * Lets the user tick, field by field, which statistics are computed, working on a copy of the
 * caller's list. Opening the dialog copies each entry into working_ and gives it a row; choosing a
 * row loads its flags into the nine boxes, and a click writes one flag back. OK replaces the
 * caller's list with the copy. Rows, working_ and fields_ are matched by index alone, so the
 * caller must pass a list in field order, and both setters must be called before the dialog opens.
 */
#include "tools/CDlgFieldStatistic.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/values/FieldTypes.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"

using kv::framework::setControlId;
using kv::tools::FieldStatisticEntry;

namespace {

constexpr int kStatFieldList = 1011;
constexpr int kFirstStatisticBox = 6802;
constexpr int kStatHelpText = 1087;

// One box of the dialog. The member pointer ties the box to its flag in FieldStatisticEntry, so
// loading and storing go through the index and need no case for each statistic.
struct Statistic {
    const char* caption;
    const char* help;
    bool FieldStatisticEntry::*flag;
    bool numericOnly;
};

// The index is shared by boxes_, the control ids and the grid, so reordering rows moves ids too:
// Sum at index 3 has id 6802 + 3 = 6805 and opens the second grid row.
const Statistic kStatisticBoxes[CDlgFieldStatistic::kStatistics] = {
    {"Count", "Number of records", &FieldStatisticEntry::count, false},
    {"First", "First value", &FieldStatisticEntry::first, false},
    {"Last", "Last value", &FieldStatisticEntry::last, false},
    {"Sum", "\u03A3x", &FieldStatisticEntry::sum, true},
    {"Mean", "(\u03A3x)/n", &FieldStatisticEntry::mean, true},
    {"Min", "Minimum value", &FieldStatisticEntry::min, false},
    {"Max", "Maximum value", &FieldStatisticEntry::max, false},
    {"Std. Dev.", "\u221A((n\u03A3(x^2)-(\u03A3x)^2)/(n^2))", &FieldStatisticEntry::std, true},
    {"Range", "Maximum - Minimum", &FieldStatisticEntry::range, true},
};

}  // namespace

CDlgFieldStatistic::CDlgFieldStatistic(QWidget* parent)
    : CKvDialog(kv::ids::IDD_FIELD_STATISTICS, parent), fieldList_(new QListWidget(this)), help_(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Field Statistics"));
    setControlId(fieldList_, kStatFieldList);
    setControlId(help_, kStatHelpText);
    help_->setWordWrap(true);
    auto* grid = new QGridLayout;
    for (int i = 0; i < kStatistics; ++i) {
        boxes_[i] = new QCheckBox(QString::fromUtf8(kStatisticBoxes[i].caption), this);
        setControlId(boxes_[i], kFirstStatisticBox + i);
        boxes_[i]->setAttribute(Qt::WA_Hover);
        boxes_[i]->installEventFilter(this);
        // clicked comes from the user only, unlike toggled, so the setChecked calls that load a
        // row do not write back into working_.
        connect(boxes_[i], &QCheckBox::clicked, this, [this, i] { OnStatisticClicked(i); });
        grid->addWidget(boxes_[i], i / 3, i % 3);
    }
    auto* helpBox = new QGroupBox(QStringLiteral("Help"), this);
    (new QVBoxLayout(helpBox))->addWidget(help_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgFieldStatistic::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgFieldStatistic::reject);
    connect(fieldList_, &QListWidget::currentRowChanged, this, [this] { OnSelectionChanged(); });
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Field:"), this));
    lay->addWidget(fieldList_, 1);
    lay->addLayout(grid);
    lay->addWidget(helpBox);
    lay->addWidget(box);
}

bool CDlgFieldStatistic::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    if (!fields_ || fields_->count() == 0 || !list_) return true;
    // Held to the end of the method, so adding rows and setCurrentRow send no currentRowChanged;
    // the boxes are loaded by the one direct call below.
    const QSignalBlocker quiet(fieldList_);
    for (const FieldStatisticEntry& e : *list_) {
        working_.push_back(e);
        auto* item = new QListWidgetItem(e.field, fieldList_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.used ? Qt::Checked : Qt::Unchecked);
        item->setSizeHint(QSize(0, 16 * logicalDpiY() / 96));
    }
    fieldList_->setCurrentRow(0);
    OnSelectionChanged();
    return true;
}

void CDlgFieldStatistic::OnSelectionChanged()
{
    const int row = fieldList_->currentRow();
    if (row < 0 || row >= static_cast<int>(working_.size())) return;
    const FieldStatisticEntry& e = working_[static_cast<size_t>(row)];
    kv::com::ComPtr<IField> field = fields_ ? fields_->field(row) : nullptr;
    // A text field keeps its stored flags and shows them, but Sum, Mean, Std. Dev. and Range
    // cannot be clicked for it.
    const bool text = field && IsTextFieldType(field->type());
    for (int i = 0; i < kStatistics; ++i) {
        boxes_[i]->setChecked(e.*kStatisticBoxes[i].flag);
        boxes_[i]->setEnabled(!(text && kStatisticBoxes[i].numericOnly));
    }
}

void CDlgFieldStatistic::OnStatisticClicked(int which)
{
    const int row = fieldList_->currentRow();
    if (row < 0 || row >= static_cast<int>(working_.size())) return;
    working_[static_cast<size_t>(row)].*kStatisticBoxes[which].flag = boxes_[which]->isChecked();
}

bool CDlgFieldStatistic::eventFilter(QObject* watched, QEvent* event)
{
    // The help follows the pointer over the boxes, not the clicks.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::Enter)
        for (int i = 0; i < kStatistics; ++i)
            if (watched == boxes_[i]) help_->setText(QString::fromUtf8(kStatisticBoxes[i].help));
    return CKvDialog::eventFilter(watched, event);
}

bool CDlgFieldStatistic::OnOK()
{
    if (!list_) return true;
    list_->clear();
    for (size_t i = 0; i < working_.size(); ++i) {
        FieldStatisticEntry e = working_[i];
        // The tick of a row is read only here; until OK the used flag in working_ keeps the value
        // it had at opening.
        if (QListWidgetItem* item = fieldList_->item(static_cast<int>(i))) e.used = item->checkState() == Qt::Checked;
        list_->push_back(e);
    }
    return true;
}
