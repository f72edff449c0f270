#pragma once
// "Toolbars" of the Customize dialog: every toolbar with a check mark for
// shown; New makes a user-defined toolbar (at most ten), Rename and Delete
// work on user-defined ones, Reset gives a built-in toolbar its buttons back.
#include "app/CPropertyPageR.h"

class QToolBar;
class FrameBars;
class QListWidget;
class QPushButton;

class CCustPropToolbars : public CPropertyPageR {
    Q_OBJECT
public:
    explicit CCustPropToolbars(FrameBars& bars, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnNew();
    void OnRename();
    void OnDelete();
    void OnReset();
    QListWidget* list() const { return list_; }

private:
    void fill();
    void updateButtons();
    QToolBar* current() const;
    // Asks for a toolbar name; empty when cancelled.
    QString askName(const QString& proposed);

    FrameBars& bars_;
    QListWidget* list_;
    QPushButton* new_;
    QPushButton* rename_;
    QPushButton* delete_;
    QPushButton* reset_;
};
