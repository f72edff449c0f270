/*
 * Asks a three-way question and hands the outcome back in two ways: the answer of this one run,
 * and a setting of the caller's that changes only when the box is ticked. Ask ties them together:
 * it builds the dialog, lends it the setting, runs it and reduces the answer to build or not.
 * Cancel goes straight to reject, so it leaves the answer at 0 and the setting as it was, even
 * with the box ticked.
 */
#include "document/CDlgPromptPyramid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/strings/LocalizedStrings.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"

CDlgPromptPyramid::CDlgPromptPyramid(IMapLayer* layer, int columns, int rows, QWidget* parent)
    : QDialog(parent), layer_(layer)
{
    QString format = LoadLocalizedString(3200);
    if (format.isEmpty()) format = QStringLiteral("Build pyramids for %s (%d x %d)");
    const QString name = layer ? QString::fromStdString(layer->name()) : QString();
    QString title = format;
    title.replace(title.indexOf(QLatin1String("%s")), 2, name);
    // Each replacement takes the first "%d" left, so columns must go in before rows: "dem" with
    // 4000 and 3000 turns the fallback text into "Build pyramids for dem (4000 x 3000)".
    title.replace(title.indexOf(QLatin1String("%d")), 2, QString::number(columns));
    title.replace(title.indexOf(QLatin1String("%d")), 2, QString::number(rows));
    setWindowTitle(title);
    auto* text1 = new QLabel(QStringLiteral(
        "The raster data source has no pyramids which allow for fast display at different scales."));
    auto* text2 = new QLabel(QStringLiteral("Do you want to build them?\n(This may take a few minutes)"));
    remember_ = new QCheckBox(QStringLiteral("&Use my choice in the future and don't ask again"));
    auto* yes = new QPushButton(QStringLiteral("&Yes"));
    auto* no = new QPushButton(QStringLiteral("&No"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    yes->setDefault(true);
    kv::framework::setControlId(text1, 3201);
    kv::framework::setControlId(text2, 3202);
    kv::framework::setControlId(yes, 3203);
    kv::framework::setControlId(no, 3204);
    kv::framework::setControlId(remember_, 3205);
    kv::framework::setControlId(cancel, 2);
    connect(yes, &QPushButton::clicked, this, [this] { OnYes(); });
    connect(no, &QPushButton::clicked, this, [this] { OnNo(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    buttons->addWidget(cancel);
    auto* box = new QVBoxLayout(this);
    box->addWidget(text1);
    box->addWidget(text2);
    box->addWidget(remember_);
    box->addLayout(buttons);
}

void CDlgPromptPyramid::OnYes()
{
    // The setting is null unless Ask lent one; the choice then lasts for this run only.
    if (remember_->isChecked() && setting_) *setting_ = 1;
    answer_ = 1;
    accept();
}

void CDlgPromptPyramid::OnNo()
{
    // No is remembered as 0 but answered as -1, because an answer of 0 means Cancel. It accepts
    // like Yes, so the dialog result alone can't tell the two apart.
    if (remember_->isChecked() && setting_) *setting_ = 0;
    answer_ = -1;
    accept();
}

bool CDlgPromptPyramid::Ask(IMapLayer* layer, int columns, int rows, int& setting, QWidget* parent)
{
    CDlgPromptPyramid dlg(layer, columns, rows, parent);
    // Must be set before the dialog runs, as the click handlers write through it. No and Cancel
    // both return false; only a remembered No also sets the setting to 0.
    dlg.setting_ = &setting;
    kv::framework::UiSeam::runModal(dlg);
    return dlg.answer() == 1;
}
