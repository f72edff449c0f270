#pragma once
// The page layout of a program put together without it (the sample-document
// maker, the test programs and benchmarks of the layers below it): there is
// no page, so no frame follows the maps, nothing is read or written as the
// page (the document's Layout element stays empty), no table goes onto a page
// and no page rectangle shows anywhere. Such a program installs it in the page
// layout's place, once (test programs by linking kv_test_without_layout or
// kv_test_without_page_layout); a test that wants to see what the document
// asks of the page derives from it and puts its own in place with
// kv::framework::ScopedInterface.
#include "document/IPageLayout.h"

class WithoutPageLayout : public IPageLayout {
public:
    void serializeLayout(XmlNode, bool) override {}
    void resetLayout() override {}
    void addMapFrameElement(IMap*) override {}
    void removeMapFrameElement(IMap*) override {}
    void setLayoutActiveMap(IMap*) override {}
    void updateLayoutMapFrame(IMap*) override {}
    bool addTableToLayout(IUnknown*, IFeatureFilter*, int32_t, const std::vector<int32_t>&) override { return false; }
    QRectF pageToLayoutDevice(double, double, double, double) override { return {}; }
};
