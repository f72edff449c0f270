#pragma once
// An element added to a graphics layer, as an entry of a map frame's undo
// record: undo takes the element out of the layer, redo puts it back at the
// place it had in the drawing order.
#include "common/graphics/ElementEditOperation.h"
#include "engine/elements/IGraphicsLayer.h"

class AddedElementOperation : public ElementEditOperation {
public:
    AddedElementOperation(IGraphicsLayer* layer, IMapElement* element);

    void undo(int32_t count) override;
    void redo(int32_t count) override;

private:
    kv::com::ComPtr<IGraphicsLayer> layer_;
    kv::com::ComPtr<IMapElement> element_;
    int32_t index_ = -1;
};
