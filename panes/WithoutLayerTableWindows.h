#pragma once
// The attribute-table windows of layers in a program put together without
// the tables (the test programs of the panes and the Python console): none
// is offered, so Open Table stays disabled, and no window is a layer's. Such
// a program installs it in the tables' place, once (test programs by linking
// kv_test_without_tables).
#include "panes/ILayerTableWindows.h"

class WithoutLayerTableWindows : public ILayerTableWindows {
public:
    bool offered() override { return false; }
    QWidget* open(IUnknown*, int32_t, QWidget*) override { return nullptr; }
    kv::com::ComPtr<IUnknown> layerOf(QWidget*) override { return nullptr; }
    void reload(QWidget*, int) override {}
    void updateCaption(QWidget*, bool) override {}
    void saveColumnLayout(QWidget*) override {}
};
