/*
 * Works out which files a finished save puts in place, removes or leaves alone when several data
 * sets share one base name. takeStagedSet() registers the staged files and the old set's leftovers
 * on the swap, which the caller then carries out. sharedSetEndings() tells it which endings
 * neighbouring data also uses, and foreignStagedFile() checks staged names against the same list.
 */
#include "engine/data/StagedFileSet.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "engine/data/DataFormats.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/SaveJournal.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace fs = std::filesystem;

namespace {

bool listed(const std::vector<std::string>& endings, const std::string& ending)
{
    for (const std::string& e : endings)
        if (kv::com::asciiEqualsNoCase(e, ending)) return true;
    return false;
}

// The endings (after the dot) of the files in target's folder named as target.
std::vector<std::string> namesakeEndings(const std::string& target)
{
    std::vector<std::string> out;
    const fs::path path(target);
    // A bare file name has an empty parent path, which cannot be listed, so the current folder
    // stands in.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string stem = path.stem().string();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // For the stem "roads", "roads.tif.aux.xml" yields "tif.aux.xml", while "roads2.shp" and
        // "roads." are passed over.
        if (name.size() > stem.size() + 1 && name.compare(0, stem.size(), stem) == 0 && name[stem.size()] == '.')
            out.push_back(name.substr(stem.size() + 1));
    }
    return out;
}

}  // namespace

std::vector<std::string> sharedSetEndings(const std::string& target)
{
    std::vector<std::string> out;
    const DataFormat* own = dataFormats().forEnding(target);
    // A target that no format claims has no known set, hence nothing to share.
    if (!own) return out;
    const std::vector<std::string> mine = own->setEndings(target);
    if (mine.empty()) return out;
    const fs::path path(target);
    const std::string base = (path.parent_path() / path.stem()).string() + ".";
    for (const std::string& ending : namesakeEndings(target)) {
        if (listed(mine, ending)) continue;
        // Other data is a file that a format of the table takes by its whole
        // ending ("roads.shp"; not "roads.tif.aux.xml" taken as XML).
        const std::string other = base + ending;
        const DataFormat* theirs = dataFormats().forEnding(other);
        // The 1 is for the dot that endingOf() includes: "shp" gives 3 + 1, the length of ".shp",
        // and passes; "tif.aux.xml" gives 12 against the 4 of ".xml" and is skipped.
        if (!theirs || theirs->endingOf(other).size() != ending.size() + 1) continue;
        // Collects the endings both sets have, once each. The first ending of the target's own set
        // is left out, so it is never reported as shared.
        for (const std::string& e : theirs->setEndings(other))
            if (!kv::com::asciiEqualsNoCase(e, mine.front()) && listed(mine, e) && !listed(out, e)) out.push_back(e);
    }
    return out;
}

std::string foreignStagedFile(FileSetSwap& swap, const std::string& target)
{
    const std::vector<std::string> shared = sharedSetEndings(target);
    if (shared.empty()) return {};
    // The name "-" is only a placeholder: staged() gives a path inside the staging folder, and its
    // parent is the folder to list.
    const fs::path staging = fs::path(swap.staged("-")).parent_path();
    const std::string stem = fs::path(target).stem().string();
    std::error_code ec;
    for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > stem.size() + 1 && name.compare(0, stem.size(), stem) == 0 && name[stem.size()] == '.' &&
            listed(shared, name.substr(stem.size() + 1)))
            return name;
    }
    return {};
}

void takeStagedSet(FileSetSwap& swap, const std::string& target, std::initializer_list<const char*> endings)
{
    takeStagedSet(swap, target, std::vector<std::string>(endings.begin(), endings.end()));
}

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
        // The name is remembered as well as added, so that the pass over the target's folder can
        // tell replaced files from leftovers.
        made.insert(name);
        swap.add(name);
    }
    // A listing that broke off leaves made incomplete, and the next loop could then drop a file
    // whose replacement was merely not seen.
    if (ec)
        throw kv::com::ComError(STG_E_WRITEFAULT, IEditOperation::iid,
                                "Cannot read " + staging.string() + " to save " + target + ": " + savejournal::errorWords(ec.value()));
    const std::vector<std::string> shared = sharedSetEndings(target);
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string stem = path.stem().string();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names in made are replaced by their staged namesakes and must not be dropped as well;
        // the other checks keep only names made of the stem, a dot and an ending.
        if (made.count(name) || name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 ||
            name[stem.size()] != '.')
            continue;
        const std::string ending = name.substr(stem.size() + 1);
        // A file that other data of the name holds as well stays for it.
        if (listed(endings, ending) && !listed(shared, ending)) swap.drop(name);
    }
    // Adds and drops are already registered on the swap here, but the drops may be incomplete, so
    // a caller that catches this must not go on to replace(): parts of the old set could remain
    // beside the new one.
    if (ec)
        throw kv::com::ComError(STG_E_WRITEFAULT, IEditOperation::iid,
                                "Cannot read " + folder.string() + " to save " + target + ": " + savejournal::errorWords(ec.value()));
}

}  // namespace kv::engine
