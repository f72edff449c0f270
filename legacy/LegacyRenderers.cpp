/*
 * Reads one renderer record from the stream in file order, where a field skipped or read out of
 * turn would shift everything after it. readLegacyRenderer() rejects codes without a record, reads
 * the common part, then the part belonging to the code. The format number decides where the
 * default flag stands and which later fields exist; fields a format lacks keep their defaults. The
 * two helpers at the end take stored value texts and field names apart for the conversion.
 */
#include "legacy/LegacyRenderers.h"

#include <QStringList>

#include "legacy/LegacyStream.h"

namespace kv::legacy {

namespace {

// The smallest a symbol with its kind, a text, and a chart's per-field point
// or fill record can be: what the counts below are checked against.
constexpr int kKindBytes = 4;
// An empty text still takes its length byte.
constexpr int kTextBytes = 1;
// These add up to 34 bytes for a line, 53 for a fill, which contains a line, and 103 for a point,
// which contains a fill.
constexpr int kLineBytes = 4 + 4 + 8 + 4 * 4 + 1 + kTextBytes;
constexpr int kFillBytes = 4 * 4 + 2 + kTextBytes + kLineBytes;
constexpr int kPointBytes = 8 + 4 * 8 + 2 * kTextBytes + 8 + kFillBytes;

void readCommon(LegacyStream& in, LegacyRenderer& r)
{
    r.kind = in.int32();
    r.second = in.int32();
    r.defaultSymbol = readLegacyAnySymbol(in);
    r.defaultLabel = in.text();
    // Older formats store this flag behind the entries, where readClassBreaks() and readValues()
    // fetch it.
    if (in.format() >= 3003) r.defaultFlag = in.int32();
}

void readClassBreaks(LegacyStream& in, LegacyRenderer& r)
{
    // At least 4 + 1 + 16 = 21 bytes per class: the kind, an empty label and two doubles. count()
    // checks this against the bytes left, so a damaged count cannot cause a huge reserve().
    const int32_t n = in.count(kKindBytes + kTextBytes + 16);
    r.entries.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        LegacyRendererEntry e;
        e.symbol = readLegacyAnySymbol(in);
        e.label = in.text();
        e.lower = in.float64();
        e.upper = in.float64();
        r.entries.push_back(std::move(e));
    }
    if (in.format() < 3003) r.defaultFlag = in.int32();
    r.firstText = in.text();
    r.field = in.text();
    r.normalisationField = in.text();
    r.option = in.int32();
    r.further = in.int32();
    if (in.format() >= 3003) r.optionValue = in.float64();
}

void readValues(LegacyStream& in, LegacyRenderer& r, bool multiField)
{
    const int32_t n = in.count(kKindBytes + 2 * kTextBytes);
    r.entries.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        LegacyRendererEntry e;
        e.symbol = readLegacyAnySymbol(in);
        e.label = in.text();
        e.value = in.text();
        r.entries.push_back(std::move(e));
    }
    if (in.format() < 3003) r.defaultFlag = in.int32();
    r.firstText = in.text();
    r.field = in.text();
    if (multiField) {
        r.secondField = in.text();
        r.thirdField = in.text();
    }
}

// Needs readCommon() to have run: the kind, not the code, tells whether the entries hold point or
// fill symbols. The smallest entry is 104 bytes for dots and 54 for charts, field name included.
void readChart(LegacyStream& in, LegacyRenderer& r)
{
    const bool dots = r.kind == kLegacyDotDensity;
    const int32_t n = in.count((dots ? kPointBytes : kFillBytes) + kTextBytes);
    r.entries.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        LegacyRendererEntry e;
        if (dots)
            e.symbol = readLegacyPointSymbol(in);
        else
            e.symbol = readLegacyFillSymbol(in);
        e.value = in.text();
        r.entries.push_back(std::move(e));
    }
    if (in.format() >= 3003) {
        r.chartFlag = in.int32();
        r.outlineFlag = in.int32();
        r.outline = readLegacyLineSymbol(in);
    }
}

}  // namespace

LegacyAnySymbol readLegacyAnySymbol(LegacyStream& in)
{
    switch (in.int32()) {
    case 0: return readLegacyPointSymbol(in);
    case 1: return readLegacyLineSymbol(in);
    case 2: return readLegacyFillSymbol(in);
    default: return std::monostate{};
    }
}

std::optional<LegacyRenderer> readLegacyRenderer(LegacyStream& in, int32_t code, bool charts)
{
    // Both refusals come before the first read, so the stream stays where it was for the caller.
    if (code < kLegacySingleSymbol || code > kLegacyMultiFieldValues) return std::nullopt;
    if (!charts && (code == kLegacyPieChart || code == kLegacyBarChart)) return std::nullopt;
    LegacyStream::Nested nested(in);
    LegacyRenderer r;
    r.code = code;
    readCommon(in, r);
    switch (code) {
    case kLegacyClassBreaks:
    case kLegacyGraduatedSymbols: readClassBreaks(in, r); break;
    case kLegacyUniqueValues: readValues(in, r, false); break;
    case kLegacyMultiFieldValues: readValues(in, r, true); break;
    case kLegacyDotDensity:
        readChart(in, r);
        r.dotValue = in.float64();
        break;
    case kLegacyBarChart:
        readChart(in, r);
        r.baseSize = in.int32();
        r.barFlag = in.int32();
        r.barWidth = in.int32();
        r.barGap = in.int32();
        // The bar-outline flag comes before the variant option in the file.
        r.barOutlineFlag = in.int32();
        r.variantOption = in.int32();
        r.normalisationField = in.text();
        r.barOutline = readLegacyLineSymbol(in);
        break;
    case kLegacyPieChart:
        readChart(in, r);
        r.pieSize = in.int32();
        r.pieValue = in.int32();
        r.pieOption = in.int32();
        r.orientation = in.int32();
        // An older pie record ends with the orientation; reading on would take bytes of whatever
        // follows it.
        if (in.format() >= 3003) {
            r.sizeMode = in.int32();
            r.sizeField = in.text();
            r.normalisationField = in.text();
        }
        break;
    default: break;
    }
    return r;
}

// "A,  B" over two fields gives "A" and " B", as one blank goes; "A" over three gives "A" and two
// empty parts; "A,B,C" over two drops "C".
QStringList legacyValueParts(const QString& value, int fields)
{
    const QStringList cut = value.split(QLatin1Char(','));
    QStringList parts;
    for (int i = 0; i < fields; ++i) {
        QString part = i < cut.size() ? cut[i] : QString();
        if (i > 0 && part.startsWith(QLatin1Char(' '))) part.remove(0, 1);
        parts << part;
    }
    return parts;
}

bool legacyNoField(const QString& field)
{
    // The Chinese program wrote "<" U+7121 ">" in place of "<None>".
    static const QString chinese = QStringLiteral("<") + QChar(0x7121) + QStringLiteral(">");
    // The match is exact, and an empty name is not covered, so makeLegacyRenderer() tests for that
    // separately.
    return field == QLatin1String("<None>") || field == chinese;
}

}  // namespace kv::legacy
