// The raster export as the program runs it: which writer an output takes and
// which it refuses, the strip plan, the rows of band-sequential and
// interleaved writers, the colours as drawn (mask, brightness and contrast),
// the spool of the colours, the side files, and a failed or cancelled export
// that leaves nothing behind.
#include <gtest/gtest.h>
#include <ogr_srs_api.h>

#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/formats/DataFormats.h"
#include "platform/com/Activation.h"
#include "tests/panes/TestRasters.h"
#include "tools/RasterExport.h"
#include "tools/RasterExportPlan.h"
#include "tools/RgbRowBuffer.h"

using kv::tools::RasterExportRequest;
using kv::tools::RunRasterExport;

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The files of a folder, by name (GDAL's own side files of the written ones left out).
std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (!e.path().filename().string().ends_with(".aux.xml")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> bytesOf(GDALDataset* ds, int band)
{
    std::vector<uint8_t> cells(size_t(ds->GetRasterXSize()) * ds->GetRasterYSize());
    EXPECT_EQ(ds->GetRasterBand(band)->RasterIO(GF_Read, 0, 0, ds->GetRasterXSize(), ds->GetRasterYSize(), cells.data(),
                                                ds->GetRasterXSize(), ds->GetRasterYSize(), GDT_Byte, 0, 0, nullptr),
              CE_None);
    return cells;
}

// A folder of the test's own, empty.
std::string freshFolder(const char* name)
{
    const std::string folder = kv::test::scratchDir() + "/" + name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The whole raster at its own cells.
RasterExportRequest wholeRaster(const kv::test::TestRaster& r, const std::string& source, const std::string& output)
{
    RasterExportRequest q;
    q.source = source;
    q.output = output;
    q.left = r.left, q.top = r.top, q.cellWidth = r.cellWidth, q.cellHeight = r.cellHeight;
    q.columns = r.columns, q.rows = r.rows;
    return q;
}

// A raster layer as the map makes one: the map's classes are registered by
// whichever test needs them first, so a test run alone registers them too.
kv::com::ComPtr<IRasterLayer> newRasterLayer()
{
    static const bool registered = (kv::engine::registerCartoClasses(), true);
    (void)registered;
    return kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
}

}  // namespace

TEST(RasterExportPlanTest, StripsHoldAboutAQuarterGigabyteOf16To300RowsAndAtLeastTenStrips)
{
    struct Case {
        int columns, rows, bytes;
        int rowsPerStrip, strips;
    } cases[] = {
        {1000, 800, 1, 80, 10},        // 300 rows, but ten strips at least
        {20000, 20000, 1, 304, 66},    // 300 rows: 66 strips, evened out
        {1000000, 100, 8, 10, 10},     // 16 rows by memory, then ten strips
        {400000, 6000, 4, 84, 72},     // 2^28 / 3.2e6 = 83 rows: 72 strips, evened out
        {10, 5, 1, 2, 3},              // at least two rows a strip
        {10, 800, 0, 16, 50},          // cells of less than a byte: the smallest strip
    };
    for (const Case& c : cases) {
        const kv::tools::RasterStripPlan plan = kv::tools::PlanRasterStrips(c.columns, c.rows, c.bytes);
        EXPECT_EQ(plan.rowsPerStrip, c.rowsPerStrip) << c.columns << " x " << c.rows << " of " << c.bytes;
        EXPECT_EQ(plan.strips, c.strips) << c.columns << " x " << c.rows << " of " << c.bytes;
    }
}

TEST(RasterExportPlanTest, TheEndingChoosesTheWriterAndItsCellTypes)
{
    const std::string kvr = "Jpeg file only output 8bit data type, Please output KVR.";
    const std::string lan = "ERDAS lan file only output 16bit data type, Please output KVR.";
    struct Case {
        const char* path;
        GDALDataType type;
        const char* driver;  // none: refused
        bool bandSequential;
        std::string refusal;  // "" for any refusal naming the file
    } cases[] = {
        {"/d/x.kvr", GDT_Float32, "GTiff", true, {}},
        {"/d/x.KVR", GDT_Int16, "GTiff", true, {}},
        {"/d/x.tif", GDT_UInt16, "GTiff", false, {}},
        {"/d/x.TIFF", GDT_Byte, "GTiff", false, {}},
        {"/d/x.jpg", GDT_Byte, "JPEG", false, {}},
        {"/d/x.JPEG", GDT_Byte, "JPEG", false, {}},
        {"/d/x.jpg", GDT_Int16, nullptr, false, kvr},
        {"/d/x.lan", GDT_Int16, "LAN", true, {}},
        {"/d/x.LAN", GDT_Byte, "LAN", true, {}},
        {"/d/x.lan", GDT_Float32, nullptr, false, lan},
        {"/d/x.lan", GDT_Int32, nullptr, false, lan},
        {"/d/x.png", GDT_Byte, nullptr, false, {}},
        {"/d/x.img", GDT_Byte, nullptr, false, {}},
        {"/d/x.shp", GDT_Byte, nullptr, false, {}},
        {"/d/x", GDT_Byte, nullptr, false, {}},
    };
    for (const Case& c : cases) {
        const kv::tools::RasterWriterChoice w = kv::tools::ChooseRasterWriter(c.path, c.type);
        if (c.driver) {
            ASSERT_TRUE(w.driver) << c.path << ": " << w.refusal;
            EXPECT_STREQ(w.driver, c.driver) << c.path;
            EXPECT_EQ(w.bandSequential, c.bandSequential) << c.path;
            EXPECT_TRUE(w.refusal.empty()) << c.path;
            continue;
        }
        EXPECT_FALSE(w.driver) << c.path;
        if (!c.refusal.empty()) EXPECT_EQ(w.refusal, c.refusal) << c.path;
        else
            EXPECT_NE(w.refusal.find(c.path), std::string::npos) << "the refusal names the file: " << w.refusal;
    }
    // A refused name is told the endings that are written, as the format table has them:
    // each one named takes a writer, and every ending above that does is named.
    const std::string refusal = kv::tools::ChooseRasterWriter("/d/x.png", GDT_Byte).refusal;
    const std::string lead = "give it the ending ";
    const size_t at = refusal.find(lead);
    ASSERT_NE(at, std::string::npos) << refusal;
    std::vector<std::string> named;  // ".tif", ... from ".tif, .tiff, ... or .lan."
    std::istringstream words(refusal.substr(at + lead.size()));
    for (std::string word; words >> word;) {
        while (word.size() > 1 && (word.back() == ',' || word.back() == '.')) word.pop_back();
        if (word.size() > 1 && word.front() == '.') named.push_back(word);
    }
    ASSERT_FALSE(named.empty()) << refusal;
    for (const std::string& ending : named)
        EXPECT_TRUE(kv::tools::ChooseRasterWriter("/d/x" + ending, GDT_Byte).driver) << ending << " in: " << refusal;
    for (const char* ending : {".kvr", ".tif", ".tiff", ".jpg", ".jpeg", ".lan"})
        EXPECT_NE(std::find(named.begin(), named.end(), ending), named.end()) << ending << " missing from: " << refusal;
}

TEST(RasterExportPlanTest, BrightnessAndContrastMoveEachByteOfTheColour)
{
    struct Case {
        uint32_t colour;
        int brightness, contrast;
        uint32_t expected;
    } cases[] = {
        {0x646464, 10, 0, 0x7D7D7D},    // 100 -> 125 (offset 153)
        {0x646464, -10, 0, 0x4B4B4B},   // 100 -> 75 (offset 103)
        {0x123456, 0, 0, 0x123456},     // nothing asked, nothing changed
        {0x80C864, 0, 100, 0x80FF48},   // twice as steep about 128: 100 -> 72, 200 -> 272 -> 255, 128 stays
        {0x0000F0, 50, 0, 0x7F7FFF},    // offset 255: 240 -> 255 at most, 0 -> 127
        {0x00FF10, -100, -50, 0x00000},  // darkened below 0 stays 0
    };
    for (const Case& c : cases) {
        uint32_t colour = c.colour;
        kv::tools::AdjustBrightnessContrast(colour, c.brightness, c.contrast);
        EXPECT_EQ(colour, c.expected) << std::hex << c.colour << std::dec << " at " << c.brightness << ", " << c.contrast;
    }
}

TEST(RasterExportPlanTest, ColoursOf24MebibytesAndMoreAreSpooledToATemporaryFile)
{
    // 3000 x 3000 RGB cells are 27,000,000 bytes; 2000 x 2000 are 12,000,000.
    EXPECT_FALSE(kv::tools::RgbRowBuffer(3000, 3000).inMemory());
    EXPECT_TRUE(kv::tools::RgbRowBuffer(2000, 2000).inMemory());
    EXPECT_FALSE(kv::tools::RgbRowBuffer(2048, 4096).inMemory()) << "exactly 24 MiB is spooled";
    // Rows come back as they went, from the file too; no row beyond the height.
    kv::tools::RgbRowBuffer spooled(3000, 3000);
    ASSERT_TRUE(spooled.ok());
    std::vector<uint8_t> row(9000), back(9000);
    for (int r = 0; r < 3000; ++r) {
        std::fill(row.begin(), row.end(), uint8_t(r));
        row[r] = 0xEE;
        ASSERT_TRUE(spooled.append(row.data())) << r;
    }
    EXPECT_FALSE(spooled.append(row.data()));
    for (int r : {0, 1, 1234, 2999}) {
        ASSERT_TRUE(spooled.readRow(r, back.data())) << r;
        EXPECT_EQ(back[r], 0xEE);
        EXPECT_EQ(back[(r + 1) % 9000], uint8_t(r));
    }
    EXPECT_FALSE(spooled.readRow(3000, back.data()));
}

// Values band by band (".kvr") and side by side (".tif") give the same
// cells; either way the georeference, the ".prj" and the world file follow
// the grid asked for.
TEST(RasterExportTest, BandSequentialAndInterleavedWritersGetTheSameCells)
{
    const std::string folder = freshFolder("rasterexport-values");
    kv::test::TestRaster r;
    r.name = "rasterexport-three.tif";
    r.columns = 40, r.rows = 30, r.bands = 3, r.type = GDT_Int16;
    r.value = [](int band, int column, int row) { return double(band * 1000 + row * 40 + column - 700); };
    const std::string source = kv::test::writeTestRaster(r);
    ASSERT_FALSE(source.empty());
    OGRSpatialReference mercator;
    mercator.importFromEPSG(3857);
    char* wkt = nullptr;
    mercator.exportToWkt(&wkt);
    const std::string mapWkt = wkt;
    CPLFree(wkt);

    for (const char* name : {"banded.kvr", "interleaved.tif"}) {
        // The lower right part, at the source's own cells.
        RasterExportRequest q = wholeRaster(r, source, folder + "/" + name);
        q.left = r.left + 10 * r.cellWidth, q.top = r.top - 6 * r.cellHeight;
        q.columns = 30, q.rows = 24;
        q.mapWkt = mapWkt;
        const kv::tools::RasterExportResult result = RunRasterExport(q);
        ASSERT_TRUE(result.ok) << name << ": " << result.error;
        const bool banded = std::string(name) == "banded.kvr";
        EXPECT_EQ(result.bandSequential, banded) << name;
        EXPECT_EQ(result.rowsPerStrip, 3) << "24 rows in ten strips at least";

        GDALDatasetUniquePtr ds(GDALDataset::Open(q.output.c_str(), GDAL_OF_RASTER));
        ASSERT_TRUE(ds) << name;
        ASSERT_EQ(ds->GetRasterCount(), 3);
        ASSERT_EQ(ds->GetRasterXSize(), 30);
        ASSERT_EQ(ds->GetRasterYSize(), 24);
        EXPECT_EQ(ds->GetRasterBand(1)->GetRasterDataType(), GDT_Int16);
        EXPECT_STREQ(ds->GetMetadataItem("INTERLEAVE", "IMAGE_STRUCTURE"), banded ? "BAND" : "PIXEL");
        double gt[6];
        ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
        EXPECT_EQ(std::vector<double>(gt, gt + 6), (std::vector<double>{1020, 2, 0, 4988, 0, -2}));
        for (int b = 1; b <= 3; ++b) {
            std::vector<int16_t> cells(30 * 24);
            ASSERT_EQ(ds->GetRasterBand(b)->RasterIO(GF_Read, 0, 0, 30, 24, cells.data(), 30, 24, GDT_Int16, 0, 0, nullptr),
                      CE_None);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 30; ++x)
                    ASSERT_EQ(cells[size_t(y) * 30 + x], b * 1000 + (y + 6) * 40 + (x + 10) - 700)
                        << name << " band " << b << " at " << x << ", " << y;
        }
        const std::string stem = folder + "/" + std::string(name).substr(0, std::string(name).find('.'));
        EXPECT_EQ(readText(stem + ".prj"), mapWkt) << name;
        const std::string world = readText(kv::engine::dataFormats().forEnding(q.output)->worldFilePath(q.output));
        EXPECT_EQ(world.substr(0, 2), "2.") << world;
        EXPECT_NE(world.find("1021.0"), std::string::npos) << "the centre of the first cell: " << world;
    }
}

// The colours as drawn: cells without data in every channel are masked out,
// the layer's brightness moves every written byte, and a band-sequential
// writer of three bands (its colours kept for a second pass) writes what an
// interleaved one writes.
TEST(RasterExportTest, DisplayedColoursKeepTheMaskAndTakeTheLayersBrightness)
{
    const std::string folder = freshFolder("rasterexport-colours");
    kv::test::TestRaster r;
    r.name = "rasterexport-grey.tif";
    r.columns = 16, r.rows = 12;
    // 0 marks no data (the top left 3 x 3 cells); the rest climb to 250.
    r.value = [](int, int column, int row) { return column < 3 && row < 3 ? 0.0 : double(10 + column * 15); };
    const std::string source = kv::test::writeTestRaster(r);
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(source.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
        ASSERT_TRUE(ds);
        ds->GetRasterBand(1)->SetNoDataValue(0);
    }
    auto layer = newRasterLayer();
    layer->open(source);

    struct Run {
        const char* name;
        int brightness;
        bool forceRgb;
    } runs[] = {{"plain.tif", 0, false}, {"bright.tif", 10, false}, {"rgb.tif", 0, true}, {"rgb.kvr", 0, true}};
    std::map<std::string, GDALDatasetUniquePtr> written;
    for (const Run& run : runs) {
        RasterExportRequest q = wholeRaster(r, source, folder + "/" + run.name);
        q.displayed = true;
        q.forceRgb = run.forceRgb;
        q.renderer = layer->renderer();
        q.brightness = run.brightness;
        const kv::tools::RasterExportResult result = RunRasterExport(q);
        ASSERT_TRUE(result.ok) << run.name << ": " << result.error;
        EXPECT_FALSE(result.spooled) << "16 x 12 colours stay in memory";
        written[run.name].reset(GDALDataset::Open(q.output.c_str(), GDAL_OF_RASTER));
        ASSERT_TRUE(written[run.name]) << run.name;
        EXPECT_EQ(written[run.name]->GetRasterCount(), run.forceRgb ? 3 : 1) << run.name;
        EXPECT_EQ(written[run.name]->GetRasterBand(1)->GetRasterDataType(), GDT_Byte);
    }
    // The mask: 0 exactly where no channel had data.
    for (const auto& [name, ds] : written) {
        ASSERT_EQ(ds->GetRasterBand(1)->GetMaskFlags(), GMF_PER_DATASET) << name;
        std::vector<uint8_t> inMask(16 * 12);
        ASSERT_EQ(ds->GetRasterBand(1)->GetMaskBand()->RasterIO(GF_Read, 0, 0, 16, 12, inMask.data(), 16, 12, GDT_Byte,
                                                                0, 0, nullptr),
                  CE_None);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) EXPECT_EQ(inMask[size_t(y) * 16 + x] != 0, !(x < 3 && y < 3)) << name << " " << x << "," << y;
    }
    // The grey is the layer's stretch of the values: it climbs from left to right.
    const std::vector<uint8_t> plain = bytesOf(written["plain.tif"].get(), 1);
    const std::vector<uint8_t> bright = bytesOf(written["bright.tif"].get(), 1);
    EXPECT_LT(plain[5 * 16 + 3], plain[5 * 16 + 12]);
    for (size_t i = 0; i < plain.size(); ++i) {
        if (i % 16 < 3 && i / 16 < 3) continue;
        uint32_t colour = plain[i] | plain[i] << 8 | plain[i] << 16;
        kv::tools::AdjustBrightnessContrast(colour, 10, 0);
        EXPECT_EQ(bright[i], colour & 0xFF) << "cell " << i;
    }
    // Three bands of the same grey, from either writer.
    for (const char* name : {"rgb.tif", "rgb.kvr"})
        for (int b = 1; b <= 3; ++b) EXPECT_EQ(bytesOf(written[name].get(), b), plain) << name << " band " << b;
    EXPECT_STREQ(written["rgb.kvr"]->GetMetadataItem("INTERLEAVE", "IMAGE_STRUCTURE"), "BAND");
}

// A write that fails half way (the disk full) or a Cancel leaves the older
// file of that name as it was, and nothing else behind.
TEST(RasterExportTest, AFailedOrCancelledExportLeavesNothingBehind)
{
    const std::string folder = freshFolder("rasterexport-fail");
    kv::test::TestRaster r;
    r.name = "rasterexport-big.tif";
    r.columns = 600, r.rows = 500, r.type = GDT_Float32;
    r.value = [](int, int column, int row) { return column * 0.5 + row; };
    const std::string source = kv::test::writeTestRaster(r);
    const std::string output = folder + "/out.kvr";
    {
        std::ofstream old(output, std::ios::binary);
        old << "the older file";
    }
    const std::vector<std::string> before = filesIn(folder);
    {
        // Files of this process may not grow beyond 64 KiB for the while.
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 64 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const kv::tools::RasterExportResult result = RunRasterExport(wholeRaster(r, source, output));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.cancelled);
        EXPECT_NE(result.error.find(output), std::string::npos) << result.error;
    }
    EXPECT_EQ(readText(output), "the older file");
    EXPECT_EQ(filesIn(folder), before);

    int asked = 0;
    const kv::tools::RasterExportResult cancelled =
        RunRasterExport(wholeRaster(r, source, folder + "/cancelled.tif"), [&](double) { return ++asked < 3; });
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.ok);
    EXPECT_EQ(asked, 3) << "the export stops at the first strip after Cancel";
    EXPECT_EQ(filesIn(folder), before);
}

// Each writer's file reads back with the cells written; 16-bit cells refused
// by JPEG go to it as displayed colours.
TEST(RasterExportTest, EveryWriterWritesItsFormat)
{
    const std::string folder = freshFolder("rasterexport-formats");
    kv::test::TestRaster r;
    r.name = "rasterexport-words.tif";
    r.columns = 24, r.rows = 20, r.type = GDT_Int16;
    r.value = [](int, int column, int row) { return double(column * 10 + row); };
    const std::string source = kv::test::writeTestRaster(r);
    struct Case {
        const char* name;
        bool displayed;
        const char* driver;  // none: refused
    } cases[] = {{"words.lan", false, "LAN"}, {"words.jpg", false, nullptr}, {"grey.jpg", true, "JPEG"},
                 {"words.png", false, nullptr}};
    for (const Case& c : cases) {
        RasterExportRequest q = wholeRaster(r, source, folder + "/" + c.name);
        q.displayed = c.displayed;
        if (c.displayed) {
            auto layer = newRasterLayer();
            layer->open(source);
            q.renderer = layer->renderer();
        }
        EXPECT_EQ(kv::tools::RasterExportRefusal(q).empty(), c.driver != nullptr) << c.name;
        const kv::tools::RasterExportResult result = RunRasterExport(q);
        EXPECT_EQ(result.ok, c.driver != nullptr) << c.name << ": " << result.error;
        if (!c.driver) {
            EXPECT_FALSE(QFile::exists(QString::fromStdString(q.output))) << c.name;
            continue;
        }
        GDALDatasetUniquePtr ds(GDALDataset::Open(q.output.c_str(), GDAL_OF_RASTER));
        ASSERT_TRUE(ds) << c.name;
        EXPECT_STREQ(ds->GetDriver()->GetDescription(), c.driver);
        EXPECT_EQ(ds->GetRasterXSize(), 24);
        EXPECT_EQ(ds->GetRasterYSize(), 20);
        if (!c.displayed) {
            std::vector<int16_t> cells(24 * 20);
            ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 24, 20, cells.data(), 24, 20, GDT_Int16, 0, 0, nullptr),
                      CE_None);
            for (int i = 0; i < 24 * 20; ++i) ASSERT_EQ(cells[i], (i % 24) * 10 + i / 24) << c.name << " cell " << i;
        }
    }
    EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"grey.jgw", "grey.jpg", "words.lan", "words.lnw"}));
}

// GDAL's side files of an older file of the output's name (its statistics and
// no-data value, its external mask) would be read as the new file's own: a
// new export takes their place.
TEST(RasterExportTest, SideFilesOfAnOlderOutputDoNotOutliveIt)
{
    const std::string folder = freshFolder("rasterexport-stale");
    kv::test::TestRaster r;
    r.name = "rasterexport-stale.tif";
    r.columns = 6, r.rows = 4;
    r.value = [](int, int column, int row) { return double(10 + column + 6 * row); };
    const std::string source = kv::test::writeTestRaster(r);
    for (const char* name : {"again.kvr", "again.tif"}) {
        const std::string output = folder + "/" + name;
        ASSERT_TRUE(RunRasterExport(wholeRaster(r, source, output)).ok) << name;
        {
            // The older file's own mask (all cells hidden) beside it.
            CPLSetThreadLocalConfigOption("GDAL_TIFF_INTERNAL_MASK", "NO");
            GDALDatasetUniquePtr old(GDALDataset::Open(output.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
            ASSERT_TRUE(old) << name;
            ASSERT_EQ(old->CreateMaskBand(GMF_PER_DATASET), CE_None) << name;
            std::vector<uint8_t> hidden(size_t(r.columns) * r.rows, 0);
            ASSERT_EQ(old->GetRasterBand(1)->GetMaskBand()->RasterIO(GF_Write, 0, 0, r.columns, r.rows, hidden.data(),
                                                                      r.columns, r.rows, GDT_Byte, 0, 0, nullptr),
                      CE_None);
            CPLSetThreadLocalConfigOption("GDAL_TIFF_INTERNAL_MASK", nullptr);
        }
        ASSERT_TRUE(std::filesystem::exists(output + ".msk")) << name;
        {
            std::ofstream aux(output + ".aux.xml");
            aux << "<PAMDataset><PAMRasterBand band=\"1\"><NoDataValue>12</NoDataValue><Metadata>"
                   "<MDI key=\"STATISTICS_MAXIMUM\">9999</MDI></Metadata></PAMRasterBand></PAMDataset>\n";
        }
        ASSERT_TRUE(RunRasterExport(wholeRaster(r, source, output)).ok) << name;
        GDALDatasetUniquePtr fresh(GDALDataset::Open(output.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        ASSERT_TRUE(fresh) << name;
        GDALRasterBand* band = fresh->GetRasterBand(1);
        int hasNoData = 0;
        band->GetNoDataValue(&hasNoData);
        EXPECT_FALSE(hasNoData) << name;
        EXPECT_EQ(band->GetMetadataItem("STATISTICS_MAXIMUM"), nullptr) << name;
        EXPECT_EQ(band->GetMaskFlags(), GMF_ALL_VALID) << name;
    }
}

// A raster named as a shapefile beside it ("roads.tif" beside "roads.shp")
// shares the name of its coordinate system file: the shapefile's .prj stays
// as it was, whether the raster has a system of its own or none, and none is
// made for a shapefile that had none.
TEST(RasterExportTest, AShapefileOfTheSameNameKeepsItsCoordinateSystemFile)
{
    const std::string folder = freshFolder("rasterexport-namesake");
    kv::test::TestRaster r;
    r.name = "rasterexport-namesake.tif";
    r.columns = 5, r.rows = 3;
    r.value = [](int, int column, int row) { return double(column + 5 * row); };
    const std::string source = kv::test::writeTestRaster(r);
    const std::string shapefile = kv::test::samplePath("naturalearth_cities.shp");
    const std::string stem = shapefile.substr(0, shapefile.size() - 4);
    for (const char* side : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(stem + side, folder + "/roads" + side);
    const std::string prj = readText(folder + "/roads.prj");
    ASSERT_FALSE(prj.empty());
    for (const bool withSystem : {true, false}) {
        SCOPED_TRACE(withSystem ? "a system" : "no system");
        RasterExportRequest q = wholeRaster(r, source, folder + "/roads.tif");
        if (withSystem) q.mapWkt = SRS_WKT_WGS84_LAT_LONG;
        const auto result = RunRasterExport(q);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(readText(folder + "/roads.prj"), prj);
        EXPECT_TRUE(std::filesystem::exists(folder + "/roads.tfw"));
        EXPECT_EQ(filesIn(folder),
                  (std::vector<std::string>{"roads.dbf", "roads.prj", "roads.shp", "roads.shx", "roads.tfw", "roads.tif"}));
    }
    std::filesystem::remove(folder + "/roads.prj");
    RasterExportRequest q = wholeRaster(r, source, folder + "/roads.tif");
    q.mapWkt = SRS_WKT_WGS84_LAT_LONG;
    ASSERT_TRUE(RunRasterExport(q).ok);
    EXPECT_FALSE(std::filesystem::exists(folder + "/roads.prj")) << "the shapefile is given no system";
}
