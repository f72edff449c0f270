#pragma once
// The frames' editing and the map view's edit tools of a program put together
// without editing (the sample-document maker, the test programs and
// benchmarks of the layers below editing): nothing is ever edited, so no
// edit is pending to ask about before a save or close, no undo step opens, no edit tool takes an event, nothing is deleted or copied as
// features. Such a program installs it in editing's place, once, as the
// program installs editing (test programs by linking kv_test_without_editing);
// a test that wants to see what the document asks of editing derives from it
// and puts its own in place with kv::framework::ScopedInterface.
#include "document/IFrameEditing.h"
#include "document/IMapViewEditTools.h"

class WithoutEditing : public IFrameEditing, public IMapViewEditTools {
public:
    bool isLayerBeingEdited(IMap*, IUnknown*) override { return false; }
    bool beginUndoGroup() override { return false; }
    void endUndoGroup() override {}
    bool addOperation(IUnknown*) override { return false; }
    void ensureUndoRecord(CMapFrameData&) override {}
    void frameLayerEdited(CMapFrameData&, IUnknown*) override {}
    bool onEditSelectionChanged(bool) override { return false; }
    bool deleteFeaturesWithUndo(IMap*, IMapLayer*) override { return false; }
    void refreshAttributeViews(int) override {}
    void setEditTarget(IUnknown*) override {}
    kv::com::ComPtr<IEditTaskControl> createEditTaskControl() override { return nullptr; }
    bool stopEditing() override { return true; }
    bool saveEditsPrompt(bool) override { return true; }
    bool saveLayerEditsPrompt(IMap*, IMapLayer*, bool, bool) override { return true; }

    bool toolMouse(ToolEvent, int32_t, int32_t, int32_t, int32_t) override { return false; }
    bool toolDoubleClick() override { return false; }
    bool toolKeyDown(int32_t, int32_t) override { return false; }
    void activeFrameChanged(CMapFrameData*, CMapFrameData*) override {}
    void mapViewRefreshed(CKestrava3View&, int) override {}
    int currentEditTask() override { return 0; }
    bool canDeleteSelectedFeatures() override { return false; }
    bool deleteSelectedFeatures() override { return false; }
    int featureClipboardCommand(CKestrava3View*, int, bool) override { return -1; }
    void showSnapTolerance(double) override {}
};
