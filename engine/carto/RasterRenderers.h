/*
 * Declares four COM objects that turn the cell values of a raster into pixel colours, each with
 * its own settings and tables. A shared base template holds the band number of each channel and
 * answers for the class id, and the concrete classes add the rest. The RGB and stretch renderers
 * take band information in prepare, while the value and class renderers leave that step empty and
 * draw from their tables alone. Load and Save carry a renderer through XML.
 */
#pragma once
// Raster renderers: three bands as red, green and blue; one band stretched
// through a colour ramp; one colour per value; one colour per class.
#include <limits>
#include <map>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/carto/ISymbol.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

// The curve of one channel (IRasterStretchCurve).
class StretchCurve {
public:
    bool empty() const { return points_.empty(); }
    const std::vector<RasterCurvePoint>& points() const { return points_; }
    // Sorted by input; a point that is no finite number: E_INVALIDARG.
    void set(const std::vector<RasterCurvePoint>& points);
    // 0..255.
    uint32_t apply(double v) const;
    // Takes the channel because the curves of several channels can share the parent e; load picks
    // out its own by the same number.
    void save(pugi::xml_node e, int32_t channel) const;
    // The "Curve" children of e for this channel.
    void load(pugi::xml_node e, int32_t channel);

private:
    std::vector<RasterCurvePoint> points_;
};

// Clsid lets GetClassID answer for each concrete renderer without an override, and Channels fixes
// both channelCount and the size of bands_. Ifaces are the extra interfaces a renderer offers
// beside the common ones.
template <const CLSID& Clsid, int Channels, class... Ifaces>
class RasterRendererBase
    : public kv::com::ComObject<IRasterRenderer, Ifaces..., IRasterValueInterpreter, IPersist, IPersistXML> {
public:
    RasterRendererBase()
    {
        // Bands count from 1 and channels from 0, so a renderer of three channels starts on bands
        // 1, 2 and 3, and one of a single channel on band 1.
        for (int i = 0; i < Channels; ++i) bands_[i] = i + 1;
    }
    int32_t channelCount() override { return Channels; }
    // The array is indexed by what checkChannel returns, never by the raw argument, as bands_ has
    // room for exactly Channels entries.
    int32_t band(int32_t channel) override { return bands_[checkChannel(channel)]; }
    void setBand(int32_t channel, int32_t b) override;
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = Clsid;
        return S_OK;
    }
    // S_OK means "changed" in COM, so a container that asks is told to save each time and no
    // setter has to keep a flag.
    HRESULT IsDirty() override { return S_OK; }

protected:
    static int32_t checkChannel(int32_t channel);
    // The colour drawn for one pixel of these channel values (COLORREF, or
    // kRasterNoColor when the pixel stays undrawn).
    uint32_t pixelColor(const double* values);
    void saveBands(pugi::xml_node e);
    void loadBands(pugi::xml_node e);
    int32_t bands_[Channels];
};

// Curve, fixed range, low end and scale exist once per channel; the background settings and the
// number of standard deviations hold for all three channels together.
class RasterRGBRenderer : public RasterRendererBase<CLSID_RasterRGBRenderer, 3, IRasterRGBRenderer, IRasterStretchCurve> {
public:
    // Returns a copy: editing it changes nothing here until it is handed back through setCurve.
    std::vector<RasterCurvePoint> curve(int32_t channel) override { return curves_[checkChannel(channel)].points(); }
    void setCurve(int32_t channel, const std::vector<RasterCurvePoint>& points) override
    {
        curves_[checkChannel(channel)].set(points);
    }
    void prepare(const std::vector<RasterBandInfo>& bands) override;
    void colorize(const double* const* channels, const uint8_t* valid, int32_t count, uint32_t* out) override;
    std::vector<RasterLabelledValue> interpret(const double* values, int32_t count) override;
    void setStretchRange(int32_t channel, double low, double high) override;
    bool backgroundOn() override { return backgroundOn_; }
    void setBackgroundOn(bool on) override { backgroundOn_ = on; }
    uint32_t backgroundValue() override { return backgroundValue_; }
    void setBackgroundValue(uint32_t v) override { backgroundValue_ = v; }
    uint32_t backgroundColor() override { return backgroundColor_; }
    // kNoColor is stored whole so that it still compares equal to itself. Any other colour loses
    // its top byte: 0xFF102030 is kept as 0x102030.
    void setBackgroundColor(uint32_t c) override { backgroundColor_ = c == kNoColor ? c : c & 0xFFFFFF; }
    double standardDeviations() override { return stdDevs_; }
    void setStandardDeviations(double n) override;
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    double fixedLow_[3] = {0, 0, 0}, fixedHigh_[3] = {0, 0, 0};
    bool fixed_[3] = {false, false, false};
    // With low 0 and scale 1, subtracting the low end and multiplying by the scale leaves a value
    // as it was.
    double low_[3] = {0, 0, 0}, scale_[3] = {1, 1, 1};
    bool backgroundOn_ = false;
    uint32_t backgroundValue_ = 0;
    uint32_t backgroundColor_ = kNoColor;
    double stdDevs_ = 0;
    StretchCurve curves_[3];
};

// The colours are described in two ways, by the two ends from_ and to_ or by the list rampColors_,
// and setting either end drops the list.
class RasterStretchRenderer
    : public RasterRendererBase<CLSID_RasterStretchRenderer, 1, IRasterStretchRenderer, IRasterStretchCurve> {
public:
    std::vector<RasterCurvePoint> curve(int32_t channel) override { return curve_[checkChannel(channel)].points(); }
    void setCurve(int32_t channel, const std::vector<RasterCurvePoint>& points) override
    {
        curve_[checkChannel(channel)].set(points);
    }
    void prepare(const std::vector<RasterBandInfo>& bands) override;
    void colorize(const double* const* channels, const uint8_t* valid, int32_t count, uint32_t* out) override;
    std::vector<RasterLabelledValue> interpret(const double* values, int32_t count) override;
    uint32_t fromColor() override { return from_; }
    void setFromColor(uint32_t c) override
    {
        from_ = c & 0xFFFFFF;
        // Without this, rampColors() would go on returning the old list after an end colour was
        // changed. It also sets an order for callers: a list given before setFromColor or
        // setToColor is lost, so give it after them.
        rampColors_.clear();
    }
    uint32_t toColor() override { return to_; }
    void setToColor(uint32_t c) override
    {
        to_ = c & 0xFFFFFF;
        rampColors_.clear();
    }
    std::vector<uint32_t> rampColors() override { return rampColors_; }
    void setRampColors(const std::vector<uint32_t>& colorrefs) override;
    double standardDeviations() override { return stdDevs_; }
    void setStandardDeviations(double n) override;
    void stretchRange(const std::vector<RasterBandInfo>& bands, double* low, double* high) override;
    bool backgroundOn() override { return backgroundOn_; }
    void setBackgroundOn(bool on) override { backgroundOn_ = on; }
    double backgroundValue() override { return backgroundValue_; }
    void setBackgroundValue(double v) override;
    uint32_t backgroundColor() override { return backgroundColor_; }
    void setBackgroundColor(uint32_t c) override { backgroundColor_ = c == kNoColor ? c : c & 0xFFFFFF; }
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    bool backgroundOn_ = false;
    double backgroundValue_ = 0;
    uint32_t backgroundColor_ = kNoColor;
    uint32_t from_ = 0x000000, to_ = 0xFFFFFF;
    std::vector<uint32_t> rampColors_;
    double stdDevs_ = 0;
    double low_ = 0, scale_ = 1;
    // One entry for each result StretchCurve::apply can give, 0 to 255, so that result can index
    // it directly.
    uint32_t ramp_[256] = {};
    // An array of one, so that a checked channel number indexes it just as in the RGB renderer.
    StretchCurve curve_[1];
};

// Keeps its entries twice: values_ gives them a position for the calls that take an index, and
// lookup_ finds a colour from a value. A change to one must be matched in the other.
class RasterValueRenderer : public RasterRendererBase<CLSID_RasterValueRenderer, 1, IRasterValueRenderer> {
public:
    void prepare(const std::vector<RasterBandInfo>&) override {}
    void colorize(const double* const* channels, const uint8_t* valid, int32_t count, uint32_t* out) override;
    std::vector<RasterLabelledValue> interpret(const double* values, int32_t count) override;
    void addValue(double value, uint32_t colorref) override;
    int32_t valueCount() override { return static_cast<int32_t>(values_.size()); }
    double value(int32_t index) override;
    uint32_t valueColor(int32_t index) override;
    uint32_t defaultColor() override { return default_; }
    // Stored unmasked, unlike the colours of the stretch renderer: the initial 0xFFFFFFFF has its
    // top byte set, and masking would make it impossible to put back.
    void setDefaultColor(uint32_t c) override { default_ = c; }
    std::string valueLabel(int32_t index) override;
    void setValueLabel(int32_t index, const std::string& label) override;
    std::string defaultLabel() override { return defaultLabel_; }
    void setDefaultLabel(const std::string& label) override { defaultLabel_ = label; }
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    std::vector<std::pair<double, uint32_t>> values_;
    // Keys match exactly, so a computed 0.1 + 0.2 does not find an entry for 0.3. NaN must not
    // become a key, since it has no place in the map's order.
    std::map<double, uint32_t> lookup_;
    // Labels by value: they stay with their value whatever the order.
    std::map<double, std::string> labels_;
    uint32_t default_ = 0xFFFFFFFFu;
    std::string defaultLabel_;
};

// A class is stored as its upper break and a colour, with lowest_ as the bottom limit of the whole
// set. Labels hang on the break rather than the index, so they stay with their class when another
// is inserted.
class RasterClassifyRenderer : public RasterRendererBase<CLSID_RasterClassifyRenderer, 1, IRasterClassifyRenderer> {
public:
    void prepare(const std::vector<RasterBandInfo>&) override {}
    void colorize(const double* const* channels, const uint8_t* valid, int32_t count, uint32_t* out) override;
    std::vector<RasterLabelledValue> interpret(const double* values, int32_t count) override;
    // Sorting decides the index, not the order of the calls: with breaks 10, 20 and 30, adding 15
    // makes it class 1 and moves 20 and 30 to 2 and 3. Indexes held from before may then mean
    // another class.
    void addClass(double upperBreak, uint32_t colorref) override;
    int32_t classCount() override { return static_cast<int32_t>(classes_.size()); }
    double classBreak(int32_t index) override;
    uint32_t classColor(int32_t index) override;
    double lowestBreak() override { return lowest_; }
    void setLowestBreak(double value) override;
    std::string classLabel(int32_t index) override;
    void setClassLabel(int32_t index, const std::string& label) override;
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    // The class of a value, or classes_.end() when it is in none.
    std::vector<std::pair<double, uint32_t>>::const_iterator classOf(double value) const;

    std::vector<std::pair<double, uint32_t>> classes_;  // kept sorted by break
    std::map<double, std::string> labels_;              // by break, as the classes are sorted
    // lowest() is the most negative double, so no finite value falls below it until a limit is
    // set; min() would be the smallest positive normal number instead.
    double lowest_ = std::numeric_limits<double>::lowest();
};

// The low and high end of a band's stretch: its minimum-maximum, narrowed to
// mean +- n standard deviations when n > 0 and the band has statistics.
void bandStretchRange(const RasterBandInfo& band, double standardDeviations, double* low, double* high);

// 0xAARRGGBB opaque of a COLORREF.
inline uint32_t argbOf(uint32_t colorref)
{
    // A COLORREF has red in its low byte and ARGB has blue there, so the two trade places:
    // 0x112233 becomes 0xFF332211. The top byte of the input is ignored, so a no-colour marker
    // must be sorted out before the call; 0xFFFFFFFF would come out as opaque white.
    return 0xFF000000u | ((colorref & 0xFF) << 16) | (colorref & 0xFF00) | ((colorref >> 16) & 0xFF);
}

}  // namespace kv::engine
