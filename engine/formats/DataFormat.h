#pragma once
// One entry of the format table: how a format's data is recognised, how a
// class (or raster) is opened from it, how a new class is made and how one
// is deleted. The table itself is `DataFormats`.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data/IFeature.h"
#include "engine/data/IFields.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComPtr.h"

namespace kv::engine {

// What a new class is made of.
struct NewClass {
    // The file; for a format that holds many classes, the database.
    std::string path;
    // The class inside such a database (one-class files are named by their path).
    std::string name;
    // The geometry column, where the format names one.
    std::string geometryField;
    // `GeometryKind`; kGeometryNone makes a table.
    int32_t kind = kGeometryPolygon;
    // Points stored as multipoints, where the format tells them apart.
    bool multipoint = false;
    bool withZ = false;
    // A shapefile code to keep as it is (the M and multipatch types of a
    // source); 0 = from kind, multipoint and withZ.
    int32_t shapefileCode = 0;
    // Of the attribute file: 0 the format's default, below 0 the system's.
    int32_t codePage = 0;
    IFields* fields = nullptr;
    ISpatialReference* sr = nullptr;
    // In a database with transactions, the class is made and filled in one
    // of them: the file holds it whole once flushed, or not at all (the
    // program killed part way, the disk full, the class released unflushed).
    // The database stays locked to other writers, and other connections do
    // not see the class, until then.
    bool wholeOrAbsent = false;
};

// How a raster file the program writes is written: GDAL's driver (none when
// the program writes no raster of that ending), every band's rows in a pass
// of their own or each row with the bands side by side, whether the driver
// only copies a finished raster (from an interleaved GeoTIFF), and whether
// it is the program's own raster format (what an export proposes).
struct RasterWriting {
    const char* driver = nullptr;
    bool bandSequential = false;
    bool copiedFromTiff = false;
    bool ownFormat = false;
};

// How a picture of the map or the page is written in a picture format.
enum class PictureKind { None, Raster, Svg, Pdf, Metafile };

class DataFormat {
public:
    virtual ~DataFormat() = default;

    // A short stable name ("shapefile") for code that asks for one format.
    virtual const char* id() const = 0;
    // The name users see in file dialogs.
    virtual std::string displayName() const = 0;
    // File endings, lower case with the dot; new files get the first.
    virtual std::vector<std::string> endings() const = 0;
    // Patterns offered in file dialogs; "*" and each ending by default.
    virtual std::vector<std::string> dialogPatterns() const;

    virtual bool isRaster() const { return false; }
    // Holds several classes, each named inside the file or folder.
    virtual bool holdsManyClasses() const { return false; }
    // Recognises whatever GDAL reads that no named format claims; tried only
    // when no named format recognises a path, never listed in folders.
    virtual bool isGeneric() const { return false; }
    // Keeps its attributes in a dBase file of the same base name, which
    // another format of this kind must not share.
    virtual bool sharesAttributeFile() const { return false; }
    // Holds whole layers (their data sources and drawing) rather than data:
    // read by the layer-file reader of the map module, never by open().
    virtual bool holdsLayers() const { return false; }
    // Whether data of this format can be changed in place (features stored,
    // deleted and added, fields added and deleted).
    virtual bool updatable() const { return false; }
    // Whether data of this format that GDAL's driver of that name opened can
    // be changed in place: updatable, and, for data read through GDAL, the
    // driver can open it for update.
    virtual bool updatableBy(const std::string&) const { return updatable(); }
    // A format the analysis tools write their results in.
    virtual bool isToolOutput() const { return false; }
    // Picture formats (the map or the page exported as a file) are never
    // opened as data: the table leaves them out of recognising and listing.
    virtual PictureKind pictureKind() const { return PictureKind::None; }
    // The GDAL driver a raster picture is written with.
    virtual const char* pictureDriver() const { return nullptr; }
    // The world file beside a raster or a raster picture at path ("map.png"
    // -> "map.pgw", "dem.kvr" -> "dem.krw"); none for other formats, or for a
    // path without one of the format's endings.
    virtual std::string worldFilePath(const std::string& path) const;
    // The coordinate system's side file beside a raster or a raster picture
    // at path: its ending replaced by ".prj" ("dem.tar.kvr" -> "dem.tar.prj");
    // none where worldFilePath gives none.
    std::string projectionFilePath(const std::string& path) const;
    // How the program writes a raster at path (the Export Raster tool).
    virtual RasterWriting rasterWriting(const std::string&) const { return {}; }
    // The endings after the base name (without the dot, compared without
    // regard to ASCII case) of every file that makes one data set with the
    // file at path, its own first: "shp", "shx", "dbf" ... for a shapefile,
    // "tif", "tif.aux.xml", "tfw" ... for a raster. A new set replaces them
    // all at once, and those of an old set the new one has not go with it.
    virtual std::vector<std::string> setEndings(const std::string& path) const;
    // The endings, as setEndings gives them, of every file a data set of
    // this format may have, for each of its endings: the files of its sets
    // with the world and coordinate system files of those placed by them
    // ("pgw" and "prj" for pictures), and the side files other programs
    // keep with a set, which a save of it may carry or set aside. The record
    // of a save that was cut short moves no other file (DataFormats).
    virtual std::vector<std::string> savedSetEndings() const;
    // Whether a file of this format at path is a class of its own in a
    // folder listing (a dBase file beside a shapefile is not).
    virtual bool listedInFolder(const std::string& path) const;

    // True when path ends with one of the endings (also for files not made yet).
    bool hasEnding(const std::string& path) const;
    // The ending of path that is one of this format's, "" when none.
    std::string endingOf(const std::string& path) const;
    // True when the existing file or folder at path is data of this format.
    virtual bool identify(const std::string& path) const { return hasEnding(path); }
    // Opens class `name` of path (empty: the first): an object offering
    // IFeatureClass (tables too), or IRasterDataset for rasters. Throws
    // ComError with a reason that names the file.
    virtual kv::com::ComPtr<IUnknown> open(const std::string& path, const std::string& name) const = 0;
    // The names of the classes held at path.
    virtual std::vector<std::string> classNames(const std::string& path) const;
    // Makes a new class (a one-class file is replaced). Throws ComError with
    // the reason; E_NOTIMPL when the format makes no classes.
    virtual kv::com::ComPtr<IFeatureClass> create(const NewClass& spec) const;
    // Deletes class `name` of a many-class file (nothing when absent), or the
    // file at path with the files that belong to it. Throws ComError.
    virtual void remove(const std::string& path, const std::string& name) const = 0;
};

}  // namespace kv::engine
