#pragma once
// Elements placed at a point: text and markers. Their map size comes from the
// symbol at the scale of the display they were last drawn on or told of (a
// guess at 96 dpi and one map unit per pixel before either).
#include <vector>

#include <QRectF>

#include "engine/elements/ElementBase.h"
#include "engine/elements/ITextBackground.h"
#include "engine/elements/ITextLayout.h"
#include "engine/elements/ElementClassIds.h"

namespace kv::engine {

class TextElement
    : public ElementBase<CLSID_TextElement, ITextElement, IElementFont, IElementDisplayScale, ITextBackground, ITextLayout> {
public:
    TextElement();

    kv::com::ComPtr<IGeometry> geometry() override;
    void setGeometry(IGeometry* geometry) override;
    WKSEnvelope bounds() override;
    void draw(IDisplay* display, ICancelTracker* tracker) override;
    void applyTransform(const QTransform& t) override;

    std::string text() override { return text_; }
    void setText(const std::string& text) override;
    WKSPoint anchor() override { return anchor_; }
    void setAnchor(double x, double y) override;

    TextFont font() override;
    void setFont(const TextFont& font) override;

    void setDisplayScale(double mapUnitsPerPixel, double pointsToPixels) override;
    int32_t backgroundKind() override { return background_; }
    void setBackgroundKind(int32_t kind) override;
    kv::com::ComPtr<IFillSymbol> backgroundSymbol() override { return backgroundSymbol_; }
    void setBackgroundSymbol(IFillSymbol* symbol) override;
    WKSPoint leaderPoint() override { return leader_; }
    void setLeaderPoint(double x, double y) override;
    int32_t calloutType() override { return calloutType_; }
    void setCalloutType(int32_t type) override;
    TextMargins margins() override { return margins_; }
    void setMargins(const TextMargins& margins) override;
    void setMargin(double points) override;

    int32_t textMode() override { return mode_; }
    void setTextMode(int32_t mode) override;
    int32_t alignment() override { return alignment_; }
    void setAlignment(int32_t alignment) override;
    WKSEnvelope textBox() override { return textBox_; }
    void setTextBox(const WKSEnvelope& box) override;

protected:
    bool acceptsSymbol(ISymbol* symbol) override;
    bool hitShape(double x, double y, double tolerance) override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    // The text's box of width × height pixels widened by the margins, in
    // device pixels around the anchor, before the text's turn.
    QRectF backgroundBox(double width, double height) const;
    // The background's outline around the text's device box (closed ring).
    void backgroundRing(const QPointF& centre, double width, double height, double angle, std::vector<QPointF>& ring) const;
    void drawBackground(IDisplay* display, const QPointF& centre, double width, double height, double angle);
    // A callout of the leader type: only its line with an arrowhead.
    void drawLeaderLine(IDisplay* display, const QPointF& centre, const QPointF& tip, double width, double height, double angle);
    // A text in a box: its lines wrapped to the box and aligned in it.
    void drawInBox(IDisplay* display, ITextSymbol* symbol);
    // How far a line's centre stands from the anchor along the text, in
    // device pixels, for a line width pixels wide.
    double alignShift(double width) const;

    std::string text_ = "Text";
    WKSPoint anchor_{0, 0};
    double mapPerPixel_ = 1;
    double pointsToPixels_ = 96.0 / 72.0;
    double widthPx_ = -1, heightPx_ = -1;  // measured at the last drawing
    int32_t background_ = kTextPlain;
    kv::com::ComPtr<IFillSymbol> backgroundSymbol_;
    WKSPoint leader_{0, 0};
    int32_t calloutType_ = kCalloutRectangle;
    TextMargins margins_;
    std::vector<QPointF> ring_;  // reused between drawings
    int32_t mode_ = kTextAtPoint;
    int32_t alignment_ = kTextAlignCentre;
    WKSEnvelope textBox_{0, 0, 0, 0};
};

class MarkerElement final : public ElementBase<CLSID_MarkerElement, IMarkerElement, IElementDisplayScale> {
public:
    MarkerElement();

    kv::com::ComPtr<IGeometry> geometry() override;
    void setGeometry(IGeometry* geometry) override;
    WKSEnvelope bounds() override;
    void draw(IDisplay* display, ICancelTracker* tracker) override;
    void applyTransform(const QTransform& t) override;

    WKSPoint position() override { return position_; }
    void setPosition(double x, double y) override;

    void setDisplayScale(double mapUnitsPerPixel, double pointsToPixels) override;

    // Field by field, not through XML: a layer's drawing copies thousands.
    // The class is final: a class derived from it would get copies of this
    // one, not of its own.
    kv::com::ComPtr<IUnknown> Copy() override;

protected:
    bool acceptsSymbol(ISymbol* symbol) override;
    bool hitShape(double x, double y, double tolerance) override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    WKSPoint position_{0, 0};
    double mapPerPixel_ = 1;
    double pointsToPixels_ = 96.0 / 72.0;
};

}  // namespace kv::engine
