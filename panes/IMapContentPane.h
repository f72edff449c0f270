#pragma once
// What the map contents tree asks of the pane that hosts it: the clicks and
// menus it passes on, and the work on the document and the map view that a
// gesture in the tree starts (moving map frames and layers, opening dropped
// files). The tree knows no pane class and no view; the "Map" pane
// (CWorkSpaceBar) implements this and hands itself to its tree. A tree
// without a pane (a benchmark's) answers every call with nothing done.
#include <QPoint>
#include <QString>
#include <QStringList>

#include "engine/carto/IMap.h"
#include "engine/carto/IMapLayer.h"
#include "platform/com/Unknown.h"

namespace kv::panes {

class IMapContentPane {
public:
    // A click on an entry's patch or label that the entry did not take itself.
    virtual void legendItemClick(IUnknown* entry) = 0;
    // A double click on a row: its entry and the layer it belongs to.
    virtual void itemDoubleClick(IUnknown* entry, IUnknown* layer) = 0;
    // The context menu of the marked rows, at a point of the screen.
    virtual void contextMenu(QPoint screen) = 0;
    // Alt+click on a layer: the map shows the marked layers whole.
    virtual void zoomToActiveLayers() = 0;
    // Whether the active map frame keeps a fixed scale (then it is not zoomed).
    virtual bool activeFrameHasFixedScale() = 0;
    // A check box, a label or an order changed something the document stores.
    virtual void setDocumentModified() = 0;
    // Files from other programs dropped on the tree.
    virtual void openDroppedFiles(const QStringList& files) = 0;
    // A map frame dragged before another one; true when the view moved it.
    virtual bool moveMapFrame(IMap* map, IMap* target) = 0;
    // Around moving layers between groups (the view draws once, after).
    virtual void setMovingLayers(bool on) = 0;
    // Layers were moved: the view does the work it defers to after changes.
    virtual void layersMoved() = 0;
    // A layer whose drawing changed shows afresh where the frame shows it
    // besides the map (the image analysis window).
    virtual void layerChanged(IMapLayer* layer) = 0;
    // A drop that could not be carried out, in words for the user.
    virtual void dropFailed(const QString& why) = 0;

protected:
    // Not deleted through the face: the pane is a widget with its own owner.
    ~IMapContentPane() = default;
};

}  // namespace kv::panes
