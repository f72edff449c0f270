#pragma once
// "Keyboard" of the Customize dialog: the shortcut keys of the commands by
// category. A key given to a command leaves the command that had it; Reset
// All gives every command the keys of the program's accelerator table.
#include <vector>

#include "app/CPropertyPageR.h"
#include "app/CustomizeCommandList.h"

class FrameBars;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QListWidget;
class QPushButton;

class CCustPropKeyboard : public CPropertyPageR {
    Q_OBJECT
public:
    explicit CCustPropKeyboard(FrameBars& bars, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // Gives the key to the chosen command (and takes it from any other).
    void OnAssign();
    void OnRemove();
    void OnResetAll();

    QComboBox* categories() const { return categories_; }
    QListWidget* commands() const { return commands_; }
    QListWidget* keys() const { return keys_; }
    QKeySequenceEdit* newKey() const { return newKey_; }

private:
    int currentCommand() const;
    void showCategory(int index);
    void showKeys();

    FrameBars& bars_;
    QComboBox* categories_;
    QListWidget* commands_;
    QListWidget* keys_;
    QKeySequenceEdit* newKey_;
    QLabel* assignedTo_;
    QPushButton* assign_;
    QPushButton* remove_;
    std::vector<CommandCategory> data_;
};
