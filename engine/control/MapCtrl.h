#pragma once
// The map control. The COM object owns its widget; the widget forwards its
// events to the object. The map is drawn in the background (a worker per
// layer) and composed into the screen display's picture, which is the
// control's only back buffer: the widget repaints straight from it (no copy
// per drawing), then draws the overlay and the tracker's feedback. While a
// drawing runs the window shows the last picture moved and scaled to the new
// extent, then the new drawing as far as it got, and never waits for it.
#include <memory>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QTransform>

#include "engine/carto/LabelRecord.h"
#include "engine/control/IMapCtrl.h"
#include "engine/control/IMapOverlayHost.h"
#include "engine/control/ISketchTarget.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"

class QMouseEvent;
class QWheelEvent;
class QKeyEvent;

namespace kv::engine {

class BackgroundDrawing;
class ScreenDisplay;

inline constexpr CLSID CLSID_MapCtrl = kv::com::guid("{6E1446A5-55F1-4188-8032-D4417675EEE2}");

class MapCtrlWidget;

class MapCtrl
    : public kv::com::ComObject<IMapCtrl, ICommandTarget, ITrackTarget, IConnectionPointContainer, ISketchTarget, IMapOverlayHost> {
public:
    MapCtrl();
    ~MapCtrl() override;

    // A control with its widget placed in parent.
    static kv::com::ComPtr<IMapCtrl> create(QWidget* parent = nullptr);

    // IMapCtrl
    QWidget* widget() override;
    kv::com::ComPtr<IMap> currentMap() override { return map_; }
    void setCurrentMap(IMap* map) override;
    kv::com::ComPtr<IScreenDisplay> display() override { return display_; }
    kv::com::ComPtr<ITool> currentTool() override { return tool_; }
    bool setCurrentTool(ITool* tool) override;
    kv::com::ComPtr<ICancelTracker> drawCancelTracker() override { return cancel_; }
    uint32_t backColor() override { return backColor_; }
    void setBackColor(uint32_t colorref) override;
    bool enabled() override;
    void setEnabled(bool on) override;
    std::string caption() override { return caption_; }
    void setCaption(const std::string& text) override { caption_ = text; }
    QCursor mouseIcon() override { return mouseIcon_; }
    void setMouseIcon(const QCursor& cursor) override;
    bool antialiasing() override { return display_->antialiasing(); }
    void setAntialiasing(bool on) override;
    WKSEnvelope extent() override;
    void setExtent(const WKSEnvelope& extent) override;
    WKSEnvelope fullExtent() override;
    void zoomToFullExtent() override;
    double mapScale() override;
    void setMapScale(double denominator) override;
    void panBy(double dx, double dy) override;
    void centreAt(double x, double y) override;
    void zoomAt(double factor, double deviceX, double deviceY) override;
    void setWheelZoom(double factor, bool reverse) override;
    void refresh() override;
    void drawNow() override;
    bool isDrawing() override { return drawing_ != nullptr; }
    QImage picture() override;
    void setOverlay(std::vector<MapOverlayItem> items) override;
    void clearOverlay() override;
    kv::com::ComPtr<IGeometry> trackShape(int32_t shape) override;

    // ICommandTarget
    kv::com::ComPtr<IMap> targetMap() override { return map_; }
    kv::com::ComPtr<IDisplayTransformation> displayTransformation() override;

    // ITrackTarget
    kv::com::ComPtr<IGeometry> track(IMouseHandler* tracker) override;
    kv::com::ComPtr<ICancelTracker> cancelTracker() override { return cancel_; }
    void setCancelTracker(ICancelTracker* tracker) override;

    // IMapOverlayHost
    void setOverlayPainter(std::function<void(QPainter&)> painter) override;
    void repaintOverlay() override;

    // IConnectionPointContainer: _IMapCtrlEvents.
    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // From the widget.
    void handleMouse(int kind, QMouseEvent* event);
    void handleWheel(QWheelEvent* event);
    void handleKey(bool down, QKeyEvent* event);
    void handlePaint(QPainter& painter);
    void handleResize();
    void widgetGone();

    // How long a drawing runs before the window shows it as far as it got,
    // and how often it is shown again while it runs.
    static constexpr int kFirstProgressMs = 200;
    static constexpr int kProgressMs = 150;
    // How often a running drawing is asked whether it was cancelled.
    static constexpr int kStopWatchMs = 10;

private:
    void requestRedraw();
    // Starts a drawing of the current state (stopping the one that runs).
    void runDraw();
    // A drawing ended: shows it and tells the sinks (once per drawing).
    void drawingEnded(const std::shared_ptr<BackgroundDrawing>& drawing);
    // Stops the running drawing; it goes on alone until it notices.
    void abandonDrawing();
    // A drawing cancelled through the control's tracker counts as stopped at
    // once: a worker may stand where no cancel reaches (inside the data
    // library reading one huge feature); it finishes that alone, on copies of
    // its own, and its picture is thrown away.
    void noticeStop();
    // Composes the running drawing into the picture as far as it got.
    void showProgress();
    void updateWindow();
    void extentChanged();
    void fire(DISPID id, std::vector<kv::com::Variant> args = {});
    void updateCursor();
    static int32_t shiftOf(Qt::KeyboardModifiers m);

    QPointer<MapCtrlWidget> widget_;
    kv::com::ComPtr<IScreenDisplay> display_;
    ScreenDisplay* screen_ = nullptr;  // display_ as its class
    kv::com::ComPtr<ICancelTracker> cancel_;
    kv::com::ComPtr<IMap> map_;
    kv::com::ComPtr<ITool> tool_;
    kv::com::ComPtr<kv::com::ConnectionPoint<_IMapCtrlEvents>> events_;
    // Brings the ends of drawings back to this thread.
    std::unique_ptr<QObject> relay_;
    QTimer* drawTimer_ = nullptr;      // owned by the widget
    QTimer* progressTimer_ = nullptr;  // owned by the widget
    QTimer* stopWatch_ = nullptr;      // owned by the widget
    std::shared_ptr<BackgroundDrawing> drawing_;
    // Drawings stopped but not returned yet (waited for when the control goes).
    std::vector<std::shared_ptr<BackgroundDrawing>> stopped_;
    kv::com::ComPtr<IDisplayTransformation> drawingView_;
    // Where the running drawing puts the labels; the map keeps it once the drawing ends.
    kv::com::ComPtr<kv::engine::LabelRecord> drawingLabels_;
    // The map -> device transform the picture was drawn with (none yet: as the display's).
    bool pictureViewKnown_ = false;
    QTransform pictureView_;
    bool hasExtent_ = false;
    uint32_t backColor_ = 0xFFFFFF;
    std::string caption_;
    QCursor mouseIcon_;
    std::vector<MapOverlayItem> overlay_;
    std::function<void(QPainter&)> overlayPainter_;
    double wheelFactor_ = 1.25;
    bool wheelReverse_ = false;
    // Tracking.
    kv::com::ComPtr<IMouseHandler> tracker_;
    bool trackerBegun_ = false;
    int32_t buttonsDown_ = 0;
    QPoint lastPress_;
    int32_t lastShift_ = 0;
};

}  // namespace kv::engine
