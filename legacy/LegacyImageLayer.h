#pragma once
// The image renderer records of an old image layer (RGB, stretched,
// classified, unique values, colour table) and the image layer records,
// read into plain values.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "legacy/LegacyGeometry.h"
#include "legacy/LegacySymbols.h"

namespace kv::legacy {

class LegacyStream;

enum LegacyImageRendererCode : int32_t {
    kLegacyImageRGB = 0,
    kLegacyImageStretched = 1,
    kLegacyImageClassified = 2,
    kLegacyImageValues = 3,
    kLegacyImageColorTable = 4,
};

// Stretch kinds of the RGB and stretched renderers.
enum LegacyStretchKind : int32_t {
    kLegacyNoStretch = 0,
    kLegacyMinMaxStretch = 1,
    kLegacyHistogramStretch = 2,
    kLegacyStdDevStretch = 3,
    kLegacyBreakPointStretch = 4,
};

struct LegacyImageClass {
    uint32_t colour = 0;
    QString label;
    double lower = 0, upper = 0;  // classes
    double value = 0;             // unique values
};

// The colour value of records older than format 3002, which do not store it.
constexpr uint32_t kLegacyImageColourBefore3002 = 0xFF000000;

struct LegacyImageRenderer {
    int32_t code = kLegacyImageRGB;
    QString commonText;
    int32_t commonInteger = 0;
    LegacyFillSymbol fill;
    int32_t optionA = 0, optionB = 0, valueC = 0;
    uint32_t colourValue = kLegacyImageColourBefore3002;
    int32_t displayFlag = 0;
    int32_t stretchKind = kLegacyNoStretch;
    double stretchFactor = 0;
    std::vector<LegacyPoint> pointLists[7];
    // RGB.
    int32_t channelFlags[3] = {}, bands[3] = {};
    QString channelTexts[3];
    int32_t rgbValue = 0;
    // Stretched.
    QString texts[3];
    double stretchedValue = 0;
    int32_t band = 0;
    double minimum = 0, maximum = 0;
    int32_t rampKind = 0;
    std::vector<uint32_t> colours;
    // Classified, unique values, colour table.
    std::vector<LegacyImageClass> classes;
};

// The record of an image renderer code; none for codes outside 0 to 4.
std::optional<LegacyImageRenderer> readLegacyImageRenderer(LegacyStream& in, int32_t code);

struct LegacyImageLayer {
    int32_t rendererCode = 0;
    std::optional<LegacyImageRenderer> renderer;
    int16_t values[3] = {};
    // Plug-in image layers: the plug-in's class identifier.
    QString pluginId;
};

LegacyImageLayer readLegacyImageLayer(LegacyStream& in);
// A plug-in image layer: only code 0 carries a (RGB) record; the plug-in's
// data after its identifier is skipped by its length.
LegacyImageLayer readLegacyUserImageLayer(LegacyStream& in);
// The plug-in class identifier (16 bytes) as upper-case 8-4-4-4-12 text,
// then the plug-in's own data skipped by its length.
QString readLegacyPluginId(LegacyStream& in);

}  // namespace kv::legacy
