/*
 * Turns raster cell values into colours: three bands as red, green and blue, or one band through a
 * colour ramp, an exact-value table or class breaks. For the RGB and ramp renderers, prepare must
 * run first, since it works out from the band statistics the ranges or ramp table that colorize
 * then reads. colorize takes one array per channel and writes 0xAARRGGBB pixels, with 0 for a
 * pixel that is not drawn. interpret describes a single pixel and gets its colour by sending it
 * through the same colorize, so the reported colour follows the drawn one. Save and Load carry the
 * settings through XML, and what prepare derives is not stored.
 */
#include "engine/carto/RasterRenderers.h"

#include <algorithm>
#include <cmath>

#include "engine/carto/CartoXml.h"
#include "engine/carto/ISymbol.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {
// A cell value stretched into 0..255. Stretches over extreme statistics can
// give NaN, which no cast to an integer may see.
uint32_t stretched(double v, double low, double scale)
{
    // With low 50 and scale 2.55 (the range 50..150), a value of 100 gives 127.5 and is cut to
    // 127. NaN fails both comparisons below and ends as 0.
    const double x = (v - low) * scale;
    return x >= 255.0 ? 255u : x > 0.0 ? static_cast<uint32_t>(x)
                                       : 0u;
}

// Shared by the RGB and ramp renderers; iid names the interface the error is reported for.
void checkStandardDeviations(double n, const IID& iid)
{
    // Written as !(n >= 0) so that NaN is refused too; isfinite then refuses infinity.
    if (!(n >= 0) || !std::isfinite(n)) throw kv::com::ComError(E_INVALIDARG, iid, "Must be 0 or positive.");
}
}  // namespace

// Replaces the whole curve. The points may come in any order, and an empty list clears the curve.
void StretchCurve::set(const std::vector<RasterCurvePoint>& points)
{
    // Checked before anything is changed, so a refused list leaves the old curve in place. A NaN
    // would also break the ordering that the sort and the search in apply depend on.
    for (const RasterCurvePoint& p : points)
        if (!std::isfinite(p.in) || !std::isfinite(p.out))
            throw kv::com::ComError(E_INVALIDARG, IRasterStretchCurve::iid, "A stretch curve's points must be finite numbers.");
    std::vector<RasterCurvePoint> sorted = points;
    // Stable, so points with the same input keep the order they were given in. Two such points
    // make a step: the first ends the segment on its left, the last starts the one on its right.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.in < b.in; });
    points_ = std::move(sorted);
}

// Linear interpolation between the two points around v, cut to 0..255. The curve must have at
// least one point; the colorize methods test empty() before they call this.
uint32_t StretchCurve::apply(double v) const
{
    auto clamp = [](double out) { return out >= 255.0 ? 255u : out > 0.0 ? static_cast<uint32_t>(out) : 0u; };
    // Inputs at or below the first point take its output, and so does NaN, because the test is
    // negated.
    if (!(v > points_.front().in)) return clamp(points_.front().out);
    if (!(v < points_.back().in)) return clamp(points_.back().out);
    // Here v lies strictly between the first and last inputs, so the search can return neither
    // begin nor end, and both neighbours exist. On a step, a is the last of the points with that
    // input.
    const auto next = std::upper_bound(points_.begin(), points_.end(), v,
                                       [](double x, const RasterCurvePoint& p) { return x < p.in; });
    const RasterCurvePoint& a = *(next - 1);
    const RasterCurvePoint& b = *next;
    // With points (0, 0) and (100, 255), v = 50 gives t = 0.5 and 127.5, which is cut to 127.
    const double t = b.in > a.in ? (v - a.in) / (b.in - a.in) : 0;
    return clamp(a.out + (b.out - a.out) * t);
}

void StretchCurve::save(pugi::xml_node e, int32_t channel) const
{
    // An empty curve leaves no element, and load turns a missing element back into an empty curve.
    if (points_.empty()) return;
    pugi::xml_node curve = e.append_child("Curve");
    curve.append_attribute("channel") = channel;
    for (const RasterCurvePoint& p : points_) {
        pugi::xml_node n = curve.append_child("Point");
        cartoxml::writeDouble(n, "in", p.in);
        cartoxml::writeDouble(n, "out", p.out);
    }
}

// Reads the points of one channel and replaces the curve with them, so the curve is cleared when
// the file has none for that channel.
void StretchCurve::load(pugi::xml_node e, int32_t channel)
{
    std::vector<RasterCurvePoint> points;
    for (pugi::xml_node curve : e.children("Curve")) {
        // A <Curve> without a channel reads as -1 and matches no real channel. Several elements
        // for the same channel are joined into one curve.
        if (cartoxml::readInt(curve, "channel", -1) != channel) continue;
        for (pugi::xml_node n : curve.children("Point"))
            points.push_back({cartoxml::readDouble(n, "in", 0), cartoxml::readDouble(n, "out", 0)});
    }
    // set does the checking; its error is passed on as a file error that names the element.
    try {
        set(points);
    } catch (const kv::com::ComError& error) {
        cartoxml::fail("<Curve>: " + error.text());
    }
}

// The value range to stretch: n standard deviations around the mean, or the band's full minimum to
// maximum when n or the deviation is 0.
void bandStretchRange(const RasterBandInfo& b, double n, double* low, double* high)
{
    double lo = b.minimum, hi = b.maximum;
    if (n > 0 && b.stdDev > 0) {
        // Clipped to the band's real range. For 0..255 with mean 20, deviation 20 and n = 2, the
        // low end would be -20 and stays 0, while the high end becomes 60.
        lo = std::max(lo, b.mean - n * b.stdDev);
        hi = std::min(hi, b.mean + n * b.stdDev);
    }
    *low = lo;
    *high = hi;
}

template <const CLSID& C, int N, class... I>
int32_t RasterRendererBase<C, N, I...>::checkChannel(int32_t channel)
{
    if (channel < 0 || channel >= N)
        throw kv::com::ComError(E_INVALIDARG, IRasterRenderer::iid,
                                "Channel " + std::to_string(channel) + " is out of range.");
    return channel;
}

// Bands count from 1, channels from 0. The upper end is not checked here, as the raster's band
// count is unknown; in prepare, a band the raster lacks falls back to the range 0..255.
template <const CLSID& C, int N, class... I>
void RasterRendererBase<C, N, I...>::setBand(int32_t channel, int32_t b)
{
    checkChannel(channel);
    if (b < 1) throw kv::com::ComError(E_INVALIDARG, IRasterRenderer::iid, "Bands count from 1.");
    bands_[channel] = b;
}

template <const CLSID& C, int N, class... I>
void RasterRendererBase<C, N, I...>::saveBands(pugi::xml_node e)
{
    e.append_attribute("version") = "1.0.0.0";
    // The position of a <Band> is its channel number, so the elements must stay in channel order.
    for (int i = 0; i < N; ++i) e.append_child("Band").append_attribute("index") = bands_[i];
}

template <const CLSID& C, int N, class... I>
void RasterRendererBase<C, N, I...>::loadBands(pugi::xml_node e)
{
    // Read into a local array first, so that bands_ changes only once the whole list has been
    // accepted.
    int32_t bands[N];
    int i = 0;
    for (pugi::xml_node b : e.children("Band")) {
        if (i >= N) cartoxml::fail("The raster renderer lists too many bands.");
        bands[i] = cartoxml::readInt(b, "index", 0);
        // A missing index reads as 0 and is refused here as well.
        if (bands[i] < 1) cartoxml::fail("<Band> index must be 1 or more.");
        ++i;
    }
    // No <Band> at all is accepted and leaves the current bands as they are; otherwise there must
    // be one for each channel.
    if (i != 0 && i != N) cartoxml::fail("The raster renderer lists too few bands.");
    for (int k = 0; k < i; ++k) bands_[k] = bands[k];
}

// The colour of one pixel, as 0x00BBGGRR, or kRasterNoColor when the pixel is not drawn. values
// holds one cell value per channel, in channel order.
template <const CLSID& C, int N, class... I>
uint32_t RasterRendererBase<C, N, I...>::pixelColor(const double* values)
{
    const double* channels[N];
    // colorize expects an array per channel; for one pixel, each array is a single element of
    // values.
    for (int i = 0; i < N; ++i) channels[i] = values + i;
    uint32_t argb = 0;
    // A null validity mask means that the pixel counts as valid.
    this->colorize(channels, nullptr, 1, &argb);
    // Premultiplied: an opaque colour keeps its components.
    if ((argb >> 24) == 0) return kRasterNoColor;
    // Swaps red and blue: 0xFF102030 becomes 0x302010.
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

namespace {
// interpret reads as many values as the renderer has channels, so a wrong count must be stopped
// before the array is touched.
void checkInterpretCount(int32_t count, int32_t channels)
{
    if (count != channels)
        throw kv::com::ComError(E_INVALIDARG, IRasterValueInterpreter::iid,
                                "The renderer reads " + std::to_string(channels) + " value(s) per pixel.");
}
}  // namespace

// RGB.

std::vector<RasterLabelledValue> RasterRGBRenderer::interpret(const double* values, int32_t count)
{
    checkInterpretCount(count, 3);
    // The first three entries are the raw cell values, before any stretch; the last is the colour
    // after stretch, curve and background.
    return {{kRasterValueRed, values[0]},
            {kRasterValueGreen, values[1]},
            {kRasterValueBlue, values[2]},
            {kRasterValueColor, static_cast<double>(pixelColor(values))}};
}

// Fixes a channel's range by hand. From the next prepare on it takes the place of the band
// statistics, and the standard deviations no longer matter for that channel.
void RasterRGBRenderer::setStretchRange(int32_t channel, double low, double high)
{
    checkChannel(channel);
    // Negated so that NaN is refused together with an empty or reversed range.
    if (!(high > low)) throw kv::com::ComError(E_INVALIDARG, IRasterRGBRenderer::iid, "The range must be low < high.");
    fixed_[channel] = true;
    fixedLow_[channel] = low;
    fixedHigh_[channel] = high;
}

// Works out low_ and scale_ for each channel: a fixed range first, then the band's statistics,
// then 0..255 if the raster has no such band.
void RasterRGBRenderer::prepare(const std::vector<RasterBandInfo>& bands)
{
    for (int c = 0; c < 3; ++c) {
        double lo = 0, hi = 255;
        if (fixed_[c]) {
            lo = fixedLow_[c];
            hi = fixedHigh_[c];
        } else if (bands_[c] >= 1 && static_cast<size_t>(bands_[c]) <= bands.size()) {
            bandStretchRange(bands[bands_[c] - 1], stdDevs_, &lo, &hi);
        }
        low_[c] = lo;
        // The range 50..150 gives 2.55. A band with a single value has no width; scale 0 avoids
        // the division by zero and sends its cells to 0.
        scale_[c] = hi > lo ? 255.0 / (hi - lo) : 0;
    }
}

void RasterRGBRenderer::colorize(const double* const* ch, const uint8_t* valid, int32_t n, uint32_t* out)
{
    for (int32_t i = 0; i < n; ++i) {
        if (valid && !valid[i]) {
            out[i] = 0;
            continue;
        }
        // Compared with the raw cell values, before the stretch, and all three channels must
        // match. A pixel with just one channel at the background value is drawn as usual.
        if (backgroundOn_ && ch[0][i] == backgroundValue_ && ch[1][i] == backgroundValue_ &&
            ch[2][i] == backgroundValue_) {
            out[i] = backgroundColor_ == kNoColor ? 0 : argbOf(backgroundColor_);
            continue;
        }
        uint32_t rgb[3];
        // A channel with a curve uses the curve instead of its linear range; the choice is made
        // per channel.
        for (int c = 0; c < 3; ++c)
            rgb[c] = curves_[c].empty() ? stretched(ch[c][i], low_[c], scale_[c]) : curves_[c].apply(ch[c][i]);
        // Both ways of stretching give at most 255, so the components cannot spill into each
        // other.
        out[i] = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    }
}

void RasterRGBRenderer::setStandardDeviations(double n)
{
    checkStandardDeviations(n, IRasterRGBRenderer::iid);
    stdDevs_ = n;
}

void RasterRGBRenderer::Save(pugi::xml_node e)
{
    saveBands(e);
    e.append_attribute("backgroundOn") = backgroundOn_;
    e.append_attribute("backgroundValue") = backgroundValue_;
    // Left out when no colour is set; Load reads a missing attribute as kNoColor, which keeps
    // background pixels transparent.
    if (backgroundColor_ != kNoColor) cartoxml::writeColor(e, "backgroundColor", backgroundColor_);
    if (stdDevs_ > 0) cartoxml::writeDouble(e, "standardDeviations", stdDevs_);
    for (int c = 0; c < 3; ++c) {
        // Just the ranges set by hand are stored. The others are derived again from the band
        // statistics in prepare.
        if (!fixed_[c]) continue;
        pugi::xml_node s = e.append_child("Stretch");
        s.append_attribute("channel") = c;
        cartoxml::writeDouble(s, "low", fixedLow_[c]);
        cartoxml::writeDouble(s, "high", fixedHigh_[c]);
    }
    for (int c = 0; c < 3; ++c) curves_[c].save(e, c);
}

void RasterRGBRenderer::Load(pugi::xml_node e)
{
    loadBands(e);
    backgroundOn_ = cartoxml::readBool(e, "backgroundOn", false);
    backgroundValue_ = cartoxml::readUnsigned(e, "backgroundValue", 0);
    backgroundColor_ = cartoxml::readColor(e, "backgroundColor", kNoColor);
    // Goes through the setter so that a negative or non-finite number in the file is refused.
    setStandardDeviations(cartoxml::readDouble(e, "standardDeviations", 0));
    for (pugi::xml_node s : e.children("Stretch")) {
        const int32_t c = cartoxml::readInt(s, "channel", -1);
        // Checked here so that a bad or missing channel, read as -1, is reported as a file error.
        if (c < 0 || c > 2) cartoxml::fail("<Stretch> channel must be 0..2.");
        setStretchRange(c, cartoxml::readDouble(s, "low", 0), cartoxml::readDouble(s, "high", 255));
    }
    for (int c = 0; c < 3; ++c) curves_[c].load(e, c);
}

// Stretch.

void RasterStretchRenderer::setStandardDeviations(double n)
{
    checkStandardDeviations(n, IRasterStretchRenderer::iid);
    stdDevs_ = n;
}

// Sets the stops of a ramp. An empty list goes back to the plain ramp between from_ and to_, which
// keep their present values.
void RasterStretchRenderer::setRampColors(const std::vector<uint32_t>& colorrefs)
{
    if (colorrefs.empty()) {
        rampColors_.clear();
        return;
    }
    if (colorrefs.size() < 2)
        throw kv::com::ComError(E_INVALIDARG, IRasterStretchRenderer::iid, "A ramp needs two colours or more.");
    rampColors_.clear();
    // Keeps the three colour bytes and drops the top one.
    for (uint32_t c : colorrefs) rampColors_.push_back(c & 0xFFFFFF);
    // from_ and to_ follow the ends of the ramp, so that code reading just those two still sees
    // matching colours.
    from_ = rampColors_.front();
    to_ = rampColors_.back();
}

// The range the linear stretch covers, also used by prepare. Either pointer may be null if that
// end is not wanted.
void RasterStretchRenderer::stretchRange(const std::vector<RasterBandInfo>& bands, double* low, double* high)
{
    double lo = 0, hi = 255;
    if (bands_[0] >= 1 && static_cast<size_t>(bands_[0]) <= bands.size())
        bandStretchRange(bands[bands_[0] - 1], stdDevs_, &lo, &hi);
    if (low) *low = lo;
    if (high) *high = hi;
}

// Sets the linear stretch and fills ramp_ with a colour for each stretched value 0..255, so that
// colorize needs no more than a table lookup per pixel. Changed colours or deviations take effect
// at the next prepare.
void RasterStretchRenderer::prepare(const std::vector<RasterBandInfo>& bands)
{
    double lo = 0, hi = 255;
    stretchRange(bands, &lo, &hi);
    low_ = lo;
    scale_ = hi > lo ? 255.0 / (hi - lo) : 0;
    // The stops evenly spaced over 0..255 (two stops: from and to).
    const std::vector<uint32_t> stops = rampColors_.size() >= 2 ? rampColors_ : std::vector<uint32_t>{from_, to_};
    const double spans = static_cast<double>(stops.size() - 1);
    for (int i = 0; i < 256; ++i) {
        const double at = i / 255.0 * spans;
        // With three stops, entry 64 lies at about 0.502, between stops 0 and 1. Entry 255 lies at
        // exactly 2; the limit keeps k at 1 with f = 1, so k + 1 stays inside the list and gives
        // the last colour.
        const size_t k = std::min(stops.size() - 2, static_cast<size_t>(at));
        const double f = at - static_cast<double>(k);
        // Mixes one colour byte at a time; mixing whole colour numbers would carry from one
        // component into the next.
        auto mix = [&](int shift) {
            const double a = (stops[k] >> shift) & 0xFF, b = (stops[k + 1] >> shift) & 0xFF;
            return static_cast<uint32_t>(std::lround(a + (b - a) * f));
        };
        ramp_[i] = argbOf(mix(0) | (mix(8) << 8) | (mix(16) << 16));
    }
}

void RasterStretchRenderer::colorize(const double* const* ch, const uint8_t* valid, int32_t n, uint32_t* out)
{
    for (int32_t i = 0; i < n; ++i) {
        if (valid && !valid[i]) {
            out[i] = 0;
            continue;
        }
        if (backgroundOn_ && ch[0][i] == backgroundValue_) {
            out[i] = backgroundColor_ == kNoColor ? 0 : argbOf(backgroundColor_);
            continue;
        }
        // The curve, if there is one, replaces the linear stretch. Either result is within 0..255,
        // the size of ramp_.
        out[i] = ramp_[curve_[0].empty() ? stretched(ch[0][i], low_, scale_) : curve_[0].apply(ch[0][i])];
    }
}

void RasterStretchRenderer::setBackgroundValue(double v)
{
    // NaN equals nothing, not even itself, so as a background value it could never match a cell.
    if (!std::isfinite(v))
        throw kv::com::ComError(E_INVALIDARG, IRasterStretchRenderer::iid, "The background value must be finite.");
    backgroundValue_ = v;
}

std::vector<RasterLabelledValue> RasterStretchRenderer::interpret(const double* values, int32_t count)
{
    checkInterpretCount(count, 1);
    return {{kRasterValuePixel, values[0]},
            {kRasterValueStretched, static_cast<double>(stretched(values[0], low_, scale_))},
            {kRasterValueColor, static_cast<double>(pixelColor(values))}};
}

void RasterStretchRenderer::Save(pugi::xml_node e)
{
    saveBands(e);
    cartoxml::writeColor(e, "fromColor", from_);
    cartoxml::writeColor(e, "toColor", to_);
    cartoxml::writeDouble(e, "standardDeviations", stdDevs_);
    // The end colours are written above even when a ramp follows; in Load the ramp's own ends then
    // replace them.
    for (uint32_t c : rampColors_) cartoxml::writeColor(e.append_child("RampColor"), "color", c);
    // Written only when set, so that older readers meet nothing new.
    if (backgroundOn_) e.append_attribute("backgroundOn") = true;
    if (backgroundValue_ != 0) cartoxml::writeDouble(e, "backgroundValue", backgroundValue_);
    if (backgroundColor_ != kNoColor) cartoxml::writeColor(e, "backgroundColor", backgroundColor_);
    curve_[0].save(e, 0);
}

void RasterStretchRenderer::Load(pugi::xml_node e)
{
    loadBands(e);
    from_ = cartoxml::readColor(e, "fromColor", from_);
    to_ = cartoxml::readColor(e, "toColor", to_);
    setStandardDeviations(cartoxml::readDouble(e, "standardDeviations", 0));
    backgroundOn_ = cartoxml::readBool(e, "backgroundOn", false);
    const double background = cartoxml::readDouble(e, "backgroundValue", 0);
    if (!std::isfinite(background)) cartoxml::fail("<" + std::string(e.name()) + ">: the background value must be finite.");
    backgroundValue_ = background;
    backgroundColor_ = cartoxml::readColor(e, "backgroundColor", kNoColor);
    std::vector<uint32_t> ramp;
    for (pugi::xml_node n : e.children("RampColor")) ramp.push_back(cartoxml::readColor(n, "color", 0));
    // Tested before the current ramp is cleared, and reported as a file error.
    if (ramp.size() == 1) cartoxml::fail("A stretch ramp needs two colours or more.");
    // Without <RampColor> elements the ramp is the plain one between the two colours read above.
    // setRampColors is skipped for an empty list, which it would merely clear again.
    rampColors_.clear();
    if (!ramp.empty()) setRampColors(ramp);
    curve_[0].load(e, 0);
}

// Unique values.

void RasterValueRenderer::addValue(double v, uint32_t c)
{
    if (!std::isfinite(v)) throw kv::com::ComError(E_INVALIDARG, IRasterValueRenderer::iid, "Values must be finite.");
    // A new value is appended at once: colour tables give thousands of them.
    if (lookup_.insert_or_assign(v, c).second) {
        values_.emplace_back(v, c);
        return;
    }
    // A known value keeps its place: after 5, 7 and then 5 again in another colour, there are two
    // entries and 5 is still at index 0.
    for (auto& p : values_)
        if (p.first == v) p.second = c;
}

double RasterValueRenderer::value(int32_t i)
{
    if (i < 0 || i >= valueCount()) throw kv::com::ComError(E_INVALIDARG, IRasterValueRenderer::iid, "Out of range.");
    return values_[i].first;
}

uint32_t RasterValueRenderer::valueColor(int32_t i)
{
    if (i < 0 || i >= valueCount()) throw kv::com::ComError(E_INVALIDARG, IRasterValueRenderer::iid, "Out of range.");
    return values_[i].second;
}

std::string RasterValueRenderer::valueLabel(int32_t i)
{
    // Labels are kept by cell value, not by index. value(i) also does the range check, here and in
    // setValueLabel.
    const auto it = labels_.find(value(i));
    return it != labels_.end() ? it->second : std::string();
}

void RasterValueRenderer::setValueLabel(int32_t i, const std::string& label)
{
    // An empty label removes the entry, so that labels_ holds none that would be saved as blank.
    if (label.empty())
        labels_.erase(value(i));
    else
        labels_[value(i)] = label;
}

void RasterValueRenderer::colorize(const double* const* ch, const uint8_t* valid, int32_t n, uint32_t* out)
{
    for (int32_t i = 0; i < n; ++i) {
        if (valid && !valid[i]) {
            out[i] = 0;
            continue;
        }
        // An exact match of the cell value: 3.0 finds 3 but 3.1 does not. Values without an entry
        // get the default colour, and kNoColor leaves the pixel transparent.
        auto it = lookup_.find(ch[0][i]);
        const uint32_t c = it != lookup_.end() ? it->second : default_;
        out[i] = c == kNoColor ? 0 : argbOf(c);
    }
}

std::vector<RasterLabelledValue> RasterValueRenderer::interpret(const double* values, int32_t count)
{
    checkInterpretCount(count, 1);
    std::vector<RasterLabelledValue> out{{kRasterValuePixel, values[0]}};
    // The quick lookup comes first, so that the list is searched for the index only when the value
    // is there. The index counts from 0 and is left out for an unlisted value.
    if (lookup_.count(values[0]))
        for (size_t i = 0; i < values_.size(); ++i)
            if (values_[i].first == values[0]) {
                out.push_back({kRasterValueColorIndex, static_cast<double>(i)});
                break;
            }
    out.push_back({kRasterValueColor, static_cast<double>(pixelColor(values))});
    return out;
}

void RasterValueRenderer::Save(pugi::xml_node e)
{
    saveBands(e);
    cartoxml::writeColor(e, "defaultColor", default_);
    if (!defaultLabel_.empty()) e.append_attribute("defaultLabel") = defaultLabel_.c_str();
    for (auto& [v, c] : values_) {
        pugi::xml_node n = e.append_child("Value");
        cartoxml::writeDouble(n, "value", v);
        cartoxml::writeColor(n, "color", c);
        if (auto it = labels_.find(v); it != labels_.end()) n.append_attribute("label") = it->second.c_str();
    }
}

void RasterValueRenderer::Load(pugi::xml_node e)
{
    loadBands(e);
    default_ = cartoxml::readColor(e, "defaultColor", kNoColor);
    defaultLabel_ = cartoxml::readText(e, "defaultLabel");
    values_.clear();
    lookup_.clear();
    labels_.clear();
    for (pugi::xml_node n : e.children("Value")) {
        const double v = cartoxml::readDouble(n, "value", 0);
        // The values go through addValue, which fills both containers in file order; a value
        // listed twice takes the later colour.
        addValue(v, cartoxml::readColor(n, "color", 0));
        if (std::string label = cartoxml::readText(n, "label"); !label.empty()) labels_[v] = std::move(label);
    }
}

// Classes.

void RasterClassifyRenderer::addClass(double upper, uint32_t c)
{
    if (!std::isfinite(upper))
        throw kv::com::ComError(E_INVALIDARG, IRasterClassifyRenderer::iid, "Breaks must be finite.");
    // After the classes of the same or a lower break, as a stable sort would
    // put it; classes added in order (the usual case, thousands of them from
    // old projects) are appended at once.
    const auto at = std::upper_bound(classes_.begin(), classes_.end(), upper,
                                     [](double v, const auto& cls) { return v < cls.first; });
    classes_.emplace(at, upper, c);
}

double RasterClassifyRenderer::classBreak(int32_t i)
{
    if (i < 0 || i >= classCount())
        throw kv::com::ComError(E_INVALIDARG, IRasterClassifyRenderer::iid, "Out of range.");
    return classes_[i].first;
}

uint32_t RasterClassifyRenderer::classColor(int32_t i)
{
    if (i < 0 || i >= classCount())
        throw kv::com::ComError(E_INVALIDARG, IRasterClassifyRenderer::iid, "Out of range.");
    return classes_[i].second;
}

void RasterClassifyRenderer::setLowestBreak(double value)
{
    // NaN would make the test in classOf false for each value, so the lower limit would silently
    // stop working.
    if (std::isnan(value))
        throw kv::com::ComError(E_INVALIDARG, IRasterClassifyRenderer::iid, "The lowest break must be a number.");
    lowest_ = value;
}

std::string RasterClassifyRenderer::classLabel(int32_t i)
{
    // Labels are kept by break, so they stay with their class when a new one shifts the indexes.
    // Classes with the same break share a label.
    const auto it = labels_.find(classBreak(i));
    return it != labels_.end() ? it->second : std::string();
}

void RasterClassifyRenderer::setClassLabel(int32_t i, const std::string& label)
{
    if (label.empty())
        labels_.erase(classBreak(i));
    else
        labels_[classBreak(i)] = label;
}

// The class a value falls in, or end() when it is below the lowest break or above the last one.
std::vector<std::pair<double, uint32_t>>::const_iterator RasterClassifyRenderer::classOf(double value) const
{
    if (value < lowest_) return classes_.end();
    // Finds the first break not below the value. With breaks 10 and 20, the value 10 is in the
    // first class, 10.5 in the second and 25 in none. Of classes with equal breaks, the first is
    // taken.
    return std::lower_bound(classes_.begin(), classes_.end(), value,
                            [](const auto& c, double v) { return c.first < v; });
}

void RasterClassifyRenderer::colorize(const double* const* ch, const uint8_t* valid, int32_t n, uint32_t* out)
{
    for (int32_t i = 0; i < n; ++i) {
        // Set first, so that invalid cells, values outside the classes and classes without a
        // colour all stay transparent.
        out[i] = 0;
        if (valid && !valid[i]) continue;
        auto it = classOf(ch[0][i]);
        if (it != classes_.end() && it->second != kNoColor) out[i] = argbOf(it->second);
    }
}

std::vector<RasterLabelledValue> RasterClassifyRenderer::interpret(const double* values, int32_t count)
{
    checkInterpretCount(count, 1);
    std::vector<RasterLabelledValue> out{{kRasterValuePixel, values[0]}};
    auto it = classOf(values[0]);
    // Class numbers count from 1 here, unlike the colour index of the unique values.
    if (it != classes_.end()) out.push_back({kRasterValueClass, static_cast<double>(it - classes_.begin() + 1)});
    out.push_back({kRasterValueColor, static_cast<double>(pixelColor(values))});
    return out;
}

void RasterClassifyRenderer::Save(pugi::xml_node e)
{
    saveBands(e);
    // The lowest double stands for no lower limit and is not written; Load puts it back when the
    // attribute is missing.
    if (lowest_ != std::numeric_limits<double>::lowest()) cartoxml::writeDouble(e, "lowest", lowest_);
    for (auto& [b, c] : classes_) {
        pugi::xml_node n = e.append_child("Class");
        cartoxml::writeDouble(n, "break", b);
        cartoxml::writeColor(n, "color", c);
        if (auto it = labels_.find(b); it != labels_.end()) n.append_attribute("label") = it->second.c_str();
    }
}

void RasterClassifyRenderer::Load(pugi::xml_node e)
{
    loadBands(e);
    std::vector<std::pair<double, uint32_t>> list;
    std::map<double, std::string> labels;
    for (pugi::xml_node n : e.children("Class")) {
        list.emplace_back(cartoxml::readDouble(n, "break", 0), cartoxml::readColor(n, "color", 0));
        // Kept under the break, so the label still fits after addClass has put the classes in
        // order.
        if (std::string label = cartoxml::readText(n, "label"); !label.empty()) labels[list.back().first] = std::move(label);
    }
    classes_.clear();
    for (auto& [b, c] : list) addClass(b, c);
    labels_ = std::move(labels);
    const double lowest = cartoxml::readDouble(e, "lowest", std::numeric_limits<double>::lowest());
    // A NaN in the file is read as no lower limit instead of being refused as in setLowestBreak.
    lowest_ = std::isnan(lowest) ? std::numeric_limits<double>::lowest() : lowest;
}

// The template's methods are defined in this source file, so they must be instantiated here for
// other sources to link against them. A further renderer on this base needs its own line, after
// the definitions above.
template class RasterRendererBase<CLSID_RasterRGBRenderer, 3, IRasterRGBRenderer>;
template class RasterRendererBase<CLSID_RasterStretchRenderer, 1, IRasterStretchRenderer>;
template class RasterRendererBase<CLSID_RasterValueRenderer, 1, IRasterValueRenderer>;
template class RasterRendererBase<CLSID_RasterClassifyRenderer, 1, IRasterClassifyRenderer>;

}  // namespace kv::engine
