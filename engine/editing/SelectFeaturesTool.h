#pragma once
// Select Features (for Edit): the map view selects with it (a click or a
// box) and moves the selected features by a drag; the tool itself gives the
// arrow cursor, draws the sketch like every edit tool, and drags the
// vertices of a sketch being modified (the shape a double click loaded):
// a press on one of them holds it, the vertex follows the mouse, snapped,
// and stays at the snapped place of the release. The view writes the new
// shape then.
#include "engine/editing/EditToolBase.h"

namespace kv::engine {

class SelectFeaturesTool : public EditToolBase, public ISketchVertexDrag {
public:
    SelectFeaturesTool() : EditToolBase("Select Features", "Selects features to edit by a click or a box") {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return EditToolBase::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return EditToolBase::AddRef(); }
    uint32_t Release() override { return EditToolBase::Release(); }

    QCursor cursor() override { return QCursor(Qt::ArrowCursor); }
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t, int32_t x, int32_t y) override { dragVertex(button, x, y); }
    void mouseUp(int32_t button, int32_t, int32_t x, int32_t y) override;

    // ISketchVertexDrag
    bool holdsSketchVertex() override { return holdsVertex(); }
    bool sketchVertexDragged() override { return vertexDragged(); }

protected:
    void* queryExtra(REFIID riid) override
    {
        return riid == ISketchVertexDrag::iid ? static_cast<ISketchVertexDrag*>(this) : nullptr;
    }
    void resetConstruction() override { dropVertexHold(); }
};

}  // namespace kv::engine
