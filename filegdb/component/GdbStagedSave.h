#pragma once
// Saving the edits of one geodatabase table all or nothing. The table's
// files (rows, row index, attribute and spatial indexes) and the catalogue
// tables the driver reads to open a geodatabase are copied into a staging
// folder inside the .gdb (after checking that the disk has room for the
// copies), opened there with the driver and edited; what was written is read
// back from the copy by the caller; then the changed files take the old
// ones' places through the save journal (FileSetSwap), so that a save cut
// short is finished or rolled back by the next open. The original files are
// never written: a failure at any step leaves the table as it was.
//
//   GdbStagedSave save(gdb, "\\roads", bytesTheEditsMayAdd);   // throws ComError
//   ... write through save.table() ...
//   GdbTable& copy = save.reread();   // the staged files, read anew
//   ... compare ...
//   save.replace();                   // throws ComError; the table is old or new
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv::engine {
class FileSetSwap;
class ISavedSetFiles;
}

namespace kv::filegdb {

class Geodatabase;
class GdbTable;

// Whether `name` is one of the files of the table whose files are named
// `stem` ("a00000009"): its rows, its index of rows, or an index of it (a
// write lock or anything else beside it is not).
bool isGdbTableFile(const std::string& stem, const std::string& name);
// What the record of a table's save may move in the geodatabase's folder,
// handed to the recovery of saves there: the files of tables ("a0000000c"
// and eight hex digits), the saved one's and those of the catalogue tables
// saved with it. The format table knows the program's data sets, not the
// files inside a geodatabase.
const kv::engine::ISavedSetFiles& gdbTableSetFiles();
// Whether two files hold the same bytes (false when either cannot be read).
bool sameFileBytes(const std::string& a, const std::string& b);

class GdbStagedSave {
public:
    GdbStagedSave(Geodatabase& gdb, const std::string& tablePath, uint64_t growth);
    ~GdbStagedSave();
    GdbStagedSave(const GdbStagedSave&) = delete;
    GdbStagedSave& operator=(const GdbStagedSave&) = delete;

    // The staged copy of the table, open for writing.
    GdbTable& table();
    // Closes the staged copy (everything reaches its files) and opens it
    // again for reading, so that what is read comes from the files.
    GdbTable& reread();
    // Puts the staged files in place of the table's; throws ComError with
    // the reason, the table then as it was.
    void replace();

    // The stem of the table's files ("a00000009").
    const std::string& stem() const { return stem_; }

private:
    void openCopy(bool forWriting);
    void closeCopy();
    [[noreturn]] void failed(int error, const std::string& what) const;

    Geodatabase& gdb_;
    std::string tablePath_;
    std::string stem_;
    std::unique_ptr<kv::engine::FileSetSwap> swap_;
    std::string work_;                    // the staged geodatabase folder
    std::vector<std::string> tableFiles_;  // the table's own files, by name
    std::vector<std::string> catalogue_;   // the catalogue tables' files copied to open the copy
    std::unique_ptr<Geodatabase> copy_;
    std::unique_ptr<GdbTable> table_;
};

}  // namespace kv::filegdb
