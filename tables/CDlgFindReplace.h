#pragma once
// Find and Replace of an attribute table window: collects the text, the
// field, the direction and the options, and has the window find the next
// matching cell, replace in the current cell or replace in every record. The
// replace controls are live only while the table can be edited. Texts,
// histories and options are kept for the next dialog of the run.
#include <QString>
#include <QStringList>

#include "app/CKvDialog.h"
#include "tables/TableFindReplace.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
namespace kv::tables {
class TableWindow;
}

class CDlgFindReplace : public CKvDialog {
    Q_OBJECT
public:
    CDlgFindReplace(kv::tables::TableWindow* owner, QWidget* parent = nullptr);
    ~CDlgFindReplace() override;

    void OnFindNext();
    void OnReplace();
    void OnReplaceAll();

    QComboBox* fieldCombo() const { return fieldCombo_; }
    QComboBox* findCombo() const { return findCombo_; }
    QComboBox* replaceCombo() const { return replaceCombo_; }
    QRadioButton* upButton() const { return up_; }
    QRadioButton* downButton() const { return down_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QCheckBox* wholeWordBox() const { return wholeWord_; }
    QPushButton* findNextButton() const { return findNext_; }
    QPushButton* replaceButton() const { return replace_; }
    QPushButton* replaceAllButton() const { return replaceAll_; }

    // Shared by every dialog for the run of the program.
    struct Remembered {
        QStringList findHistory, replaceHistory;
        QString find, replace;
        int direction = 1;
        bool matchCase = false;
        bool wholeWord = false;
    };
    static Remembered& remembered();

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Replace controls only while the table can be edited.
    void enableReplacing();
    // Moves the combo's text to the top of its history and list.
    static void updateHistory(QComboBox* combo, QStringList& history);
    FindReplaceRequest request() const;

    kv::tables::TableWindow* owner_;
    QComboBox* fieldCombo_;
    QComboBox* findCombo_;
    QComboBox* replaceCombo_;
    QRadioButton* up_;
    QRadioButton* down_;
    QCheckBox* matchCase_;
    QCheckBox* wholeWord_;
    QPushButton* findNext_;
    QPushButton* replace_;
    QPushButton* replaceAll_;
};
