#include "engine/formats/gdal/GdalSupport.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <mutex>
#include <sqlite3.h>

#include "engine/data/CodePages.h"
#include "engine/formats/gdal/OpenablePath.h"
#include "engine/formats/gdal/SqliteJournal.h"
#include "engine/saving/SaveJournal.h"
#include "engine/saving/SaveRecovery.h"
#include "platform/com/AsciiChars.h"

namespace kv::engine {

void ensureGdal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        CPLSetErrorHandler(CPLQuietErrorHandler);
        // GeoJSON of any size opens: GDAL otherwise refuses a feature whose
        // parsed form passes 200 MB. A value the user set stays.
        if (!CPLGetConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", nullptr))
            CPLSetConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", "0");
        // A GeoPackage locked by another writer fails after a second instead of five.
        if (!CPLGetConfigOption("SQLITE_BUSY_TIMEOUT", nullptr)) CPLSetConfigOption("SQLITE_BUSY_TIMEOUT", "1000");
        // Every network read ends: a server that does not take the connection
        // within 15 s, that sends nothing for 30 s, or whose one answer takes
        // more than 2 minutes in all, fails the read (by default GDAL waits
        // as long as a server holds the connection open). Values the user set
        // (as variables or options) stay.
        for (const auto& [option, value] : {std::pair{"GDAL_HTTP_CONNECTTIMEOUT", "15"},
                                            std::pair{"GDAL_HTTP_LOW_SPEED_TIME", "30"},
                                            std::pair{"GDAL_HTTP_LOW_SPEED_LIMIT", "1"},
                                            std::pair{"GDAL_HTTP_TIMEOUT", "120"}})
            if (!CPLGetConfigOption(option, nullptr)) CPLSetConfigOption(option, value);
        // The database client reads its own variables: the connection, and
        // each statement once connected (a server that stops answering a
        // query ends it after 2 minutes instead of holding the read).
        ::setenv("PGCONNECT_TIMEOUT", "15", 0);
        ::setenv("PGOPTIONS", "-c statement_timeout=120000", 0);
        // Data read from a file never reaches the network on its own: GML
        // whose schema location names a web service is read without
        // fetching the schema, and links inside it are not followed.
        for (const auto& [option, value] : {std::pair{"GML_DOWNLOAD_WFS_SCHEMA", "NO"},
                                            std::pair{"GML_SKIP_RESOLVE_ELEMS", "ALL"}})
            if (!CPLGetConfigOption(option, nullptr)) CPLSetConfigOption(option, value);
        // A MySQL server that takes the connection and then says nothing
        // (its greeting never comes) fails the open after 15 s; by default
        // the client waits as long as the server holds the connection.
        if (!CPLGetConfigOption("MYSQL_TIMEOUT", nullptr)) CPLSetConfigOption("MYSQL_TIMEOUT", "15");
        // The entities of a block placed in a CAD drawing come one by one,
        // each with the others of its kind: merged, they would be a mixed
        // collection that no point, line or polygon layer of the drawing shows.
        if (!CPLGetConfigOption("DXF_MERGE_BLOCK_GEOMETRIES", nullptr))
            CPLSetConfigOption("DXF_MERGE_BLOCK_GEOMETRIES", "FALSE");
    });
}

std::string lastGdalError(const std::string& fallback)
{
    const char* msg = CPLGetLastErrorMsg();
    if (msg && *msg) return fallback.empty() ? std::string(msg) : fallback + ": " + msg;
    return fallback;
}

kv::com::ComError gdalWriteError(const std::string& what, const IID& iid)
{
    const std::string message = CPLGetLastErrorMsg() ? CPLGetLastErrorMsg() : "";
    const std::string systemWords = savejournal::errorWords(ENOSPC);
    if (message.find(sqlite3_errstr(SQLITE_FULL)) != std::string::npos || message.find(systemWords) != std::string::npos ||
        message.find(std::strerror(ENOSPC)) != std::string::npos)
        return kv::com::ComError(STG_E_MEDIUMFULL, iid, what + ": " + systemWords);
    return kv::com::ComError(STG_E_WRITEFAULT, iid, lastGdalError(what));
}

void cellGeoTransform(GDALDataset* ds, double gt[6])
{
    if (ds->GetGeoTransform(gt) == CE_None) return;
    const double pixels[6] = {0, 1, 0, static_cast<double>(ds->GetRasterYSize()), 0, -1};
    std::copy(pixels, pixels + 6, gt);
}

bool mapPointToCell(const double gt[6], double x, double y, int64_t& column, int64_t& row)
{
    double inv[6];
    if (!GDALInvGeoTransform(const_cast<double*>(gt), inv)) return false;
    const double c = std::floor(inv[0] + x * inv[1] + y * inv[2]), r = std::floor(inv[3] + x * inv[4] + y * inv[5]);
    // Far outside any raster: keeps the cast defined.
    if (!(std::fabs(c) < 9e15) || !(std::fabs(r) < 9e15)) return false;
    column = static_cast<int64_t>(c);
    row = static_cast<int64_t>(r);
    return true;
}

std::string fileExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return kv::com::asciiLowered(path.substr(dot));
}

namespace {

// The program's wait for a lock another connection holds on an SQLite file
// (GeoPackage, SpatiaLite) reaches the connection GDAL opened. GDAL applies it
// when it opens the file, but the SpatiaLite library it loads on the
// connection right after sets its own five seconds over it, so a save that
// meets a reader would otherwise wait that long, or twice that.
void limitLockWait(GDALDataset* ds)
{
    if (!isDriver(ds, "GPKG") && !isDriver(ds, "SQLite")) return;
    auto* db = static_cast<sqlite3*>(ds->GetInternalHandle("SQLITE_HANDLE"));
    if (!db) return;
    const char* text = CPLGetConfigOption("SQLITE_BUSY_TIMEOUT", "1000");
    int ms = 1000;
    const char* end = text + std::strlen(text);
    if (const auto [at, ec] = std::from_chars(text, end, ms); ec != std::errc() || at != end || ms < 0) ms = 1000;
    sqlite3_busy_timeout(db, ms);
}

}  // namespace

bool rollBackLeftTransaction(GDALDataset* ds)
{
    if (!isDriver(ds, "GPKG") && !isDriver(ds, "SQLite")) return false;
    auto* db = static_cast<sqlite3*>(ds->GetInternalHandle("SQLITE_HANDLE"));
    if (!db || sqlite3_get_autocommit(db)) return false;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return true;
}

GdalDatasetPtr openGdalDataset(const std::string& path, unsigned int flags, const char* const* openOptions)
{
    ensureGdal();
    CPLErrorReset();
    std::string why;
    if (!isOpenableDataPath(path, &why)) {
        CPLError(CE_Failure, CPLE_OpenFailed, "%s", why.c_str());
        return {};
    }
    // A read-only connection cannot play back what a cut-short write left:
    // it would fail on every table of the file.
    if (!(flags & GDAL_OF_UPDATE) && !settleSqliteJournal(path, &why)) {
        CPLError(CE_Failure, CPLE_OpenFailed, "%s", why.c_str());
        return {};
    }
    // A dBase file that names no code page is read in the chosen default one
    // (else in the one its texts tell), for writing as for reading, so that
    // its texts keep one encoding.
    CPLStringList options(CSLDuplicate(const_cast<char**>(openOptions)));
    if ((flags & GDAL_OF_VECTOR) && !options.FetchNameValue("ENCODING"))
        if (const std::string encoding = defaultEncodingOf(path); !encoding.empty())
            options.SetNameValue("ENCODING", encoding.c_str());
    GdalDatasetPtr ds(GDALDataset::FromHandle(GDALOpenEx(path.c_str(), flags, nullptr, options.List(), nullptr)));
    if (ds) limitLockWait(ds.get());
    return ds;
}

GDALDriver* gdalDriverNamed(const char* name)
{
    ensureGdal();
    if (!name) return nullptr;
    GDALDriverManager* drivers = GetGDALDriverManager();
    for (int i = 0, n = drivers->GetDriverCount(); i < n; ++i)
        if (GDALDriver* d = drivers->GetDriver(i); d && kv::com::asciiEqualsNoCase(d->GetDescription(), name)) return d;
    return nullptr;
}

bool gdalDriverUpdates(const char* name)
{
    GDALDriver* d = gdalDriverNamed(name);
    if (!d) return false;
#ifdef GDAL_DCAP_UPDATE
    return CPLTestBool(CSLFetchNameValueDef(d->GetMetadata(), GDAL_DCAP_UPDATE, "NO"));
#else
    return CPLTestBool(CSLFetchNameValueDef(d->GetMetadata(), GDAL_DCAP_CREATE, "NO"));
#endif
}

GdalDatasetPtr createVectorDataset(const char* driverName, const std::string& path, const ISavedSetFiles& setFiles,
                                   const char* const* options)
{
    ensureGdal();
    CPLErrorReset();
    GDALDriver* drv = gdalDriverNamed(driverName);
    if (!drv) return {};
    // New data under the name of data whose save was cut short: that save's
    // record must not be applied over it by a later open.
    refuseWhileSaved(path, setFiles);
    GdalDatasetPtr ds(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, const_cast<char**>(options)));
    if (ds) {
        limitLockWait(ds.get());
        discardInterruptedSaves(path, setFiles);
    }
    return ds;
}

bool isDriver(GDALDataset* ds, const char* name)
{
    return ds && ds->GetDriver() && kv::com::asciiEqualsNoCase(ds->GetDriver()->GetDescription(), name);
}

int ogrFieldIndex(const OGRFeatureDefn& defn, const std::string& name)
{
    const int exact = defn.GetFieldIndexCaseSensitive(name.c_str());
    if (exact >= 0) return exact;
    for (int i = 0; i < defn.GetFieldCount(); ++i)
        if (kv::com::asciiEqualsNoCase(defn.GetFieldDefn(i)->GetNameRef(), name)) return i;
    return -1;
}

}  // namespace kv::engine
