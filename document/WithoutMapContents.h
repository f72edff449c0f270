#pragma once
// The map contents of a program put together without the panes (the test
// programs and benchmarks that link none): no tree follows the maps and
// layers, nothing is collapsed or dragged, no attribute table window is open.
// Such a program installs it in the panes' place, once (test programs by
// linking kv_test_without_panes).
#include "document/IMapContents.h"

class WithoutMapContents : public IMapContents {
public:
    void contentsLayerAdded(IMap*, ILayerGroup*, IMapLayer*) override {}
    void contentsLayerDeleted(IMap*, ILayerGroup*, IMapLayer*) override {}
    void insertMapFrameNode(IMap*) override {}
    void deleteMapFrameNode(IMap*) override {}
    void serializeCollapseState(XmlNode, bool) override {}
    void restoreContentsCollapseState() override {}
    void resetContents() override {}
    void setContentsMap(IUnknown*) override {}
    kv::com::ComPtr<IUnknown> contentsControl() override { return nullptr; }
    void contentsFollowLayers(bool) override {}
    bool contentsDragInProgress() override { return false; }
    void contentsMapScale() override {}
    void saveTableColumnLayouts() override {}
    void applyContentsSettings() override {}
    void refreshTableWindows() override {}
    void showCoordinateSystemProperties() override {}
};
