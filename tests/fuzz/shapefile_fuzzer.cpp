// Shapefile sets and dBase files from disk: the input holds the .shp, .shx and
// .dbf bytes separated by "KVFUZZ|" (a missing part is a missing file). The
// header checks run first; a set they pass is opened and read as a layer.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/formats/ogr/ShapefileCheck.h"
#include "platform/com/ComError.h"
#include "tests/fuzz/FeatureReading.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto [shp, rest] = kv::fuzz::splitAt(data, size, "KVFUZZ|");
    auto [shx, dbf] = kv::fuzz::splitAt(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), "KVFUZZ|");
    auto put = [](const char* name, std::string_view part) {
        const std::string path = (kv::fuzz::scratchFolder() / name).string();
        std::filesystem::remove(path);
        if (!part.empty()) kv::fuzz::writeScratch(name, reinterpret_cast<const uint8_t*>(part.data()), part.size());
        return path;
    };
    const std::string shpPath = put("set.shp", shp);
    put("set.shx", shx);
    const std::string dbfPath = put("set.dbf", dbf);
    if (!dbf.empty()) kv::engine::checkDbfFile(dbfPath);
    if (!kv::engine::checkShapefileSet(shpPath).empty()) return 0;
    try {
        kv::fuzz::readFeatureClass(shpPath);
    } catch (const kv::com::ComError&) {
        // A set the reader cannot use is refused with a reason.
    }
    return 0;
}
