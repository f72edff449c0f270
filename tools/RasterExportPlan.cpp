#include "tools/RasterExportPlan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/formats/DataFormats.h"

namespace kv::tools {

namespace {

// The endings of the rasters the program writes, in the format table's order
// (".tif, .tiff, ... or .lan"), for telling why a name is refused.
std::string WrittenRasterEndings()
{
    const std::vector<std::string> endings = kv::engine::dataFormats().rasterOutputEndings();
    std::string text;
    for (size_t i = 0; i < endings.size(); ++i)
        text += (i == 0 ? "" : i + 1 == endings.size() ? " or " : ", ") + endings[i];
    return text;
}

}  // namespace

RasterWriterChoice ChooseRasterWriter(const std::string& path, GDALDataType type)
{
    RasterWriterChoice choice;
    // The format table says whether, and how, the program writes a raster of that name.
    const kv::engine::DataFormat* format = kv::engine::dataFormats().forEnding(path);
    const kv::engine::RasterWriting writing = format ? format->rasterWriting(path) : kv::engine::RasterWriting{};
    if (!writing.driver) {
        choice.refusal = "\"" + path + "\" is no raster file the program writes: give it the ending " + WrittenRasterEndings() + ".";
        return choice;
    }
    // What each writer's cells may be.
    if (std::strcmp(writing.driver, "JPEG") == 0 && type != GDT_Byte) {
        choice.refusal = "Jpeg file only output 8bit data type, Please output KVR.";
        return choice;
    }
    if (std::strcmp(writing.driver, "LAN") == 0 && type != GDT_Byte && type != GDT_Int16) {
        choice.refusal = "ERDAS lan file only output 16bit data type, Please output KVR.";
        return choice;
    }
    choice.driver = writing.driver;
    choice.bandSequential = writing.bandSequential;
    choice.copiedFromTiff = writing.copiedFromTiff;
    return choice;
}

int PixelTypeBits(GDALDataType type)
{
    const int bits = GDALGetDataTypeSizeBits(type);
    return bits > 0 ? bits : 8;
}

RasterStripPlan PlanRasterStrips(int columns, int rows, int bytesPerSample)
{
    // In double precision; a sample of no whole byte (an infinite quotient)
    // counts as the smallest strip.
    const double quotient = 268435456.0 / (double(std::max(columns, 1)) * 2.0 * bytesPerSample);
    int perStrip = std::isfinite(quotient) && quotient < double(INT_MAX) ? int(quotient) : (bytesPerSample == 0 ? INT_MIN : INT_MAX);
    perStrip = std::max(std::min(perStrip, 300), 16);
    int strips = std::max(rows / perStrip, 10);
    perStrip = std::max(int((std::max(rows, 0) + (long long)strips - 1) / strips), 2);
    RasterStripPlan plan;
    plan.rowsPerStrip = perStrip;
    plan.strips = int((std::max(rows, 0) + (long long)perStrip - 1) / perStrip);
    return plan;
}

void AdjustBrightnessContrast(uint32_t& colorref, int brightness, int contrast)
{
    if (brightness == 0 && contrast == 0) return;
    const float factor = float((contrast + 100) / 100.0);
    const float offset = float(128 - std::trunc(brightness * -255 / 100.0));
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int v = int(colorref >> shift & 0xFF);
        const int adjusted = std::clamp(int(std::trunc((v - 128) * factor + offset)), 0, 255);
        out |= uint32_t(adjusted) << shift;
    }
    colorref = out;
}

}  // namespace kv::tools
