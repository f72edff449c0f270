#pragma once
// Text symbols. The default font "Tahoma" falls back to the closest font
// fontconfig offers.
#include <QFont>
#include <QFontMetricsF>
#include <optional>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/SymbolBase.h"

namespace kv::engine {

class TextSymbol : public SymbolBase<CLSID_TextSymbol, ITextSymbol> {
public:
    TextFont font() override { return font_; }
    void setFont(const TextFont& font) override;
    double angle() override { return angle_; }
    void setAngle(double degrees) override
    {
        angle_ = degrees;
        dirty_ = true;
    }
    QSizeF measureText(const std::string& text) override;
    void drawText(const QPointF& centre, const std::string& text) override;

    // Draws the text at each point.
    void draw(const QPointF* points, const int32_t* counts, int32_t parts) override;
    void drawPreview(QPainter* painter, const QRectF& rect) override;

    // The text draw() writes.
    void setText(const std::string& text) { text_ = text; }

protected:
    void prepare() override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    TextFont font_;
    double angle_ = 0;
    std::string text_ = "Text";
    QFont qfont_;
    std::optional<QFontMetricsF> metrics_;
};

// The Qt font of a text font at a pixel size.
QFont qfontOf(const TextFont& font, double pixelSize);

}  // namespace kv::engine
