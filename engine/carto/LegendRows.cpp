/*
 * Builds legend rows for feature and raster renderers and paints their swatches. The two row
 * builders find out which renderer interface an object supports and make one row per class, field
 * or band, with headings where they apply. Symbol rows keep a reference to the renderer and go
 * back to it for each label or symbol, so later edits show up, whereas colour and heading rows
 * keep the values they were made with. Swatches go through one helper that draws with a copy of
 * the symbol where it can.
 */
#include "engine/carto/LegendRows.h"

#include <limits>

#include <QPainter>

#include "engine/carto/FillSymbols.h"
#include "engine/carto/IChartRenderers.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/PreviewDisplay.h"
#include "engine/persist/ObjectCopy.h"
#include "platform/com/ComObject.h"
#include "platform/com/NumberChars.h"

namespace kv::engine {

using kv::com::ComPtr;

namespace {

// Rows draw no toggle box, take one row and ignore clicks.
template <class... Ifaces>
class RowBase : public kv::com::ComObject<ILegendItem, Ifaces...> {
public:
    bool hitTest(int32_t, const QRect&, const QPoint&, int32_t) override { return false; }
    bool doubleClick() override { return false; }
    int32_t rowCount() override { return 1; }
};

// Text only: returning false from drawSwatch tells the legend that nothing was painted.
class HeadingRow : public RowBase<> {
public:
    explicit HeadingRow(std::string label) : label_(std::move(label)) {}
    std::string label() override { return label_; }
    bool drawSwatch(QPainter*, const QRect&) override { return false; }

private:
    std::string label_;
};

// A colour shown as a patch of a simple fill symbol with a thin grey outline.
class ColorRow : public RowBase<IColorLegendItem> {
public:
    // The fill symbol is built once here and reused for each swatch; color_ keeps the plain value
    // for callers that ask for the colour itself.
    ColorRow(std::string label, uint32_t colorref) : label_(std::move(label)), color_(colorref)
    {
        auto outline = kv::com::make<SimpleLineSymbol>();
        outline->setColor(0x808080);
        outline->setWidth(0.4);
        fill_ = kv::com::make<SimpleFillSymbol>();
        fill_->setColor(colorref);
        fill_->setOutline(outline.get());
    }
    std::string label() override { return label_; }
    uint32_t color() override { return color_; }
    bool drawSwatch(QPainter* painter, const QRect& rect) override
    {
        return drawSymbolSwatch(fill_.get(), painter, QRectF(rect).adjusted(1, 1, -1, -1));
    }

private:
    std::string label_;
    uint32_t color_;
    ComPtr<SimpleFillSymbol> fill_;
};

// Six significant digits, not six decimals: 0.1234567 gives "0.123457" and 1234567 gives
// "1.23457e+06".
std::string number(double v) { return kv::com::doubleToChars(v, std::chars_format::general, 6); }

// One class of a feature renderer: its label and symbol are read from the
// renderer every time, and written back into that class only.
class SymbolRow : public RowBase<ILegendSymbol, ILegendLabel> {
public:
    // Says which renderer interface to query and what the index counts: values, breaks or fields.
    // Simple and UniqueDefault have a single class and do not use the index.
    enum class Slot { Simple,
                      UniqueDefault,
                      UniqueValue,
                      Break,
                      ChartField,
                      DotField };
    // The index is not checked against 0 here; featureLegendRows counts up from 0, and the methods
    // below test only the upper end.
    SymbolRow(IUnknown* renderer, Slot slot, int32_t index) : renderer_(renderer), slot_(slot), index_(index) {}

    // The index is compared with the renderer's present count on each call, because classes may
    // have been removed since the row was made. Such a row answers with an empty label.
    std::string label() override
    {
        switch (slot_) {
        case Slot::Simple:
            if (auto r = renderer_.query<ISimpleRenderer>()) return r->label();
            break;
        case Slot::UniqueDefault:
            if (auto r = renderer_.query<IUniqueValueRenderer>()) return r->defaultLabel();
            break;
        case Slot::UniqueValue:
            if (auto r = renderer_.query<IUniqueValueRenderer>(); r && index_ < r->valueCount()) {
                std::string l = r->valueLabel(index_);
                // A value without a label of its own is shown as the value itself.
                return l.empty() ? r->value(index_) : l;
            }
            break;
        case Slot::Break:
            if (auto r = renderer_.query<IClassBreaksRenderer>(); r && index_ < r->breakCount()) {
                std::string l = r->breakLabel(index_);
                if (!l.empty()) return l;
                // A class runs from the previous break to its own; the first has no previous break
                // and starts at the minimum. With a minimum of 0 and breaks 10 and 25, the rows
                // read "0 - 10" and "10 - 25".
                const double low = index_ == 0 ? r->minimumBreak() : r->breakValue(index_ - 1);
                return number(low) + " - " + number(r->breakValue(index_));
            }
            break;
        case Slot::ChartField:
            if (auto r = renderer_.query<IChartRenderer>(); r && index_ < r->fieldCount()) return r->fieldName(index_);
            break;
        case Slot::DotField:
            if (auto r = renderer_.query<IDotDensityRenderer>(); r && index_ < r->fieldCount())
                return r->fieldName(index_);
            break;
        }
        return {};
    }
    // A successful write returns from inside its case, so reaching the end of the switch means the
    // renderer no longer has this class, and that raises an error instead of losing the text
    // silently.
    void setLabel(const std::string& label) override
    {
        switch (slot_) {
        case Slot::Simple:
            if (auto r = renderer_.query<ISimpleRenderer>()) return r->setLabel(label);
            break;
        case Slot::UniqueDefault:
            if (auto r = renderer_.query<IUniqueValueRenderer>()) return r->setDefaultLabel(label);
            break;
        case Slot::UniqueValue:
            if (auto r = renderer_.query<IUniqueValueRenderer>(); r && index_ < r->valueCount())
                return r->setValueLabel(index_, label);
            break;
        case Slot::Break:
            if (auto r = renderer_.query<IClassBreaksRenderer>(); r && index_ < r->breakCount())
                return r->setBreakLabel(index_, label);
            break;
        case Slot::ChartField:
        // Field rows take their text from the field name, so there is no label to write.
        case Slot::DotField:
            throw kv::com::ComError(E_INVALIDARG, ILegendLabel::iid, "A chart's legend row shows its field's name.");
        }
        throw kv::com::ComError(E_INVALIDARG, ILegendLabel::iid, "The legend row's class is gone.");
    }
    // Null when the class no longer exists or has no symbol; drawSwatch passes that on and the
    // helper answers false.
    ComPtr<ISymbol> symbol() override
    {
        switch (slot_) {
        case Slot::Simple:
            if (auto r = renderer_.query<ISimpleRenderer>()) return r->symbol();
            break;
        case Slot::UniqueDefault:
            if (auto r = renderer_.query<IUniqueValueRenderer>()) return r->defaultSymbol();
            break;
        case Slot::UniqueValue:
            if (auto r = renderer_.query<IUniqueValueRenderer>(); r && index_ < r->valueCount())
                return r->valueSymbol(index_);
            break;
        case Slot::Break:
            if (auto r = renderer_.query<IClassBreaksRenderer>(); r && index_ < r->breakCount())
                return r->breakSymbol(index_);
            break;
        case Slot::ChartField:
            if (auto r = renderer_.query<IChartRenderer>(); r && index_ < r->fieldCount()) return r->fieldSymbol(index_);
            break;
        case Slot::DotField:
            if (auto r = renderer_.query<IDotDensityRenderer>(); r && index_ < r->fieldCount())
                return r->dotSymbol(index_);
            break;
        }
        return {};
    }
    void setSymbol(ISymbol* symbol) override
    {
        // Refused before the switch, so no renderer is handed a null symbol from here.
        if (!symbol) throw kv::com::ComError(E_POINTER, ILegendSymbol::iid, "No symbol for the legend row.");
        switch (slot_) {
        case Slot::Simple:
            if (auto r = renderer_.query<ISimpleRenderer>()) return r->setSymbol(symbol);
            break;
        case Slot::UniqueDefault:
            if (auto r = renderer_.query<IUniqueValueRenderer>()) return r->setDefaultSymbol(symbol);
            break;
        case Slot::UniqueValue:
            if (auto r = renderer_.query<IUniqueValueRenderer>(); r && index_ < r->valueCount())
                return r->addValue(r->value(index_), r->valueLabel(index_), symbol);
            break;
        case Slot::Break:
            if (auto r = renderer_.query<IClassBreaksRenderer>(); r && index_ < r->breakCount())
                return r->setBreakSymbol(index_, symbol);
            break;
        case Slot::ChartField:
            if (auto r = renderer_.query<IChartRenderer>(); r && index_ < r->fieldCount()) {
                // Chart fields need the fill interface, and the query runs before the renderer is
                // changed: a line symbol, say, raises an error and the old symbol stays.
                auto fill = kv::com::query<IFillSymbol>(symbol);
                if (!fill) throw kv::com::ComError(E_INVALIDARG, ILegendSymbol::iid, "A chart field takes a fill symbol.");
                return r->setFieldSymbol(index_, fill.get());
            }
            break;
        case Slot::DotField:
            if (auto r = renderer_.query<IDotDensityRenderer>(); r && index_ < r->fieldCount()) {
                auto marker = kv::com::query<IMarkerSymbol>(symbol);
                if (!marker)
                    throw kv::com::ComError(E_INVALIDARG, ILegendSymbol::iid, "A dot field takes a marker symbol.");
                return r->setDotSymbol(index_, marker.get());
            }
            break;
        }
        throw kv::com::ComError(E_INVALIDARG, ILegendSymbol::iid, "The legend row's class is gone.");
    }
    bool drawSwatch(QPainter* painter, const QRect& rect) override
    {
        return drawSymbolSwatch(symbol().get(), painter, QRectF(rect).adjusted(1, 1, -1, -1));
    }

private:
    // A counted reference, so the renderer stays alive for as long as a row does.
    ComPtr<IUnknown> renderer_;
    Slot slot_;
    // Position in the renderer at the time the rows were built. If classes are inserted or
    // removed, the row follows the position, not the class, so rows should be built again after
    // such a change.
    int32_t index_;
};

template <class Row, class... Args>
void add(LegendRows& rows, Args&&... args)
{
    // Rows are stored by their ILegendItem interface; callers query for the symbol, label or
    // colour interface to learn what a row can do. The "template" keyword is needed because the
    // type depends on Row.
    rows.push_back(kv::com::make<Row>(std::forward<Args>(args)...).template query<ILegendItem>());
}

std::string bandName(int32_t band) { return "Band_" + std::to_string(band); }

}  // namespace

// Returns false without painting when there is no symbol or painter, or when a side is under 1.
// Rows shrink their rectangle by 1 on each side first, so a swatch 2 wide ends at 0 and is
// skipped, while one 3 wide still draws.
bool drawSymbolSwatch(ISymbol* symbol, QPainter* painter, const QRectF& rect)
{
    if (!symbol || !painter || rect.width() < 1 || rect.height() < 1) return false;
    // A copy draws the swatch: the symbol itself may be drawing a map at the
    // same time (its painter, sprite and point factor belong to that drawing).
    ComPtr<ISymbol> drawn(symbol);
    // A symbol that cannot be copied, or whose copy is not a symbol, is drawn directly.
    if (auto copier = kv::com::query<IObjectCopy>(symbol))
        if (auto copy = kv::com::query<ISymbol>(copier->Copy().get())) drawn = copy;
    // Save and restore keep the clip and the antialiasing hint from affecting what the caller
    // paints next.
    painter->save();
    // Within the clip of the page, band or strip that draws the legend.
    painter->setClipRect(rect, Qt::IntersectClip);
    painter->setRenderHint(QPainter::Antialiasing);
    drawn->drawPreview(painter, rect);
    painter->restore();
    return true;
}

// Draws with the symbol itself, not a copy as the swatch does, so the symbol must not be in use by
// another drawing meanwhile. A path needs at least two points.
bool drawSymbolAlongPath(ISymbol* symbol, QPainter* painter, const QPolygonF& path)
{
    if (!symbol || !painter || path.size() < 2) return false;
    auto display = kv::com::make<PreviewDisplay>();
    // Symbols draw to a display, so the caller's painter is lent to a temporary one for this call.
    display->lend(painter, 1.0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Pixel corners to pixel centres, so that thin strokes along whole pixels stay sharp.
    painter->translate(0.5, 0.5);
    // The draw call takes an array of point counts, one per part; the whole path is a single part
    // here.
    const int32_t count = static_cast<int32_t>(path.size());
    symbol->setupDraw(display.get());
    try {
        symbol->draw(path.constData(), &count, 1);
    } catch (...) {
        // The symbol is reset and the painter restored before the exception goes on; otherwise the
        // symbol would stay set up for a display that ends with this call, and the caller's
        // painter would keep the half-pixel shift.
        symbol->resetDraw();
        painter->restore();
        throw;
    }
    symbol->resetDraw();
    painter->restore();
    return true;
}

// The first interface that matches decides, so a renderer supporting several is treated as the
// earliest one tested. One that matches none, or null, gives no rows.
LegendRows featureLegendRows(IUnknown* renderer)
{
    LegendRows rows;
    using Slot = SymbolRow::Slot;
    if (kv::com::query<ISimpleRenderer>(renderer)) {
        add<SymbolRow>(rows, renderer, Slot::Simple, 0);
    } else if (auto u = kv::com::query<IUniqueValueRenderer>(renderer)) {
        // The default class comes before the field heading and appears only when it is switched on
        // and has a symbol. With three values that makes five rows: default, heading, three
        // values.
        if (u->useDefaultSymbol() && u->defaultSymbol()) add<SymbolRow>(rows, renderer, Slot::UniqueDefault, 0);
        add<HeadingRow>(rows, u->field());
        for (int32_t i = 0; i < u->valueCount(); ++i) add<SymbolRow>(rows, renderer, Slot::UniqueValue, i);
    } else if (auto b = kv::com::query<IClassBreaksRenderer>(renderer)) {
        add<HeadingRow>(rows, b->field());
        for (int32_t i = 0; i < b->breakCount(); ++i) add<SymbolRow>(rows, renderer, Slot::Break, i);
    } else if (auto c = kv::com::query<IChartRenderer>(renderer)) {
        // Chart and dot density rows already carry field names, so they get no heading.
        for (int32_t i = 0; i < c->fieldCount(); ++i) add<SymbolRow>(rows, renderer, Slot::ChartField, i);
    } else if (auto d = kv::com::query<IDotDensityRenderer>(renderer)) {
        for (int32_t i = 0; i < d->fieldCount(); ++i) add<SymbolRow>(rows, renderer, Slot::DotField, i);
    }
    return rows;
}

// The band information serves only the stretch range and the lower end of a classified legend's
// first row; the other kinds are described by the renderer alone.
LegendRows rasterLegendRows(IUnknown* renderer, const std::vector<RasterBandInfo>& bands)
{
    LegendRows rows;
    auto raster = kv::com::query<IRasterRenderer>(renderer);
    if (!raster) return rows;
    if (kv::com::query<IRasterRGBRenderer>(renderer)) {
        // Colours hold red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue. The label
        // carries the band number as the renderer gives it: band 3 shown as red reads "Red:
        // Band_3".
        add<ColorRow>(rows, "Red: " + bandName(raster->band(0)), 0x0000FFu);
        add<ColorRow>(rows, "Green: " + bandName(raster->band(1)), 0x00FF00u);
        add<ColorRow>(rows, "Blue: " + bandName(raster->band(2)), 0xFF0000u);
    } else if (auto s = kv::com::query<IRasterStretchRenderer>(renderer)) {
        double low = 0, high = 255;
        s->stretchRange(bands, &low, &high);
        add<HeadingRow>(rows, "Value");
        // High is listed above low, each with the colour at its end of the ramp.
        add<ColorRow>(rows, "High : " + number(high), s->toColor());
        add<ColorRow>(rows, "Low : " + number(low), s->fromColor());
    } else if (auto v = kv::com::query<IRasterValueRenderer>(renderer)) {
        for (int32_t i = 0; i < v->valueCount(); ++i) {
            const std::string label = v->valueLabel(i);
            add<ColorRow>(rows, label.empty() ? kv::com::doubleToChars(v->value(i)) : label, v->valueColor(i));
        }
        // kNoColor marks a renderer without a colour for the remaining values, and then the row is
        // left out.
        if (v->defaultColor() != kNoColor)
            add<ColorRow>(rows, v->defaultLabel().empty() ? std::string("<all other values>") : v->defaultLabel(),
                          v->defaultColor());
    } else if (auto c = kv::com::query<IRasterClassifyRenderer>(renderer)) {
        const int32_t band = raster->band(0);
        // Band numbers start at 1 and the vector at 0, so band 3 needs at least three entries and
        // reads bands[2]. An unknown band must not be used as an index.
        const bool known = band >= 1 && static_cast<size_t>(band) <= bands.size();
        for (int32_t i = 0; i < c->classCount(); ++i) {
            const double high = c->classBreak(i);
            std::string label;
            // Later rows start at the previous break: breaks 10 and 20 give "10 - 20" for the
            // second. The first row uses the lowest break if one is set, then the band's minimum,
            // and with neither says only "up to 10". The minimum is capped at the break, so a band
            // starting at 50 reads "10 - 10" and not "50 - 10".
            if (i > 0) label = number(c->classBreak(i - 1)) + " - " + number(high);
            // Cells below a lowest break are in no class: the first row starts there.
            else if (c->lowestBreak() != std::numeric_limits<double>::lowest())
                label = number(c->lowestBreak()) + " - " + number(high);
            else if (known)
                label = number(std::min(bands[band - 1].minimum, high)) + " - " + number(high);
            else
                label = "up to " + number(high);
            // A label set on the class replaces the computed range.
            if (std::string own = c->classLabel(i); !own.empty()) label = std::move(own);
            add<ColorRow>(rows, label, c->classColor(i));
        }
    }
    return rows;
}

}  // namespace kv::engine
