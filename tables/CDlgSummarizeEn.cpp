/*
 * Groups the records of a layer or table by one field, computes the checked statistics of other
 * fields for each group, and writes the result to a text or dBase file. SetSource has to run
 * before OnInitDialog, because it builds allFields_, from which the group list and the tree are
 * filled. Choosing a group field copies the other fields to shownFields_, and the tree mirrors
 * that copy row by row, so check marks are read back by position. OnClickedOk then lays out the
 * columns, lets ReadSummaryRows fill them and hands the table to a writer; outputPath_ and
 * fieldAliases_ hold the outcome.
 */
#include "tables/CDlgSummarizeEn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/DialogIconSet.h"
#include "common/data/FeatureAccess.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/data/FieldTypes.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/SummaryColumnNames.h"
#include "tables/WaitCursor.h"

using namespace kv::ids;
using kv::com::ComPtr;
using kv::engine::FieldValue;
using kv::framework::setControlId;
using kv::framework::UiSeam;
using kv::tables::kSummaryInteger;
using kv::tables::kSummaryText;
using kv::tables::MakeSummaryColumnNames;
using kv::tables::StatisticColumnType;
using kv::tables::StatisticsForFieldType;
using kv::tables::SummaryAccumulator;
using kv::tables::SummaryCheckedField;
using kv::tables::SummaryOutputKind;
using kv::tables::summaryOutputKind;
using kv::tables::SummaryStatistic;
using kv::tables::summaryStatisticInfo;
using kv::tables::SummaryTable;
using kv::tables::WaitCursor;
using kv::tables::WriteSummaryDbase;
using kv::tables::WriteSummaryText;

namespace {

constexpr int kGroupCombo = 1138;
constexpr int kTree = 1083;
constexpr int kBrowse = 1240;
constexpr int kSelectedOnly = 9403;
constexpr int kOutputEdit = 1013;


// Builds a field with one unchecked child for each statistic its type allows. field is the index
// used to read values from a record, while index is only the position among the siblings.
SummaryNode fieldNode(const QString& name, int32_t type, int32_t field, int index, bool identifier)
{
    SummaryNode node;
    node.name = name;
    // The identifier is marked as text, yet its statistics are chosen below from its real type
    // together with the identifier flag.
    node.type = identifier ? kv::engine::kFieldTypeText : type;
    node.field = field;
    node.index = index;
    int j = 0;
    for (SummaryStatistic s : StatisticsForFieldType(type, identifier)) {
        SummaryNode stat;
        stat.name = LoadLocalizedString(summaryStatisticInfo(s).nameId);
        stat.statistic = s;
        stat.index = j++;
        node.children.push_back(std::move(stat));
    }
    return node;
}

}  // namespace

CDlgSummarizeEn::CDlgSummarizeEn(QWidget* parent)
    : CKvDialog(IDD_SUMMARIZE, parent), groupCombo_(new QComboBox(this)), tree_(new QTreeWidget(this)),
      selectedOnly_(new QCheckBox(QStringLiteral("Use selected records only"), this)), output_(new QLineEdit(this)),
      browse_(new QPushButton(this))
{
    setWindowTitle(QStringLiteral("Summarize"));
    setControlId(groupCombo_, kGroupCombo);
    setControlId(tree_, kTree);
    setControlId(browse_, kBrowse);
    setControlId(selectedOnly_, kSelectedOnly);
    setControlId(output_, kOutputEdit);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    browse_->setIcon(LoadIconFromIconSet(kBrowseIcon));
    // Without an icon theme the button still shows what it does.
    if (browse_->icon().isNull()) browse_->setText(QStringLiteral("..."));
    browse_->setToolTip(QStringLiteral("Browse"));

    auto* groupLabel = new QLabel(QStringLiteral("Select a field to summarize:"), this);
    setControlId(groupLabel, 9401);
    auto* treeLabel = new QLabel(QStringLiteral("Choose summary statistics to be contained in the output table:"), this);
    setControlId(treeLabel, 9402);
    auto* outputLabel = new QLabel(QStringLiteral("Output Table:"), this);
    setControlId(outputLabel, 9404);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    setControlId(box->button(QDialogButtonBox::Ok), 1);
    setControlId(box->button(QDialogButtonBox::Cancel), 2);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgSummarizeEn::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CDlgSummarizeEn::reject);
    // This signal is also raised when code changes the index, so OnInitDialog blocks it while it
    // fills the list.
    connect(groupCombo_, &QComboBox::currentIndexChanged, this, [this] { OnGroupFieldChanged(); });
    connect(browse_, &QPushButton::clicked, this, [this] { OnBrowse(); });

    auto* out = new QHBoxLayout;
    out->addWidget(output_, 1);
    out->addWidget(browse_);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(groupLabel);
    lay->addWidget(groupCombo_);
    lay->addWidget(treeLabel);
    lay->addWidget(tree_, 1);
    lay->addWidget(selectedOnly_);
    lay->addWidget(outputLabel);
    lay->addLayout(out);
    lay->addWidget(box);
    resize(380, 460);
}

// Asks one object for three interfaces, and each may be missing; the later code tests which ones
// are present. Calling it again rebuilds allFields_ from nothing.
void CDlgSummarizeEn::SetSource(IUnknown* source)
{
    layer_ = kv::com::query<IFeatureLayer>(source);
    selection_ = kv::com::query<IFeatureSelection>(source);
    table_ = kv::com::query<ITableSource>(source);
    selectedOnlyAvailable_ = bool(selection_);
    // The box starts checked only if something is selected. With an empty selection it starts
    // clear but can still be checked.
    selectedOnlyChecked_ = selection_ && selection_->count() >= 1;

    ComPtr<IFields> fields;
    // A table source's dataset may be a plain table or a feature class, and the fields come from
    // whichever it is.
    if (table_) {
        ComPtr<IUnknown> data = table_->dataset();
        if (auto table = kv::com::query<ITable>(data.get())) fields = table->tableFields();
        else if (auto fc = kv::com::query<IFeatureClass>(data.get()))
            fields = fc->fields();
    } else if (layer_) {
        if (auto fc = layer_->featureClass()) fields = fc->fields();
    }
    allFields_ = {};
    // Without fields the group list stays empty, and OK then ends with a message instead of an
    // output.
    if (!fields) return;
    int index = 0;
    // The identifier goes first, under its special field index. With fields NAME and POP the
    // positions are 0, 1 and 2, while the fields are read by the identifier's index, 0 and 1.
    if (ComPtr<IField> key = fields->field(kv::engine::kObjectIdFieldIndex))
        allFields_.children.push_back(
            fieldNode(QString::fromStdString(key->name()), key->type(), kv::engine::kObjectIdFieldIndex, index++, true));
    for (int32_t i = 0; i < fields->count(); ++i)
        if (ComPtr<IField> f = fields->field(i))
            allFields_.children.push_back(fieldNode(QString::fromStdString(f->name()), f->type(), i, index++, false));
}

QString CDlgSummarizeEn::MakeDefaultSummaryPath(const QString& folder)
{
    const QDir dir(folder);
    QString path = dir.filePath(QStringLiteral("Summ_Output.dbf"));
    // If Summ_Output.dbf and Summ_Output_1.dbf exist, the result is Summ_Output_2.dbf. The name is
    // only proposed and no file is created, so it is not reserved.
    for (int n = 1; QFileInfo::exists(path); ++n) path = dir.filePath(QStringLiteral("Summ_Output_%1.dbf").arg(n));
    return path;
}

bool CDlgSummarizeEn::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    output_->setText(MakeDefaultSummaryPath(QDir::currentPath()));
    selectedOnly_->setChecked(selectedOnlyChecked_);
    selectedOnly_->setEnabled(selectedOnlyAvailable_);
    {
        // clear, the first addItem and setCurrentIndex could each rebuild the tree. The single
        // call after this block does it once, and does it also when the list is empty.
        const QSignalBlocker quiet(groupCombo_);
        groupCombo_->clear();
        // Filled in the order of allFields_, because OnClickedOk uses the combo index directly as
        // an index into it.
        for (const SummaryNode& f : allFields_.children) groupCombo_->addItem(f.name);
        if (groupCombo_->count() > 0) groupCombo_->setCurrentIndex(0);
    }
    OnGroupFieldChanged();
    return true;
}

// Creates rows in the exact order of shownFields_ and its children, which ReadCheckStates relies
// on. New rows start unchecked, so changing the group field drops the earlier check marks.
void CDlgSummarizeEn::FillTree()
{
    tree_->clear();
    for (const SummaryNode& f : shownFields_.children) {
        auto* item = new QTreeWidgetItem(tree_, {f.name});
        // A field row is only a heading: it can be expanded, but neither selected nor checked.
        item->setFlags(Qt::ItemIsEnabled);
        for (const SummaryNode& s : f.children) {
            auto* child = new QTreeWidgetItem(item, {s.name});
            child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // Qt draws a check box only for an item that has a check state, so the unchecked state
            // must be set explicitly.
            child->setCheckState(0, Qt::Unchecked);
        }
    }
}

// Leaves the group field out of the tree, comparing by name. The copies come from allFields_,
// whose check flags stay clear because ReadCheckStates marks only the copies.
void CDlgSummarizeEn::OnGroupFieldChanged()
{
    const QString group = groupCombo_->currentText();
    shownFields_ = {};
    for (const SummaryNode& f : allFields_.children)
        if (f.name != group) shownFields_.children.push_back(f);
    FillTree();
}

void CDlgSummarizeEn::OnBrowse()
{
    kv::framework::FileDialogRequest request;
    request.open = false;
    request.filter =
        QStringLiteral("Text files(*.txt)|*.txt|Comma-separated values(*.csv)|*.csv|dBase Table(*.dbf)|*.dbf||");
    request.defaultExt = QStringLiteral("txt");
    request.fileName = output_->text();
    request.dialogId = IDD_SUMMARIZE;
    const kv::framework::FileDialogResult chosen = UiSeam::fileDialog(request, this);
    // Cancelling leaves the output name as it was.
    if (!chosen.accepted || chosen.files.isEmpty()) return;
    QString path = chosen.files.front();
    // A path without a supported ending gets that of the chosen filter: "out" with filter 3
    // becomes "out.dbf". The filter index counts from 1, and the clamp turns 0 into 1, which gives
    // ".txt". The endings must stay in the order of the filter text.
    if (summaryOutputKind(path) == SummaryOutputKind::None) {
        static const char* const endings[] = {".txt", ".csv", ".dbf"};
        path += QLatin1String(endings[std::clamp(chosen.filterIndex, 1, 3) - 1]);
    }
    output_->setText(path);
}

// Copies the check marks from the widget into shownFields_, matching by row and child position.
// The bounds stop at the shorter side if the two ever differ in length.
void CDlgSummarizeEn::ReadCheckStates()
{
    const int n = std::min<int>(tree_->topLevelItemCount(), int(shownFields_.children.size()));
    for (int k = 0; k < n; ++k) {
        QTreeWidgetItem* item = tree_->topLevelItem(k);
        auto& stats = shownFields_.children[size_t(k)].children;
        for (int j = 0; j < item->childCount() && j < int(stats.size()); ++j)
            stats[size_t(j)].checked = item->child(j)->checkState(0) == Qt::Checked;
    }
}

bool CDlgSummarizeEn::OnOK() { return OnClickedOk(); }

// Checks the output name, gathers the choices, reads the records and writes the file, in that
// order. Each failure shows a message and returns false, and outputPath_ is set only after the
// file was written.
bool CDlgSummarizeEn::OnClickedOk()
{
    const QString typed = output_->text().trimmed();
    const SummaryOutputKind kind = summaryOutputKind(typed);
    if (kind == SummaryOutputKind::None) {
        UiSeam::messageBox(QStringLiteral("The output table must be a text file (.txt, .csv) or a dBase table (.dbf)."),
                           windowTitle(), kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return false;
    }
    ReadCheckStates();
    // OK can be pressed again after a failed attempt, so aliases of the earlier try must not
    // remain.
    fieldAliases_.clear();
    const int g = groupCombo_->currentIndex();
    // The index is -1 when the source gave no fields.
    if (g < 0 || g >= int(allFields_.children.size())) {
        UiSeam::messageBox(LoadLocalizedString(IDS_THIS_TABLE_CONTAINS_NO_RECORDS), windowTitle(), kv::framework::MB_OK,
                           this);
        return false;
    }
    const SummaryNode& group = allFields_.children[size_t(g)];

    // The same choices are kept in two forms: checked has one entry per field, while columnFields
    // and statistics run in parallel with one entry per output column. Two statistics of POP and
    // one of AREA give 2 entries in checked, but POP, POP, AREA in columnFields.
    std::vector<SummaryCheckedField> checked;
    std::vector<const SummaryNode*> columnFields;
    std::vector<SummaryStatistic> statistics;
    for (const SummaryNode& f : shownFields_.children) {
        SummaryCheckedField entry{f.name, {}};
        for (const SummaryNode& s : f.children)
            if (s.checked) {
                entry.statistics.push_back(s.statistic);
                // Points into shownFields_, which must not be rebuilt until ReadSummaryRows has
                // finished.
                columnFields.push_back(&f);
                statistics.push_back(s.statistic);
            }
        if (!entry.statistics.empty()) checked.push_back(std::move(entry));
    }

    SummaryTable table;
    table.names = MakeSummaryColumnNames(group.name, checked);
    // The first two columns are the group value, as text, and the record count. The statistics
    // follow in the order they were gathered, so 3 of them make 5 columns.
    table.types = {kSummaryText, kSummaryInteger};
    // The aliases begin with the count column, as "Count_NAME" for a group field NAME. The group
    // column gets none, so alias i belongs to column i + 1.
    fieldAliases_ << QStringLiteral("Count_") + group.name;
    for (size_t i = 0; i < statistics.size(); ++i) {
        table.types.push_back(StatisticColumnType(statistics[i]));
        fieldAliases_ << QLatin1String(summaryStatisticInfo(statistics[i]).aliasWord) + QLatin1Char('_') +
                             columnFields[i]->name;
    }

    // Made absolute so that the path kept in outputPath_ does not depend on a later change of the
    // working directory.
    const QString path = QFileInfo(typed).absoluteFilePath();
    QString reason;
    bool written = false;
    {
        // The inner block ends the wait cursor before a message box can open.
        WaitCursor wait;
        // A failed read stops the chain, so no writer runs and no output file is touched.
        // Whichever step fails supplies the reason shown below.
        written = ReadSummaryRows(group.field, columnFields, statistics, table, reason) &&
                  (kind == SummaryOutputKind::Text ? WriteSummaryText(path, table, &reason)
                                                   : WriteSummaryDbase(path, table, &reason));
    }
    if (!written) {
        // The dialog stays open with its choices, so another name can be tried.
        UiSeam::messageBox(reason, windowTitle(), kv::framework::MB_OK | kv::framework::MB_ICONERROR, this);
        return false;
    }
    outputPath_ = path;
    return true;
}

// Feeds each record's group value and statistic values to the accumulator, then stores its rows in
// the table. Returns false with a reason if reading raises a ComError; in that case table.rows is
// left unchanged.
bool CDlgSummarizeEn::ReadSummaryRows(int32_t groupField, const std::vector<const SummaryNode*>& fields,
                                      const std::vector<SummaryStatistic>& statistics, SummaryTable& table,
                                      QString& reason)
{
    SummaryAccumulator groups(statistics);
    // One slot per statistic and not per field, reused for each record. A field with two checked
    // statistics is therefore read into two slots.
    std::vector<FieldValue> values(fields.size());
    try {
        // Features are read for a layer, and also for a table source whose dataset is not a plain
        // table.
        if (layer_ || (table_ && !kv::com::query<ITable>(table_->dataset().get()))) {
            ComPtr<IFeatureClass> fc = layer_ ? layer_->featureClass() : kv::com::query<IFeatureClass>(table_->dataset().get());
            // Caught at the end of this method, so the text reaches the user as the reason.
            if (!fc) throw kv::com::ComError(E_POINTER, IFeatureClass::iid, "The source has no data to read");
            ComPtr<IFeatureFilter> filter;
            // The box counts only while it is enabled and the source is a layer with a selection;
            // otherwise all features are read.
            const bool selectedOnly = layer_ && selection_ && selectedOnly_->isEnabled() && selectedOnly_->isChecked();
            if (selectedOnly) {
                filter = GetSelectionFilter(selection_.get());
                // Selected records only, with none selected: no record.
                if (!filter) {
                    // This is a success and not an error, so an output without data rows is still
                    // written.
                    table.rows = groups.rows();
                    return true;
                }
            }
            ComPtr<IFeatureCursor> cursor = OpenFeatureCursor(fc.get(), filter.get(), layer_.get());
            // A null cursor ends the loop at once, which also gives a result without groups.
            while (ComPtr<IFeature> f = cursor ? cursor->next() : ComPtr<IFeature>()) {
                for (size_t i = 0; i < fields.size(); ++i) values[i] = f->value(fields[i]->field);
                groups.add(f->value(groupField), values.data());
            }
        } else if (table_) {
            // A plain table goes through the same accumulation, with rows in place of features.
            ComPtr<ITable> source = kv::com::query<ITable>(table_->dataset().get());
            ComPtr<ITableCursor> cursor = source->rows(nullptr);
            while (ComPtr<ITableRow> r = cursor ? cursor->nextRow() : ComPtr<ITableRow>()) {
                for (size_t i = 0; i < fields.size(); ++i) values[i] = r->value(fields[i]->field);
                groups.add(r->value(groupField), values.data());
            }
        }
    } catch (const kv::com::ComError& e) {
        reason = QStringLiteral("The records could not be read: %1").arg(QString::fromStdString(e.text()));
        return false;
    }
    // Reached only after the last record was read, so a partial result is never handed on.
    table.rows = groups.rows();
    return true;
}
