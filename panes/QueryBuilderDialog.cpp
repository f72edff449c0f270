/*
 * Lets the user put together a where clause for a feature class from its fields, operators and
 * values, or type it by hand. Buttons and double clicks go through Insert into one text box, whose
 * text is the working clause. Problem tries that text on the engine's own filter, for Verify as
 * for OK. The public clause member holds the text given at the start until OnOK accepts a new one,
 * so after Cancel it is unchanged.
 */
#include "panes/QueryBuilderDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <set>

#include "engine/data/FieldTypes.h"
#include "engine/data/IFields.h"
#include "engine/data/SpatialFilter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"

using kv::com::ComPtr;
using kv::engine::FieldValue;

namespace {
// Field values are shown as the clause writes them.
constexpr int kLiteralRole = Qt::UserRole;
}  // namespace

QueryBuilderDialog::QueryBuilderDialog(IFeatureClass* featureClass, const QString& clauseText, QWidget* parent)
    : CKvDialog(0, parent), clause(clauseText), class_(featureClass), fields_(new QListWidget(this)),
      values_(new QListWidget(this)), valuesNote_(new QLabel(this)), text_(new QPlainTextEdit(clauseText, this))
{
    setWindowTitle(QStringLiteral("Query Builder"));
    setObjectName(QStringLiteral("queryBuilderDialog"));
    fields_->setObjectName(QStringLiteral("queryFields"));
    values_->setObjectName(QStringLiteral("queryValues"));
    text_->setObjectName(QStringLiteral("queryClause"));
    valuesNote_->setObjectName(QStringLiteral("queryValuesNote"));
    // Without a feature class the field list stays empty, and the clause can still be typed.
    if (ComPtr<IFields> fields = class_ ? class_->fields() : nullptr)
        for (int32_t i = 0; i < fields->count(); ++i)
            if (auto f = fields->field(i)) fields_->addItem(QString::fromStdString(f->name()));

    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Fields:"), this));
    left->addWidget(fields_);
    lists->addLayout(left, 1);

    // The operators, as they are put into the clause.
    auto* ops = new QGridLayout;
    const QStringList operators = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("LIKE"),
                                   QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("AND"),
                                   QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("OR"),
                                   QStringLiteral("("), QStringLiteral(")"), QStringLiteral("NOT"),
                                   QStringLiteral("IS NULL"), QStringLiteral("%"), QStringLiteral("_")};
    for (int i = 0; i < operators.size(); ++i) {
        auto* b = new QPushButton(operators[i], this);
        b->setObjectName(QStringLiteral("op:") + operators[i]);
        // Push buttons in a dialog are auto-default in Qt; turned off, the Enter key does not
        // press an operator by accident.
        b->setAutoDefault(false);
        // Fills the grid row by row, three to a row: AND has index 5 and lands in row 1, column 2,
        // counted from 0.
        ops->addWidget(b, i / 3, i % 3);
        // The lambda keeps its own copy of the text, as it runs long after the loop has ended.
        const QString op = operators[i];
        connect(b, &QPushButton::clicked, this, [this, op] {
            // The wildcards go inside a quoted pattern, without spaces.
            if (op == QStringLiteral("%") || op == QStringLiteral("_")) {
                text_->insertPlainText(op);
                text_->setFocus();
            } else {
                Insert(op);
            }
        });
    }
    lists->addLayout(ops);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Values:"), this));
    right->addWidget(values_);
    right->addWidget(valuesNote_);
    auto* unique = new QPushButton(QStringLiteral("Get Unique Values"), this);
    unique->setObjectName(QStringLiteral("getUniqueValues"));
    unique->setAutoDefault(false);
    right->addWidget(unique);
    lists->addLayout(right, 1);
    layout->addLayout(lists);

    layout->addWidget(new QLabel(QStringLiteral("SELECT * FROM the layer WHERE:"), this));
    layout->addWidget(text_, 1);
    auto* actions = new QHBoxLayout;
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    clear->setObjectName(QStringLiteral("clearQuery"));
    auto* check = new QPushButton(QStringLiteral("Verify"), this);
    check->setObjectName(QStringLiteral("verifyQuery"));
    for (QPushButton* b : {clear, check}) {
        b->setAutoDefault(false);
        actions->addWidget(b);
    }
    actions->addStretch(1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    kv::framework::setControlId(box->button(QDialogButtonBox::Ok), 1);
    kv::framework::setControlId(box->button(QDialogButtonBox::Cancel), 2);
    actions->addWidget(box);
    layout->addLayout(actions);
    resize(560, 460);

    connect(box, &QDialogButtonBox::accepted, this, &QueryBuilderDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QueryBuilderDialog::reject);
    connect(fields_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Insert(QStringLiteral("[") + item->text() + QStringLiteral("]")); });
    // The listed values belong to the field chosen before, so they go as soon as the choice
    // changes; otherwise a value of one field could be put beside another.
    connect(fields_, &QListWidget::currentRowChanged, this, [this] {
        values_->clear();
        valuesNote_->clear();
    });
    // Inserts the stored literal, with its quotes, and so does not depend on the text the row
    // displays.
    connect(values_, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { Insert(item->data(kLiteralRole).toString()); });
    connect(unique, &QPushButton::clicked, this, &QueryBuilderDialog::getUniqueValues);
    connect(clear, &QPushButton::clicked, text_, &QPlainTextEdit::clear);
    connect(check, &QPushButton::clicked, this, &QueryBuilderDialog::verify);
}

// Writes a value as it has to stand in a clause. Only strings are quoted, and a quote inside one
// is doubled so that it does not end the literal: O'Brien becomes 'O''Brien'. A number is written
// as its plain text.
QString QueryBuilderDialog::Literal(const FieldValue& value)
{
    if (kv::engine::isNull(value)) return QStringLiteral("NULL");
    const QString text = QString::fromStdString(kv::engine::toText(value));
    if (!std::holds_alternative<std::string>(value)) return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Returns the engine's message for a clause it refuses, or an empty string when it raises no
// error. A blank clause is valid and matches every feature. The count is written to matched only
// on success, so callers give it a start value.
QString QueryBuilderDialog::Problem(IFeatureClass* featureClass, const QString& text, int* matched)
{
    if (text.trimmed().isEmpty()) {
        if (matched) *matched = featureClass ? featureClass->featureCount(nullptr) : 0;
        return {};
    }
    // A filter made just for this test, so trying a clause changes no filter that is in use.
    auto probe = kv::com::make<kv::engine::SpatialFilter>();
    try {
        probe->setWhereClause(text.toStdString());
        if (featureClass) {
            probe->bind(featureClass);
            // Features are counted only when the caller wants the number: Verify does, while OnOK
            // leaves it out and skips that search.
            if (matched) *matched = featureClass->featureCount(static_cast<IFeatureFilter*>(probe.get()));
        }
    } catch (const kv::com::ComError& e) {
        return QString::fromStdString(e.text());
    }
    return {};
}

// Reads features until limit different values are found, and returns them in the order of the set.
// Nulls are left out. A missing class or an unknown field gives an empty list with complete still
// true.
std::vector<FieldValue> QueryBuilderDialog::UniqueValues(IFeatureClass* featureClass, const QString& field, int limit,
                                                         bool* complete)
{
    if (complete) *complete = true;
    std::vector<FieldValue> out;
    if (!featureClass) return out;
    const int32_t index = featureClass->fields()->find(field.toStdString());
    if (index < 0) return out;
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    // Only the one field is asked for, in brackets as in the clause.
    filter->setSubFields("[" + field.toStdString() + "]");
    std::set<FieldValue> seen;
    auto cursor = featureClass->search(static_cast<IFeatureFilter*>(filter.get()));
    while (auto f = cursor->next()) {
        FieldValue v = f->value(index);
        if (kv::engine::isNull(v) || seen.count(v)) continue;
        // Tested only after a further new value turned up, so a field with exactly limit values
        // still counts as complete. With a limit of 2, the values A, B, A are complete, while A,
        // B, C stop at C and set complete to false.
        if (static_cast<int>(seen.size()) >= limit) {
            if (complete) *complete = false;
            break;
        }
        seen.insert(std::move(v));
    }
    // The limit cuts by reading order and the sorting comes after it, so a shortened list need not
    // hold the smallest values.
    out.assign(seen.begin(), seen.end());
    return out;
}

// Puts a piece of the clause at the cursor with a space after it, and one before it unless the
// text there is empty or already ends in a space. After [POP] and its space, the operator > adds
// no second space and gives [POP] > with a space at the end, ready for a value.
void QueryBuilderDialog::Insert(const QString& text)
{
    QTextCursor cursor = text_->textCursor();
    const QString before = text_->toPlainText().left(cursor.position());
    const bool space = !before.isEmpty() && !before.endsWith(QLatin1Char(' '));
    cursor.insertText((space ? QStringLiteral(" ") : QString()) + text + QLatin1Char(' '));
    // textCursor returns a copy, so the moved cursor has to be set back for the next piece to
    // follow this one.
    text_->setTextCursor(cursor);
    text_->setFocus();
}

void QueryBuilderDialog::getUniqueValues()
{
    // Cleared before anything can fail, so an early return does not leave old values beside a new
    // message.
    values_->clear();
    valuesNote_->clear();
    QListWidgetItem* item = fields_->currentItem();
    if (!item) {
        valuesNote_->setText(QStringLiteral("Choose a field first."));
        return;
    }
    bool complete = true;
    std::vector<FieldValue> values;
    // The search runs on the data source and can raise an engine error; the list then stays empty
    // and the dialog open.
    try {
        values = UniqueValues(class_.get(), item->text(), kMaxUniqueValues, &complete);
    } catch (const kv::com::ComError& e) {
        kv::framework::UiSeam::messageBox(QString::fromStdString(e.text()), windowTitle(),
                                          kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        return;
    }
    for (const FieldValue& v : values) {
        auto* row = new QListWidgetItem(Literal(v), values_);
        // The literal is kept as data too, since the double click reads it from this role.
        row->setData(kLiteralRole, Literal(v));
    }
    if (!complete)
        valuesNote_->setText(QStringLiteral("The first %1 values are listed.").arg(QLocale().toString(kMaxUniqueValues)));
}

void QueryBuilderDialog::verify()
{
    // Starts at 0 because Problem leaves it alone when the clause is refused or there is no class
    // to count in.
    int matched = 0;
    const QString problem = Problem(class_.get(), text_->toPlainText(), &matched);
    if (problem.isEmpty())
        kv::framework::UiSeam::messageBox(
            QStringLiteral("The expression was verified successfully: %1 features match.").arg(QLocale().toString(matched)),
            windowTitle(), kv::framework::MB_OK | kv::framework::MB_ICONINFORMATION, this);
    else
        kv::framework::UiSeam::messageBox(QStringLiteral("The expression is not valid: %1").arg(problem), windowTitle(),
                                          kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
}

// Checks the trimmed text and stores it only when the engine accepts it. Blank text passes the
// check and is stored as an empty clause, which is how a query is taken away.
bool QueryBuilderDialog::OnOK()
{
    const QString text = text_->toPlainText().trimmed();
    const QString problem = Problem(class_.get(), text);
    if (!problem.isEmpty()) {
        kv::framework::UiSeam::messageBox(QStringLiteral("The expression is not valid: %1").arg(problem), windowTitle(),
                                          kv::framework::MB_OK | kv::framework::MB_ICONWARNING, this);
        // The clause member still has its former text here, and the text box keeps what the user
        // typed.
        return false;
    }
    clause = text;
    return true;
}
