#include "tools/RasterExportPlan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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
    std::vector<std::string> endings;
    for (const auto& format : kv::engine::dataFormats().all())
        for (const std::string& ending : format->endings())
            if (kv::engine::dataFormats().forEnding("raster" + ending) == format.get() &&
                format->rasterWriting("raster" + ending).driver)
                endings.push_back(ending);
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

std::string ProjectionFilePath(const std::string& output)
{
    const size_t slash = output.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = output.find_last_of('.');
    // A name without an ending, or only a leading dot (a hidden file), keeps it whole.
    if (dot == std::string::npos || dot <= nameStart) return output + ".prj";
    return output.substr(0, dot + 1) + "prj";
}

bool WriteProjectionFile(const std::string& output, const std::string& wkt)
{
    if (wkt.empty()) return false;
    return WriteRasterSideFile(ProjectionFilePath(output), wkt);
}

bool WriteRasterSideFile(const std::string& path, const std::string& text)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0644) == 0;
    for (size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

std::string RasterWorldFilePath(const std::string& output)
{
    const size_t slash = output.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = output.find_last_of('.');
    if (dot == std::string::npos || dot <= nameStart || output.size() - dot < 3) return output + ".wld";
    return output.substr(0, dot + 2) + output.back() + "w";
}

}  // namespace kv::tools
