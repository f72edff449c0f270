#include "filegdb/component/GeodatabaseCache.h"

#include <vector>

#include "filegdb/api/Geodatabase.h"
#include "platform/com/AsciiChars.h"

namespace kv::filegdb::GeodatabaseCache {

namespace {

struct Entry {
    int holders = 0;
    std::unique_ptr<Geodatabase> gdb;
    std::string folder;
};

std::vector<Entry>& entries()
{
    static std::vector<Entry> all;
    return all;
}

}  // namespace

Geodatabase* acquire(const std::string& folder, GdbResult* result)
{
    for (auto& e : entries()) {
        if (kv::com::asciiEqualsNoCase(e.folder, folder)) {
            ++e.holders;
            if (result) *result = kGdbOk;
            return e.gdb.get();
        }
    }
    std::unique_ptr<Geodatabase> gdb;
    const GdbResult r = Geodatabase::open(folder, gdb);
    if (result) *result = r;
    if (r != kGdbOk) return nullptr;
    entries().push_back({1, std::move(gdb), folder});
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
    for (const auto& e : entries())
        if (kv::com::asciiEqualsNoCase(e.folder, folder)) return e.holders;
    return 0;
}

void closeAll() { entries().clear(); }

}  // namespace kv::filegdb::GeodatabaseCache
