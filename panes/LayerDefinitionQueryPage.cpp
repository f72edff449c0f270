/*
 * Edits the where clause of a feature layer. SetObjects picks the layer, Activate puts its clause
 * in a text box, and both typing and the Query Builder change only that box. Apply alone writes to
 * the layer, and changed_ stays set until the layer has taken the clause.
 */
#include "panes/LayerDefinitionQueryPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "panes/QueryBuilderDialog.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;

bool LayerDefinitionQueryPage::SetObjects(const std::vector<ComPtr<IUnknown>>& objects)
{
    for (const auto& o : objects)
        if (o.query<IMapLayer>()) {
            // The first map layer decides: if it is not a feature layer the page declines, even
            // when a feature layer follows.
            layer_ = o.query<IFeatureLayer>();
            return layer_ != nullptr;
        }
    return false;
}

void LayerDefinitionQueryPage::Activate(QWidget* parent, const QRect&, bool)
{
    parent_ = parent;
    auto* layout = new QVBoxLayout(parent);
    layout->addWidget(new QLabel(QStringLiteral("Definition Query:"), parent));
    text_ = new QPlainTextEdit(QString::fromStdString(layer_->definitionQuery()), parent);
    text_->setObjectName(QStringLiteral("definitionQuery"));
    layout->addWidget(text_, 1);
    auto* row = new QHBoxLayout;
    auto* builder = new QPushButton(QStringLiteral("Query Builder..."), parent);
    builder->setObjectName(QStringLiteral("queryBuilder"));
    // Without data there are no fields to build from.
    builder->setEnabled(layer_->featureClass() != nullptr);
    row->addWidget(builder);
    row->addStretch(1);
    layout->addLayout(row);
    QObject::connect(builder, &QPushButton::clicked, parent, [this] { openBuilder(); });
    // Connected after the box got its clause, so filling it does not count as a change.
    QObject::connect(text_, &QPlainTextEdit::textChanged, parent, [this] {
        changed_ = true;
        MarkDirty();
    });
}

void LayerDefinitionQueryPage::openBuilder()
{
    QueryBuilderDialog dialog(layer_->featureClass().get(), text_->toPlainText(), parent_);
    if (dialog.DoModal() != kv::framework::IDOK) return;
    // setPlainText fires textChanged, which sets changed_ and marks the page; an equal clause is
    // skipped to avoid that.
    if (dialog.clause != text_->toPlainText()) text_->setPlainText(dialog.clause);
}

bool LayerDefinitionQueryPage::Apply()
{
    if (!text_ || !changed_) return true;
    // Blanks round the clause are cut, so a box of spaces gives an empty clause.
    const std::string where = text_->toPlainText().trimmed().toStdString();
    if (where != layer_->definitionQuery()) {
        try {
            layer_->setDefinitionQuery(where);
        } catch (const kv::com::ComError& e) {
            // The layer keeps its query; the page keeps the text to be mended.
            kv::framework::UiSeam::messageBox(QString::fromStdString(e.text()), QStringLiteral("Definition Query"),
                                              kv::framework::MB_OK | kv::framework::MB_ICONWARNING, parent_);
            return false;
        }
    }
    changed_ = false;
    return true;
}
