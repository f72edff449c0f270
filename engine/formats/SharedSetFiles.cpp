#include "engine/formats/SharedSetFiles.h"

#include <filesystem>
#include <system_error>

#include "engine/formats/DataFormats.h"
#include "engine/saving/StagedFileSet.h"
#include "platform/com/AsciiChars.h"

namespace kv::engine {

namespace fs = std::filesystem;

namespace {

bool listed(const std::vector<std::string>& endings, const std::string& ending)
{
    for (const std::string& e : endings)
        if (kv::com::asciiEqualsNoCase(e, ending)) return true;
    return false;
}

// The endings (after the stem's dot) of the files in folder named stem.*.
std::vector<std::string> endingsOf(const fs::path& folder, const std::string& stem)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > stem.size() + 1 && name.compare(0, stem.size(), stem) == 0 && name[stem.size()] == '.')
            out.push_back(name.substr(stem.size() + 1));
    }
    return out;
}

// The set endings of the other data of target's name beside it (the whole
// set of "roads.shp" beside "roads.tif"), except target's own file ending.
std::vector<std::string> namesakeSetEndings(const std::string& target)
{
    std::vector<std::string> out;
    const DataFormat* own = dataFormats().forEnding(target);
    const std::vector<std::string> mine = own ? own->setEndings(target) : std::vector<std::string>{};
    if (mine.empty()) return out;
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string stem = path.stem().string();
    for (const std::string& ending : endingsOf(folder, stem)) {
        if (listed(mine, ending)) continue;
        // Other data is a file that a format of the table takes by its whole
        // ending ("roads.shp"; not "roads.tif.aux.xml" taken as XML).
        const std::string other = (folder / (stem + "." + ending)).string();
        const DataFormat* theirs = dataFormats().forEnding(other);
        if (!theirs || theirs->endingOf(other).size() != ending.size() + 1) continue;
        for (const std::string& e : theirs->setEndings(other))
            if (!kv::com::asciiEqualsNoCase(e, mine.front()) && !listed(out, e)) out.push_back(e);
    }
    return out;
}

}  // namespace

std::vector<std::string> sharedSetEndings(const std::string& target)
{
    const DataFormat* own = dataFormats().forEnding(target);
    const std::vector<std::string> mine = own ? own->setEndings(target) : std::vector<std::string>{};
    std::vector<std::string> out = namesakeSetEndings(target);
    std::erase_if(out, [&](const std::string& e) { return !listed(mine, e); });
    return out;
}

bool sharedWithOtherData(const std::string& target, const std::string& file)
{
    const std::string stem = fs::path(target).stem().string();
    const std::string name = fs::path(file).filename().string();
    if (name.size() <= stem.size() + 1 || name.compare(0, stem.size(), stem) != 0 || name[stem.size()] != '.') return false;
    return listed(sharedSetEndings(target), name.substr(stem.size() + 1));
}

std::string sharedAttributeTable(const std::string& target)
{
    const DataFormat* dbase = dataFormats().byId("dbase");
    if (!dbase || dbase->endings().empty()) return {};
    const std::string table = fs::path(target).replace_extension(dbase->endings().front()).string();
    return sharedWithOtherData(target, table) ? table : std::string();
}

std::string foreignStagedFile(FileSetSwap& swap, const std::string& target)
{
    // Any file the writer made, also one its format does not count in its set
    // (a writer may make a side file that its format leaves out of its set).
    const std::vector<std::string> theirs = namesakeSetEndings(target);
    if (theirs.empty()) return {};
    const std::string stem = fs::path(target).stem().string();
    for (const std::string& ending : endingsOf(fs::path(swap.staged("-")).parent_path(), stem))
        if (listed(theirs, ending)) return stem + "." + ending;
    return {};
}

void takeStagedFormatSet(FileSetSwap& swap, const std::string& target)
{
    const DataFormat* format = dataFormats().forEnding(target);
    std::vector<std::string> endings = format ? format->setEndings(target) : std::vector<std::string>{};
    const std::vector<std::string> shared = sharedSetEndings(target);
    std::erase_if(endings, [&](const std::string& e) { return listed(shared, e); });
    takeStagedSet(swap, target, endings);
}

}  // namespace kv::engine
