/*
 * Writes feature classes in several formats and reads them back, then opens files damaged at
 * chosen bytes and checks that the error names the trouble. A class is created, filled by store or
 * insert, flushed and, where a file is opened again by its path, released first, so that the
 * second reader sees finished data. Samples are copied to the scratch folder before they are
 * altered. The last test follows the other route of failures, where a call returns an empty or
 * zero result and leaves its reason in the error info.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gdal_priv.h>
#include <set>

#include "engine/data/Fields.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/kvg/KvgFeatureClass.h"
#include "engine/formats/kvg/KvgFile.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "engine/data/SpatialFilter.h"
#include "engine/formats/DataFormats.h"
#include "engine/sources/Workspace.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "tests/engine/data/FormatFixtures.h"
#include "tests/support/TestLocales.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;
namespace fs = std::filesystem;

namespace {

// Gives a second opinion on written files from GDAL's own command-line tool, which must be on the
// PATH. It lists all layers read-only, as a summary. If the tool does not finish within 30 seconds
// the test is marked failed, but the output so far is still returned.
std::string ogrinfo(const std::string& path)
{
    QProcess p;
    p.start("ogrinfo", {"-ro", "-al", "-so", QString::fromStdString(path)});
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.readAllStandardOutput().toStdString();
}

// The order matters: the tests set and read values by index, 0 for the name, 1 for the population
// and 2 for the area. A caller that passes sampleFields().get() relies on the temporary living
// until the end of that statement.
ComPtr<FieldsEdit> sampleFields()
{
    auto fields = kv::com::make<FieldsEdit>();
    fields->add(kv::com::make<FieldDefinition>("NAME", kFieldTypeText, 40));
    fields->add(kv::com::make<FieldDefinition>("POPULATION", kFieldTypeInt32, 9));
    auto area = kv::com::make<FieldDefinition>("AREA_KM2", kFieldTypeDouble, 18, 3);
    fields->add(area);
    return fields;
}

// Copies the named parts of a sample and returns the path of the first one, so the extension to be
// opened goes first in exts, which must not be empty. Files left by an earlier copy are
// overwritten.
std::string copyToScratch(const std::string& base, const std::vector<std::string>& exts)
{
    const fs::path dir = kv::test::scratchDir();
    for (const auto& e : exts) fs::copy_file(kv::test::samplePath(base + e), dir / (base + e), fs::copy_options::overwrite_existing);
    return (dir / (base + exts.front())).string();
}

// Passes when fn throws a ComError whose text contains words. An exception of another type is not
// caught here and fails the test by itself.
void expectComErrorMentioning(const std::function<void()>& fn, const std::string& words)
{
    try {
        fn();
        ADD_FAILURE() << "no error; expected one mentioning " << words;
    } catch (const kv::com::ComError& e) {
        EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
    }
}

}  // namespace

TEST(Write, ShapefileRoundTripsThroughGdalAndOurReader)
{
    const std::string path = kv::test::scratchDir() + "/towns.shp";
    auto sr = spatialReferenceFromCode(4326);
    auto fc = kv::com::make<ShapefileFeatureClass>();
    // Code page 1252 and shape type 1, a point, are both asked for again after the file is
    // reopened.
    ASSERT_TRUE(fc->create(path, sampleFields().get(), 1252, 1, sr.get()));
    const char* names[] = {"Zürich", "Oslo", "Lima"};
    for (int i = 0; i < 3; ++i) {
        auto f = fc->newFeature();
        f->setValue(0, std::string(names[i]));
        f->setValue(1, std::string("1000"));  // text converted by the class
        f->setValue(2, 12.5 * i);
        f->setGeometry(makePoint(i, i * 2.0).get());
        f->store();
        // Ids follow the order of storing and start at 0.
        EXPECT_EQ(f->oid(), i);
    }
    // This feature is not stored, so the count stays 3. The text is refused as soon as it is set,
    // unlike "1000" above, which converts to a number.
    auto bad = fc->newFeature();
    EXPECT_THROW(bad->setValue(1, std::string("many")), kv::com::ComError);
    // Flushing and then dropping the last reference finishes the files before ogrinfo and the
    // second reader open them by path.
    fc->flush();
    fc = nullptr;

    const std::string info = ogrinfo(path);
    EXPECT_NE(info.find("Feature Count: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("Geometry: Point"), std::string::npos) << info;
    EXPECT_NE(info.find("POPULATION: Integer"), std::string::npos) << info;
    EXPECT_NE(info.find("WGS 84"), std::string::npos) << info;

    auto back = openFeatureClass(path);
    auto shp = back.query<IShapefileFeatureClass>();
    ASSERT_TRUE(shp);
    EXPECT_EQ(shp->codePage(), 1252);
    EXPECT_EQ(shp->shapeCode(), 1);
    auto c = back->search(nullptr);
    auto f = c->next();
    EXPECT_EQ(std::get<std::string>(f->value(0)), "Zürich");  // recoded through code page 1252
    EXPECT_EQ(std::get<int64_t>(f->value(1)), 1000);
}

TEST(Write, KvgRoundTripsWithItsDbf)
{
    const std::string dir = kv::test::scratchDir();
    const std::string path = dir + "/countries.kvg";
    auto world = openFeatureClass(kv::test::samplePath("world.shp"));
    auto out = kv::com::make<KvgFeatureClass>();
    ASSERT_TRUE(out->create(path, world->fields().get(), 65001, 7,
                            world.query<IVovDataset>()->spatialReference().get()));
    auto c = world->search(nullptr);
    // Extents in the order of insertion. The reading loop below compares by position, so it also
    // checks that the records keep their order.
    std::vector<WKSEnvelope> boxes;
    while (auto f = c->next()) {
        out->insert(f.get());
        boxes.push_back(f->geometry()->extent2D());
    }
    out->flush();
    EXPECT_EQ(out->featureCount(nullptr), 177);
    out = nullptr;

    // The attributes lie in a plain dbf beside the .kvg, under the same base name, so GDAL can
    // check them on its own.
    const std::string info = ogrinfo(dir + "/countries.dbf");
    EXPECT_NE(info.find("Feature Count: 177"), std::string::npos) << info;
    EXPECT_NE(info.find("name_long"), std::string::npos) << info;

    auto back = openFeatureClass(path);
    EXPECT_EQ(back->geometryKind(), kGeometryPolygon);
    EXPECT_EQ(back.query<IKvgFeatureClass>()->shapeCode(), 7);
    ASSERT_TRUE(back.query<IVovDataset>()->spatialReference());
    auto rc = back->search(nullptr);
    size_t i = 0;
    while (auto f = rc->next()) {
        const WKSEnvelope e = f->geometry()->extent2D();
        EXPECT_DOUBLE_EQ(e.minx, boxes[i].minx);
        EXPECT_DOUBLE_EQ(e.maxy, boxes[i].maxy);
        ++i;
    }
    EXPECT_EQ(i, 177u);

    // The index answers box queries like a brute-force test would.
    auto filter = kv::com::make<SpatialFilter>();
    // The box spans x from 0 to 20 and y from 40 to 55. With the envelope relation the extents
    // alone decide, which is what makes the simple comparison below a fair match.
    filter->setGeometry(makeEnvelope(0, 40, 20, 55).get());
    filter->setSpatialRelation(kRelationEnvelopeIntersects);
    filter->setWhereClause("[continent] = 'Europe'");
    std::set<int32_t> got;
    auto fc = back->search(filter.get());
    while (auto f = fc->next()) got.insert(f->oid());
    std::set<int32_t> want;
    auto all = back->search(nullptr);
    while (auto f = all->next()) {
        const WKSEnvelope e = f->geometry()->extent2D();
        // Two boxes meet when each starts before the other ends, on both axes, and touching
        // counts. An extent from x 18 to 25 meets 0 to 20, since 18 <= 20 and 25 >= 0.
        if (e.minx <= 20 && e.maxx >= 0 && e.miny <= 55 && e.maxy >= 40 &&
            std::get<std::string>(f->valueByName("continent")) == "Europe")
            want.insert(f->oid());
    }
    // Without this, two empty sets would compare as equal and prove nothing.
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(got, want);
}

// A feature goes into the fields of its names in whatever case the new class
// spells them, under a locale whose C library lowers 'I' to a dotless i too.
TEST(Write, FeaturesFillTheFieldsOfTheirNamesInAnyCaseInEveryLocale)
{
    // Has to run before the Turkish locale is set, so that the drivers are registered under the
    // suite's own.
    ensureGdal();  // in the suite's locale, see TestLocales.h
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    auto source = openFeatureClass(kv::test::samplePath("naturalearth_lowres.shp"));
    auto fields = kv::com::make<FieldsEdit>();
    fields->add(kv::com::make<FieldDefinition>("CONTINENT", kFieldTypeText, 30));
    fields->add(kv::com::make<FieldDefinition>("ISO_A3", kFieldTypeText, 3));
    NewClass spec;
    spec.path = kv::test::scratchDir() + "/continents.gpkg";
    spec.name = "countries";
    spec.fields = fields.get();
    // Kept in a local so that the pointer put into spec stays valid until create has run.
    auto sr = kv::com::query<IVovDataset>(source)->spatialReference();
    spec.sr = sr.get();
    auto created = dataFormats().byId("gpkg")->create(spec);
    auto edit = created.query<IFeatureClassEdit>();
    ASSERT_TRUE(edit);
    std::vector<std::string> expected;
    auto cursor = source->search(nullptr);
    while (auto feature = cursor->next()) {
        edit->insert(feature.get());
        // Taken from the source under its lower-case names, while the new class is read by index
        // below. A value that went to the wrong field shows up as a difference in its pair.
        expected.push_back(toText(feature->valueByName("continent")) + " " + toText(feature->valueByName("iso_a3")));
    }
    edit->flush();
    std::vector<std::string> written;
    auto back = created->search(nullptr);
    while (auto f = back->next()) written.push_back(toText(f->value(0)) + " " + toText(f->value(1)));
    ASSERT_EQ(written.size(), 177u);
    EXPECT_EQ(written, expected);
}

// GDAL registered its drivers in the suite's locale; the process then
// switches its whole locale (a decimal comma; a dotless i). KVG files and
// their attribute files are still made, and read back with their numbers.
TEST(Write, KvgIsWrittenAfterTheProcessSwitchesItsLocale)
{
    ensureGdal();  // in the suite's locale
    struct Case {
        const char* what;
        bool turkish;
    } cases[] = {{"decimal comma", false}, {"dotless i", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Held by a base pointer because the two cases use different types. It is destroyed at the
        // end of each turn, before the next case makes its own.
        std::unique_ptr<kv::test::ScopedLocale> locale;
        if (c.turkish) locale = std::make_unique<kv::test::TurkishLocale>();
        else
            locale = std::make_unique<kv::test::DecimalCommaLocale>();
        if (!locale->active()) GTEST_SKIP() << "the locale is not installed (scripts/setup.sh makes it)";
        const std::string path = kv::test::scratchDir() + "/switched_" + (c.turkish ? "tr" : "de") + ".kvg";
        auto out = kv::com::make<KvgFeatureClass>();
        ASSERT_NO_THROW(out->create(path, sampleFields().get(), 65001, 1, spatialReferenceFromCode(4326).get()));
        auto f = out->newFeature();
        f->setGeometry(makePoint(12.5, -3.25).get());
        f->setValue(0, std::string("Ivrindi"));
        f->setValue(1, int64_t(41));
        // 1234.125 is exact in binary and fits the field's three decimals, so any difference comes
        // from how the number was written or read. Text cut at a decimal comma, for example, would
        // give 1234.
        f->setValue(2, 1234.125);
        f->store();
        out->flush();
        out = nullptr;
        auto back = openFeatureClass(path);
        ASSERT_EQ(back->featureCount(nullptr), 1);
        auto read = back->search(nullptr)->next();
        EXPECT_EQ(std::get<std::string>(read->value(0)), "Ivrindi");
        EXPECT_DOUBLE_EQ(*toNumber(read->value(2)), 1234.125);
        EXPECT_DOUBLE_EQ(read->geometry()->extent2D().minx, 12.5);
    }
}

TEST(Write, KvgRejectsShapesOfTheWrongKind)
{
    auto out = kv::com::make<KvgFeatureClass>();
    ASSERT_TRUE(out->create(kv::test::scratchDir() + "/lines.kvg", sampleFields().get(), 0, 5, nullptr));
    // The class was made with code 5, which does not take points. The mismatch is found at store;
    // setting the geometry raises nothing yet.
    auto f = out->newFeature();
    f->setGeometry(makePoint(1, 2).get());
    EXPECT_THROW(f->store(), kv::com::ComError);
    // An unsupported geometry code makes create return false instead of throwing.
    EXPECT_FALSE(out->create(kv::test::scratchDir() + "/bad.kvg", sampleFields().get(), 0, 3, nullptr));
}

TEST(BadInput, DamagedKvgFilesAreClearErrors)
{
    const std::string dir = kv::test::scratchDir();
    const std::string path = dir + "/good.kvg";
    {
        // The inner scope ends the writer's life after commit, so the file is complete when its
        // bytes are read below.
        KvgWriter w(path, 1);
        GeometryBuffer p;
        for (int i = 0; i < 50; ++i) {
            p.clear();
            p.startPart(GeometryType::Point);
            p.addVertex(i, i);
            p.endPath();
            p.finish();
            p.type = GeometryType::Point;
            w.append(p);
        }
        w.commit();
    }
    // The temporary stream lives until the end of this statement, long enough for the iterators
    // that read from its buffer.
    std::vector<char> bytes((std::istreambuf_iterator<char>(std::ifstream(path, std::ios::binary).rdbuf())), {});
    // Takes the bytes by value and writes them under a new name. The temporary stream closes at
    // the end of its statement, so the returned path names a finished file.
    auto writeVariant = [&](const std::string& name, std::vector<char> b) {
        const std::string p = dir + "/" + name;
        std::ofstream(p, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
        return p;
    };
    auto truncated = bytes;
    truncated.resize(bytes.size() / 2);
    auto badMagic = bytes;
    badMagic[0] = 'X';
    auto hugeCount = bytes;
    // 2^40 records, written over the 8-byte record count at byte 16. A table for that many cannot
    // lie within this small file, which is what the error reports.
    const uint64_t big = uint64_t(1) << 40;
    std::memcpy(hugeCount.data() + 16, &big, 8);
    auto badRecord = bytes;
    // Follows the file's own offsets to the first record: the 8 bytes at 56 give the table's
    // place, and the table's first 8 bytes give the record's. The value 8 bytes into that record
    // is then overwritten. A change in the KVG layout has to be carried over to these numbers.
    uint64_t tableOffset;
    std::memcpy(&tableOffset, bytes.data() + 56, 8);
    uint64_t firstRecord;
    std::memcpy(&firstRecord, bytes.data() + tableOffset, 8);
    const uint32_t hugePoints = 0x7FFFFFFF;
    std::memcpy(badRecord.data() + firstRecord + 8, &hugePoints, 4);

    struct Case {
        std::string path;
        const char* words;
    } cases[] = {
        {writeVariant("cut.kvg", truncated), "differs from the header"},
        {writeVariant("magic.kvg", badMagic), "not a KVG file"},
        {writeVariant("count.kvg", hugeCount), "record table outside the file"},
        {writeVariant("short.kvg", std::vector<char>(bytes.begin(), bytes.begin() + 40)), "too short"},
    };
    for (const auto& c : cases) expectComErrorMentioning([&] { openFeatureClass(c.path); }, c.words);

    // This file opens without an error, because its header and table are intact. The bad record is
    // met when the cursor reads it, so the check is on next().
    auto fc = openFeatureClass(writeVariant("record.kvg", badRecord));
    auto cursor = fc->search(nullptr);
    expectComErrorMentioning([&] { cursor->next(); }, "record 0 is malformed");
}

TEST(BadInput, TruncatedShapefileAndLyingDbf)
{
    const std::string shp = copyToScratch("nc", {".shp", ".shx", ".dbf", ".prj"});
    // The .shx and .dbf keep their full length, so the index now points past the end of the .shp.
    fs::resize_file(shp, fs::file_size(shp) / 2);
    expectComErrorMentioning([&] { openFeatureClass(shp); }, "truncated");

    const std::string dbf = copyToScratch("world", {".dbf"});
    {
        // Opened for both reading and writing so that the existing contents stay; opening for
        // output alone would empty the file.
        std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
        const uint32_t lie = 100000;
        // In a dbf header the record count is the 4 bytes from byte 4, lowest byte first.
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(&lie), 4);
    }
    expectComErrorMentioning([&] { openFeatureClass(dbf); }, "claims 100000 records");

    expectComErrorMentioning([&] { openFeatureClass(kv::test::scratchDir() + "/none.shp"); }, "none.shp");
}

TEST(BadInput, AFileOfTheSetThatCannotBeLookedAtIsNamed)
{
    // A link that points at itself exists but cannot be looked at: the error names it.
    const fs::path dir = fs::path(kv::test::scratchDir()) / "looping";
    fs::create_directories(dir);
    // Puts a link named like the data file but with the extension ext next to it. The target is
    // the bare file name, which resolves in the link's own folder and so leads back to the link.
    const auto loopBeside = [&](const fs::path& data, const char* ext) {
        fs::path link = data;
        link.replace_extension(ext);
        // A link cannot be created over an existing name, so a sidecar already there has to go
        // first.
        fs::remove(link);
        fs::create_symlink(link.filename(), link);
    };
    fs::copy_file(kv::test::samplePath("nc.shp"), dir / "nc.shp", fs::copy_options::overwrite_existing);
    loopBeside(dir / "nc.shp", ".shx");
    expectComErrorMentioning([&] { openFeatureClass((dir / "nc.shp").string()); }, "nc.shx cannot be read");

    fs::create_directories(dir / "kvg");
    const auto kvg = kv::test::writeFormatFixture("kvg", (dir / "kvg").string());
    loopBeside(kvg.path, ".prj");
    expectComErrorMentioning([&] { openFeatureClass(kvg.path); }, "nc.prj cannot be read");
}

TEST(Workspace, ListsAndCreatesClasses)
{
    auto factory = kv::com::make<WorkspaceFactory>();
    auto ws = factory->openWorkspace(kv::test::samplePath("test3.sqlite")).query<IDBWorkspace>();
    ASSERT_TRUE(ws);
    const auto names = ws->names();
    EXPECT_NE(std::find(names.begin(), names.end(), "Towns"), names.end());
    EXPECT_EQ(ws->kindOf("HighWays"), kGeometryLine);
    // A class that does not exist gives an empty result, not an exception; the same goes for a
    // missing workspace on the next line.
    EXPECT_FALSE(ws->openClass("no such class"));
    EXPECT_FALSE(factory->openWorkspace(kv::test::scratchDir() + "/missing.gpkg"));

    // A new GeoPackage class with a spatial reference.
    const std::string gpkg = kv::test::scratchDir() + "/out.gpkg";
    auto drv = GetGDALDriverManager()->GetDriverByName("GPKG");
    // No raster size or bands, so this makes an empty GeoPackage for vector data. The temporary
    // owner closes it within the statement, before the workspace opens the same path.
    ASSERT_TRUE(GDALDatasetUniquePtr(drv->Create(gpkg.c_str(), 0, 0, 0, GDT_Unknown, nullptr)));
    auto ws4 = factory->openWorkspace(gpkg).query<IDBWorkspace4>();
    ASSERT_TRUE(ws4);
    auto created = ws4->createClassWithReference("result", "GEOMETRY", kGeometryPolygon, sampleFields().get(),
                                                 spatialReferenceFromCode(4326).get());
    auto fc = created.query<IFeatureClass>();
    ASSERT_TRUE(fc);
    // Exactly the three sample fields: a key or geometry column of the table is not counted among
    // them.
    EXPECT_EQ(fc->fields()->count(), 3);
    EXPECT_EQ(fc->geometryKind(), kGeometryPolygon);
}

TEST(BadInput, FlagAndEmptyResultsKeepTheirReasonForTheCaller)
{
    // Calls whose result is only 1/0, a flag or an object keep the reason of a
    // failure for the caller to take; a success or a plain absence keeps none,
    // and leaves none behind from an earlier failure.
    const std::string dir = kv::test::scratchDir();
    // Three bytes, too few for a header. The file serves twice: opened directly, and as a class of
    // the folder's workspace.
    std::ofstream(dir + "/stub.kvg", std::ios::binary) << "KVG";
    auto factory = kv::com::make<WorkspaceFactory>();
    auto folder = factory->openWorkspace(dir).query<IDBWorkspace>();
    ASSERT_TRUE(folder);
    const std::string good = copyToScratch("nc", {".shp", ".shx", ".dbf", ".prj"});
    struct Case {
        const char* call;
        // Makes the call and returns true when its result reports a failure.
        std::function<bool()> failed;
        std::string reason;  // empty: the result stands without one
    } cases[] = {
        {"KVG open", [&] { return kv::com::make<KvgFeatureClass>()->open(dir + "/stub.kvg") == 0; },
         "stub.kvg is damaged: too short for a KVG header"},
        {"shapefile open", [&] { return kv::com::make<OgrFeatureClass>()->open(dir + "/none.shp") == 0; }, "none.shp"},
        {"KVG create",
         [&] { return !kv::com::make<KvgFeatureClass>()->create(dir + "/a.kvg", sampleFields().get(), 0, 3, nullptr); },
         "KVG files have no geometry code 3"},
        {"shapefile create",
         [&] { return !kv::com::make<OgrFeatureClass>()->create(dir + "/a.shp", sampleFields().get(), 0, 2, nullptr); },
         "Shapefiles have no shape type 2"},
        {"writable", [&] { return !kv::com::make<OgrFeatureClass>()->isWritable(); }, "not open"},
        {"workspace", [&] { return !factory->openWorkspace(dir + "/missing.gpkg"); }, "missing.gpkg does not exist"},
        {"damaged class", [&] { return !folder->openClass("stub.kvg"); }, "too short for a KVG header"},
        {"absent class", [&] { return !folder->openClass("absent.kvg"); }, ""},
        {"good open", [&] { return kv::com::make<OgrFeatureClass>()->open(good) == 0; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Plants an old error before each call. A call that succeeds without clearing it would
        // hand this one to its caller, and the check for no reason would catch it.
        kv::com::setErrorInfo(kv::com::ComError(E_FAIL, IID_NULL, "an earlier failure"));
        const bool failed = c.failed();
        // Taken straight after the call, before anything else can set or clear the error info.
        const auto why = kv::com::takeErrorInfo();
        // The result itself is not compared here, since the two cases differ: the absent class
        // counts as failed, the good open does not. What they share is that no reason may be left,
        // not even the planted one.
        if (c.reason.empty()) {
            EXPECT_FALSE(why) << why->text();
            continue;
        }
        EXPECT_TRUE(failed);
        ASSERT_TRUE(why);
        EXPECT_NE(why->text().find(c.reason), std::string::npos) << why->text();
        // Taking the reason also removes it, so a second take finds nothing.
        EXPECT_FALSE(kv::com::takeErrorInfo()) << "taken once";
    }
}
