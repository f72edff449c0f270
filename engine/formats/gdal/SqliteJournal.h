#pragma once
// A write into an SQLite file (GeoPackage, SpatiaLite) that was cut short
// (the program killed, the machine stopped) leaves SQLite's rollback journal
// beside the file: the file itself may hold part of the write until that
// journal is played back. Only a connection that may write does that, and the
// program reads data through read-only connections, which then fail on every
// table of the file ("attempt to write a readonly database") although the
// data is whole once the journal is played back.
#include <string>

class GDALDataset;

namespace kv::engine {

// Plays back the journal a cut-short write left beside the SQLite file at
// path, through a connection of its own that may write and that closes at
// once, so that read-only opens that follow find the file as it was before
// that write. True when there is nothing to play back or it was played back
// (or another connection is writing the file right now: its journal is its
// own); false when the file could not be opened to write (a read-only file or
// folder): why then says so in words naming the file.
bool settleSqliteJournal(const std::string& path, std::string* why = nullptr);

// Whether the SQLite connection of ds (GeoPackage, SpatiaLite) is inside a
// transaction; true for other data. SQLite rolls a transaction back by
// itself on some failures (a full disk) while GDAL still counts it open.
bool inSqliteTransaction(GDALDataset* ds);

}  // namespace kv::engine
