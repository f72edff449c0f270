#pragma once
// The Select Features tool of the map view: a click or a dragged box selects
// the features under it through the view, under the interactive selection
// mode (Shift keeps the selection and toggles what the box meets).
#include <QPointer>

#include "engine/control/NavigationTools.h"

class CKestrava3View;

class SelectFeaturesTool : public kv::engine::NavigationCommand {
public:
    explicit SelectFeaturesTool(CKestrava3View* view);
    QCursor cursor() override { return QCursor(Qt::ArrowCursor); }
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;

private:
    QPointer<CKestrava3View> view_;
};
