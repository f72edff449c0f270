// Envelopes and points stored as object elements: round trips through the
// class registry's persistable classes, and damaged elements.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/geometry/GeometryClassIds.h"
#include "engine/geometry/GeometryClasses.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/persist/ClassText.h"
#include "engine/persist/ObjectCopy.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComError.h"
#include "platform/com/Persist.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

// Saves as SaveObjectToXml does and loads into an object made from @clsid.
ComPtr<IUnknown> roundTrip(IUnknown* object, pugi::xml_document& doc)
{
    pugi::xml_node e = doc.append_child("Obj");
    CLSID id{};
    // The object names its own class, and the new object is built from the element alone, so
    // anything Save leaves out is lost in the result.
    EXPECT_EQ(kv::com::query<IPersist>(object)->GetClassID(&id), S_OK);
    e.append_attribute("clsid") = kv::persist::classIdToText(id).c_str();
    kv::com::query<IPersistXML>(object)->Save(e);
    std::string message;
    auto made = kv::persist::createStoredObject(e.attribute("clsid").value(), &message);
    // A class that cannot be created is reported with its message and null is returned; the test
    // carries on from there.
    EXPECT_TRUE(made) << message;
    if (made) kv::com::query<IPersistXML>(made.get())->Load(e);
    return made;
}

}  // namespace

TEST(GeometryXml, EnvelopeAndPointRoundTrip)
{
    registerGeometryClasses();
    auto sr = spatialReferenceFromCode(4326);
    // 0.1 + 0.2 is not the double nearest to 0.3 and needs 17 significant digits in text. The
    // bounds are compared exactly, so shorter output would fail.
    auto env = makeEnvelope(-180.5, -1e-9, 0.1 + 0.2, 90, sr.get());
    pugi::xml_document d1;
    auto back = kv::com::query<IEnvelope>(roundTrip(env.get(), d1).get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->xMin(), -180.5);
    EXPECT_EQ(back->yMin(), -1e-9);
    EXPECT_EQ(back->xMax(), 0.1 + 0.2) << "full precision";
    EXPECT_EQ(back->yMax(), 90);
    ASSERT_TRUE(back->spatialReference());
    EXPECT_TRUE(back->spatialReference()->isSame(sr.get()));

    pugi::xml_document d2;
    // Emptiness has to survive the trip, although a single nan among the bounds is refused in the
    // test below.
    auto empty = kv::com::query<IEnvelope>(roundTrip(makeEnvelope().get(), d2).get());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());

    auto pt = makePoint(3.25, -7.5);
    kv::com::query<IPointZ>(pt.get())->setZ(12);
    pugi::xml_document d3;
    auto p = kv::com::query<IPointZ>(roundTrip(pt.get(), d3).get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x(), 3.25);
    EXPECT_EQ(p->y(), -7.5);
    EXPECT_EQ(p->z(), 12);
    // The point was saved without a spatial reference, and loading must not supply one.
    EXPECT_FALSE(p->spatialReference());

    // Copies are independent objects.
    auto copy = kv::com::query<IEnvelope>(kv::com::query<IObjectCopy>(env.get())->Copy().get());
    ASSERT_TRUE(copy);
    copy->setXMin(-10);
    EXPECT_EQ(env->xMin(), -180.5);
}

TEST(GeometryXml, DamagedEnvelopeIsRefusedAndLeavesTheObject)
{
    // Each text breaks one rule. The last has good bounds and a bad spatial reference, so Load
    // must check everything before it changes the object.
    const char* bad[] = {
        R"(<E xmin="1" ymin="2" xmax="3"/>)",             // three of four bounds
        R"(<E xmin="one" ymin="2" xmax="3" ymax="4"/>)",  // not a number
        R"(<E xmin="5" ymin="2" xmax="3" ymax="4"/>)",    // min above max
        R"(<E xmin="nan" ymin="2" xmax="3" ymax="4"/>)",  // not finite
        R"(<E xmin="1" ymin="2" xmax="3" ymax="4"><SpatialReference>nonsense</SpatialReference></E>)",
    };
    for (const char* text : bad) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text));
        auto env = makeEnvelope(10, 20, 30, 40);
        EXPECT_THROW(kv::com::query<IPersistXML>(env.get())->Load(doc.first_child()), kv::com::ComError) << text;
        // 10 and 40 appear in none of the texts, so a bound assigned before the failure would
        // show.
        EXPECT_EQ(env->xMin(), 10) << text;
        EXPECT_EQ(env->yMax(), 40) << text;
    }
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<P x="1"/>)"));
    // A point needs both coordinates; a missing y is an error, not 0.
    EXPECT_THROW(kv::com::query<IPersistXML>(makePoint(0, 0).get())->Load(doc.first_child()), kv::com::ComError);
}
