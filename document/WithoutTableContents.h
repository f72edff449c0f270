#pragma once
// The table contents of a program put together without the panes (the test
// programs and benchmarks that link none): no pane lists stand-alone tables,
// so none is stored, listed or edited, and Add Data says a table has nowhere
// to go. Such a program installs it in the panes' place, once (test programs
// by linking kv_test_without_panes); a test that wants to see what the
// document asks of the pane derives from it and puts its own in place with
// kv::framework::ScopedInterface.
#include "document/ITableContents.h"

class WithoutTableContents : public ITableContents {
public:
    bool available() override { return false; }
    void serializeTableSources(XmlNode, bool) override {}
    bool insertTableSource(IUnknown*) override { return false; }
    void resetTableContents() override {}
    std::vector<kv::com::ComPtr<IUnknown>> listedTableSources() override { return {}; }
    kv::com::ComPtr<IUnknown> tableSourceControl() override { return nullptr; }
    int editTables(int, bool) override { return 0; }
};
