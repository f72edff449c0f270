#pragma once
// The magnifier: a small window placed over the map view that shows the map
// beneath it drawn again magnified (300 % at first). While it is moved or
// resized it shows the map beneath unmagnified with a target mark, so that it
// can be placed; "Update While Dragging" keeps it magnified instead, and
// "Snapshot" freezes its picture. Each Window > Magnifier opens another; the
// main frame keeps them in its list of magnifier windows.
#include <QPointer>
#include <QTimer>
#include <optional>

#include "app/CKvDialog.h"
#include "engine/control/IMapCtrl.h"
#include "platform/com/ConnectionPoint.h"
#include "windows/MapWindowPicture.h"

class CKestrava3View;
class MapDrawnSink;

class CDlgMagnifier : public CKvDialog {
    Q_OBJECT
public:
    static constexpr int kMinimumMagnification = 100;
    static constexpr int kMaximumMagnification = 1000;
    // How long after the last move or resize the window counts as placed.
    static constexpr int kPlacedDelayMs = 250;

    CDlgMagnifier(CKestrava3View* view, IMapCtrl* mapCtrl);
    ~CDlgMagnifier() override;

    // Window > Magnifier: a new window over the middle of the view's map, shown;
    // the caller lists it with the frame.
    static CDlgMagnifier* Open(CKestrava3View* view);

    // The magnification typed in the properties ("250", "250%"); none when it
    // is no whole number from 100 to 1000.
    static std::optional<int> ParseMagnification(const QString& text);

    // Draws the map beneath afresh at the magnification (in the background).
    void RenderMagnified();
    // The transformation of the magnified picture: the client area of w by h
    // pixels over the main map, magnified about its centre.
    kv::com::ComPtr<IDisplayTransformation> MagnifiedTransformation(const QSize& client);
    // The rectangle of the main map's drawing area in client coordinates.
    QRect MapAreaInClient() const;

    void OnSnapshot();
    void OnUpdateWhileDragging();
    void OnProperties();
    // Identifies what lies under the point where the context menu was opened.
    void OnIdentify();
    void setMenuPosition(QPoint global) { menuPosition_ = global; }

    int magnification() const { return magnification_; }
    void setMagnification(int percent);
    bool snapshot() const { return snapshot_; }
    bool updateWhileDragging() const { return updateWhileDragging_; }
    bool dragging() const { return dragging_; }
    // The picture of the last magnified rendering (waits for a running one; tests).
    QImage waitForPicture();

protected:
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void OnCancel() override;

private:
    void placing();
    void placed();
    void onMapDrawn();
    void updateCaption();
    void paintMapBeneath(QPainter& painter);
    static void drawTarget(QPainter& painter, QPoint centre);

    bool dragging_ = false;
    bool updateWhileDragging_ = false;
    bool snapshot_ = false;
    int magnification_ = 300;
    MapWindowPicture picture_;
    QPoint menuPosition_;
    QPointer<CKestrava3View> view_;
    kv::com::ComPtr<IMapCtrl> mapCtrl_;
    kv::com::ComPtr<IDisplay> mainDisplay_;
    QString baseCaption_;
    kv::com::ComPtr<MapDrawnSink> sink_;
    kv::com::Connection connection_;
    QTimer placedTimer_;
};
