#pragma once
// The format table: every data format the program reads or writes registers
// here, and everything that opens, creates or deletes data, or must know a
// path's format, asks this table. Nothing else looks at file endings.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formats/DataFormat.h"
#include "engine/data/IRaster.h"
#include "engine/saving/SavedSetFiles.h"

namespace kv::engine {

class RasterDataset;

// The table is what the records of saves ask which files belong to a data
// set (ISavedSetFiles): it is handed to every recovery of a save.
class DataFormats : public ISavedSetFiles {
public:
    // The program's table, with the built-in formats in the order they are
    // tried: KVG, shapefile, dBase, CSV, delimited text, GeoPackage, GeoJSON,
    // SpatiaLite, file geodatabase, spreadsheets, rasters, layer files, then what
    // else GDAL reads.
    static DataFormats& instance();

    // Adds a format; named formats are tried in the order they were added,
    // generic ones after every named one.
    void add(std::unique_ptr<DataFormat> format);
    const std::vector<std::unique_ptr<DataFormat>>& all() const { return formats_; }
    const DataFormat* byId(std::string_view id) const;

    // The formats that recognise the existing file or folder at path: the
    // named ones that do, or, when none does, the generic ones. Empty for a
    // path that is neither a regular file nor a folder.
    std::vector<const DataFormat*> identify(const std::string& path) const;
    // The named format whose ending path has, for files yet to be made; none
    // when no format has that ending.
    const DataFormat* forEnding(const std::string& path) const;
    // True when forEnding(path) is the format with that id.
    bool is(const std::string& path, std::string_view id) const;
    // The output formats of the analysis tools, in the order the output dialog offers them.
    std::vector<const DataFormat*> toolOutputs() const;
    // The picture formats, in the order the Export Map dialog offers them.
    std::vector<const DataFormat*> pictureFormats() const;
    // The picture format path's ending names; none when no picture format has it.
    const DataFormat* pictureFormatFor(const std::string& path) const;
    // The endings of the rasters the program writes (DataFormat::rasterWriting),
    // in the table's order, each once.
    std::vector<std::string> rasterOutputEndings() const;
    // The ending of the program's own raster format, which a raster export
    // proposes (".kvr").
    std::string ownRasterEnding() const;
    // Whether path names a personal database (".mdb", any case): the program
    // names it among its outputs but neither reads nor writes one, so an
    // export puts its class in a database of another format instead, and
    // no table of it is listed.
    bool isPersonalDatabase(const std::string& path) const;
    // Files of other formats that would share path's attribute file (a KVG
    // file beside a shapefile of the same name), existing or not.
    std::vector<std::string> attributeSharers(const std::string& path) const;
    // Whether the record of a save, ".<stem>.kvsave", may move the file
    // called name beside the data: "<stem>." and an ending of some format's
    // sets (DataFormat::savedSetEndings), or the one file of a set that was
    // saved alone and ends with such an ending ("dem.tif.aux.xml", whose
    // stem is "dem.tif.aux"). The stem as the record names it, the ending in
    // any ASCII case.
    bool isSavedSetFile(std::string_view stem, std::string_view name) const override;

    // The open dialog's filter ("Name|patterns|...||"): every readable format
    // after "All supported data".
    std::string openFilter() const;

private:
    std::vector<std::unique_ptr<DataFormat>> formats_;
    // Every format's savedSetEndings, each once, gathered as the formats are added.
    std::vector<std::string> savedSetEndings_;
};

inline DataFormats& dataFormats() { return DataFormats::instance(); }

// Opens a feature class or table (class `name` of a many-class file; empty:
// the first) through the formats that recognise path. Throws ComError with
// the reason of the most specific format.
kv::com::ComPtr<IFeatureClass> openFeatureClass(const std::string& path, const std::string& name = {});
// Whether GDAL's vector driver of that short name reads a whole file to serve
// any part of it (it keeps no index of its own): GeoJSON, KML, GML, CSV ...
bool driverReadsWholeFile(const std::string& driver);
// Opens a raster the same way.
kv::com::ComPtr<RasterDataset> openRasterDataset(const std::string& path);

}  // namespace kv::engine
