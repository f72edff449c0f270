#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "engine/geometry/GeometryClasses.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/com/Persist.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// Saves the system into a fresh <SR> element and names its class.
std::string save(ISpatialReference* sr, pugi::xml_document& doc)
{
    CLSID id{};
    EXPECT_EQ(kv::com::query<IPersist>(sr)->GetClassID(&id), S_OK);
    kv::com::query<IPersistXML>(sr)->Save(doc.append_child("SR"));
    return kv::com::toString(id);
}

}  // namespace

// A stored system comes back through its class as the same system.
TEST(SpatialReferenceXml, RoundTripsThroughItsClass)
{
    registerGeometryClasses();
    for (int code : {4267, 4326, 32631, 2263}) {
        auto original = spatialReferenceFromCode(code);
        ASSERT_TRUE(original) << code;
        pugi::xml_document doc;
        const std::string cls = save(original.get(), doc);
        auto loaded = kv::com::createPersistableInstance<IPersistXML>(cls);
        ASSERT_TRUE(loaded) << code;
        loaded->Load(doc.child("SR"));
        auto back = loaded.query<ISpatialReference>();
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isSame(original.get())) << code;
        EXPECT_EQ(back->code(), original->code()) << code;
    }
}

// A text of the other kind, or no readable system, is refused and the object
// keeps what it had.
TEST(SpatialReferenceXml, RefusesOtherKindsAndBrokenText)
{
    auto geographic = spatialReferenceFromCode(4326);
    auto projected = spatialReferenceFromCode(32631);
    pugi::xml_document projectedXml;
    save(projected.get(), projectedXml);
    pugi::xml_document broken;
    broken.append_child("SR").append_child("WKT").text().set("GEOGCS[\"half");
    pugi::xml_document empty;
    empty.append_child("SR");

    for (pugi::xml_node bad : {projectedXml.child("SR"), broken.child("SR"), empty.child("SR")}) {
        try {
            kv::com::query<IPersistXML>(geographic.get())->Load(bad);
            FAIL() << "no error for " << bad.child("WKT").text().get();
        } catch (const kv::com::ComError& e) {
            EXPECT_EQ(e.result(), E_INVALIDARG);
        }
        EXPECT_EQ(geographic->code(), 4326);
        EXPECT_TRUE(geographic->isSame(spatialReferenceFromCode(4326).get()));
    }
}
