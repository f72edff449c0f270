#pragma once
// The Arc tool: a circular arc through three points. It starts at the
// sketch's last vertex (or, in an empty sketch or a new part, at a first
// click, which becomes a vertex); the next click is a point the arc passes
// through and the one after it the arc's end. The arc goes into the current
// part as vertices at every whole degree of its angle about the centre, then
// the end; three points on one line give the straight segment to the end.
// The cursor shows the arc in the making. reset (the session stops) and
// leave (another tool becomes current) drop the clicks gathered.
#include "engine/editing/ConstructionTool.h"

namespace kv::engine {

class ArcTool : public ConstructionTool, public IArcTool {
public:
    ArcTool() : ConstructionTool("Arc Tool", "Adds an arc through a point to an end point") {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return ConstructionTool::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return ConstructionTool::AddRef(); }
    uint32_t Release() override { return ConstructionTool::Release(); }

    void reset() override { resetConstruction(); }
    void leave() override { resetConstruction(); }

    // The arc from a through b to c after a: the vertices at each whole degree
    // of its angle, then c (only c when the points lie on one line).
    static void arcVertices(const WKSPoint& a, const WKSPoint& b, const WKSPoint& c, std::vector<WKSPoint>& out);

protected:
    void* queryExtra(REFIID riid) override { return riid == IArcTool::iid ? static_cast<IArcTool*>(this) : nullptr; }
    void onClick(const WKSPoint& p, int32_t x, int32_t y) override;
    void drawFeedback(QPainter& painter, IDisplayTransformation* t) override;

private:
    std::vector<WKSPoint> arc_;  // reused by the feedback
};

}  // namespace kv::engine
