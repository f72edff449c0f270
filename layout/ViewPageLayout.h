#pragma once
// The page layout as the document and the map view reach it (IPageLayout),
// answered by the page-layout view while there is one; without it each call
// does nothing. Installed once when the program starts (LayoutServices.cpp);
// the view hands itself in when it is made and takes itself back when it goes.
#include <QPointer>

#include "document/IPageLayout.h"

class CLayoutView;

class ViewPageLayout : public IPageLayout {
public:
    void setView(CLayoutView* view) { view_ = view; }
    CLayoutView* view() const { return view_; }

    void serializeLayout(XmlNode element, bool loading) override;
    void resetLayout() override;
    void addMapFrameElement(IMap* map) override;
    void removeMapFrameElement(IMap* map) override;
    void setLayoutActiveMap(IMap* map) override;
    void updateLayoutMapFrame(IMap* map) override;
    bool addTableToLayout(IUnknown* source, IFeatureFilter* filter, int32_t columns,
                          const std::vector<int32_t>& widths) override;
    QRectF pageToLayoutDevice(double minx, double miny, double maxx, double maxy) override;

private:
    QPointer<CLayoutView> view_;
};
