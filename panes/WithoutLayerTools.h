#pragma once
// The layer tools of a program put together without the tools (the test
// programs of the panes, editing and the tables without the tools): none is
// offered, so their entries stay disabled, and no layer is a mapnote. Such a
// program installs it in the tools' place, once (test programs by linking
// kv_test_without_layer_tools).
#include "panes/ILayerTools.h"

class WithoutLayerTools : public ILayerTools {
public:
    bool offered() override { return false; }
    void exportRaster(IUnknown*, const QString&) override {}
    void exportFeatures(IUnknown*, CKestrava3View*) override {}
    void convertToGraphics(CKestrava3View*, IUnknown*, IUnknown*) override {}
    void convertToMapnote(CKestrava3View*, IUnknown*, IUnknown*) override {}
    bool isMapnote(IUnknown*) override { return false; }
    void exportMapnote(CKestrava3View*, IUnknown*, IUnknown*) override {}
};
