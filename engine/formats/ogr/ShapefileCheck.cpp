/*
 * Compares what the headers of a shapefile set claim with the real file sizes and returns the
 * first disagreement as a text, or an empty string. The .shp header comes first, then each index
 * entry of the .shx against the .shp, then the .dbf, whose record count must match the index.
 * Nothing is cached: each call opens the files anew, and only the headers and the index are read,
 * not the shapes or rows.
 */
#include "engine/formats/ogr/ShapefileCheck.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/data/SiblingFile.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace fs = std::filesystem;

namespace {

// True only when all n bytes were read; a file that cannot be opened and one that ends early both
// give false.
bool readBytes(const std::string& path, uint8_t* buf, size_t n)
{
    std::ifstream in(path, std::ios::binary);
    return in && in.read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(n)) && in.gcount() == static_cast<std::streamsize>(n);
}

// A shapefile mixes both byte orders, hence the two readers: bytes 00 00 27 0A are 9994 here. Each
// byte is widened before the shift, so a high byte of 128 or more cannot overflow an int.
uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t le32(const uint8_t* p) { return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

std::string name(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

std::string checkDbfFile(const std::string& dbfPath)
{
    std::error_code ec;
    const auto size = fs::file_size(dbfPath, ec);
    if (ec) return "Cannot read " + name(dbfPath);
    uint8_t h[32];
    if (size < 32 || !readBytes(dbfPath, h, 32)) return name(dbfPath) + " is too short for a dBase header";
    const uint32_t records = le32(h + 4);
    const uint16_t headerLen = le16(h + 8);
    const uint16_t recordLen = le16(h + 10);
    // The fixed part takes 32 bytes and the field list needs at least its end mark. Passing this
    // also keeps size - headerLen below from wrapping.
    if (headerLen < 33 || headerLen > size) return name(dbfPath) + " has a damaged header (header length)";
    if (recordLen == 0) return name(dbfPath) + " has a damaged header (record length 0)";
    // A trailing end-of-file byte is optional.
    const uint64_t need = uint64_t(headerLen) + uint64_t(records) * recordLen;
    // With a header of 65 bytes and 10 records of 11, need is 175; a file of 150 bytes is reported
    // as holding (150 - 65) / 11 = 7.
    if (need > size)
        return name(dbfPath) + " claims " + std::to_string(records) + " records but holds only " +
               std::to_string((size - headerLen) / recordLen);
    return {};
}

namespace {

std::string checkSetFiles(const std::string& shpPath)
{
    std::error_code ec;
    const auto shpSize = fs::file_size(shpPath, ec);
    if (ec) return "Cannot read " + name(shpPath);
    uint8_t h[100];
    if (shpSize < 100 || !readBytes(shpPath, h, 100)) return name(shpPath) + " is too short for a shapefile header";
    if (be32(h) != 9994) return name(shpPath) + " is not a shapefile (bad file code)";
    // Shapefile headers count in 16-bit words, so lengths and offsets are doubled to get bytes. A
    // file longer than declared passes.
    const uint64_t declared = uint64_t(be32(h + 24)) * 2;
    if (declared > shpSize) return name(shpPath) + " is truncated: the header gives " + std::to_string(declared) +
                                   " bytes, the file has " + std::to_string(shpSize);
    // Stays -1 without an .shx, which turns off the comparison with the .dbf below.
    int64_t shxRecords = -1;
    const std::string shx = siblingFile(shpPath, ".shx");
    if (!shx.empty()) {
        const auto shxSize = fs::file_size(shx, ec);
        uint8_t s[100];
        if (ec || shxSize < 100 || !readBytes(shx, s, 100)) return name(shx) + " is too short for an index header";
        if ((shxSize - 100) % 8 != 0) return name(shx) + " is damaged (partial index record)";
        shxRecords = static_cast<int64_t>((shxSize - 100) / 8);
        // Every indexed record must lie inside the .shp.
        std::ifstream in(shx, std::ios::binary);
        in.seekg(100);
        uint8_t rec[8];
        for (int64_t i = 0; i < shxRecords; ++i) {
            if (!in.read(reinterpret_cast<char*>(rec), 8)) return name(shx) + " cannot be read";
            const uint64_t off = uint64_t(be32(rec)) * 2;
            const uint64_t len = uint64_t(be32(rec + 4)) * 2;
            // The length leaves out the record's own 8-byte header. Offset 50 and length 10 in
            // words give 100 + 8 + 20, so the .shp needs at least 128 bytes. The 64-bit sums
            // cannot overflow.
            if (off < 100 || off + 8 + len > shpSize)
                return name(shpPath) + " is truncated: record " + std::to_string(i + 1) + " lies past its end";
        }
    }
    // GDAL reads the side files of the set too: each must be a regular file.
    for (const char* side : {".prj", ".cpg", ".qix", ".sbn", ".sbx"}) siblingFile(shpPath, side);
    const std::string dbf = siblingFile(shpPath, ".dbf");
    if (!dbf.empty()) {
        std::string err = checkDbfFile(dbf);
        if (!err.empty()) return err;
        uint8_t d[8];
        if (readBytes(dbf, d, 8) && shxRecords >= 0 && le32(d + 4) != static_cast<uint32_t>(shxRecords))
            return name(dbf) + " holds " + std::to_string(le32(d + 4)) + " records but " + name(shpPath) + " holds " +
                   std::to_string(shxRecords) + " shapes";
    }
    return {};
}

}  // namespace

std::string checkShapefileSet(const std::string& shpPath)
{
    try {
        return checkSetFiles(shpPath);
    } catch (const kv::com::ComError& e) {
        return e.text();  // a file of the set that cannot be looked at
    }
}

}  // namespace kv::engine
