#pragma once
// Writes byte streams of the old 3.0 program's projects as its object archive
// laid them out, for the tests: every string form, the count escape, class
// tags and their reuse, and the records the importer reads (version record,
// main frame, layers, coordinate systems, symbols, links). No old project file
// is needed: each test builds exactly the bytes it reads.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace kv::test {

struct LegacyCoordSystemSpec {
    QByteArray projectedName;   // from format 3005: both names
    QByteArray geographicName;  // before 3005 the single name is this one, else projectedName
    int32_t primeMeridian = 5;
    int32_t angularUnit = 0;
    bool projection = false;
    QByteArray projectionName;
    std::vector<QByteArray> parameterNames;
    std::vector<double> parameterValues;
    QByteArray datumName = "D_WGS_1984";
    QByteArray spheroidName = "WGS_1984";
    double spheroidFirst = 6378137.0, spheroidSecond = 298.257223563;
};

// The old map view: the extent it showed, and how many graphics were drawn
// on the map (red rectangles inside the extent, one inside the other).
struct LegacyMapViewSpec {
    double left = 0, top = 0, right = 0, bottom = 0;
    uint32_t drawings = 0;
};

struct LegacyCadEntitySpec {
    QByteArray name;
    int32_t part = 0;
};

// Symbol records: line pen style in A, colour in B; fill style in A, colour in
// B; a simple marker's colour is its fill's, a character marker its own.
struct LegacyLineSpec {
    int32_t style = 0;
    double width = 1;
    uint32_t colour = 0;
};
struct LegacyFillSpec {
    int32_t style = 0;
    uint32_t colour = 0xC0C0C0;
    LegacyLineSpec outline;
};
struct LegacyPointSpec {
    int32_t style = 0;  // 255: a character marker
    double size = 6;
    double angle = 0;
    QByteArray font = "Arial";
    int32_t character = 65;
    uint32_t colour = 0;
    LegacyFillSpec fill;
};
// A symbol with its kind (0 point, 1 line, 2 fill; others carry nothing).
struct LegacySymbolSpec {
    int32_t kind = 2;
    LegacyPointSpec point;
    LegacyLineSpec line;
    LegacyFillSpec fill;
};
inline LegacySymbolSpec legacyFill(uint32_t colour)
{
    LegacySymbolSpec s;
    s.fill.colour = colour;
    return s;
}

// A drawing object of a view, by its class name; the fields a class does not
// store are not written.
struct LegacyDrawSpec {
    std::string cls = "CDrawRect";
    int32_t flags = 0;
    QByteArray name;  // from format 3003
    std::array<double, 4> rect{0, 10, 10, 0};  // left, top, right, bottom
    LegacyLineSpec line;
    LegacyFillSpec fill;
    int16_t shape = 0;
    // Polygons and lines: the closed flag and the points of the one part
    // (no part at all when noParts).
    int32_t closed = 1;
    std::vector<std::pair<double, double>> points;
    bool noParts = false;
    LegacyPointSpec marker;
    // Texts.
    int32_t textKind = 0;
    QByteArray text = "Text";
    int32_t height = -16, weight = 400;  // the weight also of a legend's title
    uint8_t italic = 0, underline = 0;
    QByteArray face = "Arial";
    uint32_t colour = 0;
    int32_t alignment = 0;
    std::array<double, 3> anchor{};
    std::array<double, 4> margins{};
    // North arrows.
    double angle = 0;
    int32_t character = 65;
    // Scale bars.
    int32_t style = 0, units = 0, divisions = 4;
    int32_t subdivisions = 1, labelStep = 1, scaleFlag = 0;
    QByteArray frameName = "Map";  // also the map frame's name
    // Legends.
    QByteArray title = "Legend";
    std::array<int32_t, 11> legendValues{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};  // L1 to L11
    // Tables.
    QByteArray tablePath;
};

// The old page layout's record: its drawings, the page settings (from 3004)
// and the sheet.
struct LegacyLayoutSpec {
    std::vector<LegacyDrawSpec> drawings;
    int32_t landscape = 0;
    int32_t paperSize = 4, unit = 2, printerMargin = 0;
    std::array<double, 4> page{0, 297, 210, 0};
};

struct LegacyRendererEntrySpec {
    LegacySymbolSpec symbol;
    QByteArray label;
    double lower = 0, upper = 0;
    QByteArray value;  // values: the value; charts: the field
};
struct LegacyRendererSpec {
    int32_t code = 0;
    int32_t kind = 0;  // charts: 3 dot density, 4 pie, 5 bar
    LegacySymbolSpec defaultSymbol;
    QByteArray defaultLabel = "All";
    int32_t defaultFlag = 0;
    std::vector<LegacyRendererEntrySpec> entries;
    QByteArray field, normalisationField, secondField = "<None>", thirdField = "<None>";
    int32_t option = 0;
    double optionValue = 0;
    int32_t chartFlag = 0, outlineFlag = 0;
    double dotValue = 10;
    int32_t baseSize = 4, barFlag = 0, barWidth = 6, barGap = 1, barOutlineFlag = 0, variantOption = 0;
    int32_t pieSize = 40, pieValue = 0, pieOption = 0, orientation = 0, sizeMode = 0;
    QByteArray sizeField;
};
struct LegacyPlacerSpec {
    int32_t labelsOn = 0;
    double firstScale = 0, secondScale = 0;
    QByteArray field;
    int32_t flagA = 0, flagB = 0;  // before 3003
    int32_t height = -13;
    QByteArray face = "Arial";
    uint32_t colour = 0;
    double placementNumber = 0;
    int32_t negated = 0, mode = 1, shortFlag = 0, option = 0;
    int32_t firstLineCode = 0, secondLineCode = 0, lineValue = 0;
    int32_t pointMode = 0;
    std::array<uint8_t, 8> positions{1, 2, 2, 3, 3, 3, 2, 2};
    std::vector<double> values;
    QByteArray pointText;
    int32_t pointOption = 1;
};
struct LegacyFeatureSpec {
    LegacyRendererSpec renderer;
    LegacySymbolSpec selection;  // written by the layer's geometry, no kind
    LegacyPlacerSpec placer;
    std::vector<std::pair<int32_t, std::vector<QByteArray>>> hyperlinks;
    std::vector<int32_t> selected;
    // Written in place of the number of selected ids (a damaged record).
    std::optional<int32_t> selectedCount;
    // Table path, sheet, layer key field, table key field.
    std::vector<std::array<QByteArray, 4>> joins;
    std::vector<std::array<QByteArray, 5>> relates;
    // The two field-display texts (the display field, then a text without a
    // counterpart here).
    QByteArray firstDisplay = "display one", secondDisplay = "display two";
    // Plug-in feature layers (code 19): the kind (-1 none, 4 lines), the
    // plug-in's class identifier and its data (written after its length).
    int32_t userKind = 4;
    uint32_t pluginData1 = 0xFFF9BC8B;
    QByteArray pluginData = "plug-in bytes";
};

// Image renderer records (code 0 RGB, 1 stretched, 2 classified, 3 unique
// values, 4 colour table; others carry no record).
struct LegacyImageRendererSpec {
    int32_t code = 0;
    // The common part; the colour value is written from format 3002 on.
    QByteArray commonText = "common";
    // A fill symbol of zeros and empty names in place of the usual one.
    bool emptyFill = false;
    int32_t commonInteger = 0;
    int32_t optionA = 0, valueC = 0;
    uint32_t colourValue = 0xFF000000;
    // RGB and stretched: the flags and texts (RGB: per channel; stretched:
    // the display flag and the three texts), the RGB background value and
    // the stretched one.
    int32_t channelFlags[3] = {};
    int32_t displayFlag = 0;
    QByteArray texts[3];
    int32_t rgbValue = 0;
    double stretchedValue = 0;
    int32_t bands[3] = {0, 1, 2};
    int32_t stretchKind = 1;
    double stretchFactor = 2;
    int32_t band = 0;
    double minimum = 0, maximum = 255;
    int32_t rampKind = 1;
    std::vector<uint32_t> colours;
    // Classes (colour, label, lower, upper), values (colour, label, value) or
    // table entries (colour, label).
    std::vector<std::tuple<uint32_t, QByteArray, double, double>> classes;
    // Point lists: each list a few (x, y) pairs, the same in all seven
    // unless `lists` gives each its own.
    std::vector<std::pair<double, double>> points;
    std::optional<std::array<std::vector<std::pair<double, double>>, 7>> lists;
};

struct LegacyLayerSpec {
    int32_t code = 21;  // the type code before the record (21: group)
    QByteArray path;
    QByteArray name;
    int32_t visible = 1;
    QByteArray thirdText;
    double maxRatio = 0, minRatio = 0, thirdRatio = 0;
    int16_t transparency = 0;
    int32_t fieldDisplay = 0;
    std::optional<LegacyCoordSystemSpec> coordSystem;
    std::array<double, 4> extent{0, 10, 10, 0};
    // Groups.
    std::vector<LegacyLayerSpec> children;
    int32_t trailer = 7;
    // CAD layers (codes 14 to 17).
    std::vector<LegacyCadEntitySpec> entities;
    std::vector<std::pair<int32_t, QByteArray>> blocks;
    // Feature layers (codes 1 to 4, 31 to 33).
    LegacyFeatureSpec feature;
    // Image layers (codes 6 to 13, 34; 20 plug-in image layers).
    LegacyImageRendererSpec image;
    // The three 16-bit values after an image layer's renderer.
    std::array<int16_t, 3> imageValues{1, 2, 3};
};

struct LegacyToolBarSpec {
    QByteArray title = "Standard";
    // Button identifiers; a block of these bytes follows the ones that carry one.
    std::vector<std::pair<int32_t, std::optional<QByteArray>>> buttons;
};

struct LegacyMainFrameSpec {
    bool big5 = false;  // the Chinese program's About caption
    std::vector<std::array<uint8_t, 16>> extensionCommands;
    int customButtons = 2;
    std::vector<LegacyToolBarSpec> toolBars{LegacyToolBarSpec{}};
};

class LegacyProjectWriter {
public:
    explicit LegacyProjectWriter(int32_t format = 3008) : format_(format) {}

    const QByteArray& bytes() const { return bytes_; }
    int32_t format() const { return format_; }

    LegacyProjectWriter& i32(int32_t v) { return put(v); }
    LegacyProjectWriter& i16(int16_t v) { return put(v); }
    LegacyProjectWriter& u16(uint16_t v) { return put(v); }
    LegacyProjectWriter& u8(uint8_t v) { return put(v); }
    LegacyProjectWriter& f64(double v) { return put(v); }
    LegacyProjectWriter& raw(const QByteArray& b)
    {
        bytes_ += b;
        return *this;
    }
    // 8-bit text in the shortest form: one length byte below 255, else FF and
    // a 16-bit length, else FF FFFF and a 32-bit length.
    LegacyProjectWriter& ansi(const QByteArray& text);
    // UTF-16 text: FF FFFE, then the length with the same escapes.
    LegacyProjectWriter& unicode(const QString& text);
    // Collection count: 16 bits, FFFF escaping to 32 bits.
    LegacyProjectWriter& count(uint32_t n);
    // An object's class tag: the first object of a class writes the class
    // (FFFF, schema, name), later ones 0x8000 plus the class's index.
    LegacyProjectWriter& object(const char* className, uint16_t schema);

    // Records.
    LegacyProjectWriter& version(int32_t format);
    // A menu tree whose last item is the About item, then the frame's tail.
    LegacyProjectWriter& mainFrame(const LegacyMainFrameSpec& spec);
    LegacyProjectWriter& mainFrameTail(const LegacyMainFrameSpec& spec);
    LegacyProjectWriter& coordSystem(const LegacyCoordSystemSpec& cs);
    LegacyProjectWriter& layerCommon(const LegacyLayerSpec& layer);
    // A layer record by its code (group, CAD, or the common part alone).
    LegacyProjectWriter& layer(const LegacyLayerSpec& layer);
    LegacyProjectWriter& rectangle(double left, double top, double right, double bottom);
    LegacyProjectWriter& lineSymbol(const LegacyLineSpec& s);
    LegacyProjectWriter& fillSymbol(const LegacyFillSpec& s);
    LegacyProjectWriter& pointSymbol(const LegacyPointSpec& s);
    LegacyProjectWriter& textSymbol(int32_t height, const QByteArray& face, uint32_t colour, int32_t weight = 400);
    LegacyProjectWriter& anySymbol(const LegacySymbolSpec& s);
    // The renderer code, then its record (codes outside 0 to 7: the code alone).
    LegacyProjectWriter& renderer(const LegacyRendererSpec& r);
    // geometry: 1 point, 2 line, 3 polygon.
    LegacyProjectWriter& placer(const LegacyPlacerSpec& p, int geometry);
    // The record after the common part of a feature layer of that type code.
    LegacyProjectWriter& featureLayer(const LegacyFeatureSpec& f, int32_t code);
    LegacyProjectWriter& userFeatureLayer(const LegacyFeatureSpec& f);
    // The renderer code, then its record.
    LegacyProjectWriter& imageRenderer(const LegacyImageRendererSpec& r);
    LegacyProjectWriter& mapView(const LegacyMapViewSpec& v);
    // A class record alone (the embedded objects' item class).
    LegacyProjectWriter& classTag(const char* className, uint16_t schema);
    LegacyProjectWriter& drawObject(const LegacyDrawSpec& d);
    LegacyProjectWriter& layoutView(const LegacyLayoutSpec& l);
    LegacyProjectWriter& legendView();

    // A whole project: a few bytes of the old file's head, the version record,
    // more bytes, the main frame, the root group, the rectangle, then the map
    // view, the page layout and the legend view. Without a map view, some
    // bytes stand for the three view records (none of them can be read).
    static QByteArray project(const LegacyLayerSpec& root, int32_t format = 3008, const LegacyMainFrameSpec& frame = {},
                              const std::optional<LegacyMapViewSpec>& view = LegacyMapViewSpec{},
                              const LegacyLayoutSpec& layout = {});

private:
    template <class T>
    LegacyProjectWriter& put(T v)
    {
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    LegacyProjectWriter& length(uint64_t n);
    LegacyProjectWriter& featureLists(const LegacyFeatureSpec& f);

    int32_t format_;
    QByteArray bytes_;
    uint32_t mapCount_ = 1;
    std::map<std::string, uint32_t> classes_;
};

// A group layer record holding the children.
LegacyLayerSpec legacyGroup(const QByteArray& name, std::vector<LegacyLayerSpec> children = {});

}  // namespace kv::test
