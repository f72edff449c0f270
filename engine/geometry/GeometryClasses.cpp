/*
 * Fills the class registry with the creatable geometry and spatial-reference classes.
 * registerGeometryClasses passes add an id, a program id, flags and a creator without captures;
 * add wraps the creator in a class factory and hands the finished record to the shared registry.
 */
#include "engine/geometry/GeometryClasses.h"

#include <functional>

#include "engine/geometry/GeometryClassIds.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ClassRegistry.h"

namespace kv::engine {

namespace {

// The make functions return pointers to different interfaces, while add takes a single creator
// type, so each result is queried for IUnknown first.
template <class I>
kv::com::ComPtr<IUnknown> asUnknown(const kv::com::ComPtr<I>& p)
{
    return p.template query<IUnknown>();
}

void add(const CLSID& id, const char* progId, uint32_t flags, kv::com::FunctionClassFactory::Creator create)
{
    kv::com::ClassInfo info;
    info.clsid = id;
    info.progId = progId;
    info.flags = flags;
    // The creator was taken by value and is moved on here, so it must not be used after this line.
    info.factory = kv::com::classFactory(std::move(create));
    kv::com::ClassRegistry::instance().registerClass(std::move(info));
}

}  // namespace

void registerGeometryClasses()
{
    using namespace kv::com;
    add(clsid::Envelope, "KvSFCOMS.Envelope", ClassPersistable, [] { return asUnknown(makeEnvelope()); });
    add(clsid::Point, "KvSFCOMS.Point", ClassPersistable, [] {
        // makePoint sets a vertex at 0, 0; emptying it afterwards lets a created point start
        // without coordinates.
        auto p = makePoint(0, 0);
        p->setEmpty();
        return asUnknown(p);
    });
    // A stored system loads its own text into the object made here.
    add(clsid::GeographicCoordinateSystem, "KvSFCOMS.GeographicCoordinateSystem", ClassPersistable,
        [] { return asUnknown(spatialReferenceFromCode(4326)); });
    add(clsid::ProjectedCoordinateSystem, "KvSFCOMS.ProjectedCoordinateSystem", ClassPersistable,
        [] { return asUnknown(spatialReferenceFromCode(3857)); });
    add(clsid::GeometryFactory, "KvSFCOMS.GeometryFactory", ClassFlagsNone,
        [] { return asUnknown(makeGeometryFactory()); });
    add(clsid::SpatialReferenceWktFactory, "KvSFCOMS.DataSourceName", ClassFlagsNone,
        [] { return asUnknown(makeSpatialReferenceFactory()); });
    add(clsid::SpatialReferenceFactory, "KvSFCOMS.SpatialReferenceFactory", ClassFlagsNone,
        [] { return asUnknown(makeSpatialReferenceCodeFactory()); });
    // Both code factory ids share one make function, so either id gives the same kind of object.
    add(clsid::SpatialReferenceFactoryAlt, "KvSFCOMS.SpatialReferenceFactory.2", ClassFlagsNone,
        [] { return asUnknown(makeSpatialReferenceCodeFactory()); });
    add(clsid::GeographicTransform, "KvSFCOMS.GeographicTransform", ClassFlagsNone,
        [] { return asUnknown(makeGeographicTransform()); });
    add(clsid::Parameter, "KvSFCOMS.Parameter", ClassFlagsNone, [] { return asUnknown(makeParameter()); });
    add(clsid::CoordinateTransformer, "KvSFCOMS.CoordinateTransformer", ClassFlagsNone,
        [] { return asUnknown(makeCoordinateTransformer()); });
}

}  // namespace kv::engine
