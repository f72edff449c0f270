#pragma once
// The join dialog: which field of the layer, which table of the table
// contents and which of its fields hold the key that rows are matched by.
#include <QDialog>
#include <vector>

#include "engine/data/IJoins.h"
#include "engine/data/ITableSource.h"

class QComboBox;

class CDlgJoin : public QDialog {
    Q_OBJECT
public:
    // fields: the layer's field names; tables: the tables that can be joined.
    CDlgJoin(const std::vector<std::string>& fields, std::vector<kv::com::ComPtr<ITableSource>> tables,
             QWidget* parent = nullptr);
    // The join the choices describe; none when they are incomplete.
    kv::com::ComPtr<IJoin> MakeJoin() const;

    // Builds a join for a feature layer with the user: the tables are those of
    // the table contents. None when the user gave up or there is nothing to join.
    static kv::com::ComPtr<IJoin> BuildJoin(IUnknown* item, const std::vector<kv::com::ComPtr<ITableSource>>& tables,
                                            QWidget* parent);

private:
    void fillTableFields();
    std::vector<kv::com::ComPtr<ITableSource>> tables_;
    QComboBox* joinField_;
    QComboBox* table_;
    QComboBox* tableField_;
};
