/*
 * Edits the shortcut keys held by the router's actions directly, so each change works at once
 * without an apply step. The category fills the command list, and the current command determines
 * the keys shown. Assigning, removing and resetting all change the actions first and then call
 * showKeys to read them back. The key list keeps the order of the action's shortcuts(), which
 * OnRemove relies on to turn a row into a key.
 */
#include "app/CCustPropKeyboard.h"

#include <QAction>
#include <QComboBox>
#include <QBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/FrameBars.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiResources.h"
#include "resources/ids/Ids.h"

using kv::framework::CommandRouter;

namespace {

// Strips the mnemonic mark and the key hint after the tab: "&Save\tCtrl+S" gives "Save".
QString commandName(QAction* a) { return QString(a->text()).remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0); }

}  // namespace

CCustPropKeyboard::CCustPropKeyboard(FrameBars& bars, QWidget* parent)
    : CPropertyPageR(0, QStringLiteral("Keyboard"), parent), bars_(bars), categories_(new QComboBox(this)),
      commands_(new QListWidget(this)), keys_(new QListWidget(this)), newKey_(new QKeySequenceEdit(this)),
      assignedTo_(new QLabel(this)), assign_(new QPushButton(QStringLiteral("&Assign"), this)),
      remove_(new QPushButton(QStringLiteral("&Remove"), this))
{
    auto* resetAll = new QPushButton(QStringLiteral("Reset A&ll"), this);
    // Two columns, each label right above what it names.
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Category:"), this));
    left->addWidget(categories_);
    left->addWidget(new QLabel(QStringLiteral("Commands:"), this));
    left->addWidget(commands_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Current Keys:"), this));
    right->addWidget(keys_, 1);
    right->addWidget(new QLabel(QStringLiteral("Press New Shortcut Key:"), this));
    right->addWidget(newKey_);
    right->addWidget(assignedTo_);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {assign_, remove_, resetAll}) buttons->addWidget(b);
    right->addLayout(buttons);
    auto* columns = new QHBoxLayout(this);
    columns->addLayout(left);
    columns->addLayout(right);
    assignedTo_->setWordWrap(true);
    connect(categories_, &QComboBox::currentIndexChanged, this, [this](int i) { showCategory(i); });
    connect(commands_, &QListWidget::currentRowChanged, this, [this] { showKeys(); });
    connect(keys_, &QListWidget::currentRowChanged, this, [this] { remove_->setEnabled(keys_->currentRow() >= 0); });
    connect(newKey_, &QKeySequenceEdit::keySequenceChanged, this, [this](const QKeySequence& key) {
        QString owner;
        // Only reports who holds the key; it is taken away in OnAssign. The search runs on after a
        // match, so if several actions held the key, the last one would be named. An empty key
        // matches nothing and blanks the label.
        for (QAction* a : bars_.router().actions())
            if (!key.isEmpty() && a->shortcuts().contains(key)) owner = commandName(a);
        assignedTo_->setText(owner.isEmpty() ? QString() : QStringLiteral("Currently assigned to: %1").arg(owner));
        assign_->setEnabled(!key.isEmpty() && currentCommand() > 0);
    });
    connect(assign_, &QPushButton::clicked, this, [this] { OnAssign(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(resetAll, &QPushButton::clicked, this, [this] { OnResetAll(); });
}

bool CCustPropKeyboard::OnInitDialog()
{
    CPropertyPageR::OnInitDialog();
    const kv::framework::MenuResource* menu = bars_.resources().own().menu(kv::ids::IDR_MAINFRAME);
    data_ = menu ? CommandCategoriesOf(*menu) : std::vector<CommandCategory>{};
    // Adding the first entry to an empty combo makes it current and would run showCategory in the
    // middle of the refill. With signals blocked, the explicit call below does it once, after all
    // entries are in.
    const QSignalBlocker block(categories_);
    categories_->clear();
    for (const CommandCategory& c : data_) categories_->addItem(c.name);
    categories_->setCurrentIndex(0);
    showCategory(0);
    return true;
}

int CCustPropKeyboard::currentCommand() const
{
    const QListWidgetItem* item = commands_->currentItem();
    // 0 means that no command is chosen; callers test for an id above 0 before they ask the router
    // for an action.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

void CCustPropKeyboard::showCategory(int index)
{
    commands_->clear();
    if (index >= 0 && index < int(data_.size()))
        for (int id : data_[size_t(index)].commands) {
            auto* item = new QListWidgetItem(commandName(bars_.router().action(id)), commands_);
            item->setData(Qt::UserRole, id);
        }
    if (commands_->count()) commands_->setCurrentRow(0);
    // Called directly as well as through the row signal, because an empty category makes no row
    // current and the old command's keys would otherwise stay on show.
    showKeys();
}

void CCustPropKeyboard::showKeys()
{
    keys_->clear();
    const int id = currentCommand();
    if (id > 0)
        for (const QKeySequence& k : bars_.router().action(id)->shortcuts())
            keys_->addItem(k.toString(QKeySequence::NativeText));
    // The refilled list has no current key, so Remove stays off until the user picks one.
    remove_->setEnabled(false);
    assign_->setEnabled(id > 0 && !newKey_->keySequence().isEmpty());
}

void CCustPropKeyboard::OnAssign()
{
    const int id = currentCommand();
    const QKeySequence key = newKey_->keySequence();
    if (id <= 0 || key.isEmpty()) return;
    // The key must leave its present holders before it is added below, as Qt treats a key shared
    // by two active actions as ambiguous and triggers neither.
    for (QAction* a : bars_.router().actions()) {
        QList<QKeySequence> keys = a->shortcuts();
        // removeAll returns the number removed, so actions without the key are not touched. The
        // chosen command is covered too, which prevents a double entry: assigning Ctrl+A to one
        // with Ctrl+A, Ctrl+B leaves Ctrl+B, Ctrl+A.
        if (keys.removeAll(key)) a->setShortcuts(keys);
    }
    QAction* a = bars_.router().action(id);
    // Read after the loop, which may just have shortened this same list.
    QList<QKeySequence> keys = a->shortcuts();
    keys.append(key);
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WindowShortcut);
    // Shortcuts act only through a widget that holds the action.
    if (!bars_.window().actions().contains(a)) bars_.window().addAction(a);
    newKey_->clear();
    assignedTo_->clear();
    showKeys();
}

void CCustPropKeyboard::OnRemove()
{
    const int id = currentCommand();
    const int row = keys_->currentRow();
    if (id <= 0 || row < 0) return;
    QAction* a = bars_.router().action(id);
    QList<QKeySequence> keys = a->shortcuts();
    // The row is an index into shortcuts() as showKeys listed them, so the key itself need not be
    // parsed back from its native text.
    if (row < keys.size()) keys.removeAt(row);
    a->setShortcuts(keys);
    showKeys();
}

void CCustPropKeyboard::OnResetAll()
{
    // All keys are dropped first, so that none assigned on this page remains beside those of the
    // accelerator table.
    for (QAction* a : bars_.router().actions()) a->setShortcuts({});
    kv::framework::applyAccelerators(bars_.resources().own().accelerators(kv::ids::IDR_MAINFRAME), bars_.router());
    showKeys();
}
