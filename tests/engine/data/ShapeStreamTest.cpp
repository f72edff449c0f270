// Streaming shapes for drawing: a GeoPackage is read through its Arrow stream
// and gives the same features, shapes and values as the ordinary reading; a
// shapefile read in ranges gives each of its features once.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/formats/DataFormats.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IRangeReading.h"
#include "engine/data/IReadingCopy.h"
#include "engine/formats/ogr/OgrCursor.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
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
    // Drivers must be registered before the lookup below, which would otherwise give null.
    GDALAllRegister();
    const std::string path = kv::test::scratchDir() + "/stream.gpkg";
    // A vector dataset has no raster, hence zero columns, rows and bands.
    GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("GPKG")->Create(path.c_str(), 0, 0, 0,
                                                                                    GDT_Unknown, nullptr));
    OGRLayer* layer = ds->CreateLayer("parcels", nullptr, wkbMultiPolygon, nullptr);
    OGRFieldDefn code("code", OFTInteger), big("big", OFTInteger64), value("value", OFTReal),
        name("name", OFTString), day("day", OFTDate), flag("flag", OFTInteger);
    // The boolean is an integer field with a subtype, which has to be set before CreateField
    // copies the definition into the layer.
    flag.SetSubType(OFSTBoolean);
    for (OGRFieldDefn* d : {&code, &big, &value, &name, &day, &flag}) EXPECT_EQ(layer->CreateField(d), OGRERR_NONE);
    // One transaction around the 200 inserts; without it SQLite would commit each on its own,
    // which is much slower.
    ds->StartTransaction();
    for (int i = 0; i < 200; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        // Features 0, 7, 14 and so on get no code, and further down 0, 11, 22 and so on get no
        // name, so both readings have to agree on nulls as well.
        if (i % 7 != 0) f.SetField("code", i % 13);
        // From feature 1 on the value is beyond 32 bits (10000000000 against about 2147483647), so
        // a reader that cuts it short is caught.
        f.SetField("big", static_cast<GIntBig>(i) * 10000000000LL);
        f.SetField("value", i * 0.25);
        if (i % 11 != 0) f.SetField("name", ("parcel " + std::to_string(i)).c_str());
        // The day stays within 1 to 28, so it is valid in whatever month it falls.
        f.SetField("day", 1990 + i % 30, 1 + i % 12, 1 + i % 28);
        f.SetField("flag", i % 2);
        // Twenty features to a line, 10 units apart: feature 45 has its corner at x 50, y 20.
        const double x = (i % 20) * 10, y = (i / 20) * 10;
        OGRMultiPolygon mp;
        // The second part starts 5 units to the right of a square 4 wide, so the parts cover 0 to
        // 4 and 5 to 9 and touch neither each other nor the next feature at 10.
        for (int part = 0; part < (i % 5 == 0 ? 2 : 1); ++part) {
            const double px = x + part * 5;
            OGRLinearRing outer, inner;
            // Both rings repeat their first point to close. The outer one runs counter-clockwise
            // and the hole clockwise.
            for (auto [dx, dy] : {std::pair{0.0, 0.0}, {4.0, 0.0}, {4.0, 4.0}, {0.0, 4.0}, {0.0, 0.0}})
                outer.addPoint(px + dx, y + dy);
            for (auto [dx, dy] : {std::pair{1.0, 1.0}, {1.0, 3.0}, {3.0, 3.0}, {3.0, 1.0}, {1.0, 1.0}})
                inner.addPoint(px + dx, y + dy);
            OGRPolygon p;
            // The first ring added becomes the outer one, so the order matters. OGR copies the
            // rings here, and the polygon and multipolygon below, so the locals may go at the end
            // of each pass.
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

// One feature copied out into plain values, so it can be kept after the cursor has moved on.
// Equality covers the id, the values and the shape's exact bytes: the same shape with its points
// in another order would count as different.
struct Row {
    int32_t oid;
    std::vector<FieldValue> values;
    std::vector<uint8_t> wkb;
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it when a comparison fails. It
// gives the shape's size only, so two rows that print alike may still differ in their coordinates.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << "#" << r.oid << " [";
    for (const FieldValue& v : r.values) *os << (isNull(v) ? "null" : toText(v)) << ";";
    *os << "] " << r.wkb.size() << " bytes";
}

// A null argument leaves that condition unset, so three nulls select everything. The box is
// compared with the envelopes of the features, not with their outlines.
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

// The shape comes separately because the stream hands it over in a buffer beside the feature. The
// values cover the class's whole field list, so fields left out of the sub-fields are compared
// too.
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
        // The buffer is reused from row to row; without the clear, a feature with no shape would
        // be recorded with the shape of the one before.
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
    // Takes in the squares at x 40 to 90 and y 30 to 50, six by three, so 18 features: 64 to 69,
    // 84 to 89 and 104 to 109. The line at y 20 ends at 24, just below the box.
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
        // Two empty readings would be equal and prove nothing.
        ASSERT_FALSE(expected.empty());
        auto cursor = fc->search(flt.get());
        // The cast reaches nextShape and streamsArrow on the concrete cursor; the search itself
        // returns only an interface.
        auto* stream = dynamic_cast<OgrCursor*>(cursor.get());
        ASSERT_TRUE(stream);
        std::vector<Row> got;
        GeometryBuffer b;
        while (IFeature* f = stream->nextShape(b)) got.push_back(rowOf(f, b, fc->fields()->count()));
        // Checked beside the rows, because equal rows alone would not show which way they were
        // read.
        EXPECT_EQ(stream->streamsArrow(), c.streams);
        EXPECT_EQ(got, expected);
    }
}

TEST(ShapeStream, AnotherReaderInTheMiddleLeavesTheStreamWhereItWas)
{
    const std::string path = makeLayer();
    auto fc = openFeatureClass(path);
    auto all = filter(nullptr, "SHAPE,code", nullptr);
    // Read to its end before the stream is opened, so the only interruption is the one made on
    // purpose below.
    const std::vector<Row> expected = ordinary(fc.get(), all.get());
    auto cursor = fc->search(all.get());
    auto* stream = dynamic_cast<OgrCursor*>(cursor.get());
    std::vector<Row> got;
    GeometryBuffer b;
    while (IFeature* f = stream->nextShape(b)) {
        got.push_back(rowOf(f, b, fc->fields()->count()));
        // A quarter of the way through the 200 rows. If the stream shared its reading position
        // with the other cursor, the rows after this one would be lost or repeated.
        if (got.size() == 50) {
            // Other reading of the same layer: a cursor and the layer's extent.
            auto other = fc->search(filter("code = 3", nullptr, nullptr).get());
            EXPECT_TRUE(other->next());
            EXPECT_TRUE(kv::com::query<IVovDataset>(fc.get())->extent(nullptr));
        }
    }
    // The stream must survive the interruption, not finish the reading the ordinary way.
    EXPECT_TRUE(stream->streamsArrow());
    EXPECT_EQ(got, expected);
}

// A shapefile read in ranges of its records, each through a reading copy of
// its own, gives the whole reading once: records set aside as deleted (the
// file not packed) are in no range, wherever they fall, and a range ends at
// its last position though the next record read lies beyond it. A filter
// that narrows the features, or edits waiting in a session, give no ranges.
TEST(ShapeStream, AShapefileReadInRangesGivesEachFeatureOnce)
{
    GDALAllRegister();
    const std::string path = kv::test::scratchDir() + "/ranges.shp";
    {
        GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("ESRI Shapefile")
                                    ->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
        OGRLayer* layer = ds->CreateLayer("ranges", nullptr, wkbPoint, nullptr);
        OGRFieldDefn n("N", OFTInteger), name("NAME", OFTString);
        layer->CreateField(&n);
        layer->CreateField(&name);
        for (int i = 0; i < 50; ++i) {
            OGRFeature f(layer->GetLayerDefn());
            f.SetField("N", i);
            f.SetField("NAME", ("point " + std::to_string(i)).c_str());
            OGRPoint p(i, i * 0.5);
            f.SetGeometry(&p);
            ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
        }
    }
    {
        // Otherwise the shapefile driver may pack the file on closing, which removes the deleted
        // records and renumbers those after them. The test needs the gaps left in place.
        const char* const options[] = {"AUTO_REPACK=NO", nullptr};
        GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, options));
        ASSERT_TRUE(ds);
        // The first and last records, 9 and 10 on both sides of a border between ranges of ten, 11
        // next to them, and 20 at the start of a range.
        for (GIntBig id : {0, 9, 10, 11, 20, 49}) ASSERT_EQ(ds->GetLayer(0)->DeleteFeature(id), OGRERR_NONE) << id;
    }
    auto fc = openFeatureClass(path);
    auto ranged = kv::com::query<IRangeReading>(fc.get());
    ASSERT_TRUE(ranged);
    // Positions count the deleted records too: 50 positions, though only 44 features are left.
    ASSERT_EQ(ranged->rangePositions(), 50);
    const std::vector<Row> expected = ordinary(fc.get(), nullptr);
    ASSERT_EQ(expected.size(), 44u);

    auto copy = kv::com::query<IReadingCopy>(fc.get())->readingCopy();
    auto copyRanges = kv::com::query<IRangeReading>(copy.get());
    ASSERT_TRUE(copyRanges);
    // Ranges of 1 make some with nothing in them, ranges of 3 do not divide 50 evenly, and 50 is
    // the whole file in one range.
    for (const int64_t size : {1, 3, 10, 50}) {
        std::vector<Row> got;
        for (int64_t first = 0; first < 50; first += size) {
            // The end is exclusive, and -1 means up to the last record. With ranges of 3, the one
            // from 45 ends at 48 and the one from 48 is open, since 51 is past 50.
            const int64_t end = first + size >= 50 ? -1 : first + size;
            auto cursor = copyRanges->searchRange(nullptr, first, end);
            // A range of deleted records only, such as 9 alone, still gives a cursor, one that
            // ends at once. Null is kept for a reading that cannot be done in ranges.
            ASSERT_TRUE(cursor);
            auto stream = cursor.query<IFeatureStream>();
            GeometryBuffer b;
            while (IFeature* f = stream->nextShape(b)) {
                // A shapefile's feature id is its record's position, so the ids can be held
                // against the range's bounds.
                EXPECT_GE(f->oid(), first) << "ranges of " << size;
                if (end >= 0) EXPECT_LT(f->oid(), end) << "ranges of " << size;
                got.push_back(rowOf(f, b, fc->fields()->count()));
            }
        }
        // Ranges read one after another also keep the file's order, not just the same set of
        // features.
        EXPECT_EQ(got, expected) << "ranges of " << size;
    }
    // Sub-fields only: the other fields are left unread.
    auto numbers = copyRanges->searchRange(filter(nullptr, "Shape,N", nullptr).get(), 12, 15);
    ASSERT_TRUE(numbers);
    auto f = numbers->next();
    ASSERT_TRUE(f);
    // Record 12 was not deleted, so it is the first of the range 12 to 14.
    EXPECT_EQ(f->oid(), 12);
    EXPECT_EQ(f->value(0), FieldValue(int64_t(12)));
    EXPECT_TRUE(f->geometry());
    // A filter that narrows the features answers null and does not raise, so a caller has to test
    // the cursor before using it.
    EXPECT_FALSE(copyRanges->searchRange(filter("N > 3", nullptr, nullptr).get(), 0, 10)) << "a where clause";
    const WKSEnvelope box{0, 0, 5, 5};
    EXPECT_FALSE(copyRanges->searchRange(filter(nullptr, nullptr, &box).get(), 0, 10)) << "a shape";

    // The session is opened on the class itself, the object behind ranged, and not on the reading
    // copy.
    auto session = kv::com::query<IEditOperation>(fc.get());
    ASSERT_TRUE(session);
    bool started = false;
    ASSERT_EQ(session->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    auto held = kv::com::make<SpatialFilter>();
    held->addId(30);
    auto gone = fc->search(held.get())->next();
    ASSERT_TRUE(gone);
    gone.query<IFeatureEdit>()->deleteFeature();
    // The deletion is neither saved nor undone at this point; a single waiting edit is enough to
    // withdraw the ranges.
    EXPECT_EQ(ranged->rangePositions(), 0) << "edits in a session are not in the file's order";
    EXPECT_FALSE(ranged->searchRange(nullptr, 0, 10));
    session->stopEditing();
}
