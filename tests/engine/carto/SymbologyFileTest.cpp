/*
 * Follows a layer's renderer through a symbology file: saveSymbologyFile writes it,
 * loadSymbologyFile returns a Symbology with the renderer and a feature type, and applySymbology
 * puts it on another layer if it fits. For feature layers the fit depends on the geometry kind and
 * on the renderer's field, for rasters on the band count and the cell type. Refusals are tested as
 * closely as successes, down to the target keeping the renderer it had. Each test registers the
 * classes before it makes or loads anything.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gdal_priv.h>

#include "CartoTestSupport.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/RasterLayer.h"
#include "engine/carto/RasterRenderers.h"
#include "engine/carto/SymbologyFile.h"
#include "platform/com/ComError.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {
// A one-band (or more) raster of the GDAL data type in dir.
ComPtr<RasterLayer> rasterOf(const QTemporaryDir& dir, GDALDataType type, int bands = 1)
{
    // The GTiff driver can be looked up only once the drivers are registered; repeated calls do no
    // harm.
    GDALAllRegister();
    // The name carries the type number and band count, so three bands of GDT_Byte give r1_3.tif
    // and rasters that differ in either have their own files.
    const std::string path = dir.filePath(QStringLiteral("r%1_%2.tif").arg(int(type)).arg(bands)).toStdString();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = driver->Create(path.c_str(), 4, 4, bands, type, nullptr);
    EXPECT_TRUE(ds);
    // Closing writes the file out, so it has to come before the layer opens the same path.
    GDALClose(ds);
    auto layer = kv::com::make<RasterLayer>();
    layer->open(path);
    return layer;
}
}  // namespace

TEST(SymbologyFile, FeatureRendererRoundTripFitsOnlyTheSameGeometryKind)
{
    kv::test::registerClassesOnce();
    QTemporaryDir dir;
    const std::string path = dir.filePath("countries.ksy").toStdString();
    auto world = kv::test::featureLayer("world.gpkg");
    auto uv = kv::com::make<UniqueValueRenderer>();
    uv->setField("continent");
    uv->addValue("Africa", "Africa", kv::test::fillSymbol(0x00A0FF).get());
    world->setRenderer(static_cast<IFeatureRenderer*>(uv.get()));
    saveSymbologyFile(path, world.query<IUnknown>().get());
    // A second parser, run from the shell, confirms that the file is well-formed XML; xmllint has
    // to be on the path, or the exit code is not 0.
    EXPECT_EQ(std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()), 0);

    const Symbology stored = loadSymbologyFile(path);
    EXPECT_EQ(stored.featureType, "Polygon");
    auto other = kv::test::featureLayer("world.gpkg");
    ASSERT_TRUE(applySymbology(stored, other.query<IUnknown>().get()));
    auto taken = other->renderer().query<IUniqueValueRenderer>();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->field(), "continent");
    // With one shared renderer, a change made through one layer would show in the other.
    EXPECT_FALSE(kv::com::sameObject(other->renderer(), world->renderer())) << "layers share one renderer";

    // A polygon symbology on a point layer is refused and changes nothing.
    auto cities = kv::test::featureLayer("naturalearth_cities.shp", kv::test::squareMarker(0xFF0000, 5).get());
    ComPtr<IFeatureRenderer> before = cities->renderer();
    EXPECT_FALSE(applySymbology(stored, cities.query<IUnknown>().get()));
    // Identity is compared, so even an equal copy put in place of the old renderer would fail
    // here.
    EXPECT_TRUE(kv::com::sameObject(cities->renderer(), before));

    // Feature kinds against "FeatureType": kinds other than 1-3 take any text.
    struct FitCase {
        int32_t kind;
        const char* type;
        bool fits;
    } fits[] = {{1, "Point", true}, {1, "LineString", false}, {2, "LineString", true}, {2, "Point", false}, {3, "Polygon", true}, {3, "", false}, {0, "Point", true}, {4, "", true}};
    // An empty type does not fit kind 3 but fits kind 4, which is not held to any text.
    for (const FitCase& c : fits) EXPECT_EQ(featureSymbologyFits(c.kind, c.type), c.fits) << c.kind << c.type;
}

// A symbology saved from a layer with a field another layer lacks does not
// fit that layer: it keeps its renderer and the reason names the field.
TEST(SymbologyFile, RendererOfAFieldTheLayerLacksDoesNotFit)
{
    kv::test::registerClassesOnce();
    auto uv = kv::com::make<UniqueValueRenderer>();
    uv->setField("no_such_field");
    uv->addValue("Africa", "Africa", kv::test::fillSymbol(0x00A0FF).get());
    Symbology stored;
    // This matches the polygons of the world layer, so the missing field is the only ground left
    // for a refusal.
    stored.featureType = "Polygon";
    stored.renderer = ComPtr<IUnknown>(static_cast<IFeatureRenderer*>(uv.get()));
    auto world = kv::test::featureLayer("world.gpkg");
    ComPtr<IFeatureRenderer> before = world->renderer();
    std::string reason;
    EXPECT_FALSE(applySymbology(stored, world.query<IUnknown>().get(), &reason));
    EXPECT_TRUE(kv::com::sameObject(world->renderer(), before));
    EXPECT_NE(reason.find("no_such_field"), std::string::npos) << reason;
}

TEST(SymbologyFile, RasterRenderersFitByBandCountAndDataType)
{
    kv::test::registerClassesOnce();
    QTemporaryDir dir;
    auto rgb = kv::com::make<RasterRGBRenderer>();
    auto values = kv::com::make<RasterValueRenderer>();
    auto stretch = kv::com::make<RasterStretchRenderer>();
    auto oneBand = rasterOf(dir, GDT_Byte);
    auto threeBands = rasterOf(dir, GDT_Byte, 3);
    EXPECT_FALSE(rasterSymbologyFits(oneBand.get(), rgb.get()));
    EXPECT_TRUE(rasterSymbologyFits(threeBands.get(), rgb.get()));
    EXPECT_TRUE(rasterSymbologyFits(oneBand.get(), stretch.get()));
    // A layer without a raster takes no three-band or value renderer.
    auto empty = kv::com::make<RasterLayer>();
    EXPECT_FALSE(rasterSymbologyFits(empty.get(), rgb.get()));
    EXPECT_FALSE(rasterSymbologyFits(empty.get(), values.get()));

    // Value renderers take integer cells only: floats and complex cells are refused.
    struct TypeCase {
        GDALDataType type;
        bool fits;
    } types[] = {{GDT_Byte, true}, {GDT_UInt16, true}, {GDT_Int16, true}, {GDT_UInt32, true}, {GDT_Int32, true}, {GDT_UInt64, true}, {GDT_Int64, true}, {GDT_Float32, false}, {GDT_Float64, false}, {GDT_CInt16, false}, {GDT_CFloat64, false}};
    for (const TypeCase& c : types)
        EXPECT_EQ(rasterSymbologyFits(rasterOf(dir, c.type).get(), values.get()), c.fits) << GDALGetDataTypeName(c.type);

    // The round trip through a file applies a fitting raster renderer as a copy.
    const std::string path = dir.filePath("rgb.ksy").toStdString();
    threeBands->setRenderer(rgb.get());
    saveSymbologyFile(path, threeBands.query<IUnknown>().get());
    const Symbology stored = loadSymbologyFile(path);
    // A raster has no geometry kind, so the feature type stays empty.
    EXPECT_TRUE(stored.featureType.empty());
    // The renderer was saved from GDT_Byte cells and goes onto GDT_UInt16 ones: for three-band
    // renderers the bands count, not an equal cell type.
    auto target = rasterOf(dir, GDT_UInt16, 3);
    ASSERT_TRUE(applySymbology(stored, target.query<IUnknown>().get()));
    EXPECT_TRUE(target->renderer().query<IRasterRGBRenderer>());
    EXPECT_FALSE(applySymbology(stored, oneBand.query<IUnknown>().get()));
}

TEST(SymbologyFile, UnreadableFilesAreReportedByName)
{
    kv::test::registerClassesOnce();
    QTemporaryDir dir;
    // Only the second text is malformed XML; the others parse but have a foreign class id, another
    // root element or an empty root.
    const char* contents[] = {
        "<root><Doc><Symbology clsid=\"Shell.Application\"/></Doc></root>",
        "<root>",
        "<other><Doc/></other>",
        "<root/>",
    };
    // Numbering gives each text its own file, so a message naming an earlier file cannot pass the
    // check.
    int n = 0;
    for (const char* content : contents) {
        const QString path = dir.filePath(QStringLiteral("bad%1.ksy").arg(n++));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // The text may still sit in QFile's buffer until the file is closed, and the load reads
        // from disk.
        f.close();
        try {
            loadSymbologyFile(path.toStdString());
            // ADD_FAILURE records the failure without throwing, so the remaining texts are still
            // tried.
            ADD_FAILURE() << content << " was taken";
        } catch (const kv::com::ComError& e) {
            EXPECT_NE(e.text().find(path.toStdString()), std::string::npos) << e.text();
        }
    }
}
