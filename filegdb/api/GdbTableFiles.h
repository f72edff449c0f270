#pragma once
// Checks that a table's rows file (.gdbtable) and its index of rows
// (.gdbtablx) agree before the table is read: GDAL reads a table cut short,
// or an index with damaged offsets, as far as it gets and says nothing, so
// rows would be missed in silence. The check reads the index whole and the
// length word of each row, not the rows.
#include <cstdint>
#include <string>

namespace kv::filegdb {

struct GdbTableFilesCheck {
    bool sound = true;
    int64_t headerRows = 0;    // the rows the table's header counts
    int64_t readableRows = 0;  // rows whose place and size lie whole in the file, none overlapping another
    std::string problem;       // what disagrees, in words; empty when sound
};

// gdbFolder and the table's file stem ("a00000009"). A table whose files
// cannot be read at all is reported as unsound with the system's reason.
GdbTableFilesCheck checkTableFiles(const std::string& gdbFolder, const std::string& stem);

}  // namespace kv::filegdb
