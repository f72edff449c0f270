#pragma once
// Tools that drag a change of the selected features of the edited layers,
// about the centre of their common extent: the press takes hold, the drag
// shows the changed outlines, the release writes the change (each layer's
// features in one edit operation of that layer); Escape or a release where
// the press was changes nothing.
//
// Rotate Features: turns them by the angle the cursor swept about the centre
// since the press (counter-clockwise positive), exactly in doubles.
// Scale: scales them by how much nearer to or farther from the centre the
// cursor is than at the press.
#include "engine/editing/EditToolBase.h"
#include "engine/editing/FeatureEdits.h"

namespace kv::engine {

class TransformFeaturesTool : public EditToolBase {
public:
    using EditToolBase::EditToolBase;

    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) override;

    // The centre the change is about (valid while a drag runs).
    WKSPoint centre() const { return centre_; }

protected:
    // The change for the cursor at p; false when it changes nothing.
    virtual bool measure(const WKSPoint& pressed, const WKSPoint& p) = 0;
    virtual void apply(GeometryBuffer& shape) = 0;
    void resetConstruction() override;
    void drawFeedback(QPainter& painter, IDisplayTransformation* t) override;

    WKSPoint centre_{};

private:
    std::vector<EditedLayer> layers_;
    WKSPoint pressed_{};
    bool holding_ = false;
    bool changes_ = false;
    GeometryBuffer scratch_;
    QPolygonF outline_;
};

class RotateFeaturesTool : public TransformFeaturesTool {
public:
    RotateFeaturesTool() : TransformFeaturesTool("Rotate Features", "Rotates the selected features by dragging") {}
    double angle() const { return angle_; }

protected:
    bool measure(const WKSPoint& pressed, const WKSPoint& p) override;
    void apply(GeometryBuffer& shape) override { RotateShape(shape, centre_, angle_); }

private:
    double angle_ = 0;  // radians
};

class ScaleTool : public TransformFeaturesTool {
public:
    ScaleTool() : TransformFeaturesTool("Scale Tool", "Scales the selected features by dragging") {}

protected:
    bool measure(const WKSPoint& pressed, const WKSPoint& p) override;
    void apply(GeometryBuffer& shape) override { ScaleShape(shape, centre_, factor_); }

private:
    double factor_ = 1;
};

}  // namespace kv::engine
