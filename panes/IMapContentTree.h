#pragma once
// The map contents tree as its contents-control object drives it. The
// control outlives the tree for the clients that still hold it, so it must
// not know the tree's class: it reaches the tree through this face only, and
// the tree (CKvMapContent) implements it.
#include <QFont>
#include <cstdint>

#include "engine/carto/IMap.h"
#include "platform/com/ComPtr.h"

namespace kv::panes {

class IMapContentTree {
public:
    // The font the rows are drawn in.
    virtual QFont contentsFont() const = 0;
    virtual void setContentsFont(const QFont& font) = 0;
    // The map whose rows are shown in bold (the view's active map).
    virtual kv::com::ComPtr<IMap> shownMap() const = 0;
    // The map view's command target (or none); its maps become the rows.
    virtual void SetCommandTarget(IUnknown* object) = 0;
    // The tool a client set for its own use; the tree only keeps it.
    virtual kv::com::ComPtr<IUnknown> currentTool() const = 0;
    virtual void SetCurrentTool(IUnknown* object) = 0;
    // The object of the row at a point of the tree's client area.
    virtual kv::com::ComPtr<IUnknown> HitTestObject(int x, int y) = 0;
    // The marked object after object in tree order (none: the first).
    virtual kv::com::ComPtr<IUnknown> NextSelectedObject(IUnknown* object) = 0;
    virtual void SelectObject(IUnknown* object) = 0;
    // Builds the object's row again from its legend.
    virtual void RebuildLayerNode(IUnknown* object) = 0;
    // Custom patch shapes for fill and line entries (pairs of x, y).
    virtual void SetFillLegendPath(const int32_t* points, int32_t count) = 0;
    virtual void SetLineLegendPath(const int32_t* points, int32_t count) = 0;
    virtual void ExpandObject(IUnknown* object) = 0;
    virtual void CollapseObject(IUnknown* object) = 0;

protected:
    // Not deleted through the face: the tree is a widget with its own owner.
    ~IMapContentTree() = default;
};

}  // namespace kv::panes
