#pragma once
// The join dialog: which field of the layer, which table of the table
// contents and which of its fields hold the key that rows are matched by.
// The same dialog makes relates, which have a name as well.
#include <QDialog>
#include <memory>
#include <vector>

#include "engine/sources/IJoins.h"
#include "engine/sources/IRelates.h"
#include "engine/data/ITableSource.h"

class QComboBox;
class QLineEdit;

class CDlgJoin : public QDialog {
    Q_OBJECT
public:
    // fields: the layer's field names; tables: the tables that can be joined.
    // A relate name (not null) makes it the relate dialog, starting with that name.
    CDlgJoin(const std::vector<std::string>& fields, std::vector<kv::com::ComPtr<ITableSource>> tables,
             QWidget* parent = nullptr, const QString& relateName = QString());
    // The join the choices describe; none when they are incomplete.
    kv::com::ComPtr<IJoin> MakeJoin() const;
    // The relate the choices describe; none when they are incomplete or it has no name.
    kv::com::ComPtr<IRelate> MakeRelate() const;

    // Builds a join for a feature layer with the user: the tables are those of
    // the table contents. None when the user gave up or there is nothing to join.
    static kv::com::ComPtr<IJoin> BuildJoin(IUnknown* item, const std::vector<kv::com::ComPtr<ITableSource>>& tables,
                                            QWidget* parent);
    // The same for a relate, offered with a default name.
    static kv::com::ComPtr<IRelate> BuildRelate(const std::string& name, IUnknown* item,
                                                const std::vector<kv::com::ComPtr<ITableSource>>& tables,
                                                QWidget* parent);

private:
    // Runs the dialog for the layer: the accepted dialog, none when there is
    // no table to choose or the user gave up.
    static std::unique_ptr<CDlgJoin> runFor(IUnknown* item, const std::vector<kv::com::ComPtr<ITableSource>>& tables,
                                            QWidget* parent, const QString& relateName);
    void fillTableFields();
    std::vector<kv::com::ComPtr<ITableSource>> tables_;
    QComboBox* joinField_;
    QComboBox* table_;
    QComboBox* tableField_;
    QLineEdit* relateName_ = nullptr;
};
