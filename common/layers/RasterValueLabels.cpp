/*
 * Turns the kind and value of a raster reading into the caption and text shown to the user.
 * RasterValueText formats the colour kind itself and hands any other kind to RasterNumberText, so
 * plain numbers have one format.
 */
#include "common/layers/RasterValueLabels.h"

#include <charconv>
#include <cmath>

#include "common/strings/LocalizedStrings.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

QString GetRasterValueLabel(int32_t kind)
{
    switch (kind) {
    case kRasterValueRed: return QStringLiteral("Red");
    case kRasterValueGreen: return QStringLiteral("Green");
    case kRasterValueBlue: return QStringLiteral("Blue");
    case kRasterValueColor: return LoadLocalizedString(IDS_COLOR_R_G_B);
    case kRasterValuePixel: return LoadLocalizedString(IDS_PIXEL_VALUE);
    case kRasterValueStretched: return LoadLocalizedString(IDS_STRETCHED_VALUE);
    case kRasterValueClass: return LoadLocalizedString(IDS_CLASS_VALUE);
    case kRasterValueColorIndex: return LoadLocalizedString(IDS_COLOR_INDEX);
    default: return {};
    }
}

QString RasterNumberText(double value)
{
    if (std::isnan(value)) return QStringLiteral("NaN");
    char buffer[64];
    std::to_chars_result r;
    const auto single = static_cast<float>(value);
    // The float 0.1 arrives as 0.10000000149011612; formatted as a float it reads 0.1 again, while
    // a double with no exact float keeps its own digits.
    if (std::isfinite(value) && static_cast<double>(single) == value) r = std::to_chars(buffer, buffer + sizeof buffer, single);
    else
        r = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length comes from r.ptr.
    return QString::fromLatin1(buffer, static_cast<int>(r.ptr - buffer));
}

QString RasterValueText(int32_t kind, double value)
{
    if (kind == kRasterValueColor) {
        // Only a value of three bytes is a colour; the renderer's mark for an
        // undrawn pixel and any other larger (or negative) value is none.
        if (!(value >= 0 && value < 0x1000000)) return LoadLocalizedString(IDS_NO_COLOR);
        // Red is the lowest byte: 0xFF8000 gives "0, 128, 255". The range test must come first, as
        // converting a negative or too large double to uint32_t is undefined.
        const auto c = static_cast<uint32_t>(value);
        return QStringLiteral("%1, %2, %3").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
    }
    return RasterNumberText(value);
}
