#pragma once
// Document Properties (dialog 8000): the document's title, author, category
// and comment on one "Summary" tab.
#include "app/CKvDialog.h"

class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

class CMapPropDialog : public CKvDialog {
    Q_OBJECT
public:
    explicit CMapPropDialog(QWidget* parent = nullptr);

    // Filled before the dialog runs; hold the edited texts after OK.
    QString m_title, m_author, m_category, m_comment;

    QTabWidget* tabs() const { return tabs_; }

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    QTabWidget* tabs_;
    QLineEdit* title_;
    QLineEdit* author_;
    QLineEdit* category_;
    QPlainTextEdit* comment_;
};
