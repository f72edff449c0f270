/*
 * Two helpers that ask an object for the interfaces it supports and work with what they get: one
 * gathers the points of a collection, the other names a layer's geometry type from its feature
 * class.
 */
#include "common/geometry/GeometryHelpers.h"

#include "engine/carto/IFeatureLayer.h"
#include "engine/data/IOutputClasses.h"
#include "platform/com/ComError.h"

int AppendCollectionPoints(IGeometry* geometry, std::vector<kv::com::ComPtr<IPoint>>& points)
{
    if (!geometry) return 0;
    auto collection = kv::com::query<IGeometryCollection>(geometry);
    if (!collection) return 1;
    const int32_t n = collection->numGeometries();
    for (int32_t i = 0; i < n; ++i) {
        // A member that is not a point raises the error in mid-loop, so the members before it have
        // already been appended.
        auto point = collection->geometry(i).query<IPoint>();
        kv::com::checkPointer<IGeometryCollection>(point.get(), "a member of the collection is not a point");
        points.push_back(point);
    }
    return 1;
}

bool GetGeometryTypeName(IUnknown* layer, std::string& text)
{
    // Set first, so that the early returns and unlisted kinds leave a defined text.
    text = "Unknown";
    bool is3D = false;
    auto featureLayer = kv::com::query<IFeatureLayer>(layer);
    if (!featureLayer) return false;
    auto cls = featureLayer->featureClass();
    if (!cls) return false;
    switch (cls->geometryKind()) {
    case 1: text = "2D Point"; break;
    case 2: text = "2D Line"; break;
    case 3: text = "2D Polygon"; break;
    default: break;
    }
    // The general kind gives a 2D name, which a class-specific shape code may then replace; codes
    // not listed keep it.
    if (auto kvg = cls.query<IKvgFeatureClass>()) {
        switch (kvg->shapeCode()) {
        case 11:
            text = "3D Point";
            is3D = true;
            break;
        case 15:
            text = "3D Line";
            is3D = true;
            break;
        case 17:
            text = "3D Polygon";
            is3D = true;
            break;
        default: break;
        }
    }
    // The two formats number their shapes differently: 15 is a line in the table above but a
    // polygon here, so the tables cannot be merged. Code 28 is a multipoint with measures but no
    // heights, hence 2D.
    if (auto shp = cls.query<IShapefileFeatureClass>()) {
        switch (shp->shapeCode()) {
        case 8:
        case 28: text = "2D Multipoint"; break;
        case 11:
            text = "3D Point";
            is3D = true;
            break;
        case 13:
            text = "3D Line";
            is3D = true;
            break;
        case 15:
            text = "3D Polygon";
            is3D = true;
            break;
        case 18:
            text = "3D Multipoint";
            is3D = true;
            break;
        default: break;
        }
    }
    return is3D;
}
