/*
 * Builds the controls of a statistics dialog and fills them. BuildStatisticsTemplate returns
 * pointers to the widgets the caller needs later, and the other functions work on those pointers
 * without keeping state. The dialog's widget tree owns the widgets, so the pointers are good only
 * while the dialog lives. A field entry carries its field index as item data, which is how the
 * choice gets back to the caller.
 */
#include "tables/StatisticsTemplate.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/values/ShownNumberText.h"
#include "platform/framework/ControlId.h"

using kv::framework::setControlId;

StatisticsControls BuildStatisticsTemplate(QDialog* dialog, QComboBox* sourceCombo)
{
    StatisticsControls c;
    c.sourceLabel = new QLabel(QStringLiteral("&Layer:"), dialog);
    setControlId(c.sourceLabel, 9301);
    c.sourceLabel->setBuddy(sourceCombo);
    setControlId(sourceCombo, 1093);
    auto* fieldLabel = new QLabel(QStringLiteral("&Field:"), dialog);
    setControlId(fieldLabel, 9302);
    c.fields = new QComboBox(dialog);
    setControlId(c.fields, 1011);
    fieldLabel->setBuddy(c.fields);

    auto* group = new QGroupBox(QStringLiteral("Result"), dialog);
    setControlId(group, 9303);
    auto* figures = new QFormLayout(group);
    // The order of these rows is the order of c.results, and ShowValueStatistics writes by that
    // index; moving a row here would put figures beside the wrong labels.
    static const struct {
        const char* label;
        int labelId, resultId;
    } rows[] = {{"Count:", 9304, 1103}, {"Minimum:", 9305, 1014}, {"Maximum:", 9306, 1013}, {"Sum:", 9307, 1106}, {"Mean:", 9308, 1107}, {"Standard Dev.:", 9309, 1108}};
    for (size_t i = 0; i < c.results.size(); ++i) {
        auto* label = new QLabel(QString::fromLatin1(rows[i].label), group);
        setControlId(label, rows[i].labelId);
        c.results[i] = new QLabel(QStringLiteral("0"), group);
        c.results[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        setControlId(c.results[i], rows[i].resultId);
        figures->addRow(label, c.results[i]);
    }
    c.status = new QLabel(dialog);
    setControlId(c.status, 1296);

    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    setControlId(close->button(QDialogButtonBox::Close), 2);
    // A Close button has the reject role, so clicking it emits rejected, not accepted.
    QObject::connect(close, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    auto* choose = new QFormLayout;
    choose->addRow(c.sourceLabel, sourceCombo);
    choose->addRow(fieldLabel, c.fields);
    auto* lay = new QVBoxLayout(dialog);
    lay->addLayout(choose);
    lay->addWidget(group);
    lay->addWidget(c.status);
    lay->addWidget(close);
    dialog->setMinimumWidth(320);
    return c;
}

void ShowZeroStatistics(const StatisticsControls& controls)
{
    for (QLabel* l : controls.results) l->setText(QStringLiteral("0"));
}

void ShowValueStatistics(const StatisticsControls& controls, int64_t count, const ValueStatistics& figures)
{
    const QLocale locale;
    controls.results[0]->setText(locale.toString(qlonglong(count)));
    const double values[] = {figures.minimum, figures.maximum, figures.sum, figures.mean, figures.standardDeviation};
    // Slot 0 holds the count, so each figure lands one further on: the sum, values[2], goes to
    // results[3].
    for (size_t i = 0; i < 5; ++i) controls.results[i + 1]->setText(ShownNumberText(values[i], locale));
}

void FillStatisticsFields(QComboBox* combo, IFields* fields, int32_t wanted)
{
    // Keeps the clearing and refilling from emitting the combo's change signals; a caller that
    // shows figures for the chosen field must refresh them itself afterwards.
    const QSignalBlocker quiet(combo);
    combo->clear();
    int chosen = 0;
    // A null collection counts as empty and leaves the combo without entries.
    for (int32_t i = 0, n = fields ? fields->count() : 0; i < n; ++i) {
        auto f = fields->field(i);
        if (!f || !IsStatisticsFieldType(f->type())) continue;
        // The entry number differs from the field index once a field is left out: with a text
        // field 0 and numeric fields 1 and 2, wanted 2 selects entry 1.
        if (i == wanted) chosen = combo->count();
        combo->addItem(QString::fromStdString(f->name()), i);
    }
    if (combo->count() > 0) combo->setCurrentIndex(chosen);
}

bool ChosenStatisticsField(const QComboBox* combo, int32_t& field)
{
    // With no entry chosen, field keeps the value the caller gave it.
    if (combo->currentIndex() < 0) return false;
    field = combo->currentData().toInt();
    return true;
}
