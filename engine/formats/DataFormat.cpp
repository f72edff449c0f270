#include "engine/formats/DataFormat.h"

#include <algorithm>
#include <filesystem>

#include "engine/formats/gdal/GdalSupport.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

std::vector<std::string> DataFormat::dialogPatterns() const
{
    std::vector<std::string> out;
    for (const std::string& e : endings()) out.push_back("*" + e);
    return out;
}

bool DataFormat::listedInFolder(const std::string&) const { return !isGeneric() && !isRaster(); }

std::string DataFormat::endingOf(const std::string& path) const
{
    const std::string ext = fileExtension(path);
    if (ext.empty()) return {};
    for (const std::string& e : endings())
        if (e == ext) return path.substr(path.size() - e.size());
    return {};
}

namespace {

// Formats whose files sit on the map by a world file and a .prj beside them.
bool placedBySideFiles(const DataFormat& format)
{
    return format.pictureKind() == PictureKind::Raster || (format.isRaster() && !format.isGeneric());
}

}  // namespace

std::string DataFormat::worldFilePath(const std::string& path) const
{
    // The ending's first and last letters and a "w": ".png" -> ".pgw",
    // ".jpeg" -> ".jgw", ".tiff" -> ".tfw"; the letters as the path has them.
    const std::string ending = endingOf(path);
    if (!placedBySideFiles(*this) || ending.size() < 3) return {};
    const std::string base = path.substr(0, path.size() - ending.size());
    return base + ending.substr(0, 2) + ending.back() + "w";
}

std::string DataFormat::projectionFilePath(const std::string& path) const
{
    const std::string ending = endingOf(path);
    if (!placedBySideFiles(*this) || ending.empty()) return {};
    return path.substr(0, path.size() - ending.size()) + ".prj";
}

std::vector<std::string> DataFormat::setEndings(const std::string& path) const
{
    // The file itself and the side file in which GDAL keeps what the format cannot hold.
    std::string own = endingOf(path);
    if (own.empty()) own = fileExtension(path);
    if (!own.empty() && own.front() == '.') own.erase(0, 1);
    if (own.empty()) return {};
    return {own, own + ".aux.xml"};
}

std::vector<std::string> DataFormat::savedSetEndings() const
{
    std::vector<std::string> out;
    auto add = [&](std::string ending) {
        if (!ending.empty() && std::none_of(out.begin(), out.end(), [&](const std::string& e) {
                return kv::com::asciiEqualsNoCase(e, ending);
            }))
            out.push_back(std::move(ending));
    };
    // Any base name does: the endings follow the format's ending alone.
    constexpr std::string_view base = "data";
    for (const std::string& ending : endings()) {
        const std::string path = std::string(base) + ending;
        for (std::string& e : setEndings(path)) add(std::move(e));
        for (const std::string& side : {worldFilePath(path), projectionFilePath(path)})
            if (side.size() > base.size() + 1) add(side.substr(base.size() + 1));
    }
    return out;
}

bool DataFormat::hasEnding(const std::string& path) const { return !endingOf(path).empty(); }

std::vector<std::string> DataFormat::classNames(const std::string& path) const
{
    return {std::filesystem::path(path).stem().string()};
}

kv::com::ComPtr<IFeatureClass> DataFormat::create(const NewClass& spec) const
{
    throw kv::com::ComError(E_NOTIMPL, IFeatureClass::iid, displayName() + " cannot be written: " + spec.path);
}

}  // namespace kv::engine
