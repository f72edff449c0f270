#pragma once
// "Commands" of the Customize dialog: the commands of the main menu by
// category; a command is dragged onto a toolbar or into a menu of the menu bar.
#include <vector>

#include "app/CPropertyPageR.h"
#include "app/CustomizeCommandList.h"

class CMainFrame;
class QLabel;
class QListWidget;

class CCustPropCommands : public CPropertyPageR {
    Q_OBJECT
public:
    explicit CCustPropCommands(CMainFrame& frame, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void showCategory(int index);
    QListWidget* categoryList() const { return categories_; }
    QListWidget* commandList() const { return commands_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMainFrame& frame_;
    QListWidget* categories_;
    QListWidget* commands_;
    QLabel* description_;
    std::vector<CommandCategory> data_;
    QPoint pressPos_;
};
