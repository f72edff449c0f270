#pragma once
// What the map view remembers of the sketch being drawn for its feedback
// (the lengths, directions and totals in the status bar): one per view,
// forgotten whenever the sketch it describes may have gone (the session
// ends, edits are saved or undone, the target or the active frame changes).
#include <QObject>

#include "engine/geometry/IGeometry.h"

class CKestrava3View;

class SketchFeedbackState : public QObject {
    Q_OBJECT
public:
    // The view's state, made on first use; none without a view.
    static SketchFeedbackState* of(CKestrava3View* view);
    explicit SketchFeedbackState(CKestrava3View* view);

    // Everything back to "nothing remembered".
    void Reset();

    // The last vertex of the sketch and the first vertex of its current
    // part, in map units; (-1, -1) when none.
    WKSPoint lastVertex{-1.0, -1.0};
    WKSPoint partFirstVertex{-1.0, -1.0};
    // The length and direction a constraint fixed for the next segment; -1 none.
    double constraintLength = -1.0;
    double constraintDirection = -1.0;
    // The length of the sketch drawn so far and the number of vertices counted.
    double runningTotal = 0.0;
    int counter = 0;
};
