#pragma once
// "Commands" of the Customize dialog: the commands of the main menu by
// category; a command is dragged onto a toolbar or into a menu of the menu bar.
#include <vector>

#include "app/CPropertyPageR.h"
#include "app/CustomizeCommandList.h"

class FrameBars;
class QLabel;
class QListWidget;

class CCustPropCommands : public CPropertyPageR {
    Q_OBJECT
public:
    explicit CCustPropCommands(FrameBars& bars, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void showCategory(int index);
    QListWidget* categoryList() const { return categories_; }
    QListWidget* commandList() const { return commands_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameBars& bars_;
    QListWidget* categories_;
    QListWidget* commands_;
    QLabel* description_;
    std::vector<CommandCategory> data_;
    QPoint pressPos_;
};
