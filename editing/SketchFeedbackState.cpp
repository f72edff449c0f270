/*
 * Keeps a view's sketch feedback in a child object of that view, found again by type.
 */
#include "editing/SketchFeedbackState.h"

#include "document/CKestrava3View.h"

SketchFeedbackState::SketchFeedbackState(CKestrava3View* view) : QObject(view) {}

SketchFeedbackState* SketchFeedbackState::of(CKestrava3View* view)
{
    if (!view) return nullptr;
    if (auto* state = view->findChild<SketchFeedbackState*>(QString(), Qt::FindDirectChildrenOnly)) return state;
    // The view as parent owns and deletes it.
    return new SketchFeedbackState(view);
}

void SketchFeedbackState::Reset()
{
    // Same values as the member initialisers: keep both in step.
    lastVertex = partFirstVertex = WKSPoint{-1.0, -1.0};
    constraintLength = constraintDirection = -1.0;
    runningTotal = 0.0;
    counter = 0;
}
