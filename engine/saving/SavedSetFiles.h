#pragma once
// What the record of a save asks before it moves a file: whether that file
// belongs to the data set the record is for. Only the format table knows
// which files make up one data set of each format (a shapefile's indexes, a
// raster's world file), and it lies above the saving floor; so whoever
// finishes, rolls back or discards what a save left hands the table down as
// this (DataFormats is one). A record shipped in an archive, or written by
// another program, then moves nothing but files of its own data.
#include <string_view>

namespace kv::engine {

class ISavedSetFiles {
public:
    // Whether a save of the data whose record is ".<stem>.kvsave" beside it
    // (the data "<stem>.<ending>", or one file of a set that is saved alone,
    // "dem.tif.aux.xml" with the stem "dem.tif.aux") may put, set aside or
    // take back the file called name in the data's folder.
    virtual bool isSavedSetFile(std::string_view stem, std::string_view name) const = 0;

protected:
    ~ISavedSetFiles() = default;
};

}  // namespace kv::engine
