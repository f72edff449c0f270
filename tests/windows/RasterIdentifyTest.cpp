/*
 * Writes small GeoTIFFs with computed cell values, opens them as raster layers and checks what
 * identifying a point or a small box on them returns. Each test takes the path from writeRaster,
 * opens it through rasterLayer or inside its case loop, and passes a cell centre to the raster or
 * surface identify function. The captions and values of the result are then compared as pairs. The
 * rasters share one origin and cell size, so cellCentre fits them whatever their width and height.
 * A file has to be closed by its writer before a layer opens it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <gdal_priv.h>
#include <gdal_rat.h>
#include <ogr_spatialref.h>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/carto/ISurfaceLayer.h"
#include "engine/carto/RasterLayer.h"
#include "engine/carto/ISymbol.h"
#include "engine/carto/RasterRenderers.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/Activation.h"
#include "tests/support/TestSupport.h"
#include "windows/RasterIdentify.h"

using kv::com::ComPtr;

namespace {

// A GeoTIFF of w x h cells of 10 m from (1000, 2000) down to the south-east,
// in UTM zone 32N, with values value(band, column, row).
template <class F>
std::string writeRaster(const std::string& name, int bands, int w, int h, GDALDataType type, F value,
                        std::optional<double> noData = std::nullopt)
{
    // Comes before the driver lookup, which returns null for a driver that is not registered.
    kv::engine::ensureGdal();
    const std::string path = kv::test::scratchDir() + "/" + name;
    // The pointer closes the dataset when the function returns, so the cells are on disk before
    // the caller opens the path.
    GDALDatasetUniquePtr ds(GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), w, h, bands, type,
                                                                                      nullptr));
    // Left edge, cell width, rotation, top edge, rotation, and a negative cell height because rows
    // run southwards. Cell (2, 1) therefore covers x 1020 to 1030 and y 1980 to 1990.
    double gt[6] = {1000, 10, 0, 2000, 0, -10};
    ds->SetGeoTransform(gt);
    OGRSpatialReference utm;
    utm.SetWellKnownGeogCS("WGS84");
    utm.SetUTM(32, TRUE);
    ds->SetSpatialRef(&utm);
    for (int b = 1; b <= bands; ++b) {
        // Row after row, the layout RasterIO assumes when both spacings are 0. The buffer is
        // double for every band type; GDAL converts on writing.
        std::vector<double> cells(size_t(w) * size_t(h));
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) cells[size_t(r) * size_t(w) + size_t(c)] = value(b, c, r);
        GDALRasterBand* band = ds->GetRasterBand(b);
        // This only marks the value. The cells without data must be given that same value by the
        // caller's function.
        if (noData) band->SetNoDataValue(*noData);
        // EXPECT and not ASSERT, since a fatal assertion needs a function returning void.
        EXPECT_EQ(band->RasterIO(GF_Write, 0, 0, w, h, cells.data(), w, h, GDT_Float64, 0, 0, nullptr), CE_None);
    }
    return path;
}

ComPtr<IRasterLayer> rasterLayer(const std::string& path)
{
    auto layer = kv::com::make<kv::engine::RasterLayer>();
    layer->open(path);
    return ComPtr<IRasterLayer>(static_cast<IRasterLayer*>(layer.get()));
}

// The centre of cell (column, row) of the rasters above.
WKSPoint cellCentre(int column, int row) { return {1005.0 + 10 * column, 1995.0 - 10 * row}; }

// Pairs captions and values by index, so the item must hold at least as many values as captions.
std::vector<std::pair<std::string, std::string>> rows(const CIdentityItem& item)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < item.captions.size(); ++i) out.emplace_back(item.captions[i], item.values[i]);
    return out;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// What a pixel shows under each kind of renderer, with and without data.
TEST(RasterIdentify, PixelRowsByRendererAndNoData)
{
    // Band b holds 10 * b + column + 4 * row; cell (3, 3) has no data in every band.
    const std::string rgbPath = writeRaster("rgb.tif", 3, 4, 4, GDT_Byte, [](int b, int c, int r) {
        // The other cells reach at most 44 (band 3, column 2, row 3), so 255 cannot be mistaken
        // for data.
        return c == 3 && r == 3 ? 255.0 : 10.0 * b + c + 4 * r;
    }, 255.0);
    // Halves are exact in Float32, so the unique value match on 5.5 and the expected texts need no
    // tolerance.
    const std::string onePath = writeRaster("one.tif", 1, 4, 4, GDT_Float32, [](int, int c, int r) {
        return c == 3 && r == 3 ? -9999.0 : 0.5 + c + 4 * r;
    }, -9999.0);

    auto rgb = kv::com::make<kv::engine::RasterRGBRenderer>();
    // A range of 0 to 255 leaves byte values as they are, so the colour expected for cell (1, 2)
    // equals its band values 19, 29, 39.
    for (int c = 0; c < 3; ++c) rgb->setStretchRange(c, 0, 255);
    auto rgbBackground = kv::com::make<kv::engine::RasterRGBRenderer>();
    for (int c = 0; c < 3; ++c) rgbBackground->setStretchRange(c, 0, 255);
    // Channels count from 0 but bands from 1: all three channels read the first band, which holds
    // 10 in cell (0, 0). That equals the background value, so the pixel keeps its value rows but
    // has no colour.
    rgbBackground->setBand(0, 1);
    rgbBackground->setBand(1, 1);
    rgbBackground->setBand(2, 1);
    rgbBackground->setBackgroundOn(true);
    rgbBackground->setBackgroundValue(10);
    // Cell (2, 1) holds 6.5, and (6.5 - 0.5) / 14 * 255 is 109.3, hence the expected 109.
    auto stretch = kv::com::make<kv::engine::RasterStretchRenderer>();  // black to white over 0.5 .. 14.5
    auto values = kv::com::make<kv::engine::RasterValueRenderer>();
    // Red is the lowest byte of a colour. 5.5 is the second value and has index 1; 4.5 is not
    // listed, so it takes the default and shows no index row.
    values->addValue(1.5, 0x0000FF);
    values->addValue(5.5, 0x00FF00);
    values->setDefaultColor(kNoColor);
    auto classes = kv::com::make<kv::engine::RasterClassifyRenderer>();
    // The numbers are upper bounds: 10.5 lies above 2 and within 20, so it falls in the second
    // class. The class row counts from 1, unlike the colour index.
    classes->addClass(2, 0xFF0000);
    classes->addClass(20, 0x00FFFF);

    // Paths are held by reference and renderers as plain pointers, so the strings and renderers
    // above must outlive the table.
    struct Case {
        const char* what;
        const std::string& path;
        IRasterRenderer* renderer;
        WKSPoint at;
        std::string node;
        Rows rows;
    };
    const Case cases[] = {
        {"RGB pixel", rgbPath, rgb.get(), cellCentre(1, 2), "RGB",
         {{"Red", "19"}, {"Green", "29"}, {"Blue", "39"}, {"Color(R, G, B)", "19, 29, 39"}}},
        {"RGB background", rgbPath, rgbBackground.get(), cellCentre(0, 0), "RGB",
         {{"Red", "10"}, {"Green", "10"}, {"Blue", "10"}, {"Color(R, G, B)", "No Color"}}},
        {"RGB no data", rgbPath, rgb.get(), cellCentre(3, 3), "NoData", {}},
        {"outside the raster", rgbPath, rgb.get(), {990, 2005}, "NoData", {}},
        {"stretched", onePath, stretch.get(), cellCentre(2, 1), "6.5",
         {{"Pixel Value", "6.5"}, {"Stretched Value", "109"}, {"Color(R, G, B)", "109, 109, 109"}}},
        {"stretched no data", onePath, stretch.get(), cellCentre(3, 3), "NoData", {}},
        {"unique value", onePath, values.get(), cellCentre(1, 1), "5.5",
         {{"Pixel Value", "5.5"}, {"Color Index", "1"}, {"Color(R, G, B)", "0, 255, 0"}}},
        {"value without a colour", onePath, values.get(), cellCentre(0, 1), "4.5",
         {{"Pixel Value", "4.5"}, {"Color(R, G, B)", "No Color"}}},
        {"class", onePath, classes.get(), cellCentre(2, 2), "10.5",
         {{"Pixel Value", "10.5"}, {"Class Value", "2"}, {"Color(R, G, B)", "255, 255, 0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new layer for each case, so no renderer carries over from the one before.
        auto layer = rasterLayer(c.path);
        layer->setRenderer(c.renderer);
        // With no spatial reference the point is taken in the raster's own coordinates. Even a
        // miss gives a result with an item, only without rows.
        auto result = IdentifyRasterLayer(layer.get(), c.at, nullptr, true);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->nodeText, c.node);
        ASSERT_TRUE(result->item);
        EXPECT_EQ(result->item->kind, IdentityKind::Raster);
        EXPECT_EQ(result->item->raster.get(), layer->raster().get());
        ASSERT_TRUE(result->item->point);
        EXPECT_EQ(result->item->point->x, c.at.x);
        EXPECT_EQ(rows(*result->item), c.rows);
    }
}

TEST(RasterIdentify, PointIsProjectedIntoTheRastersSystemAndKeptOnlyForAPoint)
{
    const std::string path = writeRaster("grid.tif", 1, 4, 4, GDT_Int16, [](int, int c, int r) { return c + 4 * r; });
    auto layer = rasterLayer(path);
    // The centre of cell (2, 1) in geographic WGS 84.
    auto wgs84 = kv::engine::spatialReferenceFromCode(4326);
    auto t = kv::engine::makeCoordinateTransformer();
    t->setSource(layer.query<IVovDataset>()->spatialReference().get());
    t->setTarget(wgs84.get());
    const WKSPoint centre = cellCentre(2, 1);
    // Transformed in place: afterwards the pair holds degrees, which lie far outside the raster's
    // metre range. Reading 6 (2 + 4 * 1) thus proves that the point was projected back.
    double xy[2] = {centre.x, centre.y};
    ASSERT_EQ(t->transform(1, xy), 0);
    auto result = IdentifyRasterLayer(layer.get(), {xy[0], xy[1]}, wgs84.get(), false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->nodeText, "6");
    EXPECT_FALSE(result->item->point);
}

// The attribute row is the one of the pixel's own value, not of value 0.
TEST(RasterIdentify, AttributeRowOfThePixelsValue)
{
    const std::string path = writeRaster("classes.tif", 1, 2, 1, GDT_Int32, [](int, int c, int) { return c + 1.0; });
    {
        // The block closes the dataset, and so saves the table, before the layer opens the same
        // file.
        GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
        GDALDefaultRasterAttributeTable rat;
        // A MinMax column gives both bounds of a row, so each row stands for exactly one value.
        rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
        rat.CreateColumn("Class", GFT_String, GFU_Name);
        rat.CreateColumn("Share", GFT_Real, GFU_Generic);
        rat.SetRowCount(3);
        const char* names[] = {"none", "water", "forest"};
        for (int i = 0; i < 3; ++i) {
            rat.SetValue(i, 0, i);
            rat.SetValue(i, 1, names[i]);
            rat.SetValue(i, 2, 0.25 * i);
        }
        ASSERT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&rat), CE_None);
    }
    auto layer = rasterLayer(path);
    const Rows expect[] = {{{"Value", "1"}, {"Class", "water"}, {"Share", "0.25"}},
                           {{"Value", "2"}, {"Class", "forest"}, {"Share", "0.5"}}};
    for (int c = 0; c < 2; ++c) {
        auto result = IdentifyRasterLayer(layer.get(), cellCentre(c, 0), nullptr, true);
        ASSERT_TRUE(result);
        const Rows all = rows(*result->item);
        // After the renderer's rows.
        ASSERT_GE(all.size(), 3u);
        // Only the last three rows are compared, as the ones before them depend on the layer's
        // default renderer.
        EXPECT_EQ(Rows(all.end() - 3, all.end()), expect[c]);
    }
}

// A plane rising 1 m per 10 m to the east: slope atan(0.1), facing west.
TEST(SurfaceIdentify, ElevationSlopeAndAspectOfASurfaceLayer)
{
    const std::string path = writeRaster("dem.tif", 1, 5, 5, GDT_Float32, [](int, int c, int r) {
        return c == 4 && r == 4 ? -9999.0 : 100.0 + c;
    }, -9999.0);
    auto layer = rasterLayer(path);
    auto map = layer.query<IMapLayer>();
    EXPECT_FALSE(IsSurfaceLayer(map.get()));
    layer.query<ISurfaceLayer>()->setSurface(true);
    ASSERT_TRUE(IsSurfaceLayer(map.get()));

    const WKSPoint at = cellCentre(2, 2);
    // The box of 8 m stays inside the 10 m cell (2, 2), and its centre is the point kept. The
    // neighbours of that cell end at column 3 and row 3, so the hole at (4, 4) does not touch the
    // slope.
    auto result = IdentifySurfaceLayer(map.get(), {at.x - 4, at.y - 4, at.x + 4, at.y + 4}, nullptr, true);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->item->kind, IdentityKind::Surface);
    EXPECT_EQ(result->nodeText, "");
    // Elevation is 100 + 2, slope is atan(0.1) in degrees, and aspect is the downhill direction
    // clockwise from north, so west is 270.
    EXPECT_EQ(rows(*result->item), (Rows{{"Elevation", "102.000000"}, {"Slope", "5.710593"}, {"Aspect", "270.000000"}}));
    ASSERT_TRUE(result->item->point);
    EXPECT_EQ(result->item->point->x, at.x);

    // A flat edge of the plane: the neighbours outside count as the centre,
    // so the slope still comes from the cells inside.
    const WKSPoint corner = cellCentre(0, 0);
    // A box without width or height still finds its cell.
    result = IdentifySurfaceLayer(map.get(), {corner.x, corner.y, corner.x, corner.y}, nullptr, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->item->values[0], "100.000000");
    EXPECT_FALSE(result->item->point);

    // No data and outside the raster: no result.
    const WKSPoint hole = cellCentre(4, 4);
    // Unlike the raster identify, which answers with a NoData node, the surface one returns
    // nothing here.
    EXPECT_FALSE(IdentifySurfaceLayer(map.get(), {hole.x, hole.y, hole.x, hole.y}, nullptr, true));
    EXPECT_FALSE(IdentifySurfaceLayer(map.get(), {900, 2100, 900, 2100}, nullptr, true));
}
