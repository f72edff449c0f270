/*
 * Asks for leave to read the path, then examines with stat the file types GDAL would meet: the
 * path itself, and the entries of its folder or the names beside it. The first unsuitable one is
 * refused.
 */
#include "engine/formats/gdal/OpenablePath.h"

#include <filesystem>
#include <sys/stat.h>

#include "engine/formats/gdal/NetworkAccess.h"
#include "platform/com/AsciiChars.h"

namespace kv::engine {

namespace fs = std::filesystem;

namespace {

// Follows links, as an opener would; what cannot be examined is left to the opener.
bool special(const fs::path& p)
{
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return false;
    return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace

bool isOpenableDataPath(const std::string& path, std::string* why)
{
    auto refuse = [&](const fs::path& p, const char* where) {
        if (why) *why = p.string() + where + " is neither a file nor a folder";
        return false;
    };
    // Must come first: a network path usually has no entry on disk, and the failed stat below lets
    // such paths through.
    if (!mayReadDataPath(path, why)) return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return true;
    const fs::path p(path);
    if (S_ISDIR(st.st_mode)) {
        std::error_code ec;
        // One level only; a listing that fails ends the loop without a refusal.
        for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
            if (special(it->path())) return refuse(it->path(), " (in the folder of the data)");
        return true;
    }
    if (!S_ISREG(st.st_mode)) return refuse(p, "");
    const std::string name = p.filename().string();
    // For "roads.shp" the stem is "roads": "ROADS.dbf" and "roads-wal" are examined, "roads2.shp"
    // is not.
    const std::string stem = name.substr(0, name.find('.'));
    std::error_code ec;
    for (fs::directory_iterator it(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string other = it->path().filename().string();
        // The size test keeps other[stem.size()] inside the name.
        if (other.size() > stem.size() && kv::com::asciiStartsWithNoCase(other, stem) &&
            (other[stem.size()] == '.' || other[stem.size()] == '-') && special(it->path()))
            return refuse(it->path(), " (beside the data)");
    }
    return true;
}

}  // namespace kv::engine
