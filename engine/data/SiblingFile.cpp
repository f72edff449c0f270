/*
 * Finds a companion of a data file by swapping the extension and returns the first spelling that
 * exists, so for "roads.shp" and ".dbf" it tries "roads.dbf", then "roads.DBF".
 */
#include "engine/data/SiblingFile.h"

#include <filesystem>
#include <system_error>

#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace fs = std::filesystem;

std::string siblingFile(const std::string& path, const char* ext)
{
    for (const std::string& e : {std::string(ext), kv::com::asciiUppered(ext)}) {
        fs::path p(path);
        p.replace_extension(e);
        std::error_code ec;
        const fs::file_status status = fs::status(p, ec);
        if (fs::exists(status)) {
            // A pipe or device would block or never end when read.
            if (!fs::is_regular_file(status))
                throw kv::com::ComError(STG_E_ACCESSDENIED, IID_NULL, p.filename().string() + " is not a regular file");
            return p.string();
        }
        // Only plain absence moves on to the next spelling; other errors are raised so that an
        // unreadable companion is not taken for a missing one.
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            throw kv::com::ComError(STG_E_ACCESSDENIED, IID_NULL,
                                    p.filename().string() + " cannot be read: " + ec.message());
    }
    return {};
}

}  // namespace kv::engine
