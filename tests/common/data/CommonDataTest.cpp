/*
 * Checks the data helpers that stand between map layers and files: display field lists, feature
 * counts and id filters, opening tables, creating output feature classes, and style lookup. Fake
 * layers supply hidden fields and definition queries, while sample files and scratch folders
 * supply real data. Output tests create a class, flush it and only then look at the files or
 * reopen them, because the files appear at the flush. Failures reach the caller in different ways,
 * which the tests pin down: a ComError for some null arguments, otherwise a null result, with the
 * reason left in the error info or in a caller's string.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>
#include <fstream>
#include <gdal_priv.h>

#include "common/data/FeatureAccess.h"
#include "common/data/FieldList.h"
#include "common/data/OutputFeatureClass.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/data/Fields.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/kvg/KvgFeatureClass.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "engine/data/SelectionSet.h"
#include "engine/data/SpatialFilter.h"
#include "engine/data/StyleGallery.h"
#include "engine/formats/DataFormats.h"
#include "engine/sources/Workspace.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// Display settings for one field: just an alias and a hidden flag, with no formatter.
class FakeInfo : public kv::com::ComObject<IFieldInfo> {
public:
    FakeInfo(std::string alias, bool hidden) : alias_(std::move(alias)), hidden_(hidden) {}
    bool hidden() override { return hidden_; }
    void setHidden(bool h) override { hidden_ = h; }
    std::string alias() override { return alias_; }
    void setAlias(const std::string& a) override { alias_ = a; }
    ComPtr<IUnknown> formatter() override { return {}; }
    void setFormatter(IUnknown*) override {}

private:
    std::string alias_;
    bool hidden_;
};

// A feature layer with display settings; hidden lists field indices (-2 = key).
class FakeLayer : public kv::com::ComObject<IFeatureLayer, IFieldInfos> {
public:
    // The hidden set uses the same indices as entry(), so 1 hides the second field and -2 hides
    // the key field.
    FakeLayer(IFeatureClass* fc, std::set<int> hidden) : fc_(fc), hidden_(std::move(hidden)) {}
    ComPtr<IFeatureRenderer> renderer() override { return {}; }
    void setRenderer(IFeatureRenderer*) override {}
    ComPtr<ILayerLabels> labels() override { return {}; }
    void setLabels(ILayerLabels*) override {}
    ComPtr<IFeatureClass> featureClass() override { return fc_; }
    void setFeatureClass(IFeatureClass* fc) override { fc_ = fc; }
    // Passed on to the feature class, so the layer must hold one before this, fieldCollection() or
    // entry() is called.
    int32_t geometryKind() override { return fc_->geometryKind(); }
    std::string definitionQuery() override { return query_; }
    void setDefinitionQuery(const std::string& q) override { query_ = q; }
    std::string displayField() override { return {}; }
    void setDisplayField(const std::string&) override {}
    bool mapTips() override { return false; }
    void setMapTips(bool) override {}
    ComPtr<IUnknown> fieldCollection() override { return fc_->fields(); }
    // Makes a new object on each call, so changes made through setHidden or setAlias on a returned
    // entry are not remembered by the layer. The "alias of " prefix lets a test tell a display
    // name from a plain field name. An index without a field gives null.
    ComPtr<IFieldInfo> entry(int32_t i) override
    {
        auto f = fc_->fields()->field(i);
        if (!f) return {};
        return kv::com::make<FakeInfo>("alias of " + f->name(), hidden_.count(i) > 0);
    }
    ComPtr<IFieldInfo> entryByName(const std::string& n) override { return entry(fc_->fields()->find(n)); }

private:
    ComPtr<IFeatureClass> fc_;
    std::set<int> hidden_;
    std::string query_;
};

// A feature class with five fields that counts its searches.
ComPtr<FieldsEdit> fiveFields()
{
    auto f = kv::com::make<FieldsEdit>();
    for (const char* n : {"A", "B", "C", "D", "E"}) f->add(kv::com::make<FieldDefinition>(n, kFieldTypeText, 10));
    // The key field is set apart from the added ones, so A to E keep the indices 0 to 4 and the
    // key is reached as -2.
    f->setKeyField(kv::com::make<FieldDefinition>("OID", kObjectIdFieldType, 4));
    return f;
}

// Opens the sample again on each call, so tests do not share a feature class object.
ComPtr<IFeatureClass> ncClass() { return openFeatureClass(kv::test::samplePath("nc.shp")); }

}  // namespace

TEST(FieldList, HiddenFieldsLeaveTheDisplayOrder)
{
    const std::string path = kv::test::scratchDir() + "/five.kvg";
    auto out = kv::com::make<KvgFeatureClass>();
    ASSERT_TRUE(out->create(path, fiveFields().get(), 0, 1, nullptr));
    out->flush();
    // Hides B and D, leaving A, C and E to be shown.
    auto layer = kv::com::make<FakeLayer>(out.get(), std::set<int>{1, 3});
    FieldList list;
    BuildFieldList(list, static_cast<IFeatureLayer*>(layer.get()), false);
    EXPECT_EQ(list.ordered, 1);
    // Indexed by field, with -1 for a hidden one: A, C and E move to positions 0, 1 and 2.
    // positionToField is the reverse, so position 1 leads back to field 2. The two lists must stay
    // in step.
    EXPECT_EQ(list.fieldToPosition, (std::vector<int32_t>{0, -1, 1, -1, 2}));
    EXPECT_EQ(list.positionToField, (std::vector<int32_t>{0, 2, 4}));
    // The argument is a display position, not a field index: position 1 is field 2, which is C.
    EXPECT_EQ(GetFieldListName(list, 1), QStringLiteral("alias of C"));
    // Names are kept for hidden fields too, so there are five names but only three positions.
    EXPECT_EQ(list.names.size(), 5u);
    EXPECT_EQ(list.hasGeometryField, 1);
    // The key was defined as "OID", yet the KVG class reports it as "FID". The index -2 bypasses
    // the display order.
    EXPECT_EQ(GetFieldListName(list, -2), QStringLiteral("alias of FID"));

    FieldList skipped;
    // With true as the last argument only the order is worked out; the names and formatters stay
    // empty.
    BuildFieldList(skipped, static_cast<IFeatureLayer*>(layer.get()), true);
    EXPECT_EQ(skipped.positionToField, (std::vector<int32_t>{0, 2, 4}));
    EXPECT_TRUE(skipped.names.empty());
    EXPECT_TRUE(skipped.formatters.empty());

    // Hides the key field alone. No ordinary field is hidden, so the list stays unordered and
    // MapFieldListIndex returns 3 for 3. hasGeometryField drops to 0 here, which shows that it
    // follows the visibility of the key field.
    auto keyHidden = kv::com::make<FakeLayer>(out.get(), std::set<int>{-2});
    FieldList k;
    BuildFieldList(k, static_cast<IFeatureLayer*>(keyHidden.get()), false);
    EXPECT_EQ(k.hasGeometryField, 0);
    EXPECT_EQ(k.ordered, 0);
    EXPECT_TRUE(GetFieldListName(k, -2).isEmpty());
    EXPECT_EQ(MapFieldListIndex(k, 3), 3);

    EXPECT_THROW(BuildFieldList(k, nullptr, false), kv::com::ComError);
}

TEST(FieldList, PlainClassNamesAndKeyField)
{
    // A layer object without display settings: the plain field names.
    // A map layer that carries no field display settings of its own.
    auto fc = ncClass();
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->setFeatureClass(fc.get());
    FieldList list;
    BuildFieldList(list, static_cast<IFeatureLayer*>(layer.get()), false);
    EXPECT_EQ(list.ordered, 0);
    EXPECT_EQ(list.names.size(), static_cast<size_t>(fc->fields()->count()));
    EXPECT_EQ(GetFieldListName(list, 4), QStringLiteral("NAME"));
    EXPECT_FALSE(GetFieldListFormatter(list, 4));
    EXPECT_EQ(GetFieldListName(list, -2), QStringLiteral("FID"));
    // Filled beforehand so that the checks show the key being overwritten: with "FID" when there
    // are fields, and with nothing when the field collection is null.
    QString key = "x";
    EXPECT_EQ(GetShapeFieldName(GetLayerFields(static_cast<IFeatureLayer*>(layer.get())).get(), &key), 1);
    EXPECT_EQ(key, QStringLiteral("FID"));
    EXPECT_EQ(GetShapeFieldName(nullptr, &key), 0);
    EXPECT_TRUE(key.isEmpty());
}

TEST(FeatureAccess, CountFeatures)
{
    auto fc = ncClass();
    // detach() hands the reference over to the test, which gives it back with rows.Release() at
    // the end.
    SelectionSet& rows = *kv::com::make<SelectionSet>().detach();
    // Selects the even ids 0 to 48, 25 in all.
    for (int i = 0; i < 25; ++i) rows.add(i * 2);
    auto ids = MakeIdFilterFromRows(&rows);
    ASSERT_TRUE(ids);

    // No definition query: the id count, without a search.
    auto plain = kv::com::make<FakeLayer>(fc.get(), std::set<int>{});
    EXPECT_EQ(CountFeatures(static_cast<IFeatureLayer*>(plain.get()), fc.get(), ids.get()), 25);

    // A definition query excludes features even when the filter holds ids.
    plain->setDefinitionQuery("[FID] < 10");
    // Of the selected even ids only 0, 2, 4, 6 and 8 are below 10, so the query and the id filter
    // are both applied.
    EXPECT_EQ(CountFeatures(static_cast<IFeatureLayer*>(plain.get()), fc.get(), ids.get()), 5);
    // No id filter this time: the definition query alone, taken from the layer, lets through the
    // ids 0 to 9.
    auto cursor = OpenFeatureCursor(fc.get(), nullptr, static_cast<IFeatureLayer*>(plain.get()));
    int n = 0;
    while (cursor->next()) ++n;
    EXPECT_EQ(n, 10);

    // Without a layer or a filter the whole class is counted.
    EXPECT_EQ(CountFeatures(nullptr, fc.get(), nullptr), 100);
    EXPECT_THROW(CountFeatures(nullptr, nullptr, nullptr), kv::com::ComError);
    // A missing feature class gives a null cursor here, while CountFeatures throws for it.
    EXPECT_FALSE(OpenFeatureCursor(nullptr, nullptr, nullptr));
    rows.Release();
}

TEST(FeatureAccess, MakeIdFilterFromRows)
{
    auto empty = kv::com::make<SelectionSet>();
    // An empty selection gives no filter at all, not a filter that matches nothing. Callers must
    // tell the two apart, because CountFeatures takes a null filter to mean the whole class.
    EXPECT_FALSE(MakeIdFilterFromRows(empty.get()));
    EXPECT_FALSE(MakeIdFilterFromRows(nullptr));

    // A negative third id abandons the filter.
    class Rows : public kv::com::ComObject<ISelectionSet> {
    public:
        void add(int32_t) override {}
        void clear() override {}
        // Yields the ids 0, 1, -5 and 3. The valid ones are not kept as a partial filter, since
        // that would silently select fewer rows than asked for.
        int32_t idAt(int32_t i) override { return i == 2 ? -5 : i; }
        int32_t count() override { return 4; }
        bool highlightActive() override { return true; }
    };
    auto rows = kv::com::make<Rows>();
    EXPECT_FALSE(MakeIdFilterFromRows(rows.get()));
}

TEST(FeatureAccess, OpenTableFile)
{
    // A database file is not a table in itself, so it is turned down although it exists.
    EXPECT_FALSE(OpenTableFile(QString::fromStdString(kv::test::samplePath("world.gpkg"))));
    EXPECT_FALSE(OpenTableFile(QStringLiteral("/nowhere/none.dbf")));
    // A table that is there but cannot be read keeps its reason for the caller.
    const std::string lying = kv::test::scratchDir() + "/lying.dbf";
    {
        std::filesystem::copy_file(kv::test::samplePath("world.dbf"), lying);
        // Opening for both reading and writing keeps the existing contents, so only the header is
        // altered. The enclosing block closes the stream, and so writes the change out, before the
        // table is opened.
        std::fstream f(lying, std::ios::in | std::ios::out | std::ios::binary);
        const uint32_t claimed = 100000;
        // A DBF header keeps its record count in the four bytes from offset 4. Claiming 100000
        // records makes the header disagree with the file's real length.
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(&claimed), 4);
    }
    EXPECT_FALSE(OpenTableFile(QString::fromStdString(lying)));
    // Fetched straight after the failed call, before another call can leave its own error
    // information.
    const auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_NE(why->text().find("claims 100000 records"), std::string::npos) << why->text();
    const std::string dbf = kv::test::scratchDir() + "/table.dbf";
    std::filesystem::copy_file(kv::test::samplePath("world.dbf"), dbf);
    auto source = OpenTableFile(QString::fromStdString(dbf));
    ASSERT_TRUE(source);
    auto table = kv::com::query<ITable>(source->dataset());
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rowCount(), 177);
    EXPECT_TRUE(GetTableFields(source.get()));

    // Delimited text that is not named .csv.
    const std::string text = kv::test::scratchDir() + "/pairs.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // opened. The first line supplies the field names, which leaves two rows.
    std::ofstream(text) << "NAME,VALUE\nfirst,1\nsecond,2\n";
    auto pairs = OpenTableFile(QString::fromStdString(text));
    ASSERT_TRUE(pairs);
    EXPECT_EQ(kv::com::query<ITable>(pairs->dataset())->rowCount(), 2);
}

TEST(OutputFeatureClass, PathRules)
{
    const QString dir = QString::fromStdString(kv::test::scratchDir());
    auto source = ncClass();

    // No extension in an existing folder: a KVG file.
    auto kvg = CreateOutputFeatureClass(false, source.get(), dir + "/result", 3, nullptr, nullptr, 0, 0);
    ASSERT_TRUE(kvg);
    // The file set appears complete, never half-written: all of it at the flush.
    EXPECT_FALSE(QFileInfo::exists(dir + "/result.dbf"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/result.kvg"));
    // The flush writes the whole file set at once; the checks before and after it hold only on
    // their own side of this call.
    kv::com::query<IFeatureClassEdit>(kvg)->flush();
    EXPECT_TRUE(QFileInfo::exists(dir + "/result.dbf"));
    EXPECT_TRUE(QFileInfo::exists(dir + "/result.kvg"));
    EXPECT_EQ(kv::com::query<IKvgFeatureClass>(kvg)->shapeCode(), 7);
    EXPECT_TRUE(kv::com::query<IVovDataset>(kvg)->spatialReference());  // the source's
    // No field collection was passed in, so the output takes over the source's fields.
    EXPECT_EQ(kvg->fields()->count(), source->fields()->count());

    // A drive letter that does not exist here, and no folder at all.
    EXPECT_FALSE(CreateOutputFeatureClass(false, source.get(), "Q:\\out.shp", 1, nullptr, nullptr, 0, 0));
    EXPECT_FALSE(CreateOutputFeatureClass(false, source.get(), "out.shp", 1, nullptr, nullptr, 0, 0));

    // Kind 0 from a shapefile of type 13: a line output with Z.
    auto zline = kv::com::make<ShapefileFeatureClass>();
    ASSERT_TRUE(zline->create((dir + "/zline.shp").toStdString(), source->fields().get(), 1252, 13, nullptr));
    // With kind 0 the source decides the geometry: type 13 is kept whether the Z flag is 0 or 1,
    // and so is the source's code page 1252.
    for (int zFlag : {0, 1}) {
        auto out = CreateOutputFeatureClass(false, zline.get(), dir + QString("/copy%1.shp").arg(zFlag), 0, nullptr,
                                            nullptr, 0, zFlag);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->geometryKind(), kGeometryLine);
        EXPECT_EQ(kv::com::query<IShapefileFeatureClass>(out)->shapeCode(), 13);
        EXPECT_EQ(kv::com::query<IShapefileFeatureClass>(out)->codePage(), 1252);
    }

    // Inside a database file with an empty name: the source's file name.
    const std::string gpkg = kv::test::scratchDir() + "/db.gpkg";
    // GDAL's drivers have to be registered before a GeoPackage can be created.
    ensureGdal();
    ASSERT_TRUE(createVectorDataset("GPKG", gpkg, dataFormats()));
    // The trailing slash leaves the name inside the database empty, so the table is called "nc"
    // after the source file nc.shp.
    auto inDb = CreateOutputFeatureClass(false, source.get(), QString::fromStdString(gpkg) + "/", 3, nullptr,
                                         nullptr, 0, 0);
    ASSERT_TRUE(inDb);
    // Flushed before the database is opened a second time, so that the new table is there to be
    // listed.
    kv::com::query<IFeatureClassEdit>(inDb)->flush();
    auto ws = kv::com::make<WorkspaceFactory>()->openWorkspace(gpkg).query<IDBWorkspace>();
    const auto names = ws->names();
    EXPECT_NE(std::find(names.begin(), names.end(), "nc"), names.end());
}

TEST(OutputFeatureClass, TheTextOfASourceWithoutACodePageKeepsEveryCharacter)
{
    // A GeoPackage's or GeoJSON's names (the sample's cities) in an output
    // shapefile or KVG: every character read back, none written as '?'.
    const QString dir = QString::fromStdString(kv::test::scratchDir());
    // UTF-8 bytes for accented Latin, Arabic and Chinese letters, a mix that no single-byte code
    // page can hold. The literal is split after some escapes because a hex escape swallows every
    // hex digit that follows: "\x80b" would be read as one number.
    const std::string name = "'Ab\xc4\x81" "s \xc4\x80" "b\xc4\x81" "d, \xd9\x82\xd8\xb1\xd9\x8a\xd8\xa9 \xe4\xb8\xad";
    const std::string json = (dir + "/names.geojson").toStdString();
    std::ofstream(json) << R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":")" << name
                        << R"("},"geometry":{"type":"Point","coordinates":[1,2]}}]})";
    ensureGdal();
    auto source = openFeatureClass(json);
    ASSERT_TRUE(source);
    for (const char* ending : {"shp", "kvg"}) {
        SCOPED_TRACE(ending);
        const QString path = dir + "/out_" + ending + "." + ending;
        QString reason;
        auto out = CreateOutputFeatureClass(false, source.get(), path, kGeometryPoint, nullptr, nullptr, 0, 0, &reason);
        ASSERT_TRUE(out) << reason.toStdString();
        auto edit = kv::com::query<IFeatureClassEdit>(out);
        auto cursor = source->search(nullptr);
        while (auto f = cursor->next()) edit->insert(f.get());
        // The check reads the file through a newly opened class, so the text must really have been
        // written, not just held in memory by the output object.
        edit->flush();
        auto back = openFeatureClass(path.toStdString());
        ASSERT_TRUE(back);
        auto f = back->search(nullptr)->next();
        ASSERT_TRUE(f);
        const int32_t at = back->fields()->find("name");
        ASSERT_GE(at, 0);
        const FieldValue v = f->value(at);
        // Checked before std::get, which would throw if the value were of another type.
        ASSERT_TRUE(std::holds_alternative<std::string>(v));
        EXPECT_EQ(std::get<std::string>(v), name);
    }
}

TEST(OutputFeatureClass, AFailedCreationSaysWhy)
{
    // None without an error, as before, and the reason for the caller's message.
    const QString dir = QString::fromStdString(kv::test::scratchDir());
    auto source = ncClass();
    // Each case gives the arguments of one failing call and a piece of the message it must
    // produce. The source is a plain pointer, kept alive by the local above.
    struct Case {
        IFeatureClass* source;
        QString path;
        int32_t kind;
        QString reason;
    } cases[] = {
        {source.get(), "Q:\\out.shp", 1, "The drive Q: does not exist."},
        {source.get(), "out.shp", 1, "\"out.shp\" names no folder"},
        {source.get(), dir + "/odd", 7, "Geometry kind 7 is not"},
        {source.get(), dir + "/missing.gpkg/towns", 1, "missing.gpkg does not exist"},
        {source.get(), dir + "/no-folder/out.shp", 1, "out.shp"},
        {nullptr, dir + "/nothing", 1, "There are no fields"},
    };
    for (const Case& c : cases) {
        // Text from an earlier call must not survive: a failure replaces it, and the success at
        // the end of the test clears it.
        QString reason = QStringLiteral("left from before");
        EXPECT_FALSE(CreateOutputFeatureClass(false, c.source, c.path, c.kind, nullptr, nullptr, 0, 0, &reason))
            << c.path.toStdString();
        EXPECT_TRUE(reason.contains(c.reason)) << c.path.toStdString() << ": " << reason.toStdString();
    }
    QString reason = QStringLiteral("left from before");
    EXPECT_TRUE(CreateOutputFeatureClass(false, source.get(), dir + "/fine.shp", 1, nullptr, nullptr, 0, 0, &reason));
    EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
}

TEST(OutputFeatureClass, ShapeTypes)
{
    const std::string dir = kv::test::scratchDir();
    auto kvg = kv::com::make<KvgFeatureClass>();
    ASSERT_TRUE(kvg->create(dir + "/z.kvg", fiveFields().get(), 0, 17, nullptr));
    int32_t flavour = -1;
    // The KVG shape code 17 is translated to the shapefile type 15, a polygon with Z, and flavour
    // becomes 1. The plain polygons of the nc sample give 5 and set flavour back to 0.
    EXPECT_EQ(GetShapefileShapeType(static_cast<IFeatureClass*>(kvg.get()), &flavour), 15);
    EXPECT_EQ(flavour, 1);
    EXPECT_EQ(GetShapefileShapeType(ncClass().get(), &flavour), 5);
    EXPECT_EQ(flavour, 0);
    auto gpkg = openFeatureClass(kv::test::samplePath("naturalearth_cities.shp"));
    // The flavour argument may be left out. Points give type 1 and the lines of the GeoJSON sample
    // give 3, so the source need not be a shapefile.
    EXPECT_EQ(GetShapefileShapeType(gpkg.get()), 1);
    EXPECT_EQ(GetShapefileShapeType(openFeatureClass(kv::test::samplePath("rivers.geojson")).get()), 3);
}

TEST(StyleGallery, FindsRegisteredStyles)
{
    // The gallery hands back the object it was given, so a field definition serves as well as a
    // real style here.
    auto colour = kv::com::make<FieldDefinition>("stand-in style object", kFieldTypeText);
    StyleGallery::registerStyle("Fill Outline Color", "DefaultColor", static_cast<IField*>(colour.get()));
    // The class name is matched without regard to case, and the result must be the registered
    // object itself. Both class and name have to match, as the two failing lookups show.
    auto found = FindGalleryStyle("fill outline color", "DefaultColor");
    EXPECT_TRUE(kv::com::sameObject(found, ComPtr<IField>(colour.get())));
    EXPECT_FALSE(FindGalleryStyle("Fill Outline Color", "missing"));
    EXPECT_FALSE(FindGalleryStyle("missing", "DefaultColor"));
}
