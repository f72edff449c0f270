/*
 * A drag transforms all selected features of the edited layers at once. The press gathers them and
 * fixes their common centre, each move has the subclass's measure turn press and cursor into a
 * rotation or scale, and the release stores the transformed shapes. The gathered shapes stay
 * untouched during the drag: feedback and storing both call apply on fresh copies, so steps do not
 * add up.
 */
#include "engine/editing/TransformFeatureTools.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/editing/TaskEditOperations.h"

namespace kv::engine {

void TransformFeaturesTool::resetConstruction()
{
    layers_.clear();
    holding_ = false;
    changes_ = false;
}

void TransformFeaturesTool::mouseDown(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !target_) return;
    auto t = transformation();
    auto m = map();
    if (!t || !m) return;
    auto mapSr = t->spatialReference();
    layers_ = SelectedEditedFeatures(m.get(), mapSr.get());
    if (layers_.empty()) return;
    // The infinities make the first coordinate read replace all four limits. The box spans every
    // layer, so the features turn or scale about one shared centre, not each about its own.
    double minx = std::numeric_limits<double>::infinity(), miny = minx, maxx = -minx, maxy = -minx;
    for (const EditedLayer& l : layers_)
        for (const EditedFeature& f : l.features)
            for (size_t i = 0; i + 1 < f.shape.xy.size(); i += 2) {
                minx = std::min(minx, f.shape.xy[i]);
                maxx = std::max(maxx, f.shape.xy[i]);
                miny = std::min(miny, f.shape.xy[i + 1]);
                maxy = std::max(maxy, f.shape.xy[i + 1]);
            }
    centre_ = {(minx + maxx) / 2, (miny + maxy) / 2};
    pressed_ = t->deviceToMap(x, y);
    holding_ = true;
    changes_ = false;
}

void TransformFeaturesTool::mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y)
{
    if (!holding_) {
        EditToolBase::mouseMove(button, shift, x, y);
        return;
    }
    mouseX_ = x;
    mouseY_ = y;
    // Measured from the press and not from the previous position, so the value is the whole change
    // so far.
    changes_ = measure(pressed_, transformation()->deviceToMap(x, y));
    repaint();
}

void TransformFeaturesTool::mouseUp(int32_t button, int32_t, int32_t x, int32_t y)
{
    if (button != kButtonLeft || !holding_) return;
    changes_ = measure(pressed_, transformation()->deviceToMap(x, y));
    // The layers and the flag are taken out first because the reset clears both. Resetting before
    // the writes also means that one that throws leaves no drag in progress.
    const std::vector<EditedLayer> layers = std::move(layers_);
    const bool changes = changes_;
    resetConstruction();
    if (!changes) {
        repaint();
        return;
    }
    auto mapSr = transformation()->spatialReference();
    // All layers or none: a write that fails drops what the others took.
    TaskEditOperations operations;
    for (const EditedLayer& l : layers) {
        // Each layer's operation must be open before its first shape is stored, or that change
        // could not be dropped.
        operations.begin(l.layer.get());
        for (const EditedFeature& f : l.features) {
            GeometryBuffer shape = f.shape;
            apply(shape);
            StoreShape(f.feature.get(), std::move(shape), mapSr.get());
        }
    }
    operations.commit();
    if (target_) target_->refresh();
}

void TransformFeaturesTool::drawFeedback(QPainter& painter, IDisplayTransformation* t)
{
    if (!holding_ || !changes_) return;
    painter.setPen(QPen(QColor(0, 0, 200), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    for (const EditedLayer& l : layers_)
        for (const EditedFeature& f : l.features) {
            scratch_ = f.shape;
            apply(scratch_);
            for (size_t path = 0; path < scratch_.pathCount(); ++path) {
                outline_.clear();
                for (uint32_t i = scratch_.pathBegin(path); i < scratch_.pathEnd(path); ++i)
                    outline_ << t->mapToDevice(scratch_.xy[2 * i], scratch_.xy[2 * i + 1]);
                // A path of one vertex, such as a point feature, has no line to draw and is shown
                // as a small circle.
                if (outline_.size() == 1)
                    painter.drawEllipse(outline_[0], 3, 3);
                else
                    painter.drawPolyline(outline_);
            }
        }
}

bool RotateFeaturesTool::measure(const WKSPoint& pressed, const WKSPoint& p)
{
    // At the centre itself there is no direction to measure, so the drag counts as no change
    // there.
    if (distanceOf(pressed, centre_) == 0 || distanceOf(p, centre_) == 0) {
        angle_ = 0;
        return false;
    }
    // With the centre at (0,0), a press at (1,0) and the cursor at (0,1) give a quarter turn
    // counterclockwise. Past the half-turn the difference may be off by a full turn, such as -340
    // degrees for 20, which is the same rotation.
    angle_ = std::atan2(p.y - centre_.y, p.x - centre_.x) - std::atan2(pressed.y - centre_.y, pressed.x - centre_.x);
    return angle_ != 0;
}

bool ScaleTool::measure(const WKSPoint& pressed, const WKSPoint& p)
{
    const double from = distanceOf(pressed, centre_);
    const double to = distanceOf(p, centre_);
    // A press 5 from the centre dragged to 10 gives factor 2. A zero press distance would divide
    // by zero, and a zero cursor distance would collapse the shapes to a point; both give 1, no
    // change.
    factor_ = from > 0 && to > 0 ? to / from : 1.0;
    return factor_ != 1.0;
}

}  // namespace kv::engine
