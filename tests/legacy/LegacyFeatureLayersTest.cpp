// Feature layers of old projects: their renderer, symbol and label records
// read in both layouts (before and from format 3003), and layers imported
// through the program onto the sample data by relative paths, drawn as the
// same layer symbolised by hand draws.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <cmath>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILabels.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/carto/IMap.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "engine/sources/IJoins.h"
#include "engine/sources/IRelates.h"
#include "engine/geometry/ISpatialReference.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/display/ScreenDisplay.h"
#include "engine/geometry/WksTypes.h"
#include "legacy/LegacyFeatureLayer.h"
#include "legacy/LegacyLabelConversion.h"
#include "legacy/LegacyProjectImport.h"
#include "legacy/LegacyProjectReader.h"
#include "legacy/LegacyRenderers.h"
#include "legacy/LegacyStream.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "platform/storage/ArchiveError.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/legacy/LegacyDrawing.h"
#include "tests/legacy/LegacyImportRun.h"
#include "tests/legacy/LegacyProjectWriter.h"
#include "tests/support/TestSupport.h"
#include "common/graphics/GraphicElements.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::legacy::LegacyStream;
using kv::test::LegacyFeatureSpec;
using kv::test::LegacyLayerSpec;
using kv::test::LegacyProjectWriter;
using kv::test::LegacyRendererEntrySpec;
using kv::test::LegacyRendererSpec;

namespace {

constexpr int32_t kEnd = 0x5A5A5A5A;

// The record of a renderer written and read back in one format; the reader
// must stop exactly where the writer did.
kv::legacy::LegacyRenderer readBack(const LegacyRendererSpec& spec, int32_t format)
{
    LegacyProjectWriter w(format);
    w.renderer(spec).i32(kEnd);
    LegacyStream in(w.bytes(), 0, format, "CP1252");
    const int32_t code = in.int32();
    auto r = kv::legacy::readLegacyRenderer(in, code);
    EXPECT_EQ(in.int32(), kEnd) << "code " << spec.code << " format " << format;
    EXPECT_EQ(in.remaining(), 0);
    return r.value_or(kv::legacy::LegacyRenderer{});
}

}  // namespace

TEST(LegacyRenderers, EveryRecordReadsToItsEndInBothLayouts)
{
    LegacyRendererSpec breaks;
    breaks.code = 1;
    breaks.defaultFlag = 1;
    breaks.field = "POP";
    breaks.normalisationField = "AREA";
    breaks.optionValue = 2.5;
    breaks.entries = {{kv::test::legacyFill(0xFF), "low", 0, 10, {}}, {kv::test::legacyFill(0xFF00), "high", 10, 20, {}}};
    LegacyRendererSpec graduated = breaks;
    graduated.code = 6;
    LegacyRendererSpec values;
    values.code = 2;
    values.defaultFlag = 1;
    values.field = "NAME";
    // A symbol kind outside 0 to 2 reads nothing more and gives no symbol.
    kv::test::LegacySymbolSpec none;
    none.kind = 9;
    values.entries = {{none, "A", 0, 0, "a"}, {kv::test::legacyFill(0xFF), "B", 0, 0, "b"}};
    LegacyRendererSpec multi = values;
    multi.code = 7;
    multi.secondField = "KIND";
    LegacyRendererSpec pie;
    pie.code = 4;
    pie.kind = 4;
    pie.sizeMode = 2;
    pie.sizeField = "POP";
    pie.entries = {{kv::test::legacyFill(0xFF), {}, 0, 0, "POP_M"}, {kv::test::legacyFill(0xFF00), {}, 0, 0, "POP_F"}};
    LegacyRendererSpec bar = pie;
    bar.code = 5;
    bar.kind = 5;
    LegacyRendererSpec dots = pie;
    dots.code = 3;
    dots.kind = 3;
    dots.dotValue = 250;

    for (int32_t format : {3002, 3003, 3008}) {
        const bool current = format >= 3003;
        const auto b = readBack(breaks, format);
        EXPECT_EQ(b.entries.size(), 2u);
        EXPECT_EQ(b.entries[1].upper, 20);
        EXPECT_EQ(b.defaultFlag, 1) << format;
        EXPECT_EQ(b.normalisationField, QStringLiteral("AREA"));
        // Older records carry no option value: the class-breaks default, 0.
        EXPECT_EQ(b.optionValue, current ? 2.5 : 0.0) << format;
        EXPECT_EQ(readBack(graduated, format).code, 6);
        const auto v = readBack(values, format);
        ASSERT_EQ(v.entries.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(v.entries[0].symbol));
        EXPECT_EQ(v.entries[1].value, QStringLiteral("b"));
        EXPECT_EQ(v.field, QStringLiteral("NAME"));
        EXPECT_EQ(v.defaultFlag, 1);
        const auto m = readBack(multi, format);
        EXPECT_EQ(m.secondField, QStringLiteral("KIND"));
        EXPECT_TRUE(kv::legacy::legacyNoField(m.thirdField));
        const auto p = readBack(pie, format);
        EXPECT_EQ(p.entries.size(), 2u);
        // Older pie records have no size mode: it is 0.
        EXPECT_EQ(p.sizeMode, current ? 2 : 0) << format;
        EXPECT_EQ(readBack(bar, format).barWidth, 6);
        EXPECT_EQ(readBack(dots, format).dotValue, 250);
    }
    // Codes outside 0 to 7 have no record; the chart codes have none in
    // plug-in feature layers.
    LegacyProjectWriter w;
    w.i32(kEnd);
    LegacyStream in(w.bytes(), 0, 3008, "CP1252");
    EXPECT_FALSE(kv::legacy::readLegacyRenderer(in, 9));
    EXPECT_FALSE(kv::legacy::readLegacyRenderer(in, 4, false));
    EXPECT_EQ(in.int32(), kEnd);
    // A count larger than what is left is refused before anything is read.
    LegacyProjectWriter huge;
    huge.i32(0).i32(0).i32(9).ansi("x").i32(0).i32(0x7FFFFFFF);
    LegacyStream hugeIn(huge.bytes(), 0, 3008, "CP1252");
    EXPECT_THROW(kv::legacy::readLegacyRenderer(hugeIn, 2), kv::storage::ArchiveError);
}

TEST(LegacyRenderers, MultiFieldValuesSplitAtCommas)
{
    const struct {
        const char* value;
        int fields;
        QStringList parts;
    } cases[] = {
        {"North, Main", 2, {"North", "Main"}},
        {"A,,C", 3, {"A", "", "C"}},
        {"Alone", 3, {"Alone", "", ""}},
        {"A,  B", 2, {"A", " B"}},  // only one blank goes
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::legacy::legacyValueParts(QString::fromLatin1(c.value), c.fields), c.parts) << c.value;
    EXPECT_TRUE(kv::legacy::legacyNoField(QStringLiteral("<None>")));
    EXPECT_TRUE(kv::legacy::legacyNoField(QStringLiteral("<") + QChar(0x7121) + QStringLiteral(">")));
    EXPECT_FALSE(kv::legacy::legacyNoField(QStringLiteral("NAME")));
}

namespace {

bool copyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to);
}

QString writeProject(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

// The sample counties beside the project's folder, and their table once more
// under another name for the join.
bool layOutData(const QTemporaryDir& dir)
{
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        if (!copyFile(QString::fromStdString(kv::test::samplePath(std::string("nc") + ext)),
                      dir.filePath(QStringLiteral("data/nc") + QLatin1String(ext))))
            return false;
    return copyFile(QString::fromStdString(kv::test::samplePath("nc.dbf")), dir.filePath(QStringLiteral("data/counties.dbf")));
}

LegacyRendererSpec countyNames()
{
    LegacyRendererSpec r;
    r.code = 2;
    r.field = "NAME";
    r.defaultFlag = 1;
    r.defaultSymbol = kv::test::legacyFill(0xC0C0C0);
    r.entries = {{kv::test::legacyFill(0x0000FF), "Ashe", 0, 0, "Ashe"}, {kv::test::legacyFill(0x00FF00), "Wake", 0, 0, "Wake"}};
    r.entries[1].symbol.fill.outline = {0, 3, 0xFF0000};
    return r;
}

// Two county layers grouped: unique values by name, and graduated classes of
// births with a join, selected counties, hyperlinks and a join to a text table.
QByteArray countiesProject(const std::optional<kv::test::LegacyMapViewSpec>& view = kv::test::LegacyMapViewSpec{}, int32_t format = 3008)
{
    LegacyLayerSpec names;
    names.code = 4;
    names.name = "County names";
    names.path = "..\\data\\nc.shp";
    names.feature.renderer = countyNames();
    names.feature.placer.labelsOn = 1;
    names.feature.placer.field = "NAME";
    names.feature.placer.secondScale = 0.0000001;  // up to 1:10000000
    LegacyLayerSpec births;
    births.code = 4;
    births.name = "Births";
    births.path = "..\\data\\nc.shp";
    births.visible = 0;
    births.feature.renderer.code = 6;
    births.feature.renderer.field = "BIR74";
    births.feature.renderer.entries = {{kv::test::legacyFill(0xFFEEDD), "few", 0, 5000, {}},
                                       {kv::test::legacyFill(0x884422), "many", 5000, 30000, {}}};
    births.feature.selected = {3, 7, 9};
    births.feature.hyperlinks = {{3, {"http://example.org/a", "http://example.org/b"}}};
    births.feature.joins = {{"..\\data\\counties.DBF", "", "FIPSNO", "FIPSNO"}, {".\\notes.txt", "", "FIPSNO", "ID"}};
    births.feature.relates = {{"Counties by FIPS", "..\\data\\counties.dbf", "", "FIPSNO", "FIPSNO"}};
    LegacyLayerSpec group = kv::test::legacyGroup("North Carolina", {names, births});
    return LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {group}), format, {}, view);
}

ComPtr<ILayerGroup> importedLayers(kv::test::ShownProgram& program)
{
    auto* doc = qobject_cast<CKestrava3Doc*>(program.app->document());
    return doc && doc->mapView() ? doc->mapView()->GetActiveMap().query<ILayerGroup>() : ComPtr<ILayerGroup>();
}

// The layer drawn alone into a picture of the counties' extent.
QImage drawLayer(IMapLayer* layer)
{
    WKSEnvelope extent;
    extent.minx = -84.4;
    extent.miny = 33.8;
    extent.maxx = -75.4;
    extent.maxy = 36.7;
    return kv::test::drawLegacyLayer(layer, extent, QSize(400, 160));
}

int pixelsOf(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

}  // namespace

TEST(LegacyImport, GroupedFeatureLayersImportOnTheirDataWithRenderersSelectionAndJoins)
{
    QTemporaryDir dir;
    ASSERT_TRUE(layOutData(dir));
    const QString path = writeProject(dir.filePath(QStringLiteral("proj/counties.kvp")), countiesProject());
    ASSERT_FALSE(path.isEmpty());
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    const std::vector<QString> messages = kv::test::importLegacyThroughCommand(program, path);

    const auto layers = importedLayers(program);
    ASSERT_TRUE(layers);
    ASSERT_EQ(layers->count(), 1) << (messages.empty() ? std::string() : messages[0].toStdString());
    const auto group = layers->layer(0).query<ILayerGroup>();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->count(), 2);
    const auto names = group->layer(0);
    const auto births = group->layer(1);
    EXPECT_EQ(names->name(), "County names");
    EXPECT_TRUE(names->visible());
    EXPECT_EQ(births->name(), "Births");
    EXPECT_FALSE(births->visible());

    // The data is found by the relative path, from the project's folder.
    const auto namesLayer = names.query<IFeatureLayer>();
    ASSERT_TRUE(namesLayer->featureClass());
    EXPECT_EQ(names.query<ILayerStatus>()->dataSource(), dir.filePath(QStringLiteral("data/nc.shp")).toStdString());
    const auto values = namesLayer->renderer().query<IUniqueValueRenderer>();
    ASSERT_TRUE(values);
    EXPECT_EQ(values->field(), "NAME");
    ASSERT_EQ(values->valueCount(), 2);
    EXPECT_EQ(values->value(1), "Wake");
    EXPECT_TRUE(values->useDefaultSymbol());
    const auto labels = namesLayer->labels();
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->properties()->fieldName(), "NAME");
    EXPECT_DOUBLE_EQ(labels->properties()->maximumScale(), 10000000);

    const auto birthsLayer = births.query<IFeatureLayer>();
    const auto classes = birthsLayer->renderer().query<IClassBreaksRenderer>();
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->field(), "BIR74");
    ASSERT_EQ(classes->breakCount(), 2);
    EXPECT_EQ(classes->breakValue(0), 5000);
    EXPECT_EQ(classes->breakLabel(1), "many");
    // The stored ids are selected together.
    const auto selection = births.query<IFeatureSelection>();
    ASSERT_EQ(selection->count(), 3);
    EXPECT_EQ(selection->idAt(2), 9);
    EXPECT_EQ(births.query<ILayerHyperlinks>()->count(3), 2);

    // The dBase join (its extension in any case) joins the counties table by
    // its key; the text table's join is kept without a table.
    const auto joins = births.query<ILayerJoins>();
    ASSERT_EQ(joins->joinCount(), 2);
    const auto dbf = joins->joinAt(0).query<IJoinDefinition>();
    EXPECT_EQ(dbf->sourceField(), "FIPSNO");
    EXPECT_EQ(dbf->tableField(), "FIPSNO");
    EXPECT_EQ(dbf->tableName(), "counties");
    ASSERT_TRUE(dbf->table());
    EXPECT_FALSE(joins->joinAt(1).query<IJoinDefinition>()->table());
    const auto joined = kv::com::query<IFeatureClass>(joins->joinedResult().get());
    ASSERT_TRUE(joined);
    EXPECT_NE(joined->fields()->find("counties_FIPSNO"), -1);

    // The relate: its name, the layer's and the table's key, and the table;
    // each county finds its own row.
    const auto relates = births.query<ILayerRelates>();
    ASSERT_EQ(relates->relateCount(), 1);
    const auto relate = relates->relateAt(0).query<IRelateDefinition>();
    EXPECT_EQ(relate->name(), "Counties by FIPS");
    EXPECT_EQ(relate->sourceField(), "FIPSNO");
    EXPECT_EQ(relate->tableField(), "FIPSNO");
    ASSERT_TRUE(relate->table());
    const auto county = birthsLayer->featureClass()->search(nullptr)->next();
    EXPECT_EQ(relate->relatedRows(county.get()).size(), 1u);

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("notes.txt"))) << messages[0].toStdString();
}

TEST(LegacyImport, AFeatureLayersStoredCoordinateSystemIsTheOneItsDataIsReadIn)
{
    // The counties' own files say geographic; the project stored them in UTM.
    QTemporaryDir dir;
    ASSERT_TRUE(layOutData(dir));
    LegacyLayerSpec utm;
    utm.code = 4;
    utm.name = "Counties in UTM";
    utm.path = "..\\data\\nc.shp";
    // The counties' own name field shows, and no other display text is stored.
    utm.feature.firstDisplay = "NAME";
    utm.feature.secondDisplay = {};
    utm.coordSystem = kv::test::LegacyCoordSystemSpec{};
    utm.coordSystem->projectedName = "NAD_1983_UTM_Zone_17N";
    utm.coordSystem->geographicName = "GCS_North_American_1983";
    utm.coordSystem->projection = true;
    utm.coordSystem->projectionName = "Transverse_Mercator";
    utm.coordSystem->parameterNames = {"False_Easting", "False_Northing", "Central_Meridian", "Scale_Factor",
                                       "Latitude_Of_Origin"};
    utm.coordSystem->parameterValues = {500000, 0, -81, 0.9996, 0};
    utm.coordSystem->datumName = "D_North_American_1983";
    utm.coordSystem->spheroidName = "GRS_1980";
    utm.coordSystem->spheroidSecond = 298.257222101;
    LegacyLayerSpec plain = utm;
    plain.name = "Counties as stored";
    plain.coordSystem.reset();
    const QString path = writeProject(dir.filePath(QStringLiteral("proj/utm.kvp")),
                                      LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {utm, plain})));
    ASSERT_FALSE(path.isEmpty());
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    const std::vector<QString> messages = kv::test::importLegacyThroughCommand(program, path);

    const auto layers = importedLayers(program);
    ASSERT_TRUE(layers);
    ASSERT_EQ(layers->count(), 2) << (messages.empty() ? std::string() : messages[0].toStdString());
    const auto stored = layers->layer(0).query<IVovDataset>()->spatialReference();
    ASSERT_TRUE(stored);
    EXPECT_TRUE(QString::fromStdString(stored->name()).contains(QStringLiteral("UTM zone 17N"))) << stored->name();
    // A layer stored without one keeps what its data says.
    const auto own = layers->layer(1).query<IVovDataset>()->spatialReference();
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->isSame(stored.get()));
    EXPECT_TRUE(messages.empty()) << messages[0].toStdString();
    // The stored display field is the layer's.
    EXPECT_EQ(layers->layer(0).query<IFieldInfos>()->displayField(), "NAME");
}

TEST(LegacyImport, TheMapShowsTheExtentTheOldMapViewShowed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(layOutData(dir));
    // A corner of the counties, well away from the middle of all of them.
    const kv::test::LegacyMapViewSpec corner{-79, 36.5, -78, 35.5};
    kv::test::LegacyMapViewSpec drawn = corner;
    drawn.drawings = 2;
    const struct {
        const char* file;
        std::optional<kv::test::LegacyMapViewSpec> view;
        int32_t format;
        bool stored;  // the corner is shown, else all the counties
        bool cut;     // the record breaks off in the view's settings after its extent
    } cases[] = {
        {"corner-3008.kvp", corner, 3008, true, false},
        {"corner-3002.kvp", corner, 3002, true, false},
        {"no-view.kvp", std::nullopt, 3008, false, false},
        {"drawn.kvp", drawn, 3008, true, false},
        {"cut.kvp", drawn, 3008, true, true},
    };
    for (const auto& c : cases) {
        QByteArray bytes = countiesProject(c.view, c.format);
        if (c.cut) {
            // Cut 12 bytes after the stored extent's four numbers: the
            // graphics and the extent were read, the view's settings were not.
            QByteArray extent;
            for (double v : {corner.left, corner.top, corner.right, corner.bottom})
                extent.append(reinterpret_cast<const char*>(&v), sizeof v);
            const qsizetype at = bytes.indexOf(extent);
            ASSERT_GT(at, 0);
            bytes.truncate(at + extent.size() + 12);
        }
        const QString path = writeProject(dir.filePath(QStringLiteral("proj/") + QLatin1String(c.file)), bytes);
        ASSERT_FALSE(path.isEmpty());
        kv::test::ShownProgram program;
        ASSERT_TRUE(program.start());
        const std::vector<QString> messages = kv::test::importLegacyThroughCommand(program, path);
        auto* doc = qobject_cast<CKestrava3Doc*>(program.app->document());
        ASSERT_TRUE(doc && doc->mapView()) << c.file;
        ASSERT_EQ(importedLayers(program)->count(), 1) << c.file;
        const WKSEnvelope shown = doc->mapView()->mapControlTransformation()->visibleBounds();
        const double x = (shown.minx + shown.maxx) / 2, y = (shown.miny + shown.maxy) / 2;
        if (c.stored) {
            EXPECT_NEAR(x, -78.5, 0.01) << c.file;
            EXPECT_NEAR(y, 36, 0.01) << c.file;
            EXPECT_LE(shown.minx, -79 + 1e-6) << c.file;
            EXPECT_GE(shown.maxy, 36.5 - 1e-6) << c.file;
            EXPECT_LT(shown.maxx - shown.minx, 4) << c.file;
        } else {
            // All the counties (-84.3 to -75.5 across).
            EXPECT_LE(shown.minx, -84.3) << c.file;
            EXPECT_GE(shown.maxx, -75.5) << c.file;
        }
        // The graphics drawn on the map are on the map again, where they were.
        const auto graphics = MapGraphicsLayer(doc->mapView()->GetActiveMap().get());
        ASSERT_TRUE(graphics) << c.file;
        const int32_t drawn = c.view ? int32_t(c.view->drawings) : 0;
        ASSERT_EQ(graphics->count(), drawn) << c.file;
        for (int32_t i = 0; i < drawn; ++i) {
            auto box = graphics->element(i);
            EXPECT_TRUE(box.query<IRectangleElement>()) << c.file;
            EXPECT_EQ(box->symbol()->color(), 0x0000FFu) << c.file;
            EXPECT_NEAR(box->bounds().minx, -79 + 0.125 * (i + 1), 1e-9) << c.file;
        }
        // A map view that cannot be read whole is named to the user, and
        // whether the map shows all its layers for want of the extent.
        const auto told = [&](const char* what) {
            return std::any_of(messages.begin(), messages.end(), [&](const QString& m) { return m.contains(QLatin1String(what)); });
        };
        EXPECT_EQ(told("The map view"), !c.view || c.cut) << c.file;
        EXPECT_EQ(told("all of its layers"), !c.stored) << c.file;
        // Nothing of the graphics is named as left out.
        for (const QString& m : messages) EXPECT_FALSE(m.contains(QStringLiteral("on the map"))) << c.file << ": " << m.toStdString();
    }
}

TEST(LegacyImport, AnImportedLayerDrawsAsTheSameLayerSymbolisedByHand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(layOutData(dir));
    const QString path = writeProject(dir.filePath(QStringLiteral("proj/counties.kvp")), countiesProject());
    const auto read = kv::legacy::readLegacyProjectFile(path);
    ASSERT_TRUE(read.project) << read.error.toStdString();
    const auto conversion = kv::legacy::convertLegacyProject(*read.project);
    ASSERT_EQ(conversion.layers.size(), 1u);
    const auto imported = conversion.layers[0].query<ILayerGroup>()->layer(0);

    // The same layer made by hand: solid fills with black one-point outlines,
    // the second value's outline blue and three points wide.
    auto byHand = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    byHand.query<ILayerSourceRepair>()->setDataSource(dir.filePath(QStringLiteral("data/nc.shp")).toStdString());
    auto fill = [](uint32_t colour, uint32_t outlineColour, double width) {
        auto line = kv::com::createInstance<ISimpleLineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
        line->setColor(outlineColour);
        line->setWidth(width);
        auto f = kv::com::createInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
        f->setColor(colour);
        f->setOutline(line.query<ILineSymbol>().get());
        return f.query<ISymbol>();
    };
    auto values = kv::com::createInstance<IUniqueValueRenderer>(kv::engine::CLSID_UniqueValueRenderer);
    values->setField("NAME");
    values->addValue("Ashe", "Ashe", fill(0x0000FF, 0, 1).get());
    values->addValue("Wake", "Wake", fill(0x00FF00, 0xFF0000, 3).get());
    values->setDefaultSymbol(fill(0xC0C0C0, 0, 1).get());
    values->setUseDefaultSymbol(true);
    byHand->setRenderer(values.query<IFeatureRenderer>().get());
    // The names in black 9-point Arial up to 1:10000000.
    auto text = kv::com::createInstance<ITextSymbol>(kv::engine::CLSID_TextSymbol);
    TextFont font;
    font.name = "Arial";
    font.size = 9;
    text->setFont(font);
    text->setColor(0);
    auto labels = kv::com::createInstance<ILayerLabels>(kv::engine::CLSID_LayerLabels);
    auto props = labels->properties();
    props->setEnabled(true);
    props->setFieldName("NAME");
    props->setTextSymbol(text.get());
    props->setUsesLayerScaleRange(false);
    props->setMaximumScale(10000000);
    byHand->setLabels(labels.get());

    const QImage mine = drawLayer(imported.get());
    const QImage theirs = drawLayer(byHand.query<IMapLayer>().get());
    // Both draw the counties: grey ones, red Ashe and green Wake.
    EXPECT_GT(pixelsOf(mine, qRgb(0xC0, 0xC0, 0xC0)), 1000);
    EXPECT_GT(pixelsOf(mine, qRgb(0xFF, 0, 0)), 10);
    EXPECT_GT(pixelsOf(mine, qRgb(0, 0xFF, 0)), 10);
    EXPECT_TRUE(mine == theirs);
}

TEST(LegacyImport, DamagedSymbolSizesDrawWithDefaultsInsteadOfRefusingTheProject)
{
    LegacyLayerSpec roads;
    roads.code = 3;
    roads.name = "Roads";
    roads.feature.selection.line.width = std::nan("");
    roads.feature.renderer.code = 0;
    roads.feature.renderer.defaultSymbol.kind = 0;
    roads.feature.renderer.defaultSymbol.point.size = -5;
    roads.feature.renderer.defaultSymbol.point.fill.outline.width = -1;
    const auto read = kv::legacy::readLegacyProject(LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {roads})),
                                                    QStringLiteral("/nowhere/p.kvp"));
    ASSERT_TRUE(read.project) << read.error.toStdString();
    kv::legacy::LegacyConversion conversion;
    ASSERT_NO_THROW(conversion = kv::legacy::convertLegacyProject(*read.project));
    ASSERT_EQ(conversion.layers.size(), 1u);
    const auto layer = conversion.layers[0].query<IFeatureLayer>();
    const auto marker = layer->renderer().query<ISimpleRenderer>()->symbol().query<IMarkerSymbol>();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->size(), 8);
    EXPECT_EQ(layer.query<IFeatureSelection>()->selectionSymbol().query<ILineSymbol>()->width(), 1);
}

TEST(LegacyLabels, PlacersReadInBothLayoutsAndTurnIntoLabels)
{
    kv::test::LegacyPlacerSpec spec;
    spec.labelsOn = 1;
    spec.field = "NAME";
    spec.firstScale = 4.0;
    spec.height = -12;
    spec.face = "Verdana";
    spec.flagA = 1;
    spec.flagB = 1;
    spec.values = {1.5, 2.5, 3.5};
    spec.mode = 2;
    spec.pointMode = 5;
    spec.positions = {9, 9, 9, 9, 9, 9, 9, 9};
    spec.firstLineCode = 2;
    for (int32_t format : {3002, 3008})
        for (auto [geometry, kind] : {std::pair{1, kv::legacy::LegacyShapeKind::Point}, std::pair{2, kv::legacy::LegacyShapeKind::Line},
                                      std::pair{3, kv::legacy::LegacyShapeKind::Polygon}}) {
            LegacyProjectWriter w(format);
            w.placer(spec, geometry).i32(kEnd);
            LegacyStream in(w.bytes(), 0, format, "CP1252");
            const auto p = kv::legacy::readLegacyLabelPlacer(in, kind);
            EXPECT_EQ(in.int32(), kEnd) << format << " " << geometry;
            EXPECT_EQ(p.field, QStringLiteral("NAME"));
            if (format < 3003) {
                // Old records: the mode from the flags (A wins), and the defaults.
                EXPECT_EQ(p.placementMode, 0);
                EXPECT_EQ(p.negated, 1);
                EXPECT_EQ(p.pointMode, 0);
                EXPECT_EQ(p.positions, (std::array<uint8_t, 8>{1, 2, 2, 3, 3, 3, 2, 2}));
                EXPECT_TRUE(p.values.empty());
                EXPECT_EQ(p.pointOption, 1);
                EXPECT_EQ(p.firstLineCode, 0);
            } else {
                EXPECT_EQ(p.placementMode, 2);
                if (geometry == 1) EXPECT_EQ(p.values, (std::vector<double>{1.5, 2.5, 3.5}));
                if (geometry == 2) EXPECT_EQ(p.firstLineCode, 2);
            }
            // The labels: the field in a 9-point Verdana, from 1:0.25 on.
            const auto labels = kv::legacy::makeLegacyLabels(p);
            ASSERT_TRUE(labels);
            const auto props = labels->properties();
            EXPECT_TRUE(props->enabled());
            EXPECT_EQ(props->fieldName(), "NAME");
            EXPECT_EQ(props->textSymbol()->font().name, "Verdana");
            EXPECT_EQ(props->textSymbol()->font().size, 9);
            EXPECT_FALSE(props->usesLayerScaleRange());
            EXPECT_EQ(props->minimumScale(), 0.25);
            EXPECT_EQ(props->maximumScale(), 0);
        }
    // Labels off: the record is read whole and makes no labels; no stored
    // scale keeps the layer's range.
    kv::test::LegacyPlacerSpec off;
    LegacyProjectWriter w;
    w.placer(off, 1).i32(kEnd);
    LegacyStream in(w.bytes(), 0, 3008, "CP1252");
    auto p = kv::legacy::readLegacyLabelPlacer(in, kv::legacy::LegacyShapeKind::Point);
    EXPECT_EQ(in.int32(), kEnd);
    EXPECT_FALSE(kv::legacy::makeLegacyLabels(p));
    p.labelsOn = 1;
    EXPECT_TRUE(kv::legacy::makeLegacyLabels(p)->properties()->usesLayerScaleRange());

    // Line labels: the second line code places them above, on or below the
    // line (records before 3003 mean above); other codes keep the default
    // position. The first line code 0 keeps them level, 1 and 2 run them
    // along the line; with both codes unknown there is no placement of the
    // record's own. Unknown codes are named.
    const struct {
        int32_t first, second;
        int32_t position;  // -1: no placement of the record's own
        bool along;
        int named;
    } lineCodes[] = {{0, 0, kLineLabelAbove, false, 0}, {0, 1, kLineLabelOn, false, 0}, {1, 2, kLineLabelBelow, true, 0},
                     {2, 3, kLineLabelAbove, true, 1},  {0, -1, kLineLabelAbove, false, 1}, {7, 9, -1, false, 1}};
    for (const auto& c : lineCodes) {
        kv::legacy::LegacyLabelPlacer line;
        line.geometry = kv::legacy::LegacyShapeKind::Line;
        line.labelsOn = 1;
        line.firstLineCode = c.first;
        line.secondLineCode = c.second;
        QStringList notes;
        const auto placement = kv::com::query<ILineLabelPlacement>(
            kv::legacy::makeLegacyLabels(line, &notes)->properties()->placement().get());
        EXPECT_EQ(placement ? placement->position() : -1, c.position) << c.second;
        if (placement) EXPECT_EQ(placement->alongLine(), c.along) << c.first;
        EXPECT_EQ(notes.size(), c.named) << notes.join(QLatin1Char('|')).toStdString();
    }
}

TEST(LegacyImport, PlugInFeatureLayersAreReadToTheirEndAndNamedAsLeftOut)
{
    // Kind -1: the first value follows the kind. Kind 4 with a pie chart: no
    // renderer record, the line symbol and placer follow the code.
    LegacyLayerSpec none;
    none.code = 19;
    none.name = "Served";
    none.path = "served.dat";
    none.feature.userKind = -1;
    LegacyLayerSpec lines = none;
    lines.name = "Served lines";
    lines.feature.userKind = 4;
    lines.feature.renderer.code = 4;
    lines.feature.placer.labelsOn = 1;
    lines.feature.joins = {{"t.dbf", "", "A", "B"}};
    LegacyLayerSpec after;
    after.code = 3;
    after.name = "After";
    for (int32_t format : {3002, 3008}) {
        const auto read = kv::legacy::readLegacyProject(
            LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {none, lines, after}), format),
            QStringLiteral("/nowhere/p.kvp"));
        ASSERT_TRUE(read.project) << read.error.toStdString();
        const auto& children = read.project->root.children;
        ASSERT_EQ(children.size(), 3u);
        EXPECT_FALSE(children[0].feature->renderer);
        EXPECT_FALSE(children[1].feature->renderer);
        EXPECT_TRUE(children[1].feature->placer);
        EXPECT_EQ(children[1].feature->joins.size(), 1u);
        EXPECT_EQ(children[1].feature->pluginId, QStringLiteral("FFF9BC8B-3E8F-4142-8642-A7F2BB87B5DA"));
        const auto conversion = kv::legacy::convertLegacyProject(*read.project);
        ASSERT_EQ(conversion.layers.size(), 1u);
        EXPECT_EQ(conversion.layers[0]->name(), "After");
        EXPECT_TRUE(conversion.leftOut.join(QLatin1Char('\n')).contains(
            QStringLiteral("The plug-in CAD layer \"Served lines\" (served.dat): the drawing cannot be found")))
            << conversion.leftOut.join(QLatin1Char('\n')).toStdString();
    }
}

