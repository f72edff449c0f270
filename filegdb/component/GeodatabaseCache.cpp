#include "filegdb/component/GeodatabaseCache.h"

#include <sys/stat.h>

#include <vector>

#include "filegdb/api/Geodatabase.h"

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

}  // namespace

Geodatabase* acquire(const std::string& folder, GdbResult* result)
{
    if (Entry* e = cachedEntry(folder)) {
        ++e->holders;
        if (result) *result = kGdbOk;
        return e->gdb.get();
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
