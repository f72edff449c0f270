/*
 * Shows the details of a table source on a read-only property page and opens a modal sheet holding
 * that page. The page is registered under its id during static initialization, and
 * ShowTableSourceProperties hands the source to the sheet and asks for the page by the same id.
 * SetObjects keeps the source in source_ and Activate builds the widgets from it, so SetObjects
 * must have accepted an object before Activate runs. Describe works only on the source passed to
 * it and touches no page state.
 */
#include "panes/TableSourcePage.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/strings/LocalizedStrings.h"
#include "engine/formats/DataFormat.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/FieldTypes.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

namespace {

// Initializing this constant is what registers the page; its value carries nothing.
const bool tableSourcePageRegistered = [] {
    RegisterPropertyPage(kTableSourcePageId, [] { return std::make_unique<TableSourcePage>(); });
    return true;
}();

// The object ID code is tested first, so it keeps its own name even if it also counts as an
// integer type.
QString tableFieldTypeName(int32_t code)
{
    if (code == kv::engine::kObjectIdFieldType) return QStringLiteral("Object ID");
    if (kv::engine::isIntegerFieldType(code)) return QStringLiteral("Whole number");
    if (kv::engine::isRealFieldType(code)) return QStringLiteral("Number");
    if (kv::engine::isTextFieldType(code)) return QStringLiteral("Text");
    if (kv::engine::isDateFieldType(code)) return QStringLiteral("Date");
    if (kv::engine::isBoolFieldType(code)) return QStringLiteral("Yes/No");
    return QStringLiteral("Other");
}

}  // namespace

// Only the first object is looked at. An empty list, or an object that is no table source, leaves
// source_ null and returns false.
bool TableSourcePage::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    source_ = objects.empty() ? nullptr : kv::com::query<ITableSource>(objects.front());
    return source_ != nullptr;
}

std::vector<std::pair<QString, QString>> TableSourcePage::Describe(ITableSource* source)
{
    std::vector<std::pair<QString, QString>> rows;
    ComPtr<IUnknown> data = source ? source->dataset() : nullptr;
    std::string path;
    if (auto ds = kv::com::query<ILayerDataSource>(data)) path = ds->path();
    // The format is found from the path alone, so a source without a path is listed as unknown.
    const kv::engine::DataFormat* format = path.empty() ? nullptr : kv::engine::dataFormats().forEnding(path);
    rows.emplace_back(QStringLiteral("Name:"), QString::fromStdString(source ? source->name() : std::string()));
    rows.emplace_back(QStringLiteral("Data source:"), path.empty() ? QStringLiteral("<none>") : QString::fromStdString(path));
    rows.emplace_back(QStringLiteral("Format:"), format ? QString::fromStdString(format->displayName()) : QStringLiteral("<unknown>"));
    auto table = kv::com::query<ITable>(data);
    rows.emplace_back(QStringLiteral("Records:"), table ? QString::number(table->rowCount()) : QStringLiteral("<unknown>"));
    return rows;
}

void TableSourcePage::Activate(QWidget* parent, const QRect&, bool)
{
    auto* layout = new QVBoxLayout(parent);
    auto* form = new QFormLayout;
    for (const auto& [label, text] : Describe(source_.get())) {
        auto* value = new QLabel(text, parent);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        form->addRow(label, value);
    }
    layout->addLayout(form);
    auto* fields = new QTreeWidget(parent);
    fields->setObjectName(QStringLiteral("fields"));
    fields->setRootIsDecorated(false);
    fields->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Type"), QStringLiteral("Width")});
    auto table = kv::com::query<ITable>(source_->dataset());
    if (ComPtr<IFields> f = table ? table->tableFields() : nullptr)
        for (int32_t i = 0, n = f->count(); i < n; ++i) {
            ComPtr<IField> field = f->field(i);
            if (!field) continue;
            // The tree is passed as parent, so it takes the new item as a row and owns it. A
            // length of 0 or less leaves the width blank.
            new QTreeWidgetItem(fields, {QString::fromStdString(field->name()), tableFieldTypeName(field->type()),
                                         field->length() > 0 ? QString::number(field->length()) : QString()});
        }
    fields->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(fields, 1);
}

void ShowTableSourceProperties(ITableSource* source, QWidget* parent)
{
    if (!source) return;
    // Holds a reference so that the source stays alive while the modal sheet runs.
    ComPtr<IUnknown> hold(source);
    // The word's text brings its own leading blank.
    CKvPropertySheet sheet(QString::fromStdString(source->name()) + QLatin1Char(' ') +
                               LoadLocalizedString(kv::ids::IDS_PROPERTIES),
                           parent);
    sheet.objects = {hold};
    sheet.AddPropertyPages({kTableSourcePageId});
    if (sheet.GetPageCount() == 0) return;
    sheet.DoModal();
}
