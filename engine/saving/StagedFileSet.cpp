/*
 * Turns the contents of a staging folder into the list of changes a FileSetSwap is to carry out. A
 * first pass over the staging folder adds each file made there; a second pass over the target's
 * folder drops old files of the same set that have no new namesake. Nothing is moved here: the
 * changes take effect in the caller's replace(), so an error thrown from either pass comes before
 * the swap is started.
 */
#include "engine/saving/StagedFileSet.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "engine/data/IEditOperation.h"
#include "engine/saving/SaveJournal.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace fs = std::filesystem;

void takeStagedSet(FileSetSwap& swap, const std::string& target, const std::vector<std::string>& endings)
{
    const fs::path staging = fs::path(swap.staged("-")).parent_path();
    std::set<std::string> made;
    std::error_code ec;
    // Dot names are the staging folder's own (its owner file, a writer's temporary file).
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.empty() || name.front() == '.' || !it->is_regular_file(typeError)) continue;
        made.insert(name);
        swap.add(name);
    }
    if (ec)
        throw kv::com::ComError(STG_E_WRITEFAULT, IEditOperation::iid,
                                "Cannot read " + staging.string() + " to save " + target + ": " + savejournal::errorWords(ec.value()));
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string stem = path.stem().string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // For "roads.shp" the stem is "roads": "roads.shp.xml" leaves the ending "shp.xml", while
        // "roads2.dbf" fails at the dot. Only the ending ignores case, so an old "roads.DBF" is
        // dropped beside a new "roads.dbf".
        if (made.count(name) || name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 ||
            name[stem.size()] != '.')
            continue;
        const std::string ending = name.substr(stem.size() + 1);
        for (const std::string& wanted : endings)
            if (kv::com::asciiEqualsNoCase(ending, wanted)) swap.drop(name);
    }
    if (ec)
        throw kv::com::ComError(STG_E_WRITEFAULT, IEditOperation::iid,
                                "Cannot read " + folder.string() + " to save " + target + ": " + savejournal::errorWords(ec.value()));
}

}  // namespace kv::engine
