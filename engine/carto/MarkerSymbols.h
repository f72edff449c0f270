#pragma once
// Marker symbols: simple shapes and font characters. On pixels they are
// drawn from a sprite rendered once per drawing (with or without
// antialiasing, as the painter); on paper and in vector files (PDF, SVG,
// printers) as vector shapes, so that they stay sharp at any zoom.
#include <string>

#include <QImage>
#include <QPainterPath>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/SymbolBase.h"

namespace kv::engine {

// What a marker sprite is rendered from; equal keys give the same sprite.
struct SpriteKey {
    double ptpx = 0, size = 0, angle = 0, outlineWidth = 0;
    uint32_t color = 0, other = 0;
    int32_t style = 0;
    bool antialiased = false;
    std::string font;
    bool operator==(const SpriteKey&) const = default;
};

class SimpleMarkerSymbol final : public SymbolBase<CLSID_SimpleMarkerSymbol, ISimpleMarkerSymbol> {
public:
    SimpleMarkerSymbol() { color_ = 0x000000; }

    double size() override { return size_; }
    void setSize(double points) override;
    double angle() override { return angle_; }
    void setAngle(double degrees) override
    {
        angle_ = degrees;
        dirty_ = true;
    }
    int32_t style() override { return style_; }
    void setStyle(int32_t style) override;
    uint32_t outlineColor() override { return outlineColor_; }
    void setOutlineColor(uint32_t c) override
    {
        outlineColor_ = c;
        dirty_ = true;
    }
    double outlineWidth() override { return outlineWidth_; }
    void setOutlineWidth(double w) override;

    void draw(const QPointF* points, const int32_t* counts, int32_t parts) override;
    void drawPreview(QPainter* painter, const QRectF& rect) override;

    // Field by field, not through XML: every marker element drawn in the
    // background has its own copy. The class is final: a class derived from
    // it would get copies of this one, not of its own.
    kv::com::ComPtr<IUnknown> Copy() override;

protected:
    void prepare() override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    void paintShape(QPainter& p, const QPointF& c, double px);

    double size_ = 6;
    double angle_ = 0;
    int32_t style_ = kMarkerCircle;
    uint32_t outlineColor_ = kNoColor;
    double outlineWidth_ = 0.4;
    // Drawing state.
    bool vectors_ = false;
    double px_ = 1;
    QImage sprite_;
    QPointF spriteOffset_;
    SpriteKey spriteKey_;
};

class CharacterMarkerSymbol : public SymbolBase<CLSID_CharacterMarkerSymbol, ICharacterMarkerSymbol> {
public:
    double size() override { return size_; }
    void setSize(double points) override;
    double angle() override { return angle_; }
    void setAngle(double degrees) override
    {
        angle_ = degrees;
        dirty_ = true;
    }
    std::string fontName() override { return font_; }
    void setFontName(const std::string& name) override
    {
        font_ = name;
        dirty_ = true;
    }
    int32_t characterIndex() override { return char_; }
    void setCharacterIndex(int32_t code) override;

    void draw(const QPointF* points, const int32_t* counts, int32_t parts) override;
    void drawPreview(QPainter* painter, const QRectF& rect) override;

protected:
    void prepare() override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    double size_ = 12;
    double angle_ = 0;
    std::string font_ = "Tahoma";
    int32_t char_ = 0x25CF;  // a filled circle
    // Drawing state: the glyph's outline centred on the origin for vector
    // devices, else the sprite.
    bool vectors_ = false;
    QPainterPath glyph_;
    SpriteKey glyphKey_;
    QImage sprite_;
    QPointF spriteOffset_;
    SpriteKey spriteKey_;
};

}  // namespace kv::engine
