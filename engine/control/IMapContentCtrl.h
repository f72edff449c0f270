#pragma once
// The map-contents control contract: what the frame, the pane's commands, the
// legend object and outside tools ask of the tree that lists the maps and
// layers of the document. The program implements it over its own tree.
#include <cstdint>

#include <QFont>

#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"

struct IMapContentCtrl : IUnknown {
    static constexpr IID iid = kv::com::guid("{B64CA007-DE51-4608-9C5B-E9CC03E47855}");
    using Base = IUnknown;

    // The tree's font (a control without a tree keeps and gives nothing).
    virtual void setFont(const QFont& font) = 0;
    virtual QFont font() = 0;
    // The map shown (none when there is none).
    virtual kv::com::ComPtr<IMap> map() = 0;
    // Shows the map of the object's command target; none empties the tree.
    virtual void setCommandTarget(IUnknown* target) = 0;
    virtual kv::com::ComPtr<IUnknown> currentTool() = 0;
    virtual void setCurrentTool(IUnknown* tool) = 0;
    // The object of the row under a point of the tree's client area.
    virtual kv::com::ComPtr<IUnknown> hitTest(int32_t x, int32_t y) = 0;
    // The object of the first marked row.
    virtual kv::com::ComPtr<IUnknown> selectedObject() = 0;
    virtual void selectObject(IUnknown* object) = 0;
    // Rebuilds the object's row and what lies below it; none repaints only.
    virtual void refresh(IUnknown* object) = 0;
    // Outlines of legend patches in pixels (pairs of x, y); count < 1 clears.
    virtual void setFillLegendPath(const int32_t* points, int32_t count) = 0;
    virtual void setLineLegendPath(const int32_t* points, int32_t count) = 0;
};

struct IMapContentCtrl2 : IMapContentCtrl {
    static constexpr IID iid = kv::com::guid("{CECD4756-2301-40B9-8671-582F3F3FFA5D}");
    using Base = IMapContentCtrl;

    virtual void expandObject(IUnknown* object) = 0;
    virtual void collapseObject(IUnknown* object) = 0;
    // The object of the first marked row after the object's row (from the top
    // when none); none when the object has no row.
    virtual kv::com::ComPtr<IUnknown> nextSelectedObject(IUnknown* object) = 0;
};
