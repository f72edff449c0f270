#include "engine/data/CodePages.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/com/AsciiChars.h"
#include "platform/com/NumberChars.h"

// The tables are laid out by hand, a row per line of the source they come from.
// clang-format off

namespace kv::engine {

namespace {
struct LdidEntry {
    uint8_t ldid;
    int32_t codePage;
};
// The common language drivers of dBase files.
constexpr LdidEntry kLdids[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},
    {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},  {0x11, 437},  {0x12, 850},
    {0x13, 932},  {0x14, 850},  {0x15, 437},  {0x16, 850},   {0x17, 865},  {0x18, 437},  {0x19, 437},
    {0x1A, 850},  {0x1B, 437},  {0x1C, 863},  {0x1D, 850},   {0x1F, 852},  {0x22, 852},  {0x23, 852},
    {0x24, 860},  {0x25, 850},  {0x26, 866},  {0x37, 850},   {0x40, 852},  {0x4D, 936},  {0x4E, 949},
    {0x4F, 950},  {0x50, 874},  {0x57, 1252}, {0x58, 1252},  {0x59, 1252}, {0x64, 852},  {0x65, 866},
    {0x66, 865},  {0x67, 861},  {0x6A, 737},  {0x6B, 857},   {0x6C, 863},  {0x78, 950},  {0x79, 949},
    {0x7A, 936},  {0x7B, 932},  {0x7C, 874},  {0x86, 737},   {0x87, 852},  {0x88, 857},  {0xC8, 1250},
    {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253}, {0xCC, 1257},
};
}  // namespace

int32_t systemAnsiCodePage() { return 65001; }

std::string encodingForCodePage(int32_t codePage)
{
    if (codePage == 0) return {};
    if (codePage == 65001) return "UTF-8";
    if (codePage == 65000) return "UTF-7";
    if (codePage == 28591) return "ISO-8859-1";
    return "CP" + std::to_string(codePage);
}

int32_t codePageForEncoding(const std::string& encoding)
{
    std::string e;
    for (char c : encoding)
        if (c != ' ' && c != '-' && c != '_') e += kv::com::asciiUpper(c);
    if (e.empty()) return 0;
    if (e == "UTF8") return 65001;
    if (e == "ISO88591" || e == "LATIN1") return 28591;
    if (e.rfind("LDID/", 0) == 0) return codePageForLdid(static_cast<uint8_t>(kv::com::leadingIntFromChars(e.c_str() + 5)));
    size_t i = 0;
    if (e.rfind("CP", 0) == 0) i = 2;
    else if (e.rfind("WINDOWS", 0) == 0) i = 7;
    else if (e.rfind("ANSI", 0) == 0) i = 4;
    if (i >= e.size()) return 0;
    for (size_t j = i; j < e.size(); ++j)
        if (!kv::com::asciiIsDigit(e[j])) return 0;
    return kv::com::leadingIntFromChars(e.c_str() + i);
}

int32_t codePageForLdid(uint8_t ldid)
{
    for (const auto& e : kLdids)
        if (e.ldid == ldid) return e.codePage;
    return 0;
}

uint8_t ldidForCodePage(int32_t codePage)
{
    // Prefer the Windows drivers (0x57 for 1252, 0x4D for 936, ...).
    switch (codePage) {
    case 1252: return 0x57;
    case 936: return 0x4D;
    case 950: return 0x4F;
    case 949: return 0x4E;
    case 932: return 0x13;
    case 437: return 0x01;
    case 850: return 0x02;
    default: break;
    }
    for (const auto& e : kLdids)
        if (e.codePage == codePage) return e.ldid;
    return 0;
}

// clang-format on

namespace {
std::atomic<int32_t> g_defaultTableCodePage{0};

// How much of a table is looked at to tell its encoding when it names none.
constexpr size_t kEncodingSampleBytes = 1 << 20;
constexpr int32_t kGuessedTableCodePage = 1252;

bool isValidUtf8(const std::string& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        size_t more = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) more = 1, code = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) more = 2, code = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) more = 3, code = c & 0x07;
        else return false;
        if (i + more >= n) return false;
        for (size_t k = 1; k <= more; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point are not UTF-8.
        static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

// path with its extension replaced by ext, in the case the folder holds ("" when neither).
std::string sibling(const std::string& path, const char* lower, const char* upper)
{
    std::error_code ec;
    for (const char* ext : {lower, upper}) {
        const std::string p = std::filesystem::path(path).replace_extension(ext).string();
        if (std::filesystem::exists(p, ec)) return p;
    }
    return {};
}
}  // namespace

void setDefaultTableCodePage(int32_t codePage) { g_defaultTableCodePage = codePage; }

int32_t defaultTableCodePage() { return g_defaultTableCodePage; }

namespace {
// Whether the texts of the dBase file at dbfPath (its first records) are UTF-8.
bool readsAsUtf8(const std::string& dbfPath)
{
    std::ifstream in(dbfPath, std::ios::binary);
    unsigned char header[32] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return true;
    // Bytes 8-9: where the records start, after the field descriptors.
    const std::streamoff start = header[8] | (header[9] << 8);
    in.seekg(start);
    std::string records(kEncodingSampleBytes, '\0');
    in.read(records.data(), static_cast<std::streamsize>(records.size()));
    records.resize(static_cast<size_t>(in.gcount()));
    // A sequence cut by the end of the sample is not held against it.
    size_t end = records.size();
    if (end == kEncodingSampleBytes)
        for (size_t back = 0; back < 4 && end > 0 && (static_cast<unsigned char>(records[end - 1]) & 0x80); ++back) {
            const bool lead = (static_cast<unsigned char>(records[end - 1]) & 0xC0) == 0xC0;
            --end;
            if (lead) break;
        }
    records.resize(end);
    return isValidUtf8(records);
}
}  // namespace

std::string defaultEncodingOf(const std::string& path)
{
    const std::string ext = std::filesystem::path(path).extension().string();
    if (!kv::com::asciiEqualsNoCase(ext, ".shp") && !kv::com::asciiEqualsNoCase(ext, ".dbf")) return {};
    if (!sibling(path, ".cpg", ".CPG").empty()) return {};
    const std::string dbf = sibling(path, ".dbf", ".DBF");
    if (dbf.empty()) return {};
    // Byte 29 of the dBase header is the language driver; 0 names no code page.
    std::ifstream in(dbf, std::ios::binary);
    char header[30] = {};
    if (!in.read(header, sizeof header) || header[29] != 0) return {};
    if (const int32_t codePage = g_defaultTableCodePage; codePage != 0) return encodingForCodePage(codePage);
    // No code page chosen: texts that are UTF-8 are read as they are; others
    // were written in a Windows code page, Western by far the most often.
    return readsAsUtf8(dbf) ? std::string() : encodingForCodePage(kGuessedTableCodePage);
}

}  // namespace kv::engine
