#pragma once
// The drawing objects of the old program's views: graphics (rectangles,
// polygons and lines, markers, texts, groups, embedded objects) and map
// surrounds (map frames, legends, scale bars, north arrows, tables). A view
// stores them as a list of archived objects, each tagged with its class name;
// each reads its own record here into plain values. Nothing is converted here.
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "legacy/LegacyGeometry.h"
#include "legacy/LegacySymbols.h"

namespace kv::legacy {

class LegacyStream;

enum class LegacyDrawKind {
    Group,
    Rect,
    Poly,
    Text,
    RectText,
    Mark,
    Ole,
    North,
    Scale,
    Legend,
    View,
    Table,
};

// What a text object adds to its rectangle.
struct LegacyDrawText {
    int32_t textKind = 0;  // 1: a callout (free texts only)
    QString text;
    LegacyTextSymbol font;  // the font fields and the colour
    int32_t alignment = 0;
    LegacyPoint anchor;              // callouts: where the leader points
    std::array<double, 4> margins{};  // callouts: the four values of the box
};

struct LegacyDrawScale {
    int32_t style = 0;
    int32_t s1 = 0, s2 = 0, s3 = 0;
    int32_t units = 0;
    int32_t flag = 0;
    int32_t unitValue = 0;
    int32_t colour = 0;
    int32_t valueB = 0, valueA = 0;
    QString frameName;
};

struct LegacyDrawLegend {
    // L1 to L11; L6 to L11 are stored only from format 3004 on.
    std::array<int32_t, 11> values{};
    bool full = false;
    QString title;
    LegacyTextSymbol titleSymbol, itemSymbol;
};

struct LegacyDrawView {
    // V1 to V5, the frame's options, and P1 to P16, its properties in file
    // order (P3 to P10 are stored only from format 3007 on: `full`).
    std::array<int32_t, 5> options{};
    std::array<double, 16> properties{};
    bool full = false;
    QString frameName;
    LegacyTextSymbol frameSymbol;
};

struct LegacyDrawNorth {
    double angle = 0;
    QString fontName;  // empty before format 3003
    int32_t character = 0;
    int32_t colour = 0;
};

struct LegacyDrawObject {
    LegacyDrawKind kind = LegacyDrawKind::Rect;
    // The common record.
    int32_t flags = 0;
    QString name;  // empty before format 3003
    LegacyRectangle rect;
    LegacyLineSymbol line;
    LegacyFillSymbol fill;
    // Rectangles and the texts built on them.
    int16_t shape = 0;
    // Polygons and lines: the first value is the closed flag.
    LegacyPolyPolygon polygon;
    LegacyPointSymbol marker;
    LegacyDrawText text;
    LegacyDrawNorth north;
    LegacyDrawScale scale;
    LegacyDrawLegend legend;
    LegacyDrawView view;
    QString tablePath;
};

// Graphics (rectangles, polygons and lines, markers, texts, groups, embedded
// objects), as opposed to the map surrounds and tables of a page.
bool legacyDrawIsGraphic(LegacyDrawKind kind);
// The class names the old archive tags the objects with.
const char* legacyDrawClassName(LegacyDrawKind kind);

// Reads a view's list of drawing objects (collection count, then archived
// objects) into out, each as soon as it is read: a list that breaks off
// keeps the objects before the break in out, and the archive error leaves.
// A null object or one read before (a reference) is not added again.
void readLegacyDrawObjects(LegacyStream& in, std::vector<LegacyDrawObject>& out);

}  // namespace kv::legacy
