/*
 * Draws each feature as a pie, a bar chart or a field of dots sized by its attribute values. A
 * renderer owns one mark, a symbol that it reuses for every feature. The calls go in order:
 * prepare resolves field names to indexes and copies the symbols into the mark, setupDraw readies
 * those symbols for a display, then symbolFor loads one feature's numbers and arms the mark, and
 * draw spends them. Because the mark is shared, a feature has to be drawn before symbolFor is
 * called for the next one. Changed fields or symbols reach the mark only through another prepare.
 */
#include "engine/carto/ChartRenderers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>

#include "engine/carto/CartoXml.h"
#include "engine/data/FieldValue.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComPtr;

namespace {

// A chart or a dot field never draws larger than this many pixels across,
// whatever a value or a stored size says.
constexpr double kMaxChartPixels = 4096;
// Dots drawn for one feature at most: a tiny dot value must not stall a map.
constexpr int64_t kMaxDots = 100000;
// Tries to place one dot inside an area before the dot is given up.
constexpr int kDotTries = 32;

// Reads a field as a finite number. A negative index, which prepare stores for an unused field,
// counts as 0, and so does a value that is not a number, is NaN or is infinite, so the drawing
// arithmetic starts from finite input.
double numberOf(IFeature* f, int32_t index)
{
    if (index < 0) return 0;
    const std::optional<double> v = toNumber(f->value(index));
    return v && std::isfinite(*v) ? *v : 0;
}

// The value divided by the divisor; 0 when the divisor is 0.
double normalised(double value, IFeature* f, int32_t divisorIndex)
{
    // A negative index means that no normalisation is set, and the value passes unchanged.
    if (divisorIndex < 0) return value;
    const double d = numberOf(f, divisorIndex);
    return d == 0 ? 0 : value / d;
}

// Tells an area from a line by its points alone. Four is the smallest count, a triangle with its
// first point repeated at the end.
bool closedRing(const QPointF* pts, int32_t count) { return count >= 4 && pts[0] == pts[count - 1]; }

// Where a chart of a shape stands: the centroid of an area's first ring, the
// middle of the extent of anything else.
QPointF anchorOf(const QPointF* pts, int32_t count)
{
    // The shoelace sum: a is twice the signed area, so the centroid divides by 3a. For the square
    // (0,0) (2,0) (2,2) (0,2), a is 8 and cx is 24, giving x = 24 / 24 = 1. The sign cancels out,
    // so the ring may run either way.
    if (closedRing(pts, count)) {
        double a = 0, cx = 0, cy = 0;
        for (int32_t i = 0; i + 1 < count; ++i) {
            const double c = pts[i].x() * pts[i + 1].y() - pts[i + 1].x() * pts[i].y();
            a += c;
            cx += (pts[i].x() + pts[i + 1].x()) * c;
            cy += (pts[i].y() + pts[i + 1].y()) * c;
        }
        // A ring with almost no area would divide by nearly zero; it falls through to the middle
        // of its extent.
        if (std::abs(a) > 1e-9) return {cx / (3 * a), cy / (3 * a)};
    }
    double minx = pts[0].x(), maxx = minx, miny = pts[0].y(), maxy = miny;
    for (int32_t i = 1; i < count; ++i) {
        minx = std::min(minx, pts[i].x());
        maxx = std::max(maxx, pts[i].x());
        miny = std::min(miny, pts[i].y());
        maxy = std::max(maxy, pts[i].y());
    }
    return {(minx + maxx) / 2, (miny + maxy) / 2};
}

// Even-odd test: counts the edges that a ray from p to the right crosses, over all rings together.
// A point in a hole crosses the outer ring once and the hole once, so it ends up outside. The
// rings lie one after another in pts, with their lengths in counts.
bool insideRings(const QPointF& p, const QPointF* pts, const int32_t* counts, int32_t parts)
{
    bool in = false;
    for (int32_t r = 0; r < parts; ++r) {
        const int32_t n = counts[r];
        for (int32_t i = 0, j = n - 1; i < n; j = i++) {
            const QPointF& a = pts[i];
            const QPointF& b = pts[j];
            // One end must lie above p and the other not, so a corner shared by two edges is not
            // counted twice. Horizontal edges fail this test, which also keeps the division below
            // from dividing by zero.
            if ((a.y() > p.y()) != (b.y() > p.y()) &&
                p.x() < (b.x() - a.x()) * (p.y() - a.y()) / (b.y() - a.y()) + a.x())
                in = !in;
        }
        pts += n;
    }
    return in;
}

// Symbols are optional in both marks, so these two helpers skip an empty pointer.
template <class Symbol>
void setup(const ComPtr<Symbol>& s, IDisplay* display)
{
    if (s) s->setupDraw(display);
}

template <class Symbol>
void reset(const ComPtr<Symbol>& s)
{
    if (s) s->resetDraw();
}

}  // namespace

// The mark a chart renderer hands out: it holds the values of the feature
// being drawn and draws them once, at the anchor of the first part given.
class ChartMark : public kv::com::ComObject<ISymbol> {
public:
    // The settings that stay the same from feature to feature; ChartRenderer::prepare fills them.
    // fills runs parallel to values, and an empty entry leaves its slice or bar without a fill.
    struct Look {
        int32_t kind = kChartPie;
        double barWidth = 6, barGap = 0, startAngle = 90;
        std::vector<ComPtr<IFillSymbol>> fills;
        ComPtr<ILineSymbol> outline;
        ComPtr<IFillSymbol> background;
    };
    Look look;
    // This and the members down to armed belong to one feature and are set by
    // ChartRenderer::symbolFor.
    std::vector<double> values;
    double size = 0;     // points
    double scale = 0;    // bars: points per unit of value; 0 = by the largest bar
    // Set by symbolFor and cleared by the first draw that has points, so further draw calls for
    // the same feature add no second chart.
    bool armed = false;

    uint32_t color() override { return kNoColor; }
    void setColor(uint32_t) override {}
    // Has to run before draw: it fetches the pixels per point that turn sizes and bar widths into
    // pixels, and readies the nested symbols for the same display. Without a display one point
    // counts as one pixel.
    void setupDraw(IDisplay* display) override
    {
        painter_ = display ? display->painter() : nullptr;
        ptpx_ = display ? display->pointsToPixels() : 1;
        for (auto& f : look.fills) setup(f, display);
        setup(look.outline, display);
        setup(look.background, display);
    }
    void resetDraw() override
    {
        for (auto& f : look.fills) reset(f);
        reset(look.outline);
        reset(look.background);
        painter_ = nullptr;
    }
    void draw(const QPointF* pts, const int32_t* counts, int32_t parts) override
    {
        if (!armed || parts <= 0 || counts[0] <= 0) return;
        armed = false;
        // Only an area gets the background, and it gets all its parts, so holes stay open. It is
        // drawn first and lies under the chart.
        if (look.background && closedRing(pts, counts[0])) look.background->draw(pts, counts, parts);
        if (counts[0] == 1) {
            // Points: a chart at every point.
            int32_t n = 0;
            for (int32_t i = 0; i < parts; ++i) n += counts[i];
            for (int32_t i = 0; i < n; ++i) drawAt(pts[i]);
        } else {
            // A line or an area gets a single chart, placed by its first part alone.
            drawAt(anchorOf(pts, counts[0]));
        }
    }
    void drawPreview(QPainter*, const QRectF&) override {}

    // Pixels of a chart at the anchor.
    void drawAt(const QPointF& c)
    {
        const double px = std::min(size * ptpx_, kMaxChartPixels);
        // Written as a negation so that NaN is turned away along with zero and negative sizes,
        // which a size field can deliver.
        if (!(px > 0)) return;
        // The size is the diameter of a pie but the full height of bars.
        if (look.kind == kChartPie)
            drawPie(c, px / 2);
        else
            drawBars(c, px);
    }

private:
    void drawPart(IFillSymbol* fill)
    {
        const int32_t n = static_cast<int32_t>(ring_.size());
        if (fill && n > 2) fill->draw(ring_.constData(), &n, 1);
    }
    void outlineRing()
    {
        const int32_t n = static_cast<int32_t>(ring_.size());
        if (look.outline && n > 1) look.outline->draw(ring_.constData(), &n, 1);
    }
    // Each slice takes its share of 360 degrees, with negative values counted as 0. Values 1 and 3
    // with a start angle of 90 give sweeps of 90 and 270: the first slice runs from the top to the
    // right, because the angle decreases and the slices go clockwise.
    void drawPie(const QPointF& c, double radius)
    {
        double total = 0;
        for (double v : values) total += std::max(v, 0.0);
        if (!(total > 0)) return;
        // Device y grows downwards: counter-clockwise on the page is -y.
        double angle = look.startAngle;
        const double step = 5;
        for (size_t i = 0; i < values.size(); ++i) {
            const double sweep = 360 * std::max(values[i], 0.0) / total;
            if (sweep <= 0) continue;
            ring_.clear();
            ring_.append(c);
            // The arc is split into chords of at most 5 degrees: a sweep of 90 takes 18, a sweep
            // of 7 takes two of 3.5. The ends are exact, so neighbouring slices meet without a
            // gap.
            const int steps = std::max(1, static_cast<int>(std::ceil(sweep / step)));
            for (int s = 0; s <= steps; ++s) {
                const double a = (angle - sweep * s / steps) * std::numbers::pi / 180;
                ring_.append(QPointF(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a)));
            }
            ring_.append(c);
            drawPart(i < look.fills.size() ? look.fills[i].get() : nullptr);
            angle -= sweep;
        }
        if (look.outline) {
            ring_.clear();
            // Seventy-two steps of 5 degrees bring the circle back to its start. It is drawn after
            // the slices so that no fill covers it, and it puts no lines between them.
            for (int s = 0; s <= 72; ++s) {
                const double a = s * 5 * std::numbers::pi / 180;
                ring_.append(QPointF(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a)));
            }
            outlineRing();
        }
    }
    // Leaves a closed ring in ring_, the first corner repeated, for drawPart and outlineRing to
    // use.
    void rect(double left, double top, double right, double bottom)
    {
        ring_.clear();
        ring_ << QPointF(left, top) << QPointF(right, top) << QPointF(right, bottom) << QPointF(left, bottom)
              << QPointF(left, top);
    }
    // Draws bars from a baseline at c.y. Each height is value * perUnit * height, so perUnit is
    // the share of the full height that one unit of value takes.
    void drawBars(const QPointF& c, double height)
    {
        const size_t n = values.size();
        if (n == 0) return;
        double perUnit = scale;
        if (!(perUnit > 0)) {
            // No maximum: the largest value of this chart reaches the full height.
            double largest = 0;
            // Side-by-side bars are scaled by the largest absolute value: 2 and -4 with a height
            // of 40 give 20 up and 40 down. Stacked bars start from 0 here and are scaled by the
            // sum of the positive values.
            for (double v : values) largest = std::max(largest, look.kind == kChartStacked ? 0.0 : std::abs(v));
            if (look.kind == kChartStacked)
                for (double v : values) largest += std::max(v, 0.0);
            if (!(largest > 0)) return;
            perUnit = 1 / largest;
        }
        // At least one pixel wide, so a bar width of 0 still shows.
        const double w = std::clamp(look.barWidth * ptpx_, 1.0, kMaxChartPixels);
        const double gap = std::clamp(look.barGap * ptpx_, 0.0, kMaxChartPixels);
        const double bound = kMaxChartPixels;
        if (look.kind == kChartStacked) {
            double bottom = c.y();
            const double left = c.x() - w / 2;
            for (size_t i = 0; i < n; ++i) {
                // With a maximum set, a larger value makes its segment taller than the chart
                // height; only the pixel limit cuts it.
                const double h = std::clamp(std::max(values[i], 0.0) * perUnit * height, 0.0, bound);
                if (h <= 0) continue;
                rect(left, bottom - h, left + w, bottom);
                drawPart(i < look.fills.size() ? look.fills[i].get() : nullptr);
                outlineRing();
                // Device y grows downwards, so subtracting puts the next segment on top of this
                // one.
                bottom -= h;
            }
            return;
        }
        // Centres the whole group on the anchor: three bars of 6 with gaps of 2 are 22 wide and
        // start 11 to the left. The early return for n == 0 keeps the unsigned n - 1 from
        // wrapping.
        double left = c.x() - (n * w + (n - 1) * gap) / 2;
        for (size_t i = 0; i < n; ++i, left += w + gap) {
            const double h = std::clamp(values[i] * perUnit * height, -bound, bound);
            // A zero bar draws nothing, yet the loop still advances left, so the other bars keep
            // their places.
            if (h == 0) continue;
            // A positive bar spans from c.y - h to the baseline, a negative one from the baseline
            // downwards; top stays the smaller y in both cases.
            rect(left, c.y() - std::max(h, 0.0), left + w, c.y() - std::min(h, 0.0));
            drawPart(i < look.fills.size() ? look.fills[i].get() : nullptr);
            outlineRing();
        }
    }

    QPainter* painter_ = nullptr;
    double ptpx_ = 1;
    // Working space for the outline being built; each shape overwrites the last one.
    QPolygonF ring_;
};

// The mark a dot-density renderer hands out: the dot counts of the feature
// being drawn, scattered over the first area given the same way every time.
class DotMark : public kv::com::ComObject<ISymbol> {
public:
    // Parallel to counts: entry i is the symbol and the number of dots of field i.
    std::vector<ComPtr<IMarkerSymbol>> dots;
    ComPtr<IFillSymbol> background;
    std::vector<int64_t> counts;
    uint32_t seed = 1;
    bool armed = false;

    uint32_t color() override { return kNoColor; }
    void setColor(uint32_t) override {}
    void setupDraw(IDisplay* display) override
    {
        for (auto& d : dots) setup(d, display);
        setup(background, display);
    }
    void resetDraw() override
    {
        for (auto& d : dots) reset(d);
        reset(background);
    }
    void draw(const QPointF* pts, const int32_t* ringCounts, int32_t parts) override
    {
        // Dots need an area to fall in. For a first part that is not a closed ring the mark draws
        // nothing and stays armed.
        if (!armed || parts <= 0 || !closedRing(pts, ringCounts[0])) return;
        armed = false;
        if (background) background->draw(pts, ringCounts, parts);
        int32_t total = 0;
        for (int32_t r = 0; r < parts; ++r) total += ringCounts[r];
        double minx = pts[0].x(), maxx = minx, miny = pts[0].y(), maxy = miny;
        // The extent covers all the parts, so every island can receive dots.
        for (int32_t i = 1; i < total; ++i) {
            minx = std::min(minx, pts[i].x());
            maxx = std::max(maxx, pts[i].x());
            miny = std::min(miny, pts[i].y());
            maxy = std::max(maxy, pts[i].y());
        }
        // xorshift stays at 0 forever once its state is 0, so that seed is replaced.
        uint32_t state = seed ? seed : 1;
        auto next = [&state] {
            // xorshift: the same feature gets the same dots in every drawing.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // The low 24 bits divided by 2^24 give a number from 0 up to but not including 1.
            return (state & 0xFFFFFF) / double(0x1000000);
        };
        // The random sequence runs on from field to field, so two fields with equal counts do not
        // get their dots on the same spots.
        for (size_t f = 0; f < dots.size() && f < counts.size(); ++f) {
            placed_.clear();
            for (int64_t d = 0; d < counts[f]; ++d) {
                // Points are thrown into the extent until one hits the area. If the area fills a
                // tenth of its extent, all 32 tries miss in about 3 of 100 cases, so a thin shape
                // can show slightly fewer dots than its count.
                for (int t = 0; t < kDotTries; ++t) {
                    const QPointF p(minx + next() * (maxx - minx), miny + next() * (maxy - miny));
                    if (insideRings(p, pts, ringCounts, parts)) {
                        placed_.append(p);
                        break;
                    }
                }
            }
            const int32_t n = static_cast<int32_t>(placed_.size());
            // All dots of one field go out as a single part; later fields are drawn over earlier
            // ones.
            if (dots[f] && n > 0) dots[f]->draw(placed_.constData(), &n, 1);
        }
    }
    void drawPreview(QPainter*, const QRectF&) override {}

private:
    QPolygonF placed_;
};

// Fields.

template <class Symbol>
typename SymbolFields<Symbol>::Field& SymbolFields<Symbol>::at(int32_t index, const IID& iid)
{
    // iid is the interface named in the error, since chart and dot renderers share this code.
    if (index < 0 || index >= count())
        throw kv::com::ComError(E_INVALIDARG, iid, "Field " + std::to_string(index) + " is out of range.");
    return fields[static_cast<size_t>(index)];
}

template <class Symbol>
std::string SymbolFields<Symbol>::names() const
{
    std::string out;
    for (const Field& f : fields) {
        if (!out.empty()) out += ',';
        out += f.name;
    }
    return out;
}

// Keeps the fields in order. A field without a symbol gets no <Symbol> child, and load gives it
// back as an empty pointer.
template <class Symbol>
void SymbolFields<Symbol>::save(pugi::xml_node e) const
{
    pugi::xml_node list = e.append_child("Fields");
    for (const Field& f : fields) {
        pugi::xml_node n = list.append_child("Field");
        n.append_attribute("name") = f.name.c_str();
        cartoxml::saveChild(n, "Symbol", f.symbol.get());
    }
}

// Returns a new list instead of changing the object, so a renderer can read everything first and
// replace its fields afterwards.
template <class Symbol>
auto SymbolFields<Symbol>::load(pugi::xml_node e) -> std::vector<Field>
{
    std::vector<Field> out;
    for (pugi::xml_node n : e.child("Fields").children("Field")) {
        if (!n.attribute("name")) cartoxml::fail("<Field> of <" + std::string(e.name()) + "> lacks its name.");
        out.push_back({n.attribute("name").value(), cartoxml::loadChildAs<Symbol>(n, "Symbol")});
    }
    return out;
}

// The member templates are defined in this source file, so other sources can link only against the
// two kinds instantiated here. Another symbol type needs its own line.
template struct SymbolFields<IFillSymbol>;
template struct SymbolFields<IMarkerSymbol>;

// Charts.

ChartRenderer::ChartRenderer() : mark_(kv::com::make<ChartMark>()) {}
// Defined here because ChartMark is a complete type only in this file.
ChartRenderer::~ChartRenderer() = default;

void ChartRenderer::setChartKind(int32_t kind)
{
    // The range check relies on the chart kinds being consecutive numbers from kChartPie to
    // kChartStacked.
    if (kind < kChartPie || kind > kChartStacked)
        throw kv::com::ComError(E_INVALIDARG, IChartRenderer::iid, "A chart is a pie, bars or a stacked bar.");
    kind_ = kind;
    dirty_ = true;
}

void ChartRenderer::setFieldSymbol(int32_t index, IFillSymbol* symbol)
{
    fields_.at(index, IChartRenderer::iid).symbol = symbol;
    dirty_ = true;
}

// Until the next prepare the field count differs from the resolved indexes, and symbolFor returns
// nothing.
void ChartRenderer::addField(const std::string& name, IFillSymbol* symbol)
{
    fields_.fields.push_back({name, ComPtr<IFillSymbol>(symbol)});
    dirty_ = true;
}

void ChartRenderer::removeAllFields()
{
    fields_.fields.clear();
    dirty_ = true;
}

namespace {
// Shared by the setters for sizes and widths; 0 is allowed, while NaN, infinity and negative
// numbers raise E_INVALIDARG.
double checkedPoints(double v, const IID& iid, const char* what)
{
    if (!std::isfinite(v) || v < 0)
        throw kv::com::ComError(E_INVALIDARG, iid, std::string(what) + " must be a number of points, 0 or more.");
    return v;
}
}  // namespace

void ChartRenderer::setChartSize(double points)
{
    size_ = checkedPoints(points, IChartRenderer::iid, "The chart size");
    dirty_ = true;
}

void ChartRenderer::setSizeMode(int32_t mode)
{
    if (mode < kChartSizeFixed || mode > kChartSizeByField)
        throw kv::com::ComError(E_INVALIDARG, IChartRenderer::iid, "Unknown chart size mode.");
    sizeMode_ = mode;
    dirty_ = true;
}

// Zero or a negative number means that no maximum is set: bars then scale to their own largest
// value, and a pie sized by its sum keeps the chart size.
void ChartRenderer::setMaximumValue(double value)
{
    if (!std::isfinite(value))
        throw kv::com::ComError(E_INVALIDARG, IChartRenderer::iid, "The maximum value must be a finite number.");
    maximum_ = value;
    dirty_ = true;
}

void ChartRenderer::setSizeField(const std::string& name)
{
    sizeField_ = name;
    dirty_ = true;
}

void ChartRenderer::setNormalizationField(const std::string& name)
{
    normalization_ = name;
    dirty_ = true;
}

void ChartRenderer::setBarWidth(double points)
{
    barWidth_ = checkedPoints(points, IChartRenderer::iid, "The bar width");
    dirty_ = true;
}

void ChartRenderer::setBarGap(double points)
{
    barGap_ = checkedPoints(points, IChartRenderer::iid, "The bar gap");
    dirty_ = true;
}

void ChartRenderer::setStartAngle(double degrees)
{
    if (!std::isfinite(degrees))
        throw kv::com::ComError(E_INVALIDARG, IChartRenderer::iid, "The start angle must be a finite number.");
    startAngle_ = degrees;
    dirty_ = true;
}

void ChartRenderer::setChartOutline(ILineSymbol* line)
{
    outline_ = line;
    dirty_ = true;
}

void ChartRenderer::setBackgroundSymbol(IFillSymbol* fill)
{
    background_ = fill;
    dirty_ = true;
}

// Names the fields that symbolFor will read, joined by commas. A name used in two roles appears
// twice.
std::string ChartRenderer::requiredFields()
{
    std::string out = fields_.names();
    auto add = [&out](const std::string& name) {
        if (name.empty()) return;
        if (!out.empty()) out += ',';
        out += name;
    };
    // A size field left over from another mode is not asked for.
    if (sizeMode_ == kChartSizeByField) add(sizeField_);
    add(normalization_);
    return out;
}

// Has to run before symbolFor, and again after a change to fields, symbols or bar settings: it
// resolves the names against this feature class and copies the look into the mark.
void ChartRenderer::prepare(IFeatureClass* fc)
{
    fieldIndexes_.clear();
    for (auto& f : fields_.fields) fieldIndexes_.push_back(resolveField(fc, f.name));
    sizeIndex_ = sizeMode_ == kChartSizeByField ? resolveField(fc, sizeField_) : -1;
    normalizationIndex_ = normalization_.empty() ? -1 : resolveField(fc, normalization_);
    auto& look = mark_->look;
    look.kind = kind_;
    look.barWidth = barWidth_;
    look.barGap = barGap_;
    look.startAngle = startAngle_;
    look.fills.clear();
    for (auto& f : fields_.fields) look.fills.push_back(f.symbol);
    look.outline = outline_;
    look.background = background_;
    // One slot for each field, so that symbolFor can write by index.
    mark_->values.assign(fields_.fields.size(), 0.0);
}

ISymbol* ChartRenderer::symbolFor(IFeature* f)
{
    // The counts differ when fields were added or removed since prepare; the indexes would then no
    // longer match the fields.
    if (!f || fieldIndexes_.size() != fields_.fields.size()) return nullptr;
    ChartMark& m = *mark_;
    double sum = 0;
    for (size_t i = 0; i < fieldIndexes_.size(); ++i) {
        m.values[i] = normalised(numberOf(f, fieldIndexes_[i]), f, normalizationIndex_);
        sum += m.values[i];
    }
    // The share of the chart height for one unit: with a maximum of 50 and a size of 32 points, a
    // value of 25 gives a bar of 16 points. A scale of 0 tells drawBars to find the largest value
    // itself.
    m.scale = kind_ != kChartPie && maximum_ > 0 ? 1 / maximum_ : 0;
    switch (sizeMode_) {
    // The diameter grows in proportion to the sum: size 40, maximum 200 and sum 50 give 10 points.
    // Bars keep the plain size in this mode.
    case kChartSizeBySum: m.size = kind_ == kChartPie && maximum_ > 0 ? size_ * sum / maximum_ : size_; break;
    // The field's value, normalised like the others, is taken directly as points; 0 or less draws
    // no chart.
    case kChartSizeByField: m.size = normalised(numberOf(f, sizeIndex_), f, normalizationIndex_); break;
    default: m.size = size_; break;
    }
    m.armed = true;
    // The pointer stays owned by the renderer, and the next call overwrites the values behind it.
    return mark_.get();
}

// The mark alone is enough, since it passes setupDraw and resetDraw on to its fills, outline and
// background.
std::vector<ComPtr<ISymbol>> ChartRenderer::symbols() { return {mark_.query<ISymbol>()}; }

void ChartRenderer::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    e.append_attribute("kind") = kind_;
    cartoxml::writeDouble(e, "size", size_);
    e.append_attribute("sizeMode") = sizeMode_;
    cartoxml::writeDouble(e, "maximum", maximum_);
    e.append_attribute("sizeField") = sizeField_.c_str();
    e.append_attribute("normalization") = normalization_.c_str();
    cartoxml::writeDouble(e, "barWidth", barWidth_);
    cartoxml::writeDouble(e, "barGap", barGap_);
    cartoxml::writeDouble(e, "startAngle", startAngle_);
    cartoxml::saveChild(e, "Outline", outline_.get());
    cartoxml::saveChild(e, "Background", background_.get());
    fields_.save(e);
    // Cleared last, so a save that throws leaves the renderer marked as changed.
    dirty_ = false;
}

void ChartRenderer::Load(pugi::xml_node e)
{
    // The stored objects are loaded before any member changes, so one that fails to load leaves
    // the renderer as it was.
    auto fields = SymbolFields<IFillSymbol>::load(e);
    auto outline = cartoxml::loadChildAs<ILineSymbol>(e, "Outline");
    auto background = cartoxml::loadChildAs<IFillSymbol>(e, "Background");
    // Through the setters: a file gets the same checks as a caller.
    setChartKind(cartoxml::readInt(e, "kind", kChartPie));
    setChartSize(cartoxml::readDouble(e, "size", 32));
    setSizeMode(cartoxml::readInt(e, "sizeMode", kChartSizeFixed));
    setMaximumValue(cartoxml::readDouble(e, "maximum", 0));
    setBarWidth(cartoxml::readDouble(e, "barWidth", 6));
    setBarGap(cartoxml::readDouble(e, "barGap", 0));
    setStartAngle(cartoxml::readDouble(e, "startAngle", 90));
    sizeField_ = cartoxml::readText(e, "sizeField");
    normalization_ = cartoxml::readText(e, "normalization");
    outline_ = outline;
    background_ = background;
    fields_.fields = std::move(fields);
    // The setters above have marked the renderer as changed; a freshly loaded one matches its
    // document.
    dirty_ = false;
}

// Dot density.

DotDensityRenderer::DotDensityRenderer() : mark_(kv::com::make<DotMark>()) {}
DotDensityRenderer::~DotDensityRenderer() = default;

void DotDensityRenderer::setDotSymbol(int32_t index, IMarkerSymbol* symbol)
{
    fields_.at(index, IDotDensityRenderer::iid).symbol = symbol;
    dirty_ = true;
}

void DotDensityRenderer::addField(const std::string& name, IMarkerSymbol* symbol)
{
    fields_.fields.push_back({name, ComPtr<IMarkerSymbol>(symbol)});
    dirty_ = true;
}

void DotDensityRenderer::removeAllFields()
{
    fields_.fields.clear();
    dirty_ = true;
}

// symbolFor divides by this value, so 0 is refused as well as negative and non-finite numbers.
void DotDensityRenderer::setDotValue(double value)
{
    if (!std::isfinite(value) || value <= 0)
        throw kv::com::ComError(E_INVALIDARG, IDotDensityRenderer::iid, "The dot value must be a number above 0.");
    dotValue_ = value;
    dirty_ = true;
}

void DotDensityRenderer::setBackgroundSymbol(IFillSymbol* fill)
{
    background_ = fill;
    dirty_ = true;
}

std::string DotDensityRenderer::requiredFields() { return fields_.names(); }

// Has to run before symbolFor, and again after fields or symbols change. dots and counts get one
// entry for each field, in the same order as the indexes.
void DotDensityRenderer::prepare(IFeatureClass* fc)
{
    fieldIndexes_.clear();
    for (auto& f : fields_.fields) fieldIndexes_.push_back(resolveField(fc, f.name));
    mark_->dots.clear();
    for (auto& f : fields_.fields) mark_->dots.push_back(f.symbol);
    mark_->background = background_;
    mark_->counts.assign(fields_.fields.size(), 0);
}

ISymbol* DotDensityRenderer::symbolFor(IFeature* f)
{
    if (!f || fieldIndexes_.size() != fields_.fields.size()) return nullptr;
    DotMark& m = *mark_;
    // One budget for the whole feature, used up in field order: with 90000 dots for the first
    // field and 30000 for the second, the second gets the remaining 10000.
    int64_t left = kMaxDots;
    for (size_t i = 0; i < fieldIndexes_.size(); ++i) {
        // Only whole dots count: a value of 250 with a dot value of 100 gives 2. Negative values
        // give none.
        const double dots = std::floor(std::max(numberOf(f, fieldIndexes_[i]), 0.0) / dotValue_);
        // The limit is compared as a double first, because casting a double too large for int64_t
        // is undefined.
        m.counts[i] = std::min<int64_t>(left, dots >= double(kMaxDots) ? kMaxDots : static_cast<int64_t>(dots));
        left -= m.counts[i];
    }
    // The seed depends only on the object id, which keeps the dots from changing between drawings.
    // The multiplication wraps at 32 bits and spreads neighbouring ids far apart; a result of 0 is
    // replaced in DotMark::draw.
    m.seed = static_cast<uint32_t>(f->oid()) * 2654435761u + 1;
    m.armed = true;
    return mark_.get();
}

std::vector<ComPtr<ISymbol>> DotDensityRenderer::symbols() { return {mark_.query<ISymbol>()}; }

void DotDensityRenderer::Save(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    cartoxml::writeDouble(e, "dotValue", dotValue_);
    cartoxml::saveChild(e, "Background", background_.get());
    fields_.save(e);
    dirty_ = false;
}

void DotDensityRenderer::Load(pugi::xml_node e)
{
    auto fields = SymbolFields<IMarkerSymbol>::load(e);
    auto background = cartoxml::loadChildAs<IFillSymbol>(e, "Background");
    // An absent dot value reads as 1, one dot for each unit; a stored one passes the setter's
    // check.
    setDotValue(cartoxml::readDouble(e, "dotValue", 1));
    background_ = background;
    fields_.fields = std::move(fields);
    dirty_ = false;
}

}  // namespace kv::engine
