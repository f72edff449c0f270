#pragma once
// Turns what a painter draws into the drawing records of an enhanced
// metafile: shapes become paths stroked with geometric pens and filled with
// brushes, text becomes text records in its font with the glyphs' advances,
// pictures become bitmap records, and the painter's clip a clip rectangle or
// clip path. Coordinates are the device's pixels.
#include <QByteArray>
#include <QFont>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTransform>
#include <optional>
#include <vector>

#include "engine/mapexport/MetafileWriter.h"

namespace kv::engine {

class EmfPaintEngine : public QPaintEngine {
public:
    // Records go to out, a picture of pixels at dpi whose header it writes.
    EmfPaintEngine(MetafileWriter& out, int dpi);

    bool begin(QPaintDevice* device) override;
    bool end() override;
    void updateState(const QPaintEngineState& state) override;
    void drawPath(const QPainterPath& path) override;
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& sr) override;
    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags flags) override;
    void drawTextItem(const QPointF& p, const QTextItem& item) override;
    Type type() const override { return QPaintEngine::User; }

    // False once a record could not be written.
    bool ok() const { return ok_; }

private:
    // An object slot (pen, brush or font) and the record body it was made from.
    struct Selected {
        uint32_t slot = 0;
        QByteArray made;
    };

    void record(uint32_t type, const QByteArray& body);
    void select(Selected& current, uint32_t createType, const QByteArray& made);
    void selectPen();
    void selectBrush();
    void selectFont(const QFont& font, double pixels, int escapement);
    void setFillRule(Qt::FillRule rule);
    void syncClip();
    void putPath(const QPainterPath& devicePath);
    void drawDevicePath(const QPainterPath& devicePath, bool fill);
    uint32_t newSlot();
    void freeSlot(uint32_t slot);
    // How much the transformation scales lengths.
    double lengthScale() const;

    MetafileWriter& out_;
    int dpi_;
    bool ok_ = true;

    QTransform xform_;
    QPen pen_;
    QBrush brush_;
    // The clip in device pixels (none: everything), and whether it is on.
    std::optional<QPainterPath> clip_;
    bool clipEnabled_ = false;
    bool clipDirty_ = false;
    // A saved state holds the device before the clip.
    bool clipSaved_ = false;

    Selected penObject_, brushObject_, fontObject_;
    // Objects replaced while a saved state may still select them; freed
    // once that state is restored.
    std::vector<uint32_t> pendingDelete_;
    std::vector<bool> slots_{true};  // slot 0 is the metafile's own
    int fillMode_ = 0;
    int64_t textColour_ = -1;
};

}  // namespace kv::engine
