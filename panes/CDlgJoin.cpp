/*
 * Asks which field of a layer or table matches which field of another table, and builds a join or
 * a relate from the answer. Both builders go through runFor, which gathers the usable tables,
 * shows the dialog and hands it back after OK; MakeJoin or MakeRelate then reads the choices from
 * its boxes. A null relate name selects the join form. A null result covers several cases: no
 * fields, no usable table, a cancelled dialog or an incomplete choice.
 */
#include "panes/CDlgJoin.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IFeature.h"
#include "engine/sources/Join.h"
#include "engine/sources/Relate.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;

namespace {
// A null field collection gives an empty list, so callers can pass on the result of tableFieldsOf
// unchecked.
std::vector<std::string> fieldNames(IFields* fields)
{
    std::vector<std::string> out;
    for (int32_t i = 0; fields && i < fields->count(); ++i) out.push_back(fields->field(i)->name());
    return out;
}
// Null when there is no source or its dataset is not a table. runFor uses this to decide which
// tables can be offered.
ComPtr<IFields> tableFieldsOf(ITableSource* ts)
{
    auto table = ts ? kv::com::query<ITable>(ts->dataset().get()) : ComPtr<ITable>();
    return table ? table->tableFields() : ComPtr<IFields>();
}
}  // namespace

CDlgJoin::CDlgJoin(const std::vector<std::string>& fields, std::vector<ComPtr<ITableSource>> tables, QWidget* parent,
                   const QString& relateName)
    : QDialog(parent), tables_(std::move(tables))
{
    // Tests for null, not for empty: a relate whose proposed name is empty still gets the relate
    // form.
    const bool relate = !relateName.isNull();
    setObjectName(relate ? QStringLiteral("relateDialog") : QStringLiteral("joinDialog"));
    setWindowTitle(relate ? QStringLiteral("Relate") : QStringLiteral("Join Data"));
    joinField_ = new QComboBox(this);
    joinField_->setObjectName(QStringLiteral("joinField"));
    for (const auto& f : fields) joinField_->addItem(QString::fromStdString(f));
    table_ = new QComboBox(this);
    table_->setObjectName(QStringLiteral("joinTable"));
    // Rows are added in the order of tables_, so the box's current index is also the index into
    // that vector. Sorting the box would break this.
    for (const auto& ts : tables_) table_->addItem(QString::fromStdString(ts->name()));
    tableField_ = new QComboBox(this);
    tableField_->setObjectName(QStringLiteral("tableField"));
    auto* form = new QFormLayout;
    if (relate) {
        relateName_ = new QLineEdit(relateName, this);
        relateName_->setObjectName(QStringLiteral("relateName"));
        form->addRow(QStringLiteral("Name of the relate:"), relateName_);
        form->addRow(QStringLiteral("Field of the layer that the relate is based on:"), joinField_);
        form->addRow(QStringLiteral("Table to relate to this layer:"), table_);
        form->addRow(QStringLiteral("Field of the table to base the relate on:"), tableField_);
    } else {
        form->addRow(QStringLiteral("Field of the layer that the join is based on:"), joinField_);
        form->addRow(QStringLiteral("Table to join to this layer:"), table_);
        form->addRow(QStringLiteral("Field of the table to base the join on:"), tableField_);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Connected only once all three boxes exist, because fillTableFields uses each of them.
    connect(table_, &QComboBox::currentIndexChanged, this, [this] { fillTableFields(); });
    // The likely choice: the table added last that shares a field name with
    // the layer, on the first such field.
    for (int t = table_->count() - 1; t >= 0; --t) {
        // With layer fields ID and NAME, and tables A (id) and B (code, name), B is tried first:
        // ID finds nothing, NAME matches, and A is not looked at. If no table matches, the boxes
        // stay on their first entries.
        const auto names = fieldNames(tableFieldsOf(tables_[size_t(t)].get()).get());
        for (int i = 0; i < joinField_->count(); ++i)
            if (std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                    return QString::fromStdString(n).compare(joinField_->itemText(i), Qt::CaseInsensitive) == 0;
                })) {
                joinField_->setCurrentIndex(i);
                table_->setCurrentIndex(t);
                // The break leaves only the inner loop; -1 makes the outer condition fail as well.
                t = -1;
                break;
            }
    }
    // Needed even after a preselection: choosing the row that is already current, such as the only
    // table, sends no signal.
    fillTableFields();
}

// Rebuilds the field list for the chosen table and preselects the field named like the layer's
// field. It runs when the table changes, not when the layer's field does, so a later change there
// leaves this choice alone.
void CDlgJoin::fillTableFields()
{
    // Cleared before the index check, so that without a table the box stays empty and MakeJoin and
    // MakeRelate return null.
    tableField_->clear();
    const int i = table_->currentIndex();
    if (i < 0 || i >= int(tables_.size())) return;
    for (const auto& f : fieldNames(tableFieldsOf(tables_[size_t(i)].get()).get()))
        tableField_->addItem(QString::fromStdString(f));
    // MatchFixedString compares the whole text without regard to case, so ID finds id but not
    // ID_2. Without a match the first field stays chosen.
    const int same = tableField_->findText(joinField_->currentText(), Qt::MatchFixedString);
    if (same >= 0) tableField_->setCurrentIndex(same);
}

// Null unless a table and both fields are chosen. The join receives the table's dataset, not the
// table source around it.
ComPtr<IJoin> CDlgJoin::MakeJoin() const
{
    const int i = table_->currentIndex();
    if (i < 0 || i >= int(tables_.size()) || joinField_->currentText().isEmpty() || tableField_->currentText().isEmpty())
        return {};
    auto join = kv::com::make<kv::engine::Join>();
    join->setTable(tables_[size_t(i)]->dataset().get());
    join->setSourceField(joinField_->currentText().toStdString());
    join->setTableField(tableField_->currentText().toStdString());
    return join.query<IJoin>();
}

// Adds a name to what MakeJoin requires. The OK button closes the dialog without checking
// anything, so a blank name is caught only here and gives null.
ComPtr<IRelate> CDlgJoin::MakeRelate() const
{
    const int i = table_->currentIndex();
    const QString name = relateName_ ? relateName_->text().trimmed() : QString();
    if (name.isEmpty() || i < 0 || i >= int(tables_.size()) || joinField_->currentText().isEmpty() ||
        tableField_->currentText().isEmpty())
        return {};
    auto relate = kv::com::make<kv::engine::Relate>();
    relate->setName(name.toStdString());
    relate->setTable(tables_[size_t(i)]->dataset().get());
    relate->setSourceField(joinField_->currentText().toStdString());
    relate->setTableField(tableField_->currentText().toStdString());
    return relate.query<IRelate>();
}

// Returns the dialog only after OK. It is closed by then, but its boxes still hold the choices,
// and the caller owns it while reading them.
std::unique_ptr<CDlgJoin> CDlgJoin::runFor(IUnknown* item, const std::vector<ComPtr<ITableSource>>& tables,
                                           QWidget* parent, const QString& relateName)
{
    // The fields of the layer, or of the stand-alone table, that is related.
    auto layer = kv::com::query<IFeatureLayer>(item);
    auto fc = layer ? layer->featureClass() : ComPtr<IFeatureClass>();
    auto own = kv::com::query<ITableSource>(item);
    // A layer's feature class takes precedence; otherwise the item is tried as a table source of
    // its own.
    ComPtr<IFields> fields = fc ? fc->fields() : tableFieldsOf(own.get());
    if (!fields) return {};
    std::vector<ComPtr<ITableSource>> joinable;
    // Leaves out sources without table fields and the item itself, so a table is not offered for
    // joining to itself. The dialog's row numbers refer to this filtered list, not to the
    // caller's.
    for (const auto& ts : tables)
        if (tableFieldsOf(ts.get()) && !kv::com::sameObject(ts.get(), own.get())) joinable.push_back(ts);
    if (joinable.empty()) {
        kv::framework::UiSeam::messageBox(
            relateName.isNull()
                ? QStringLiteral("There is no table to join: add one to the Table Source first (File > Add Table).")
                : QStringLiteral("There is no table to relate: add one to the Table Source first (File > Add Table)."),
            QString(), kv::framework::MB_OK | kv::framework::MB_ICONINFORMATION, parent);
        return {};
    }
    auto dialog = std::make_unique<CDlgJoin>(fieldNames(fields.get()), joinable, parent, relateName);
    if (kv::framework::UiSeam::runModal(*dialog) != kv::framework::IDOK) return {};
    return dialog;
}

ComPtr<IJoin> CDlgJoin::BuildJoin(IUnknown* item, const std::vector<ComPtr<ITableSource>>& tables, QWidget* parent)
{
    // The null name is what makes runFor show the join form and the join wording of its message.
    auto dialog = runFor(item, tables, parent, QString());
    return dialog ? dialog->MakeJoin() : ComPtr<IJoin>();
}

ComPtr<IRelate> CDlgJoin::BuildRelate(const std::string& name, IUnknown* item, const std::vector<ComPtr<ITableSource>>& tables,
                                      QWidget* parent)
{
    auto dialog = runFor(item, tables, parent, QString::fromStdString(name));
    return dialog ? dialog->MakeRelate() : ComPtr<IRelate>();
}
