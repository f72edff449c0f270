#pragma once
// The buttons of extension toolbars and menus: a command button, a menu
// button (a popup of commands, and the stand-in of an extension menu in the
// menu bar), a combo box and an edit box that tell the extension's command
// what the user does; and the toolbar class of toolbars the user makes. Each
// button is an action of its toolbar carrying the command id the frame routes.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QToolBar>
#include <QWidgetAction>

#include "engine/control/ICommands.h"
#include "engine/control/IToolbarControls.h"
#include "platform/com/ComPtr.h"

class CKvComboBoxOp;
class CKvEditBoxOp;
namespace kv::framework {
class CommandRouter;
}

// A command button; its tooltip is the command's tip text. Extension buttons
// stay where the extension put them: customisation does not drag them.
class CExtToolBarButton : public QAction {
    Q_OBJECT
public:
    CExtToolBarButton(int id, const QIcon& image, const QString& caption, kv::framework::CommandRouter& router,
                      QObject* parent = nullptr);
    void setTipText(const QString& tip);
    const QString& tipText() const { return tip_; }
    void setCommand(kv::com::ComPtr<IKvCommand> command) { command_ = std::move(command); }
    IKvCommand* command() const { return command_.get(); }

private:
    QString tip_;
    kv::com::ComPtr<IKvCommand> command_;
};

// A button that opens a popup of commands (identifier -1), or an extension's
// menu in the menu bar (identifier 0, known by the extension's class id).
class CExtToolBarMenuButton : public QAction {
    Q_OBJECT
public:
    CExtToolBarMenuButton(const QIcon& image, int id, const QString& text, QObject* parent = nullptr);
    ~CExtToolBarMenuButton() override;

    int commandId() const;
    QMenu* popup() const { return popup_; }
    void setTipText(const QString& tip);
    const QString& tipText() const { return tip_; }
    void setCommand(kv::com::ComPtr<IKvCommand> command) { command_ = std::move(command); }
    IKvCommand* command() const { return command_.get(); }
    const CLSID& classId() const { return classId_; }
    void setClassId(const CLSID& id) { classId_ = id; }
    // Items of the popup, sub-menus counted as one.
    int itemCount() const;
    // The first item of the popup (depth first) that carries the command, or none.
    QAction* FindSubButtonByCommand(int id) const;
    // A copy for another bar: the same items (the same command actions), texts and class id.
    CExtToolBarMenuButton* copy(QObject* parent) const;

    // What a saved menu bar keeps of an extension menu: its class id as the
    // 16 bytes of a GUID, little-endian.
    QByteArray saveState() const;
    // False (and nothing changed) for fewer than 16 bytes.
    bool loadState(const QByteArray& bytes);

private:
    QMenu* popup_;
    QString tip_;
    kv::com::ComPtr<IKvCommand> command_;
    CLSID classId_{};
};

class CExtToolbarComboBoxButton;

// The edit field of an editable extension combo box: keys typed without Alt
// or Ctrl into a drop-down combo are told to the command when it listens.
class CMyComboEdit : public QLineEdit {
    Q_OBJECT
public:
    CMyComboEdit(CExtToolbarComboBoxButton& button, QWidget* parent);

protected:
    bool event(QEvent* e) override;

private:
    CExtToolbarComboBoxButton& button_;
};

// The combo box of an extension combo button: tells the command of focus,
// drop-down, close-up, edits and accepted selections.
class CExtComboBox : public QComboBox {
    Q_OBJECT
public:
    CExtComboBox(CExtToolbarComboBoxButton& button, QWidget* parent);
    void showPopup() override;
    void hidePopup() override;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    CExtToolbarComboBoxButton& button_;
};

class CExtToolbarComboBoxButton : public QWidgetAction {
    Q_OBJECT
public:
    // style is 1 simple, 2 drop-down or 3 drop-down list; width in pixels.
    CExtToolbarComboBoxButton(int id, const QIcon& image, int32_t style, int width, QObject* parent = nullptr);
    ~CExtToolbarComboBoxButton() override;

    int commandId() const;
    int32_t comboStyle() const { return style_; }
    int width() const { return width_; }
    // The height of the open list in pixels (0 keeps the default).
    void setDropDownHeight(int height);
    int dropDownHeight() const { return dropDownHeight_; }
    CExtComboBox* comboBox() const { return combo_; }
    void setTipText(const QString& tip);
    const QString& tipText() const { return tip_; }
    // The command and the operation object handed to it; unbind() lets both go
    // and leaves the op without a window.
    void bind(kv::com::ComPtr<IComboBoxCommand> command, kv::com::ComPtr<CKvComboBoxOp> op);
    void unbind();
    IComboBoxCommand* command() const { return command_.get(); }
    CKvComboBoxOp* op() const { return op_.get(); }
    // The text the button shows when the box is not drawn (kept in step by the op).
    const QString& buttonText() const { return text_; }
    void setButtonText(const QString& text) { text_ = text; }

private:
    friend class CExtComboBox;
    friend class CMyComboEdit;
    QPointer<CExtComboBox> combo_;
    int32_t style_;
    int width_;
    int dropDownHeight_ = 0;
    QString tip_;
    QString text_;
    kv::com::ComPtr<IComboBoxCommand> command_;
    kv::com::ComPtr<CKvComboBoxOp> op_;
};

class CExtToolbarEditBoxButton;

// The edit field of an extension edit box: tells the command of focus and edits.
class CExtEditField : public QLineEdit {
    Q_OBJECT
public:
    CExtEditField(CExtToolbarEditBoxButton& button, QWidget* parent);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    CExtToolbarEditBoxButton& button_;
};

// An edit box; with the read-only style and no border it is a label showing
// the edit's text, which takes no clicks and tells the command nothing.
class CExtToolbarEditBoxButton : public QWidgetAction {
    Q_OBJECT
public:
    CExtToolbarEditBoxButton(int id, const QIcon& image, int32_t style, int width, QObject* parent = nullptr);
    ~CExtToolbarEditBoxButton() override;

    int commandId() const;
    int32_t editStyle() const { return style_; }
    bool labelMode() const { return labelMode_; }
    CExtEditField* editBox() const { return edit_; }
    QLabel* label() const { return label_; }
    void setTipText(const QString& tip);
    const QString& tipText() const { return tip_; }
    void bind(kv::com::ComPtr<IEditBoxCommand> command, kv::com::ComPtr<CKvEditBoxOp> op);
    void unbind();
    IEditBoxCommand* command() const { return command_.get(); }
    CKvEditBoxOp* op() const { return op_.get(); }

private:
    friend class CExtEditField;
    QPointer<CExtEditField> edit_;
    QPointer<QLabel> label_;
    int32_t style_;
    bool labelMode_;
    QString tip_;
    kv::com::ComPtr<IEditBoxCommand> command_;
    kv::com::ComPtr<CKvEditBoxOp> op_;
};

// The toolbar class of toolbars the user makes.
class CUserToolBar : public QToolBar {
    Q_OBJECT
public:
    CUserToolBar(int id, const QString& name, QWidget* parent = nullptr);
};
