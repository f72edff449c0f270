#pragma once
// The operation objects an extension's command gets to work its control: the
// combo box or edit box the frame made for it. They stay valid after the
// control is gone (the extension may keep them) and then answer with empty
// values and change nothing.
#include <QPointer>
#include <QString>
#include <functional>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include "engine/control/IToolbarControls.h"
#include "platform/com/DispatchTable.h"

class QComboBox;
class QLineEdit;

namespace kv::app {
// The window handle and enabling shared by every operation object.
uintptr_t WindowHandleOf(const QWidget* window);
void EnableWindowOf(QWidget* window, bool enable);
}  // namespace kv::app

class CKvComboBoxOp : public kv::com::DispatchObject<CKvComboBoxOp, IComboBoxOp> {
public:
    static const kv::com::DispatchTable<CKvComboBoxOp>& dispatchTable();
    // showText receives the box's text for the button that carries the box;
    // the button drops it (unbindWindow) before it goes, so it never outlives it.
    CKvComboBoxOp(QComboBox* combo, std::function<void(const QString&)> showText);
    // The toolbar is going: from now on nothing is done.
    void unbindWindow();
    QComboBox* window() const { return combo_; }

    uintptr_t hWnd() override;
    void enable(bool enable) override;
    std::string text() override;
    void setText(const std::string& text) override;
    int32_t count() override;
    std::string itemText(int32_t index) override;
    int32_t selection() override;
    int32_t select(int32_t index) override;
    int32_t add(const std::string& text) override;
    void remove(int32_t index) override;
    int32_t insert(int32_t index, const std::string& text) override;
    void clear() override;
    intptr_t itemData(int32_t index) override;
    void setItemData(int32_t index, intptr_t value) override;
    int32_t find(int32_t startIndex, const std::string& text) override;
    int32_t selectText(int32_t startIndex, const std::string& text) override;

    // Copies the box's text into the button and redraws the box.
    void SyncButtonText();

private:
    QPointer<QComboBox> combo_;
    std::function<void(const QString&)> showText_;
};

class CKvEditBoxOp : public kv::com::DispatchObject<CKvEditBoxOp, IEditBoxOp> {
public:
    static const kv::com::DispatchTable<CKvEditBoxOp>& dispatchTable();
    explicit CKvEditBoxOp(QLineEdit* edit);
    void unbindWindow();
    QLineEdit* window() const { return edit_; }

    uintptr_t hWnd() override;
    void enable(bool enable) override;
    std::string text() override;
    void setText(const std::string& text) override;
    int32_t textLimit() override;
    void setTextLimit(int32_t limit) override;
    bool setReadOnly(bool readOnly) override;

private:
    QPointer<QLineEdit> edit_;
};
