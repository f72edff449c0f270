#pragma once
// The windows of stand-alone tables in a program put together without the
// tables (the test programs of the panes and the Python console): none is
// offered, so Open and Export Data stay disabled, and no window is a table's.
// Such a program installs it in the tables' place, once (test programs by
// linking kv_test_without_tables).
#include "panes/ITableWindows.h"

class WithoutTableWindows : public ITableWindows {
public:
    bool offered() override { return false; }
    QWidget* open(IUnknown*, bool, QWidget*) override { return nullptr; }
    kv::com::ComPtr<IUnknown> sourceOf(QWidget*) override { return nullptr; }
    void setEditing(QWidget*, bool) override {}
    void reload(QWidget*) override {}
    kv::com::ComPtr<IUnknown> datasetOf(QWidget*) override { return nullptr; }
    void setDataset(QWidget*, IUnknown*) override {}
    QString exportTable(IUnknown*, QWidget*) override { return {}; }
};
