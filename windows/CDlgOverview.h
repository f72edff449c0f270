#pragma once
// The overview: a small window showing one reference layer of the active map
// at its full extent, with a box where the main map is. Dragging the box pans
// the main map, dragging a corner gives the main map a new extent, a click
// beside the box centres the main map there. Each Window > Overview opens
// another; the main frame keeps them in its list of overview windows.
#include <QPointer>
#include <memory>

#include "app/CKvDialog.h"
#include "engine/carto/IMap.h"
#include "engine/carto/ISymbol.h"
#include "engine/control/IMapCtrl.h"
#include "platform/com/ConnectionPoint.h"
#include "windows/MapWindowPicture.h"

class CKestrava3View;
class MapDrawnSink;

class CDlgOverview : public CKvDialog {
    Q_OBJECT
public:
    // Device pixels of the window; right and bottom exclusive.
    struct Box {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return right <= left || bottom <= top; }
        bool operator==(const Box&) const = default;
    };
    enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kNoCorner };

    CDlgOverview(IMapCtrl* mapCtrl, CKestrava3View* view);
    ~CDlgOverview() override;

    // Window > Overview: a new window over the view's map control with the
    // document's extent symbol, shown; the caller lists it with the frame.
    static CDlgOverview* Open(CKestrava3View* view);

    // Draws the reference layer afresh (in the background) and places the box.
    void Render();
    // The box from the main map's visible extent.
    void ComputeBox();
    // Moves the main map to the box (see the gestures); refreshes nothing.
    void ApplyBox();
    // The gestures at a point of the window.
    void OnMouseMove(QPoint p);
    void OnLButtonDown(QPoint p);
    void OnLButtonUp(QPoint p);
    // The properties dialog (reference layer, background, extent symbol).
    void OnProperties();

    Box shownBox() const { return box_; }
    Box rubber() const { return rubber_; }
    bool moving() const { return moving_; }
    bool resizing() const { return resizing_; }
    Corner corner() const;
    bool isEnabledForMap() const { return enabled_; }
    bool connected() const { return connection_.connected(); }
    kv::com::ComPtr<IMapLayer> referenceLayer() const { return referenceLayer_; }
    void setReferenceLayer(IMapLayer* layer) { referenceLayer_ = layer; }
    kv::com::ComPtr<IFillSymbol> extentSymbol() const { return extentSymbol_; }
    void setExtentSymbol(IFillSymbol* symbol) { extentSymbol_ = symbol; }
    kv::com::ComPtr<IDisplay> overviewDisplay() const { return overviewDisplay_; }
    kv::com::ComPtr<IMap> map() const { return map_; }
    // The picture of the last rendering (waits for a running one; tests).
    QImage waitForPicture();

    // The handle of a corner: 7 by 7 pixels about it.
    static bool inHandle(QPoint p, int cx, int cy);
    static bool inBox(QPoint p, const Box& b);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void OnCancel() override;

private:
    Corner cornerAt(QPoint p) const;
    void connectSink();
    void disconnectSink();
    void onMapDrawn();
    void onLayersChanged();
    void onActiveMapChanged();
    kv::com::ComPtr<IDisplayTransformation> mainTransformation() const;
    void refreshMainMap();
    uint32_t backgroundColor() const;

    kv::com::ComPtr<IMapCtrl> mapCtrl_;
    QPointer<CKestrava3View> view_;
    Box rubber_;
    Box gesture_;
    bool moving_ = false;
    bool resizing_ = false;
    bool notPressed_ = true;
    bool corners_[4] = {false, false, false, false};
    QPoint grabOffset_;
    QPoint pressPoint_;
    MapWindowPicture picture_;
    // The background of a rendering without a reference layer.
    bool blank_ = false;
    Box box_;
    QPoint lastMouse_;
    kv::com::ComPtr<IDisplay> overviewDisplay_;
    kv::com::ComPtr<IMapLayer> referenceLayer_;
    kv::com::ComPtr<IFillSymbol> extentSymbol_;
    kv::com::ComPtr<MapDrawnSink> sink_;
    kv::com::Connection connection_;
    bool enabled_ = true;
    kv::com::ComPtr<IMap> map_;
};
