#pragma once
// Checks that a table's rows file (.gdbtable) and its index of rows
// (.gdbtablx) agree before the table is read: GDAL reads a table cut short,
// or an index with damaged offsets, as far as it gets and says nothing, so
// rows would be missed in silence. The check reads the index whole and the
// length word of each row, not the rows.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kv::filegdb {

struct GdbTableFilesCheck {
    bool sound = true;
    int64_t headerRows = 0;    // the rows the table's header counts
    int64_t readableRows = 0;  // rows whose place and size lie whole in the file, none overlapping another
    std::string problem;       // what disagrees, in words; empty when sound
    // The identifiers of the rows the index places but that are not
    // readable as above, in order. GDAL would read such a row from whatever
    // bytes its offset points at (a neighbour's, or none that make a row):
    // the program reads them as missing, so that what it reads is what
    // readableRows counts.
    std::vector<int64_t> unreadableIds;
    // False when the files could not be read far enough to place any row:
    // then no row is read.
    bool rowsPlaced = true;
};

// What the readers of a table take from its check: why it is damaged (empty:
// its files agree) and which rows are then not read.
struct GdbTableDamage {
    std::string reason;
    std::shared_ptr<const std::vector<int64_t>> unreadableIds;  // in order
    bool rowsPlaced = true;                                     // false: no row is read
};

// gdbFolder and the table's file stem ("a00000009"). A table whose files
// cannot be read at all is reported as unsound with the system's reason.
GdbTableFilesCheck checkTableFiles(const std::string& gdbFolder, const std::string& stem);

}  // namespace kv::filegdb
