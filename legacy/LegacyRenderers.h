#pragma once
// The renderer records of an old feature layer (single symbol, class breaks,
// unique values of one or several fields, dot density, pie and bar charts,
// graduated symbols), read into plain values. Formats before 3003 place the
// default-symbol flag after the classes and carry no chart flags, outline or
// pie size mode.
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "legacy/LegacySymbols.h"

namespace kv::legacy {

class LegacyStream;

// A symbol with its kind (0 point, 1 line, 2 fill); another kind reads
// nothing more and gives no symbol.
using LegacyAnySymbol = std::variant<std::monostate, LegacyPointSymbol, LegacyLineSymbol, LegacyFillSymbol>;
LegacyAnySymbol readLegacyAnySymbol(LegacyStream& in);

enum LegacyRendererCode : int32_t {
    kLegacySingleSymbol = 0,
    kLegacyClassBreaks = 1,
    kLegacyUniqueValues = 2,
    kLegacyDotDensity = 3,
    kLegacyPieChart = 4,
    kLegacyBarChart = 5,
    kLegacyGraduatedSymbols = 6,
    kLegacyMultiFieldValues = 7,
};

// A class (class breaks), a value (unique values) or a chart field.
struct LegacyRendererEntry {
    LegacyAnySymbol symbol;
    QString label;  // classes and values
    double lower = 0, upper = 0;
    QString value;  // values: the value text; charts: the field name
};

struct LegacyRenderer {
    int32_t code = kLegacySingleSymbol;
    int32_t kind = 0;
    int32_t second = 0;
    LegacyAnySymbol defaultSymbol;
    QString defaultLabel;
    int32_t defaultFlag = 0;
    std::vector<LegacyRendererEntry> entries;
    // Class breaks and unique values.
    QString firstText, field, normalisationField, secondField, thirdField;
    int32_t option = 0, further = 0;
    // Not stored before 3003: the old classification had no option value.
    double optionValue = 0;
    // Charts.
    int32_t chartFlag = 0, outlineFlag = 0;
    LegacyLineSymbol outline;
    double dotValue = 0;
    int32_t baseSize = 0, barFlag = 0, barWidth = 0, barGap = 0, barOutlineFlag = 0, variantOption = 0;
    LegacyLineSymbol barOutline;
    int32_t pieSize = 0, pieValue = 0, pieOption = 0, orientation = 0;
    int32_t sizeMode = 0;  // 0 before 3003
    QString sizeField;
};

// The record of a renderer code; none for codes outside 0 to 7, which have
// no record. `charts` false: the chart codes 4 and 5 have no record either
// (plug-in feature layers).
std::optional<LegacyRenderer> readLegacyRenderer(LegacyStream& in, int32_t code, bool charts = true);

// The value parts of a unique value over `fields` fields: the text cut at
// commas, a part after the first losing one leading blank, missing parts empty.
QStringList legacyValueParts(const QString& value, int fields);
// A second or third value field that names no field: "<None>" or the same
// word as the Chinese program wrote it.
bool legacyNoField(const QString& field);

}  // namespace kv::legacy
