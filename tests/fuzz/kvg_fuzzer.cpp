// KVG geometry files from disk: the input holds the .kvg bytes and, after
// "KVFUZZ|", those of its .dbf. The reader checks the file, then every record,
// its bounds and the spatial index are read; with a .dbf the layer is opened
// and read as drawing does.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/formats/kvg/KvgFile.h"
#include "platform/com/ComError.h"
#include "tests/fuzz/FeatureReading.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kv::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto [kvg, dbf] = kv::fuzz::splitAt(data, size, "KVFUZZ|");
    const std::string path =
        kv::fuzz::writeScratch("layer.kvg", reinterpret_cast<const uint8_t*>(kvg.data()), kvg.size());
    const std::string dbfPath = (kv::fuzz::scratchFolder() / "layer.dbf").string();
    std::filesystem::remove(dbfPath);
    if (!dbf.empty()) kv::fuzz::writeScratch("layer.dbf", reinterpret_cast<const uint8_t*>(dbf.data()), dbf.size());
    try {
        KvgReader reader(path);
        GeometryBuffer g;
        const uint64_t n = std::min<uint64_t>(reader.recordCount(), 1000);
        for (uint64_t i = 0; i < n; ++i) {
            try {
                reader.read(i, g);
                reader.recordBounds(i);
            } catch (const KvgError&) {
                // One damaged record is refused; the others still read.
            }
        }
        std::vector<int64_t> hits;
        reader.query(reader.bounds(), hits);
        reader.query(WKSEnvelope{-1e300, -1e300, 1e300, 1e300}, hits);
    } catch (const KvgError&) {
        return 0;
    }
    if (dbf.empty()) return 0;
    try {
        kv::fuzz::readFeatureClass(path);
    } catch (const kv::com::ComError&) {
    }
    return 0;
}
