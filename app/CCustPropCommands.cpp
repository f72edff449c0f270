/*
 * Lists the main menu's commands by category and starts a drag when one is pulled out of the list.
 * The menu resource is turned into data_, whose index equals the row in the category list, and
 * choosing a row fills the command list. Each command item carries its id under Qt::UserRole,
 * which the description and the drag read back. The drag is recognised by an event filter that
 * compares mouse moves with the remembered press position.
 */
#include "app/CCustPropCommands.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

#include "app/AppStrings.h"
#include "app/FrameBars.h"
#include "app/ToolbarCustomizer.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

CCustPropCommands::CCustPropCommands(FrameBars& bars, QWidget* parent)
    : CPropertyPageR(0, QStringLiteral("Commands"), parent), bars_(bars), categories_(new QListWidget(this)),
      commands_(new QListWidget(this)), description_(new QLabel(this))
{
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Categories:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Commands (drag onto a toolbar or a menu):"), this), 0, 1);
    grid->addWidget(categories_, 1, 0);
    grid->addWidget(commands_, 1, 1);
    grid->addWidget(description_, 2, 0, 1, 2);
    grid->setColumnStretch(1, 2);
    description_->setWordWrap(true);
    // A list widget's mouse events arrive at its viewport, so a filter on the list itself would
    // miss them.
    commands_->viewport()->installEventFilter(this);
    connect(categories_, &QListWidget::currentRowChanged, this, [this](int row) { showCategory(row); });
    connect(commands_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        // The item is null when the list loses its current item, for instance on clear(); id 0
        // then empties the description.
        const int id = item ? item->data(Qt::UserRole).toInt() : 0;
        description_->setText(id ? kv::app::LoadAppString(uint32_t(id)).section(QLatin1Char('\n'), 0, 0) : QString());
    });
}

bool CCustPropCommands::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    const kv::framework::MenuResource* menu = bars_.resources().own().menu(kv::ids::IDR_MAINFRAME);
    data_ = menu ? CommandCategoriesOf(*menu) : std::vector<CommandCategory>{};
    categories_->clear();
    for (const CommandCategory& c : data_) categories_->addItem(c.name);
    // Making row 0 current emits currentRowChanged, and that fills the command list through
    // showCategory.
    if (!data_.empty()) categories_->setCurrentRow(0);
    return true;
}

void CCustPropCommands::showCategory(int index)
{
    commands_->clear();
    if (index < 0 || index >= int(data_.size())) return;
    for (int id : data_[size_t(index)].commands) {
        QAction* a = bars_.router().action(id);
        // The menu text loses its mnemonic mark and its key hint: "&Open\tCtrl+O" becomes "Open".
        // Passing commands_ as parent appends the item.
        auto* item = new QListWidgetItem(a->icon(), QString(a->text()).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0),
                                         commands_);
        item->setData(Qt::UserRole, id);
    }
}

bool CCustPropCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != commands_->viewport()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        // The press is only noted and still passed on, so the list can select the item as usual.
        pressPos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        auto* me = static_cast<QMouseEvent*>(event);
        // With a start distance of 10, a move by (6, 4) starts the drag and one by (5, 4) does
        // not.
        if (!(me->buttons() & Qt::LeftButton) ||
            (me->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Looks under the press position, since the pointer may already be over a neighbouring
        // row.
        QListWidgetItem* item = commands_->itemAt(pressPos_);
        ToolbarCustomizer* customizer = bars_.customizer();
        if (!item || !customizer) return false;
        ButtonDrag drag;
        drag.command = item->data(Qt::UserRole).toInt();
        customizer->runDrag(drag, commands_, item->icon().pixmap(16, 16));
        // Consumes the move, so the list does not also treat it as a change of selection.
        return true;
    }
    return false;
}
