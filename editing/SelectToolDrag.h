#pragma once
// Moving the selected features by a drag of Select Features (for Edit): a
// press on a selected feature of a layer being edited holds the selection;
// while the mouse moves, the selected shapes are shown where they would go
// (outlines drawn over the map); the release moves them by the distance
// dragged, as Offset does: one undo step, each layer's changes one edit
// operation of it.
#include <QPainterPath>
#include <QPoint>
#include <vector>

#include "engine/carto/IMapLayer.h"
#include "platform/com/ComPtr.h"

class CKestrava3View;
class QPainter;

class SelectToolDrag {
public:
    // A press at a device point: true when it lies on (or within the
    // selection tolerance of) a selected feature of a layer that is drawn
    // and being edited; then the selection of those layers is held for a
    // move (a hidden layer's selection never moves).
    bool press(CKestrava3View& view, QPoint at);
    void moveTo(QPoint at) { to_ = at; }
    // Ends the hold; true when the mouse went far enough from the press to
    // be a drag (then the features were moved), false for a click.
    bool release(CKestrava3View& view, QPoint at);
    void drop();
    bool holding() const { return holding_; }
    // The held shapes at the mouse's place (nothing while no drag shows).
    void paint(QPainter& painter) const;

private:
    bool dragged() const;

    bool holding_ = false;
    QPoint from_, to_;
    // The selected shapes in device pixels at the press, and the layers
    // they belong to.
    std::vector<QPainterPath> outlines_;
    std::vector<kv::com::ComPtr<IMapLayer>> layers_;
};
