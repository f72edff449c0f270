#pragma once
// The Hyperlink tool of the map view: a click on a feature follows its link
// (the layer's hyperlink field and the links kept for the feature); with
// several links the Hyperlinks dialog lists them to choose from.
#include <QPointer>
#include <QStringList>

#include "engine/carto/IMapLayer.h"
#include "engine/control/NavigationTools.h"

class CKestrava3View;

namespace kv::windows {

// The top-most feature with links under a device point of the view.
struct FeatureLinks {
    kv::com::ComPtr<IMapLayer> layer;
    int32_t fid = -1;
    QStringList fieldLinks;   // from the layer's hyperlink field
    QStringList storedLinks;  // kept by the layer for the feature
    int size() const { return int(fieldLinks.size() + storedLinks.size()); }
};

// Visible feature layers, top first; within a layer the first feature that
// the click (widened by the selection tolerance) meets and that has a link.
// None (fid -1) when no feature under the point has one.
FeatureLinks FeatureLinksAt(CKestrava3View* view, int x, int y);

// One link opens; several open the Hyperlinks dialog; none says so in the
// status bar.
void FollowFeatureLinks(CKestrava3View* view, const FeatureLinks& links);

class HyperlinkTool : public kv::engine::NavigationCommand {
public:
    explicit HyperlinkTool(CKestrava3View* view);
    QCursor cursor() override { return QCursor(Qt::PointingHandCursor); }
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;

private:
    QPointer<CKestrava3View> view_;
};

}  // namespace kv::windows
