#pragma once
// The windows of stand-alone tables (CDlgDBTable) as the tables module hands
// them to the table contents pane. Installed once when the program starts
// (see RegisterTableWindows).
#include "panes/ITableWindows.h"

namespace kv::tables {

class StandaloneTableWindows : public ITableWindows {
public:
    bool offered() override { return true; }
    QWidget* open(IUnknown* source, bool editing, QWidget* parent) override;
    kv::com::ComPtr<IUnknown> sourceOf(QWidget* window) override;
    void setEditing(QWidget* window, bool editing) override;
    void reload(QWidget* window) override;
    kv::com::ComPtr<IUnknown> datasetOf(QWidget* window) override;
    void setDataset(QWidget* window, IUnknown* dataset) override;
    QString exportTable(IUnknown* source, QWidget* window) override;
};

}  // namespace kv::tables
