#pragma once
// The map windows of a program put together without them (the sample maker,
// the test programs and benchmarks that link no windows): there is no
// identify pane or Measure window to show anything, and the view gets no
// Identify, Hyperlink or Pixel Viewer tool, so those commands stay disabled.
// Such a program installs it in the windows' place, once (test programs by
// linking kv_test_without_windows); a test that wants to see what the view
// asks of the windows derives from it and puts its own in place with
// kv::framework::ScopedInterface.
#include "document/IMapWindows.h"

class WithoutMapWindows : public IMapWindows {
public:
    bool hasIdentifyPane() override { return false; }
    void identifyInRect(CKestrava3View*, int, const QRect&, bool) override {}
    bool identifyFeature(IMapLayer*, int32_t) override { return false; }
    void setIdentifyMapAndDisplay(IMap*, IDisplay*) override {}
    void showMeasureWindow(CKestrava3View*) override {}
    void showMeasureResult(CKestrava3View*, double, double, double, bool) override {}
    void showFeatureMeasure(CKestrava3View*, IGeometry*) override {}
    kv::com::ComPtr<IUnknown> makeWindowTool(int, CKestrava3View*) override { return nullptr; }
};
