#pragma once
// Edit > Cut, Copy and Paste of features on the map: while the active frame
// edits under the session's Select Features tool, Copy takes the selected
// features of the visible layers into the view's copy buffer and Paste
// writes them into the edit target as one undo step. One per view; the
// buffer lives as long as the view, survives Paste and is emptied when a
// session starts or ends.
#include <QObject>

#include "editing/FeatureCopyBuffer.h"

class CKestrava3View;

class ViewFeatureClipboard : public QObject {
    Q_OBJECT
public:
    explicit ViewFeatureClipboard(CKestrava3View* view);
    // The view's clipboard, made on first use; none without a view.
    static ViewFeatureClipboard* of(CKestrava3View* view);

    // Whether the commands are the features' now: the active frame edits
    // and the Select Features tool of the session is current.
    bool current() const;
    // Whether Copy, Cut or Paste (by command id) can run on features now.
    bool enabled(int commandId) const;
    // Runs Copy, Cut or Paste on features; false when they are not the
    // features' now (Copy empties the buffer all the same).
    bool run(int commandId);

    // Copy: the buffer emptied, then filled from the selection; the number
    // of features copied.
    int copy();
    // Paste into the edit target as one undo step; the number of features
    // created (0 also when the kinds do not fit: the user is told).
    int paste();

    FeatureCopyBuffer& buffer() { return buffer_; }

private:
    CKestrava3View* view_;
    FeatureCopyBuffer buffer_;
};
