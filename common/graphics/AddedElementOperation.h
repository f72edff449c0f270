#pragma once
// An element added to a graphics layer, as an entry of a map frame's undo
// record: undo takes the element out of the layer, redo puts it back at the
// place it had in the drawing order.
#include "engine/data/IEditOperation.h"
#include "engine/elements/IGraphicsLayer.h"
#include "platform/com/ComObject.h"

class AddedElementOperation : public kv::com::ComObject<IEditOperation> {
public:
    AddedElementOperation(IGraphicsLayer* layer, IMapElement* element);

    void undo(int32_t count) override;
    void redo(int32_t count) override;
    // Not a layer with a session of its own: nothing to start, save or stop.
    HRESULT startEditing(bool& started) override
    {
        started = true;
        return S_OK;
    }
    HRESULT stopEditing() override { return S_OK; }
    HRESULT saveEdits() override { return S_OK; }
    void startOperation() override {}
    void stopOperation() override {}
    int32_t pendingEdits() override { return 0; }

private:
    kv::com::ComPtr<IGraphicsLayer> layer_;
    kv::com::ComPtr<IMapElement> element_;
    int32_t index_ = -1;
};
