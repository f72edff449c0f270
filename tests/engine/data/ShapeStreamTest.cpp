// Streaming shapes for drawing: a GeoPackage is read through its Arrow stream
// and gives the same features, shapes and values as the ordinary reading.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/data/DataFormats.h"
#include "engine/data/OgrCursor.h"
#include "engine/data/OgrFeatureClass.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/WkbCodec.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// 200 features: polygons with a hole (every fifth a multipolygon), fields of
// each kind the stream reads, some of them empty.
std::string makeLayer()
{
    GDALAllRegister();
    const std::string path = kv::test::scratchDir() + "/stream.gpkg";
    GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("GPKG")->Create(path.c_str(), 0, 0, 0,
                                                                                    GDT_Unknown, nullptr));
    OGRLayer* layer = ds->CreateLayer("parcels", nullptr, wkbMultiPolygon, nullptr);
    OGRFieldDefn code("code", OFTInteger), big("big", OFTInteger64), value("value", OFTReal),
        name("name", OFTString), day("day", OFTDate), flag("flag", OFTInteger);
    flag.SetSubType(OFSTBoolean);
    for (OGRFieldDefn* d : {&code, &big, &value, &name, &day, &flag}) EXPECT_EQ(layer->CreateField(d), OGRERR_NONE);
    ds->StartTransaction();
    for (int i = 0; i < 200; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        if (i % 7 != 0) f.SetField("code", i % 13);
        f.SetField("big", static_cast<GIntBig>(i) * 10000000000LL);
        f.SetField("value", i * 0.25);
        if (i % 11 != 0) f.SetField("name", ("parcel " + std::to_string(i)).c_str());
        f.SetField("day", 1990 + i % 30, 1 + i % 12, 1 + i % 28);
        f.SetField("flag", i % 2);
        const double x = (i % 20) * 10, y = (i / 20) * 10;
        OGRMultiPolygon mp;
        for (int part = 0; part < (i % 5 == 0 ? 2 : 1); ++part) {
            const double px = x + part * 5;
            OGRLinearRing outer, inner;
            for (auto [dx, dy] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}, {0.0, 0.0}})
                outer.addPoint(px + dx, y + dy);
            for (auto [dx, dy] : {std::pair{1.0, 1.0}, {1.0, 3.0}, {3.0, 3.0}, {3.0, 1.0}, {1.0, 1.0}})
                inner.addPoint(px + dx, y + dy);
            OGRPolygon p;
            p.addRing(&outer);
            p.addRing(&inner);
            mp.addGeometry(&p);
        }
        f.SetGeometry(&mp);
        EXPECT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
    ds->CommitTransaction();
    return path;
}

struct Row {
    int32_t oid;
    std::vector<FieldValue> values;
    std::vector<uint8_t> wkb;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os)
{
    *os << "#" << r.oid << " [";
    for (const FieldValue& v : r.values) *os << (isNull(v) ? "null" : toText(v)) << ";";
    *os << "] " << r.wkb.size() << " bytes";
}

ComPtr<IFeatureFilter> filter(const char* where, const char* subFields, const WKSEnvelope* box)
{
    auto f = kv::com::make<SpatialFilter>();
    if (where) f->setWhereClause(where);
    if (subFields) f->setSubFields(subFields);
    if (box) {
        f->setGeometry(makeEnvelope(box->minx, box->miny, box->maxx, box->maxy).get());
        f->setSpatialRelation(kRelationEnvelopeIntersects);
    }
    return ComPtr<IFeatureFilter>(static_cast<IFeatureFilter*>(f.get()));
}

Row rowOf(IFeature* f, const GeometryBuffer& shape, int32_t fields)
{
    Row r{f->oid(), {}, {}};
    for (int32_t i = 0; i < fields; ++i) r.values.push_back(f->value(i));
    appendWkb(shape, r.wkb);
    return r;
}

// Every row through the ordinary cursor (features and their shapes).
std::vector<Row> ordinary(IFeatureClass* fc, IFeatureFilter* flt)
{
    std::vector<Row> out;
    auto c = fc->search(flt);
    GeometryBuffer b;
    while (auto f = c->next()) {
        auto sa = f.query<IFeatureShapeAccess>();
        if (!sa->shapeBuffer(b)) b.clear();
        out.push_back(rowOf(f.get(), b, fc->fields()->count()));
    }
    return out;
}

}  // namespace

TEST(ShapeStream, AGeoPackageStreamsTheSameRowsAsTheOrdinaryReading)
{
    const std::string path = makeLayer();
    auto fc = openFeatureClass(path);
    const WKSEnvelope box{35, 25, 95, 55};
    struct Case {
        const char* where;
        const char* subFields;
        const WKSEnvelope* box;
        bool streams;
    } cases[] = {
        {nullptr, nullptr, nullptr, false},       // everything: the boolean is read through OGR
        {nullptr, "SHAPE", nullptr, true},        // the shape alone
        {nullptr, "SHAPE,name,day", &box, true},  // a view and two fields
        {"code > 5", "SHAPE,big", &box, true},    // a where clause OGR takes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.where ? c.where : "-") + " / " + (c.subFields ? c.subFields : "*"));
        auto flt = filter(c.where, c.subFields, c.box);
        const std::vector<Row> expected = ordinary(fc.get(), flt.get());
        ASSERT_FALSE(expected.empty());
        auto cursor = fc->search(flt.get());
        auto* stream = dynamic_cast<OgrCursor*>(cursor.get());
        ASSERT_TRUE(stream);
        std::vector<Row> got;
        GeometryBuffer b;
        while (IFeature* f = stream->nextShape(b)) got.push_back(rowOf(f, b, fc->fields()->count()));
        EXPECT_EQ(stream->streamsArrow(), c.streams);
        EXPECT_EQ(got, expected);
    }
}

TEST(ShapeStream, AnotherReaderInTheMiddleLeavesTheStreamWhereItWas)
{
    const std::string path = makeLayer();
    auto fc = openFeatureClass(path);
    auto all = filter(nullptr, "SHAPE,code", nullptr);
    const std::vector<Row> expected = ordinary(fc.get(), all.get());
    auto cursor = fc->search(all.get());
    auto* stream = dynamic_cast<OgrCursor*>(cursor.get());
    std::vector<Row> got;
    GeometryBuffer b;
    while (IFeature* f = stream->nextShape(b)) {
        got.push_back(rowOf(f, b, fc->fields()->count()));
        if (got.size() == 50) {
            // Other reading of the same layer: a cursor and the layer's extent.
            auto other = fc->search(filter("code = 3", nullptr, nullptr).get());
            EXPECT_TRUE(other->next());
            EXPECT_TRUE(kv::com::query<IVovDataset>(fc.get())->extent(nullptr));
        }
    }
    EXPECT_TRUE(stream->streamsArrow());
    EXPECT_EQ(got, expected);
}
