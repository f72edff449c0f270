#include "filegdb/component/GeodatabaseCache.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/saving/FileSetSwap.h"
#include "engine/data/NotesForUser.h"
#include "engine/saving/SaveRecovery.h"
#include "filegdb/api/GdbTableFiles.h"
#include "filegdb/api/Geodatabase.h"
#include "filegdb/component/GdbStagedSave.h"
#include "platform/com/ComError.h"
#include "filegdb/api/ShownTablePath.h"

namespace kv::filegdb::GeodatabaseCache {

namespace {

struct Entry {
    int holders = 0;
    std::unique_ptr<Geodatabase> gdb;
    std::string folder;
    dev_t device = 0;
    ino_t inode = 0;
};

// A folder is known by its file identity, not its spelling: two names that
// differ only in case are two geodatabases on a case-sensitive file system,
// while a link, a relative path or a share that folds case reach the same one.
bool identify(const std::string& folder, dev_t& device, ino_t& inode)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

std::vector<Entry>& entries()
{
    static std::vector<Entry> all;
    return all;
}

Entry* cachedEntry(const std::string& folder)
{
    dev_t device;
    ino_t inode;
    if (!identify(folder, device, inode)) return nullptr;
    for (auto& e : entries())
        if (e.device == device && e.inode == inode) return &e;
    return nullptr;
}

// GDAL's emulated transaction copies each table, before it first writes it,
// into .ogrtransaction_backup (the catalogue tables at its start), and only
// removes the copies once every write is done. A save through it that was cut
// short left the tables half written: each one whose copy there is whole
// takes its files back (through the save journal, so that this is itself all
// or nothing); a copy cut short means the table had not been written yet.
// Then the folder goes. False when a table cannot be taken back (the reason
// told): the geodatabase is not opened over half a save.
bool restoreDriverBackup(const std::string& folder, std::vector<std::string>& notes)
{
    namespace fs = std::filesystem;
    const fs::path backup = fs::path(folder) / ".ogrtransaction_backup";
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(backup, ec))) return true;
    std::vector<std::string> stems;
    for (fs::directory_iterator it(backup, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string stem = name.substr(0, name.find('.'));
        if (stem.size() == 9 && stem[0] == 'a' && isGdbTableFile(stem, name) &&
            std::find(stems.begin(), stems.end(), stem) == stems.end())
            stems.push_back(stem);
    }
    std::vector<std::string> restored;
    for (const std::string& stem : stems) {
        const std::string copy = backup.string();
        if (!fs::exists(backup / (stem + ".gdbtable"), ec) || !fs::exists(backup / (stem + ".gdbtablx"), ec) ||
            !checkTableFiles(copy, stem).sound)
            continue;
        // The table's files now and in the copy: nothing to do when they agree.
        std::vector<std::string> now, kept;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (isGdbTableFile(stem, it->path().filename().string())) now.push_back(it->path().filename().string());
        for (fs::directory_iterator it(backup, ec), end; !ec && it != end; it.increment(ec))
            if (isGdbTableFile(stem, it->path().filename().string())) kept.push_back(it->path().filename().string());
        std::sort(now.begin(), now.end());
        std::sort(kept.begin(), kept.end());
        bool same = now == kept;
        for (size_t i = 0; same && i < kept.size(); ++i)
            same = sameFileBytes((backup / kept[i]).string(), folder + "/" + kept[i]);
        if (same) continue;
        try {
            kv::engine::FileSetSwap swap(folder + "/" + stem + ".gdbtable");
            for (const std::string& name : kept) swap.stage((backup / name).string());
            for (const std::string& name : now)
                if (std::find(kept.begin(), kept.end(), name) == kept.end()) swap.drop(name);
            swap.replace();
        } catch (const kv::com::ComError& e) {
            kv::engine::noteForUser(folder + "/" + stem + ".gdbtable" + ": a save that was cut short cannot be rolled back (" +
                                    e.text() + "); its copy of the table as it was is kept in " + backup.string());
            return false;
        }
        restored.push_back(stem);
    }
    fs::remove_all(backup, ec);
    for (const std::string& stem : restored)
        notes.push_back(folder + "/" + stem + ".gdbtable: a save that was cut short has been rolled back; the table is as it was before that save.");
    if (ec)
        notes.push_back(folder + ": " + backup.string() + " was left by a save that was cut short and could not be removed (" +
                        ec.message() + ").");
    else if (restored.empty())
        notes.push_back(folder + ": " + backup.string() +
                        ", left by a save that was cut short, was removed; that save had changed no table yet.");
    return true;
}

// Before the driver reads the folder: a save of one of its tables that was
// cut short is finished or rolled back, and what it left is removed, each
// told to the user by the table's name. False when the folder is half way
// through a save that cannot be settled now.
bool settleSaves(const std::string& folder)
{
    // Each table's own record first (one left half way refuses the
    // geodatabase rather than show a table of old and new files); then any
    // staging folder a save left without a record.
    std::vector<std::string> targets;
    std::error_code listed;
    for (std::filesystem::directory_iterator it(folder, listed), end; !listed && it != end; it.increment(listed)) {
        const std::string name = it->path().filename().string();
        constexpr std::string_view tail = ".kvsave";
        if (name.size() == 1 + 9 + tail.size() && name[0] == '.' && name[1] == 'a' && name.ends_with(tail))
            targets.push_back(folder + "/" + name.substr(1, 9) + ".gdbtable");
    }
    targets.push_back(folder + "/a00000001.gdbtable");
    std::vector<std::string> notes;
    try {
        for (const std::string& target : targets)
            for (std::string& note : kv::engine::recoverInterruptedSaves(target, gdbTableSetFiles())) notes.push_back(std::move(note));
    } catch (const kv::com::ComError& e) {
        kv::engine::noteForUser(e.text());
        return false;
    }
    // The copies GDAL's own emulated transaction makes (older versions of
    // this program saved through it): a save through it that was cut short
    // left them, and the driver refuses to write the geodatabase while they
    // are there.
    if (!restoreDriverBackup(folder, notes)) return false;
    if (notes.empty()) return true;
    // The notes name the table by its files' stem: the catalogue gives its name.
    std::unique_ptr<Geodatabase> gdb;
    std::vector<std::pair<std::string, std::string>> names;
    if (Geodatabase::open(folder, gdb) == kGdbOk)
        for (int i = 0; i < gdb->dataset()->GetLayerCount(); ++i) {
            const std::string name = gdb->dataset()->GetLayer(i)->GetName();
            if (const std::string stem = gdb->tableFileStem(name); !stem.empty())
                names.emplace_back(folder + "/" + stem + ".gdbtable", shownTablePath(folder, name));
        }
    for (std::string& note : notes) {
        for (const auto& [file, table] : names)
            for (size_t at = note.find(file); at != std::string::npos; at = note.find(file, at + table.size()))
                note.replace(at, file.size(), table);
        kv::engine::noteForUser(std::move(note));
    }
    return true;
}

}  // namespace

Geodatabase* acquire(const std::string& folder, GdbResult* result)
{
    if (Entry* e = cachedEntry(folder)) {
        ++e->holders;
        if (result) *result = kGdbOk;
        return e->gdb.get();
    }
    if (!settleSaves(folder)) {
        if (result) *result = kGdbWorkspaceReadOnly;
        return nullptr;
    }
    std::unique_ptr<Geodatabase> gdb;
    const GdbResult r = Geodatabase::open(folder, gdb);
    if (result) *result = r;
    if (r != kGdbOk) return nullptr;
    Entry made{1, std::move(gdb), folder};
    identify(folder, made.device, made.inode);
    entries().push_back(std::move(made));
    return entries().back().gdb.get();
}

int release(Geodatabase* gdb)
{
    auto& all = entries();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].gdb.get() != gdb) continue;
        if (--all[i].holders > 0) return all[i].holders;
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
        return 0;
    }
    return -1;
}

int holders(const std::string& folder)
{
    const Entry* e = cachedEntry(folder);
    return e ? e->holders : 0;
}

void closeAll() { entries().clear(); }

}  // namespace kv::filegdb::GeodatabaseCache
