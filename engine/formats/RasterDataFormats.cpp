// Rasters in the format table: the raster files the program names, and
// whatever else GDAL reads as a raster.
#include <gdal_priv.h>

#include "engine/formats/BuiltInFormats.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/raster/RasterDataset.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {

class RasterDataFormat : public DataFormat {
public:
    explicit RasterDataFormat(bool generic) : generic_(generic) {}

    const char* id() const override { return generic_ ? "gdal-raster" : "raster"; }
    std::string displayName() const override { return generic_ ? "Other rasters" : "Rasters"; }
    std::vector<std::string> endings() const override
    {
        if (generic_) return {};
        // A GeoPackage may hold raster tiles instead of classes.
        return {".tif", ".tiff", ".img", ".jpg", ".jpeg", ".png", ".bmp", ".gif", ".asc", ".vrt", ".kvr", ".lan", ".jp2",
                ".ecw", ".sid", ".dem", ".hdr", ".bil", ".nc", ".grd", ".gpkg"};
    }
    bool isRaster() const override { return true; }
    bool isGeneric() const override { return generic_; }
    RasterWriting rasterWriting(const std::string& path) const override
    {
        // The program's raster format is a band-sequential GeoTIFF; JPEG
        // files are copied from a finished GeoTIFF.
        const std::string ending = endingOf(path);
        const auto is = [&](const char* e) { return kv::com::asciiEqualsNoCase(ending, e); };
        if (generic_ || ending.empty()) return {};
        if (is(".kvr")) return {"GTiff", true, false, true};
        if (is(".tif") || is(".tiff")) return {"GTiff", false, false};
        if (is(".jpg") || is(".jpeg")) return {"JPEG", false, true};
        if (is(".lan")) return {"LAN", true, false};
        return {};
    }
    std::vector<std::string> setEndings(const std::string& path) const override
    {
        std::vector<std::string> out = DataFormat::setEndings(path);
        if (out.empty()) return out;
        const std::string own = out.front();
        // GDAL's mask and overviews beside the file, the world file (".tif" ->
        // ".tfw", or ".wld"), and the coordinate system the program writes beside it.
        for (const char* side : {".msk", ".ovr"}) out.push_back(own + side);
        if (own.size() >= 3) out.push_back(own.substr(0, 1) + own.back() + "w");
        for (const char* side : {"wld", "prj"}) out.emplace_back(side);
        return out;
    }

    bool identify(const std::string& path) const override
    {
        if (!generic_) return hasEnding(path);
        ensureGdal();
        return GDALIdentifyDriverEx(path.c_str(), GDAL_OF_RASTER, nullptr, nullptr) != nullptr;
    }

    kv::com::ComPtr<IUnknown> open(const std::string& path, const std::string&) const override
    {
        return kv::com::make<RasterDataset>(path, dataFormats()).query<IUnknown>();
    }

    void remove(const std::string& path, const std::string&) const override
    {
        ensureGdal();
        CPLErrorReset();
        GDALDriver* drv = GDALDriver::FromHandle(GDALIdentifyDriver(path.c_str(), nullptr));
        if (!drv || drv->Delete(path.c_str()) != CE_None)
            throw kv::com::ComError(STG_E_ACCESSDENIED, IRasterDataset::iid,
                                    lastGdalError(path + " cannot be deleted"));
    }

private:
    bool generic_;
};

}  // namespace

std::unique_ptr<DataFormat> makeRasterFormat() { return std::make_unique<RasterDataFormat>(false); }

std::unique_ptr<DataFormat> makeOtherRasterFormat() { return std::make_unique<RasterDataFormat>(true); }

}  // namespace kv::engine
