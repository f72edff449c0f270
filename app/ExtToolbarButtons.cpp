/*
 * Puts extension controls on toolbars as actions that carry a command id, and passes what the user
 * does on to the extension. Plain buttons run their id through the command router; combo and edit
 * buttons have a widget whose event overrides and signals call the bound command inside
 * CallExtension. The other direction goes through the op object given to bind(). The widgets read
 * their button's command_ at the moment of the event, so nothing is reported before bind() or
 * after unbind(). Both kinds of button unbind on destruction, so an op the extension kept loses
 * its window.
 */
#include "app/ExtToolbarButtons.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>

#include "app/ExtControlOps.h"
#include "app/ExtensionCalls.h"
#include "engine/control/VirtualKeys.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"

using kv::com::ComPtr;
using kv::framework::CommandRouter;

namespace {

// Extension controls stay where the extension put them.
void lockAgainstCustomisation(QAction* button) { button->setProperty("kvExtensionButton", true); }

// A popup's items again in another popup: the same command actions, sub-menus made anew.
void copyMenuItems(const QMenu& from, QMenu& to)
{
    for (QAction* a : from.actions()) {
        if (QMenu* sub = a->menu()) {
            QMenu* copy = to.addMenu(a->icon(), a->text());
            // The new sub-menu has an action of its own, so the id must be carried over for
            // findInMenu to find it in the copy.
            CommandRouter::setCommandId(copy->menuAction(), CommandRouter::commandId(a));
            copyMenuItems(*sub, *copy);
        } else {
            // The action is shared, not duplicated: text, enabled state and trigger are common to
            // both popups, and its owner does not change. Deleting it takes it out of both.
            to.addAction(a);
        }
    }
}

QAction* findInMenu(const QMenu& menu, int id)
{
    for (QAction* a : menu.actions()) {
        // A sub-menu's own action is tested before its items, so a sub-menu carrying the id wins
        // over an item inside it.
        if (!a->isSeparator() && CommandRouter::commandId(a) == id) return a;
        if (QMenu* sub = a->menu())
            if (QAction* found = findInMenu(*sub, id)) return found;
    }
    return nullptr;
}

}  // namespace

CExtToolBarButton::CExtToolBarButton(int id, const QIcon& image, const QString& caption, CommandRouter& router,
                                     QObject* parent)
    : QAction(image, caption, parent)
{
    CommandRouter::setCommandId(this, id);
    lockAgainstCustomisation(this);
    // The id is captured by value, so a later change of the action's id does not alter what a
    // click runs. The router is also the connection's context, so Qt drops the connection when the
    // router is destroyed.
    connect(this, &QAction::triggered, &router, [&router, id] { router.execute(id); });
}

void CExtToolBarButton::setTipText(const QString& tip)
{
    // Kept apart because QAction's toolTip() falls back to the button's text when no tip is set,
    // while tipText() returns just what was given.
    tip_ = tip;
    setToolTip(tip);
}

CExtToolBarMenuButton::CExtToolBarMenuButton(const QIcon& image, int id, const QString& text, QObject* parent)
    : QAction(image, text, parent), popup_(new QMenu)
{
    CommandRouter::setCommandId(this, id);
    popup_->setTitle(text);
    popup_->setIcon(image);
    setMenu(popup_);
    lockAgainstCustomisation(this);
}

// setMenu does not take ownership of the parentless popup, so it is deleted here, along with the
// sub-menus that addMenu created in it.
CExtToolBarMenuButton::~CExtToolBarMenuButton() { delete popup_; }

int CExtToolBarMenuButton::commandId() const { return CommandRouter::commandId(this); }

void CExtToolBarMenuButton::setTipText(const QString& tip)
{
    tip_ = tip;
    setToolTip(tip);
}

// Separators are actions too and are counted.
int CExtToolBarMenuButton::itemCount() const { return int(popup_->actions().size()); }

QAction* CExtToolBarMenuButton::FindSubButtonByCommand(int id) const { return findInMenu(*popup_, id); }

CExtToolBarMenuButton* CExtToolBarMenuButton::copy(QObject* parent) const
{
    // The constructor gives the copy its id, its lock and an empty popup, which is then filled
    // from the items present now; an item added to one popup later does not reach the other. Both
    // buttons refer to the same command object.
    auto* c = new CExtToolBarMenuButton(icon(), commandId(), text(), parent);
    copyMenuItems(*popup_, *c->popup_);
    c->setTipText(tip_);
    c->command_ = command_;
    c->classId_ = classId_;
    return c;
}

QByteArray CExtToolBarMenuButton::saveState() const
{
    QByteArray bytes(16, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    // Shifting byte by byte makes the layout independent of the machine's byte order: a Data1 of
    // 0x12345678 is stored as 78 56 34 12. Data2 starts at byte 4, Data3 at 6, and the Data4 bytes
    // follow from 8 in their own order.
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(classId_.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) p[4 + i] = uint8_t(classId_.Data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) p[6 + i] = uint8_t(classId_.Data3 >> (8 * i));
    for (int i = 0; i < 8; ++i) p[8 + i] = classId_.Data4[size_t(i)];
    return bytes;
}

bool CExtToolBarMenuButton::loadState(const QByteArray& bytes)
{
    // Bytes past the 16th are ignored.
    if (bytes.size() < 16) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    CLSID id;
    for (int i = 0; i < 4; ++i) id.Data1 |= uint32_t(p[i]) << (8 * i);
    for (int i = 0; i < 2; ++i) id.Data2 = uint16_t(id.Data2 | (p[4 + i] << (8 * i)));
    for (int i = 0; i < 2; ++i) id.Data3 = uint16_t(id.Data3 | (p[6 + i] << (8 * i)));
    for (int i = 0; i < 8; ++i) id.Data4[size_t(i)] = p[8 + i];
    classId_ = id;
    return true;
}

CMyComboEdit::CMyComboEdit(CExtToolbarComboBoxButton& button, QWidget* parent) : QLineEdit(parent), button_(button)
{
}

bool CMyComboEdit::event(QEvent* e)
{
    const bool key = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    bool note = false;
    if (key) {
        const auto mods = static_cast<QKeyEvent*>(e)->modifiers();
        // By the style numbers in the header a simple box is 1, and 1 & 2 is 0, so its keys go
        // unreported, while a drop-down box (2) passes. Shift does not block the report.
        note = !(mods & (Qt::AltModifier | Qt::ControlModifier)) && button_.combo_ &&
               (button_.style_ & kComboDropDown) != 0;
    }
    // The edit works on the key first, so the extension's key handler finds the text already
    // changed.
    const bool handled = QLineEdit::event(e);
    if (handled && note && button_.command_) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int32_t code = kv::engine::virtualKeyOf(k);
        // A first press gives flags of 1, an auto-repeated press 0x40000001 and a release
        // 0xC0000001.
        const bool down = e->type() == QEvent::KeyPress;
        // The key message's flags: a repeat count of 1, the previous-state bit
        // for repeats and releases, the transition bit for releases.
        const int32_t flags = 1 | ((k->isAutoRepeat() || !down) ? 0x40000000 : 0) | (down ? 0 : int32_t(0x80000000u));
        // A reference of its own keeps the command alive through the call, even if the handler
        // causes the button to unbind.
        ComPtr<IComboBoxCommand> command = button_.command_;
        kv::app::CallExtension([&] {
            // Key events are an optional interface; a command without it is simply not told.
            if (auto keys = command.query<IComboBoxKeyEvents>()) {
                if (down)
                    keys->onKeyDown(code, flags);
                else
                    keys->onKeyUp(code, flags);
            }
        });
    }
    return handled;
}

CExtComboBox::CExtComboBox(CExtToolbarComboBoxButton& button, QWidget* parent) : QComboBox(parent), button_(button) {}

void CExtComboBox::showPopup()
{
    // Told before the list is measured and opened, so items the command adds here are already in
    // it.
    if (auto c = button_.command_) kv::app::CallExtension([&] { c->onDropDown(); });
    if (button_.dropDownHeight_ > 0) {
        // An empty list gives a row hint of -1, hence the lower bound before the division. A
        // height of 200 with rows of 18 shows 11 items, and a height below one row still shows 1.
        const int row = qMax(1, view()->sizeHintForRow(0));
        setMaxVisibleItems(qMax(1, button_.dropDownHeight_ / row));
    }
    QComboBox::showPopup();
}

void CExtComboBox::hidePopup()
{
    // The list is closed before the command hears of it.
    QComboBox::hidePopup();
    if (auto c = button_.command_) kv::app::CallExtension([&] { c->onCloseUp(); });
}

void CExtComboBox::focusInEvent(QFocusEvent* e)
{
    // The own list taking the focus for a moment is no change of focus.
    if (e->reason() != Qt::PopupFocusReason)
        if (auto c = button_.command_) kv::app::CallExtension([&] { c->onSetFocus(); });
    QComboBox::focusInEvent(e);
}

void CExtComboBox::focusOutEvent(QFocusEvent* e)
{
    // The base class goes first here and the command after it, the reverse of focusInEvent.
    QComboBox::focusOutEvent(e);
    if (e->reason() != Qt::PopupFocusReason)
        if (auto c = button_.command_) kv::app::CallExtension([&] { c->onKillFocus(); });
}

CExtToolbarComboBoxButton::CExtToolbarComboBoxButton(int id, const QIcon& image, int32_t style, int width,
                                                     QObject* parent)
    : QWidgetAction(parent), style_(style), width_(width)
{
    CommandRouter::setCommandId(this, id);
    setIcon(image);
    lockAgainstCustomisation(this);
    combo_ = new CExtComboBox(*this, nullptr);
    kv::framework::setControlId(combo_, id);
    combo_->setObjectName(QStringLiteral("extCombo%1").arg(id));
    if (style != kComboDropDownList) {
        combo_->setEditable(true);
        // Replaces the plain edit that setEditable made, so that keys pass through
        // CMyComboEdit::event. The connection below needs this done first, or it would listen to
        // the replaced edit.
        combo_->setLineEdit(new CMyComboEdit(*this, combo_));
        // Enter must not add the typed text to the list, whose items belong to the extension.
        combo_->setInsertPolicy(QComboBox::NoInsert);
        // textEdited fires for the user's typing and not for setText, so text the extension sets
        // through its op does not come back as onEditChange.
        connect(combo_->lineEdit(), &QLineEdit::textEdited, this, [this] {
            if (style_ != kComboDropDownList)
                if (auto c = command_) kv::app::CallExtension([&] { c->onEditChange(); });
        });
    }
    combo_->setFixedWidth(width);
    // Sent for a user's choice, also when the same item is chosen again. The index is read from
    // the box, with -1 if the box is gone.
    connect(combo_, QOverload<int>::of(&QComboBox::activated), this, [this](int) {
        if (auto c = command_) kv::app::CallExtension([&] { c->onSelChange(combo_ ? combo_->currentIndex() : -1); });
    });
    // The action takes ownership of the box, which was made without a parent.
    setDefaultWidget(combo_);
}

CExtToolbarComboBoxButton::~CExtToolbarComboBoxButton() { unbind(); }

int CExtToolbarComboBoxButton::commandId() const { return CommandRouter::commandId(this); }

// Takes effect the next time showPopup runs; an open list keeps its size.
void CExtToolbarComboBoxButton::setDropDownHeight(int height) { dropDownHeight_ = height; }

void CExtToolbarComboBoxButton::setTipText(const QString& tip)
{
    tip_ = tip;
    setToolTip(tip);
    if (combo_) combo_->setToolTip(tip);
}

void CExtToolbarComboBoxButton::bind(ComPtr<IComboBoxCommand> command, ComPtr<CKvComboBoxOp> op)
{
    // An op bound earlier is released but not cut from its window; unbind() does that and has to
    // come first when rebinding.
    command_ = std::move(command);
    op_ = std::move(op);
}

void CExtToolbarComboBoxButton::unbind()
{
    // The op is cut from the box before the reference is dropped, since the extension may hold
    // another one. A second call finds both pointers null and does nothing.
    if (op_) op_->unbindWindow();
    op_ = nullptr;
    command_ = nullptr;
}

CExtEditField::CExtEditField(CExtToolbarEditBoxButton& button, QWidget* parent) : QLineEdit(parent), button_(button)
{
}

void CExtEditField::focusInEvent(QFocusEvent* e)
{
    if (!button_.labelMode_)
        if (auto c = button_.command_) kv::app::CallExtension([&] { c->onSetFocus(); });
    QLineEdit::focusInEvent(e);
}

void CExtEditField::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (!button_.labelMode_)
        if (auto c = button_.command_) kv::app::CallExtension([&] { c->onKillFocus(); });
}

CExtToolbarEditBoxButton::CExtToolbarEditBoxButton(int id, const QIcon& image, int32_t style, int width,
                                                   QObject* parent)
    : QWidgetAction(parent),
      style_(style),
      labelMode_((style & kEditStyleReadOnly) != 0 && (style & kEditStyleBorder) == 0)
{
    CommandRouter::setCommandId(this, id);
    setIcon(image);
    lockAgainstCustomisation(this);
    if (labelMode_) {
        // The edit stays hidden behind the label and only holds the text.
        label_ = new QLabel;
        label_->setAlignment(Qt::AlignCenter);
        label_->setFixedWidth(width);
        label_->setObjectName(QStringLiteral("extLabel%1").arg(id));
        // As a child of the label, the edit is destroyed together with it.
        edit_ = new CExtEditField(*this, label_);
        edit_->hide();
        // Text set through the op reaches the label by way of the hidden edit; the command is not
        // told.
        connect(edit_, &QLineEdit::textChanged, label_, &QLabel::setText);
        setDefaultWidget(label_);
    } else {
        edit_ = new CExtEditField(*this, nullptr);
        edit_->setFixedWidth(width);
        edit_->setReadOnly((style & kEditStyleReadOnly) != 0);
        // Unlike the combo's textEdited, textChanged also fires for text set through the op. A
        // handler that sets a different text from onTextUpdated is therefore called again before
        // it returns.
        connect(edit_, &QLineEdit::textChanged, this, [this] {
            if (auto c = command_) kv::app::CallExtension([&] { c->onTextUpdated(); });
        });
        setDefaultWidget(edit_);
    }
    // In label mode too the control id goes to the edit, not to the visible label.
    kv::framework::setControlId(edit_, id);
    edit_->setObjectName(QStringLiteral("extEdit%1").arg(id));
}

CExtToolbarEditBoxButton::~CExtToolbarEditBoxButton() { unbind(); }

int CExtToolbarEditBoxButton::commandId() const { return CommandRouter::commandId(this); }

void CExtToolbarEditBoxButton::setTipText(const QString& tip)
{
    tip_ = tip;
    setToolTip(tip);
    // The default widget is the label or the edit, depending on the mode.
    if (QWidget* w = defaultWidget()) w->setToolTip(tip);
}

void CExtToolbarEditBoxButton::bind(ComPtr<IEditBoxCommand> command, ComPtr<CKvEditBoxOp> op)
{
    command_ = std::move(command);
    op_ = std::move(op);
}

void CExtToolbarEditBoxButton::unbind()
{
    // Same order as for the combo button: cut the op from the edit, then release it and the
    // command.
    if (op_) op_->unbindWindow();
    op_ = nullptr;
    command_ = nullptr;
}

CUserToolBar::CUserToolBar(int id, const QString& name, QWidget* parent) : QToolBar(name, parent)
{
    // Id 7 gives "toolbar7". Qt's main window state finds toolbars by object name, so the id has
    // to be unique and stay the same between runs for a saved layout to fit.
    setObjectName(QStringLiteral("toolbar%1").arg(id));
    kv::framework::setControlId(this, id);
    setIconSize(QSize(16, 16));
    setContentsMargins(1, 1, 1, 1);
}
