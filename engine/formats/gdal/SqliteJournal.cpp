#include "engine/formats/gdal/SqliteJournal.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gdal_priv.h>
#include <sqlite3.h>

#include "engine/formats/gdal/GdalSupport.h"

namespace kv::engine {

namespace fs = std::filesystem;

namespace {

// Whether the file begins as every SQLite database does.
bool isSqliteFile(const std::string& path)
{
    static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::ifstream in(path, std::ios::binary);
    char head[16] = {};
    return in.read(head, sizeof head) && std::memcmp(head, kMagic, sizeof head) == 0;
}

// A journal SQLite may have to play back: a rollback journal with content,
// or a write-ahead log (whose last writer did not close the file).
bool journalLeft(const std::string& path)
{
    std::error_code ec;
    for (const char* ending : {"-journal", "-wal"}) {
        const auto size = fs::file_size(path + ending, ec);
        if (!ec && size > 0) return true;
    }
    return false;
}

}  // namespace

bool settleSqliteJournal(const std::string& path, std::string* why)
{
    if (path.empty() || !journalLeft(path) || !isSqliteFile(path)) return true;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // Playing back is a write another connection's read may delay briefly.
        sqlite3_busy_timeout(db, 1000);
        // The first read of the schema finds a hot journal and plays it back.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    sqlite3_close(db);
    // Another connection holds the file: its journal may be its own write under way.
    if (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return true;
    if (why) {
        const std::string name = fs::path(path).filename().string();
        if (rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_PERM || (extended & 0xff) == SQLITE_READONLY)
            *why = name + " holds a write that was cut short and cannot be undone here: the file or its folder cannot be "
                          "written. Open it once where it can be written (the unfinished write is then undone and the "
                          "data is as it was before it).";
        else
            *why = name + " holds a write that was cut short, and undoing it failed: " + sqlite3_errstr(rc);
    }
    return false;
}

bool inSqliteTransaction(GDALDataset* ds)
{
    if (!isDriver(ds, "GPKG") && !isDriver(ds, "SQLite")) return true;
    auto* db = static_cast<sqlite3*>(ds->GetInternalHandle("SQLITE_HANDLE"));
    return !db || !sqlite3_get_autocommit(db);
}

}  // namespace kv::engine
