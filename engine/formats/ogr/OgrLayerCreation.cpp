/*
 * Builds a GDAL layer from the engine's description of it. The coordinate system is copied first,
 * CreateLayer takes it together with the geometry type and options, and the fields follow in the
 * order of the IFields given. The layer returned belongs to the dataset.
 */
#include "engine/formats/ogr/OgrLayerCreation.h"

#include <ogrsf_frmts.h>

#include "engine/data/Fields.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"

namespace kv::engine {

OGRLayer* createOgrLayer(GDALDataset& dataset, const std::string& name, OGRwkbGeometryType type,
                         ISpatialReference* sr, IFields* fields, const char* const* options, const IID& iid)
{
    CPLErrorReset();
    // The layer takes its own reference of the coordinate system.
    OGRSpatialReference* srs = nullptr;
    if (sr)
        srs = ogrSpatialReferenceCopy(sr).release();
    OGRLayer* layer = dataset.CreateLayer(name.c_str(), srs, type, const_cast<char**>(options));
    // Gives up this function's reference before the result is checked, so a failed CreateLayer
    // does not leak the copy.
    if (srs) srs->Release();
    if (!layer) throw kv::com::ComError(E_FAIL, iid, lastGdalError("Cannot create " + name));
    const int32_t n = fields ? fields->count() : 0;
    for (int32_t i = 0; i < n; ++i) {
        OGRFieldDefn fd("", OFTString);
        if (ogrFieldFromEngine(fields->field(i).get(), fd) && layer->CreateField(&fd, TRUE) != OGRERR_NONE)
            throw kv::com::ComError(E_FAIL, iid,
                                    lastGdalError(std::string("Cannot create the field ") + fd.GetNameRef()));
    }
    return layer;
}

}  // namespace kv::engine
