#pragma once
// Renderers that draw several numeric fields of a feature at once: charts
// (pies, bars, stacked bars) at the middle of each feature, and dots scattered
// over each area, one dot for every dot value of a field.
#include <cstdint>
#include <string>

#include "engine/carto/ISymbol.h"

enum ChartKind : int32_t {
    kChartPie = 0,
    kChartBar = 1,
    kChartStacked = 2,
};

// How large a chart is drawn.
enum ChartSizeMode : int32_t {
    // Every chart has the chart size.
    kChartSizeFixed = 0,
    // The chart size times the feature's sum of the chart fields divided by
    // the maximum value: the feature with the largest sum gets the chart size.
    kChartSizeBySum = 1,
    // The size field divided by the normalisation field, in points.
    kChartSizeByField = 2,
};

struct IChartRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{73F388B3-4C4C-44CD-A32C-A1B449904E91}");
    using Base = IUnknown;

    virtual int32_t chartKind() = 0;
    virtual void setChartKind(int32_t kind) = 0;
    // The fields drawn, each with the fill of its slice or bar.
    virtual int32_t fieldCount() = 0;
    virtual std::string fieldName(int32_t index) = 0;
    virtual kv::com::ComPtr<IFillSymbol> fieldSymbol(int32_t index) = 0;
    virtual void setFieldSymbol(int32_t index, IFillSymbol* symbol) = 0;
    virtual void addField(const std::string& name, IFillSymbol* symbol) = 0;
    virtual void removeAllFields() = 0;
    // Pies: the diameter; bars: the height of a bar at the maximum value
    // (points).
    virtual double chartSize() = 0;
    virtual void setChartSize(double points) = 0;
    virtual int32_t sizeMode() = 0;
    virtual void setSizeMode(int32_t mode) = 0;
    // Bars: the value drawn at the chart size; pies sized by sum: the sum
    // drawn at the chart size. Not above 0: nothing is scaled by it.
    virtual double maximumValue() = 0;
    virtual void setMaximumValue(double value) = 0;
    // Pies sized by field.
    virtual std::string sizeField() = 0;
    virtual void setSizeField(const std::string& name) = 0;
    // Every chart value (pies sized by field: the size) is divided by this
    // field; none when empty; a feature whose divisor is 0 draws 0.
    virtual std::string normalizationField() = 0;
    virtual void setNormalizationField(const std::string& name) = 0;
    // Bars: width of one bar and the gap between bars (points).
    virtual double barWidth() = 0;
    virtual void setBarWidth(double points) = 0;
    virtual double barGap() = 0;
    virtual void setBarGap(double points) = 0;
    // Pies: where the first slice starts, degrees counter-clockwise from east;
    // slices follow clockwise.
    virtual double startAngle() = 0;
    virtual void setStartAngle(double degrees) = 0;
    // Drawn around each pie or bar; none = no outline.
    virtual kv::com::ComPtr<ILineSymbol> chartOutline() = 0;
    virtual void setChartOutline(ILineSymbol* line) = 0;
    // Fills an area feature under its chart; none = the area is not drawn.
    virtual kv::com::ComPtr<IFillSymbol> backgroundSymbol() = 0;
    virtual void setBackgroundSymbol(IFillSymbol* fill) = 0;
};

struct IDotDensityRenderer : IUnknown {
    static constexpr IID iid = kv::com::guid("{C3D37F48-66B4-4385-9329-C79C485B87B6}");
    using Base = IUnknown;

    virtual int32_t fieldCount() = 0;
    virtual std::string fieldName(int32_t index) = 0;
    virtual kv::com::ComPtr<IMarkerSymbol> dotSymbol(int32_t index) = 0;
    virtual void setDotSymbol(int32_t index, IMarkerSymbol* symbol) = 0;
    virtual void addField(const std::string& name, IMarkerSymbol* symbol) = 0;
    virtual void removeAllFields() = 0;
    // One dot stands for this much of a field's value (above 0).
    virtual double dotValue() = 0;
    virtual void setDotValue(double value) = 0;
    // Fills each area under its dots; none = only the dots are drawn.
    virtual kv::com::ComPtr<IFillSymbol> backgroundSymbol() = 0;
    virtual void setBackgroundSymbol(IFillSymbol* fill) = 0;
};
