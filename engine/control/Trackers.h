#pragma once
// The built-in rubber bands: rectangle, pan (drags the picture; the result is
// the new centre as a point), line, polygon and circle. Results are in map
// units of the display the tracking began on.
#include <vector>

#include <QPoint>

#include "engine/control/ICommands.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_PanTracker = kv::com::guid("{9C3D2423-D794-4C41-AE6A-BE3ECC38C635}");
inline constexpr CLSID CLSID_EnvelopeTracker = kv::com::guid("{0C1A0C5E-0E17-4A30-B1EC-188C2B1598BE}");

class TrackerBase : public kv::com::ComObject<IEnvelopeTracker> {
public:
    void begin(IDisplay* display, int32_t button, int32_t shift, int32_t x, int32_t y) override;
    bool tracking() override { return tracking_; }
    kv::com::ComPtr<IGeometry> result() override { return result_; }
    void mouseDown(int32_t, int32_t, int32_t, int32_t) override {}
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void doubleClick() override {}
    void cancel() override;
    QPoint pictureOffset() override { return {}; }

protected:
    // Called at the release that ends a drag tracker.
    virtual kv::com::ComPtr<IGeometry> finish() = 0;
    WKSPoint toMap(QPoint p) const;

    kv::com::ComPtr<IDisplay> display_;
    bool tracking_ = false;
    QPoint start_, current_;
    kv::com::ComPtr<IGeometry> result_;
};

class EnvelopeTracker : public TrackerBase {
public:
    void drawFeedback(QPainter* painter) override;

protected:
    kv::com::ComPtr<IGeometry> finish() override;
};

class PanTracker : public TrackerBase {
public:
    void drawFeedback(QPainter*) override {}
    QPoint pictureOffset() override { return tracking_ ? current_ - start_ : QPoint(); }

protected:
    kv::com::ComPtr<IGeometry> finish() override;
};

class CircleTracker : public TrackerBase {
public:
    void drawFeedback(QPainter* painter) override;

protected:
    kv::com::ComPtr<IGeometry> finish() override;
};

// Click to add points, double click to finish.
class PathTracker : public TrackerBase {
public:
    explicit PathTracker(bool closed) : closed_(closed) {}
    void begin(IDisplay* display, int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseUp(int32_t, int32_t, int32_t, int32_t) override {}
    void doubleClick() override;
    void drawFeedback(QPainter* painter) override;

protected:
    kv::com::ComPtr<IGeometry> finish() override;

private:
    bool closed_;
    std::vector<QPoint> points_;
};

}  // namespace kv::engine
