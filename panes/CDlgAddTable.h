#pragma once
// Add Table (dialog 4700): the tables of a folder or database that the table
// contents do not show yet; the user picks some and OK opens them.
#include <QString>
#include <QStringList>
#include <vector>

#include "app/CKvDialog.h"
#include "engine/data/ITableSource.h"
#include "platform/com/ComPtr.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class CDlgAddTable : public CKvDialog {
    Q_OBJECT
public:
    explicit CDlgAddTable(QWidget* parent = nullptr);

    // Lists the tables of a folder (files a table opener takes) or, for a
    // database file, its plain tables; names present (compared without case,
    // with or without the file's extension) are left out.
    void ListFolder(const QString& path, const QStringList& present);

    QString source() const { return source_; }
    const QStringList& candidates() const { return candidates_; }
    // After OK: the tables opened, in list order.
    const std::vector<kv::com::ComPtr<ITableSource>>& openedTables() const { return opened_; }
    QListWidget* list() const { return list_; }

    void OnSelectionChanged();

protected:
    bool OnInitDialog() override;
    bool OnOK() override;

private:
    QString source_;
    bool database_ = false;
    QStringList candidates_;
    std::vector<kv::com::ComPtr<ITableSource>> opened_;

    QLineEdit* sourceEdit_;
    QListWidget* list_;
    QPushButton* ok_;
};
