#pragma once
// Raster layers (GDAL datasets) and their renderers. Renderers turn the band
// values of a block into colours; the layer reads the blocks at the screen's
// resolution.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/carto/IMapLayer.h"

// What a renderer learns of the raster before drawing.
struct RasterBandInfo {
    double minimum = 0;
    double maximum = 255;
    double mean = 0;
    double stdDev = 0;
    bool hasNoData = false;
    double noData = 0;
    std::vector<uint32_t> palette;  // 0xAARRGGBB per index when the band has a colour table
};

struct IRasterRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{01FB63DA-C4B1-4311-8408-470629AD550F}");
    using Base = IUnknown;

    // Channels the renderer reads (1 or 3).
    virtual int32_t channelCount() = 0;
    // 1-based band of a channel.
    virtual int32_t band(int32_t channel) = 0;
    virtual void setBand(int32_t channel, int32_t band) = 0;
    // bands[i] describes band i + 1.
    virtual void prepare(const std::vector<RasterBandInfo>& bands) = 0;
    // count values per channel -> 0xAARRGGBB premultiplied (0 = transparent).
    // valid[i] false marks a no-data pixel.
    virtual void colorize(const double* const* channels, const uint8_t* valid, int32_t count, uint32_t* out) = 0;
};

// What a renderer reads from a pixel: the kinds of its labelled values.
enum RasterValueKind : int32_t {
    kRasterValueRed = 0,
    kRasterValueGreen = 1,
    kRasterValueBlue = 2,
    kRasterValueColor = 3,  // the colour drawn, a COLORREF, or kRasterNoColor
    kRasterValuePixel = 4,
    kRasterValueStretched = 5,  // 0..255 along the ramp
    kRasterValueClass = 6,      // the number of the class, from 1
    kRasterValueColorIndex = 7, // the entry of the value in the renderer's list, from 0
};

// The colour value of a pixel that the renderer leaves undrawn.
inline constexpr uint32_t kRasterNoColor = 0xFF000000u;

struct RasterLabelledValue {
    int32_t kind;
    double value;
};

struct IRasterValueInterpreter : IUnknown {
    static constexpr IID iid = kv::com::guid("{5C0E2B8A-3D71-4E6F-9A42-7B1D8E6C0F35}");
    using Base = IUnknown;

    // The renderer's reading of one pixel: values[i] is the value of the
    // band of channel i (count = channelCount()). The renderer must have
    // been prepared for the raster's bands.
    virtual std::vector<RasterLabelledValue> interpret(const double* values, int32_t count) = 0;
};

struct IRasterRGBRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{03FFB5CB-EC97-47A4-8331-8630CBBB8813}");
    using Base = IUnknown;

    // Per channel 0..2, stretched from the band's minimum-maximum unless set.
    virtual void setStretchRange(int32_t channel, double low, double high) = 0;
    virtual bool backgroundOn() = 0;
    virtual void setBackgroundOn(bool on) = 0;
    virtual uint32_t backgroundValue() = 0;
    virtual void setBackgroundValue(uint32_t value) = 0;
    // The colour (COLORREF) of background cells while the background is on;
    // kNoColor leaves them undrawn.
    virtual uint32_t backgroundColor() = 0;
    virtual void setBackgroundColor(uint32_t colorref) = 0;
    // Channels without a range of their own: 0 minimum-maximum, n > 0 the
    // band's mean +- n standard deviations (within minimum-maximum).
    virtual double standardDeviations() = 0;
    virtual void setStandardDeviations(double n) = 0;
};

// One band through a colour ramp (COLORREF): from one colour to another, or
// through evenly spaced ramp colours when the renderer has them.
struct IRasterStretchRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{CC6C89EF-38DC-4A63-B7AA-961E0A0FDEEA}");
    using Base = IUnknown;

    virtual uint32_t fromColor() = 0;
    virtual void setFromColor(uint32_t colorref) = 0;
    virtual uint32_t toColor() = 0;
    virtual void setToColor(uint32_t colorref) = 0;
    // The ramp's colours from low to high (at least two), or none for the
    // plain from-to ramp. Setting them sets from and to to their ends.
    virtual std::vector<uint32_t> rampColors() = 0;
    virtual void setRampColors(const std::vector<uint32_t>& colorrefs) = 0;
    // 0 minimum-maximum, n > 0 n standard deviations.
    virtual double standardDeviations() = 0;
    virtual void setStandardDeviations(double n) = 0;
    // The values stretched to the two ends of the ramp, for these bands
    // (0..255 when the renderer's band is not among them).
    virtual void stretchRange(const std::vector<RasterBandInfo>& bands, double* low, double* high) = 0;
    // Cells of the background value drawn in the background colour (COLORREF;
    // kNoColor leaves them undrawn) while the background is on.
    virtual bool backgroundOn() = 0;
    virtual void setBackgroundOn(bool on) = 0;
    virtual double backgroundValue() = 0;
    virtual void setBackgroundValue(double value) = 0;
    virtual uint32_t backgroundColor() = 0;
    virtual void setBackgroundColor(uint32_t colorref) = 0;
};

// One colour per exact value.
struct IRasterValueRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{8D224038-BD1B-4566-B375-7127142B7C81}");
    using Base = IUnknown;

    virtual void addValue(double value, uint32_t colorref) = 0;
    virtual int32_t valueCount() = 0;
    virtual double value(int32_t index) = 0;
    virtual uint32_t valueColor(int32_t index) = 0;
    // kNoColor = values without a class stay transparent.
    virtual uint32_t defaultColor() = 0;
    virtual void setDefaultColor(uint32_t colorref) = 0;
    // What the legend writes for a value ("" = the value itself) and for
    // the values without a class ("" = "<all other values>").
    virtual std::string valueLabel(int32_t index) = 0;
    virtual void setValueLabel(int32_t index, const std::string& label) = 0;
    virtual std::string defaultLabel() = 0;
    virtual void setDefaultLabel(const std::string& label) = 0;
};

// Classes by upper break (v <= break[i], first match).
struct IRasterClassifyRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{4EF53542-9DE1-4E38-A928-066EEC102CD7}");
    using Base = IUnknown;

    virtual void addClass(double upperBreak, uint32_t colorref) = 0;
    virtual int32_t classCount() = 0;
    virtual double classBreak(int32_t index) = 0;
    virtual uint32_t classColor(int32_t index) = 0;
    // Cells below the lowest break belong to no class and stay transparent;
    // the lowest float (the start) leaves the first class open below.
    virtual double lowestBreak() = 0;
    // A value that is NaN: E_INVALIDARG.
    virtual void setLowestBreak(double value) = 0;
    // What the legend writes for a class ("" = its range of values).
    virtual std::string classLabel(int32_t index) = 0;
    virtual void setClassLabel(int32_t index, const std::string& label) = 0;
};

// A stretch given as a curve: a channel's cell values are mapped through its
// points (inputs ascending) onto 0..255, straight between the points; values
// before the first or after the last point take that point's output. A
// channel without points keeps the renderer's range stretch.
struct RasterCurvePoint {
    double in = 0, out = 0;
};

struct IRasterStretchCurve : IUnknown {
    static constexpr IID iid = kv::com::guid("{5B8E3A41-0F27-4C6D-9A13-E2D74B6C8F05}");
    using Base = IUnknown;

    virtual std::vector<RasterCurvePoint> curve(int32_t channel) = 0;
    // Points with a value that is no finite number: E_INVALIDARG. They are
    // kept in the order of their inputs.
    virtual void setCurve(int32_t channel, const std::vector<RasterCurvePoint>& points) = 0;
};

struct IRasterLayer : IUnknown {
    static constexpr IID iid = kv::com::guid("{219E240A-520B-42E2-91A7-175EFD57730F}");
    using Base = IUnknown;

    // Opens a raster file; a file GDAL cannot read raises E_FAIL with GDAL's
    // reason, and the layer stays invalid.
    virtual void open(const std::string& path) = 0;
    virtual std::string path() = 0;
    virtual int32_t bandCount() = 0;
    // What the layer learnt of the raster's bands when it opened it
    // (statistics, no-data value, colour table); [i] describes band i + 1.
    virtual std::vector<RasterBandInfo> bandInfos() = 0;
    virtual kv::com::ComPtr<IRasterRenderer> renderer() = 0;
    // An RGB renderer needs three bands (E_INVALIDARG otherwise).
    virtual void setRenderer(IRasterRenderer* renderer) = 0;
    // The raster the layer draws (IRasterDataset, IRasterPyramids), on the
    // layer's own open file, so that pyramids built through it serve the
    // layer at once; none while the layer has no readable raster.
    virtual kv::com::ComPtr<IUnknown> raster() = 0;
};
