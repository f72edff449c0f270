#pragma once
// Fill symbols: solid or hollow with an outline, and hatching.
#include <QBrush>
#include <QPainterPath>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/RingBands.h"
#include "engine/carto/SymbolBase.h"

namespace kv::engine {

// Fills the rings of one area and outlines them with the outline symbol.
// Shared by the fill classes. The rings are separate subpaths of one path
// filled even-odd: holes stay open, and parts that touch show no seam.
// With a tracker, an area of very many vertices is filled in bands of rows
// and the tracker asked between them; its outline follows whole, as one call
// draws it after the fill: the same pixels.
class RingPainter {
public:
    // False when the tracker stopped the drawing.
    bool fill(QPainter* p, const QBrush& brush, ILineSymbol* outline, SimpleLineSymbol* plainOutline,
              const QPointF* pts, const int32_t* counts, int32_t parts, ICancelTracker* tracker = nullptr);
    // The rings as one even-odd path (reused: valid until the next call).
    const QPainterPath& path(const QPointF* pts, const int32_t* counts, int32_t parts);

    // Vertices from which an area is filled in bands, and the rows of a band.
    static constexpr qsizetype kBandedVertices = 4096;
    static constexpr int kBandRows = 32;

private:
    // Fills the rings band by band without a pen; false when stopped. Not
    // done (false in done) where bands would not paint the same pixels.
    bool fillInBands(QPainter* p, const QBrush& brush, const QPointF* pts, const int32_t* counts, int32_t parts,
                     ICancelTracker* tracker, bool& done);

    QPainterPath path_;
    RingBands bands_;
};

class SimpleFillSymbol : public SymbolBase<CLSID_SimpleFillSymbol, ISimpleFillSymbol, ISymbolInParts> {
public:
    SimpleFillSymbol();

    kv::com::ComPtr<ILineSymbol> outline() override { return outline_; }
    void setOutline(ILineSymbol* line) override
    {
        outline_ = line;
        dirty_ = true;
    }
    int32_t style() override { return style_; }
    void setStyle(int32_t style) override;

    void setupDraw(IDisplay* display) override;
    void resetDraw() override;
    void draw(const QPointF* points, const int32_t* counts, int32_t parts) override;
    bool drawInParts(const QPointF* points, const int32_t* counts, int32_t parts, ICancelTracker* tracker) override;
    void drawPreview(QPainter* painter, const QRectF& rect) override;

protected:
    void prepare() override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    kv::com::ComPtr<ILineSymbol> outline_;
    int32_t style_ = kFillSolid;
    QBrush brush_;
    SimpleLineSymbol* plainOutline_ = nullptr;
    RingPainter rings_;
};

class LineFillSymbol : public SymbolBase<CLSID_LineFillSymbol, ILineFillSymbol> {
public:
    LineFillSymbol();

    kv::com::ComPtr<ILineSymbol> outline() override { return outline_; }
    void setOutline(ILineSymbol* line) override
    {
        outline_ = line;
        dirty_ = true;
    }
    kv::com::ComPtr<ILineSymbol> lineSymbol() override { return line_; }
    void setLineSymbol(ILineSymbol* line) override
    {
        line_ = line;
        dirty_ = true;
    }
    double angle() override { return angle_; }
    void setAngle(double degrees) override
    {
        angle_ = degrees;
        dirty_ = true;
    }
    double separation() override { return separation_; }
    void setSeparation(double points) override;

    void setupDraw(IDisplay* display) override;
    void resetDraw() override;
    void draw(const QPointF* points, const int32_t* counts, int32_t parts) override;
    void drawPreview(QPainter* painter, const QRectF& rect) override;

protected:
    void prepare() override;
    void saveProps(pugi::xml_node e) override;
    void loadProps(pugi::xml_node e) override;

private:
    kv::com::ComPtr<ILineSymbol> outline_;
    kv::com::ComPtr<ILineSymbol> line_;
    double angle_ = 45;
    double separation_ = 6;
    QPen hatchPen_;
    RingPainter rings_;
};

}  // namespace kv::engine
