#pragma once
// GDAL start-up, the one owner of GDAL datasets, and small shared helpers of
// the data module.
#include <cstdint>
#include <gdal_priv.h>
#include <ogr_feature.h>
#include <string>

#include "platform/com/ComError.h"

class OGRSpatialReference;

namespace kv::engine {

class ISavedSetFiles;

// Registers GDAL's drivers once and keeps GDAL quiet on stderr (errors are
// reported through the engine's own results).
void ensureGdal();
// The last GDAL error message, or fallback when there is none.
std::string lastGdalError(const std::string& fallback);
// The error of a write GDAL failed, after what was being written: for a
// full disk (SQLite's words for it, or the system's) STG_E_MEDIUMFULL with
// the program's words for it, else STG_E_WRITEFAULT with GDAL's message.
kv::com::ComError gdalWriteError(const std::string& what, const IID& iid);
// Lower-case file extension with the dot (".shp"), "" when none.
std::string fileExtension(const std::string& path);

// Whether ds was opened by the GDAL driver of that name (any case).
bool isDriver(GDALDataset* ds, const char* name);
// The registered GDAL driver of that name (any case), null when there is
// none. GDAL's own look-up keys its drivers by their names upper-cased in the
// C library's locale of the moment they were registered: after the process
// switches its character locale to or from Turkish (whose 'i' has no plain
// capital), a name holding an 'i' ("ESRI Shapefile", "GTiff") is no longer
// found there. The names are compared here in plain ASCII.
GDALDriver* gdalDriverNamed(const char* name);
// Whether the GDAL driver of that name can change the data it opened (open
// it for update): what it declares where GDAL names that capability, else
// whether it writes features itself (the drivers that only read, TopoJSON
// and ESRIJSON among them, do not).
bool gdalDriverUpdates(const char* name);
// The index of the field of that name (any case, the exact spelling first), -1
// when there is none. GDAL's own lookup folds case in the process locale.
int ogrFieldIndex(const OGRFeatureDefn& defn, const std::string& name);

// The dataset's georeference (x = gt[0] + col*gt[1] + row*gt[2], y = gt[3] +
// col*gt[4] + row*gt[5]), or for one without: pixel space with y up.
void cellGeoTransform(GDALDataset* ds, double gt[6]);
// The cell (column, row, whole numbers possibly outside the raster) under
// map point x, y; false when the georeference is degenerate.
bool mapPointToCell(const double gt[6], double x, double y, int64_t& column, int64_t& row);

// Every GDAL dataset of the program is held by this owner, which closes it;
// nothing else closes a dataset.
using GdalDatasetPtr = GDALDatasetUniquePtr;
// Opens path with the GDAL_OF_* flags after clearing the last error; null when
// GDAL cannot (lastGdalError then says why), or when path, or a file that
// belongs with it, is a pipe, socket or device (isOpenableDataPath). Opened
// to read, an SQLite file first has a write left cut short undone
// (settleSqliteJournal); null with the reason when that cannot be done.
GdalDatasetPtr openGdalDataset(const std::string& path, unsigned int flags,
                               const char* const* openOptions = nullptr);
// A commit of an SQLite file (GeoPackage, SpatiaLite) that failed for a lock
// another connection held leaves SQLite's transaction open while GDAL counts
// it ended: the next one could not start, and the connection would keep its
// lock. Rolls such a transaction back; true when there was one (GDAL's
// picture of the data may then be stale: the dataset is best let go).
bool rollBackLeftTransaction(GDALDataset* ds);
// A new, empty vector dataset made by the named driver; null when it fails.
// What a cut-short save of earlier data of that name left is discarded (its
// record followed only where it names files of setFiles' sets); throws
// ComError while such a save runs in another program.
GdalDatasetPtr createVectorDataset(const char* driverName, const std::string& path, const ISavedSetFiles& setFiles,
                                   const char* const* options = nullptr);

}  // namespace kv::engine
