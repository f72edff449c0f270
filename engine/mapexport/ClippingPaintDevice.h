#pragma once
// A painter's device that draws on another device whose paint engine
// ignores the painter's clip (the SVG generator does), and clips itself:
// shapes, texts and pictures lose what lies outside the clip before they
// reach the device, so that a map drawn in a frame stays inside it there too.
// Whatever lies wholly inside the clip passes unchanged; shapes cut by it
// become the filled parts of their fills and strokes that lie inside.
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <memory>
#include <optional>

namespace kv::engine {

class ClippingPaintEngine : public QPaintEngine {
public:
    explicit ClippingPaintEngine(QPaintDevice* target);

    bool begin(QPaintDevice* device) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override;
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override;
    void drawTextItem(const QPointF& p, const QTextItem& item) override;
    Type type() const override;

private:
    enum class Seen { Inside, Outside, Cut };
    // Where a device rectangle lies against the clip.
    Seen against(const QRectF& device) const;
    void drawShape(const QPainterPath& path, bool fill);
    // Fills a device path with the brush, the painter's transform aside.
    void fillDevice(const QPainterPath& device, QBrush brush);
    bool clipping() const { return clipEnabled_ && clip_.has_value(); }

    QPaintDevice* target_;
    QPainter out_;
    QTransform transform_;
    QPen pen_;
    QBrush brush_;
    bool clipEnabled_ = false;
    // In device coordinates.
    std::optional<QPainterPath> clip_;
};

class ClippingPaintDevice : public QPaintDevice {
public:
    // The target outlives the device.
    explicit ClippingPaintDevice(QPaintDevice* target);
    ~ClippingPaintDevice() override;

    QPaintEngine* paintEngine() const override { return engine_.get(); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QPaintDevice* target_;
    std::unique_ptr<ClippingPaintEngine> engine_;
};

}  // namespace kv::engine
