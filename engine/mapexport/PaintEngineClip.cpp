/*
 * Folds a paint engine's state changes into a clip path and an on/off switch that the caller keeps
 * between calls. The path is stored already mapped, so later transform changes do not move it.
 */
#include "engine/mapexport/PaintEngineClip.h"

namespace kv::engine {

bool FollowClip(const QPaintEngineState& state, std::optional<QPainterPath>& clip, bool& enabled)
{
    const QPaintEngine::DirtyFlags dirty = state.state();
    bool changed = false;
    // Switching off leaves the path alone, so switching on again brings the same clip back.
    if (dirty & QPaintEngine::DirtyClipEnabled) {
        enabled = state.isClipEnabled();
        changed = true;
    }
    if (dirty & (QPaintEngine::DirtyClipPath | QPaintEngine::DirtyClipRegion)) {
        // Given in the coordinates of the transform it was set under.
        QPainterPath piece;
        if (dirty & QPaintEngine::DirtyClipPath)
            piece = state.clipPath();
        else
            piece.addRegion(state.clipRegion());
        piece = state.transform().map(piece);
        switch (state.clipOperation()) {
        case Qt::NoClip: clip.reset(); break;
        case Qt::ReplaceClip: clip = piece; break;
        // Without an earlier clip, the new piece alone is the intersection.
        case Qt::IntersectClip: clip = clip ? clip->intersected(piece) : piece; break;
        }
        if (state.clipOperation() != Qt::NoClip) enabled = true;
        changed = true;
    }
    return changed;
}

}  // namespace kv::engine
