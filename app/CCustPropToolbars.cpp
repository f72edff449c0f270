/*
 * Shows the frame's toolbars as a check list and turns checks and button clicks into changes of
 * the bars themselves. A row number doubles as the index into bars_.allToolBars(), which is
 * fetched anew at every use, so whatever adds, removes or renames a bar here calls fill()
 * afterwards to bring the two back in step. The selected row decides which buttons are enabled,
 * and the handlers test the same conditions again before they act.
 */
#include "app/CCustPropToolbars.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

#include "app/CDlgInputStr.h"
#include "app/CKvDToolBar.h"
#include "app/FrameBars.h"
#include "platform/framework/Document.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"

using kv::framework::controlId;
#include "platform/framework/UiSeam.h"

CCustPropToolbars::CCustPropToolbars(FrameBars& bars, QWidget* parent)
    : CPropertyPageR(0, QStringLiteral("Toolbars"), parent), bars_(bars), list_(new QListWidget(this)),
      new_(new QPushButton(QStringLiteral("&New..."), this)), rename_(new QPushButton(QStringLiteral("Rena&me..."), this)),
      delete_(new QPushButton(QStringLiteral("&Delete"), this)), reset_(new QPushButton(QStringLiteral("&Reset"), this))
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(list_, 0, 0, 5, 1);
    int row = 0;
    for (QPushButton* b : {new_, rename_, delete_, reset_}) grid->addWidget(b, row++, 1);
    grid->setRowStretch(4, 1);
    connect(new_, &QPushButton::clicked, this, [this] { OnNew(); });
    connect(rename_, &QPushButton::clicked, this, [this] { OnRename(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(reset_, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });
    // Runs for a change to an item's flags or text too, not just its check mark; setting a
    // visibility the bar already has does no harm.
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const auto bars = bars_.allToolBars();
        const int row = list_->row(item);
        if (row >= 0 && row < int(bars.size())) bars[size_t(row)]->setVisible(item->checkState() == Qt::Checked);
    });
}

bool CCustPropToolbars::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    fill();
    return true;
}

void CCustPropToolbars::fill()
{
    // Without the block, setFlags() on a new, still unchecked item would fire itemChanged and hide
    // the bar before its state is read below.
    const QSignalBlocker block(list_);
    // Read before clear(), which drops the current row.
    const int keep = list_->currentRow();
    list_->clear();
    for (QToolBar* bar : bars_.allToolBars()) {
        auto* item = new QListWidgetItem(bar->windowTitle(), list_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // isHidden() tells whether the bar itself was hidden; isVisible() would also be false
        // while only the frame is not showing.
        item->setCheckState(bar->isHidden() ? Qt::Unchecked : Qt::Checked);
    }
    // Clamps the old row to the new list: after the last of 5 rows is deleted, 4 becomes 3; no
    // selection (-1) becomes 0; an empty list gives -1.
    list_->setCurrentRow(std::min(std::max(keep, 0), list_->count() - 1));
    // Called by hand because the blocked currentRowChanged did not do it.
    updateButtons();
}

QToolBar* CCustPropToolbars::current() const
{
    const auto bars = bars_.allToolBars();
    const int row = list_->currentRow();
    return row >= 0 && row < int(bars.size()) ? bars[size_t(row)] : nullptr;
}

void CCustPropToolbars::updateButtons()
{
    QToolBar* bar = current();
    const bool user = bar && FrameBars::isUserToolBarId(controlId(bar));
    rename_->setEnabled(user);
    delete_->setEnabled(user);
    reset_->setEnabled(qobject_cast<CKvDToolBar*>(bar) && !user);
}

QString CCustPropToolbars::askName(const QString& proposed)
{
    CDlgInputStr dlg(this);
    dlg.m_title = QStringLiteral("Toolbar Name");
    dlg.m_value = proposed;
    if (dlg.DoModal() != kv::framework::IDOK) return {};
    // A name of blanks ends up empty like a cancelled dialog, and callers take both as "do
    // nothing".
    return dlg.m_value.trimmed();
}

void CCustPropToolbars::OnNew()
{
    // Proposes the count of user toolbars plus one: with two of them, "Custom 3".
    int n = 1;
    for (QToolBar* bar : bars_.allToolBars()) n += FrameBars::isUserToolBarId(controlId(bar)) ? 1 : 0;
    const QString name = askName(QStringLiteral("Custom %1").arg(n));
    if (name.isEmpty()) return;
    if (!bars_.createUserToolBar(name)) {
        kv::framework::UiSeam::messageBox(QStringLiteral("No more toolbars can be made: ten user toolbars exist."), {},
                                          kv::framework::MB_ICONWARNING, this);
        return;
    }
    fill();
    // fill() went back to the old row; this selection is made with signals on, so the buttons
    // follow it.
    list_->setCurrentRow(list_->count() - 1);
}

void CCustPropToolbars::OnRename()
{
    QToolBar* bar = current();
    // The handler is public and can run without its button, so the button's condition is tested
    // again.
    if (!bar || !FrameBars::isUserToolBarId(controlId(bar))) return;
    const QString name = askName(bar->windowTitle());
    if (name.isEmpty()) return;
    bar->setWindowTitle(name);
    fill();
}

void CCustPropToolbars::OnDelete()
{
    QToolBar* bar = current();
    if (!bar || !FrameBars::isUserToolBarId(controlId(bar))) return;
    bars_.deleteUserToolBar(bar);
    fill();
}

void CCustPropToolbars::OnReset()
{
    auto* bar = qobject_cast<CKvDToolBar*>(current());
    if (!bar || FrameBars::isUserToolBarId(controlId(bar))) return;
    bar->RestoreOriginalstate();
    fill();
}
