/*
 * Wraps GDAL's start-up, its error text, and the opening and creating of datasets. Opening and
 * creating both run ensureGdal first and then clear the last error, so lastGdalError called after
 * a failure reports that call and not an earlier one.
 */
#include "engine/data/GdalSupport.h"

#include <strings.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <mutex>

#include "engine/data/OpenablePath.h"

namespace kv::engine {

void ensureGdal()
{
    // call_once lets several threads arrive together: one does the set-up and the others wait
    // until it is done.
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        // Silences the printing only; GDAL still records the message that lastGdalError reads.
        CPLSetErrorHandler(CPLQuietErrorHandler);
        // GeoJSON of any size opens: GDAL otherwise refuses a feature whose
        // parsed form passes 200 MB. A value the user set stays.
        if (!CPLGetConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", nullptr))
            CPLSetConfigOption("OGR_GEOJSON_MAX_OBJ_SIZE", "0");
        // A GeoPackage locked by another writer fails after a second instead of five.
        if (!CPLGetConfigOption("SQLITE_BUSY_TIMEOUT", nullptr)) CPLSetConfigOption("SQLITE_BUSY_TIMEOUT", "1000");
    });
}

std::string lastGdalError(const std::string& fallback)
{
    const char* msg = CPLGetLastErrorMsg();
    if (msg && *msg) return fallback.empty() ? std::string(msg) : fallback + ": " + msg;
    return fallback;
}

std::string fileExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/c" has no extension, while
    // "/a.b/c.SHP" gives ".shp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string ext = path.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

GdalDatasetPtr openGdalDataset(const std::string& path, unsigned int flags, const char* const* openOptions)
{
    ensureGdal();
    CPLErrorReset();
    std::string why;
    if (!isOpenableDataPath(path, &why)) {
        // Raised as a GDAL error so that callers find the reason through lastGdalError, just as
        // for a failed open.
        CPLError(CE_Failure, CPLE_OpenFailed, "%s", why.c_str());
        return {};
    }
    return GdalDatasetPtr(GDALDataset::FromHandle(GDALOpenEx(path.c_str(), flags, nullptr, openOptions, nullptr)));
}

GdalDatasetPtr createVectorDataset(const char* driverName, const std::string& path, const char* const* options)
{
    ensureGdal();
    CPLErrorReset();
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName(driverName);
    // An unknown driver leaves no GDAL message, so lastGdalError then returns just its fallback.
    if (!drv) return {};
    // Zero width, height and bands with an unknown pixel type is how GDAL is asked for a dataset
    // without raster data.
    return GdalDatasetPtr(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, const_cast<char**>(options)));
}

bool isDriver(GDALDataset* ds, const char* name)
{
    // Compares the driver's short name without regard to case; a null dataset or one without a
    // driver gives false.
    return ds && ds->GetDriver() && strcasecmp(ds->GetDriver()->GetDescription(), name) == 0;
}

}  // namespace kv::engine
