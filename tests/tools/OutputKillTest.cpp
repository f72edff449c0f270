// A tool's output written over an existing data set replaces it whole: the
// program killed at any moment of a Clip over a shapefile, of an Export
// Raster over a GeoTIFF, or of a map picture over an older one with its
// world file and .prj, leaves the old set or the new one once the data is
// next opened, never the new attribute table beside the old shapes, nor a new
// raster beside the old raster's statistics.
#include <gtest/gtest.h>

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QColor>
#include <QDir>
#include <QLocale>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

#include "engine/carto/FeatureLayer.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/raster/RasterDataset.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/NotesForUser.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/mapexport/MapExport.h"
#include "engine/mapexport/StripPlan.h"
#include "engine/saving/SaveRecovery.h"
#include "tests/panes/TestRasters.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "tools/BufferFeatures.h"
#include "tools/ClipFeatures.h"
#include "tools/AddXYData.h"
#include "tools/FeatureExport.h"
#include "tools/GridMaker.h"
#include "tools/RasterExport.h"
#include "tools/SpatialJoin.h"

using kv::com::ComPtr;
using namespace kv::tools;
namespace fs = std::filesystem;

namespace output_kill {

// The files of a folder by name with their bytes; the files a save leaves
// (a staging folder, a journal) are listed too, with no bytes.
using Files = std::map<std::string, std::string>;

Files filesOf(const std::string& folder)
{
    Files files;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string bytes;
        if (e.is_regular_file()) {
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            bytes = all.str();
        }
        files[e.path().filename().string()] = bytes;
    }
    return files;
}

std::string names(const Files& files)
{
    std::string out;
    for (const auto& [name, bytes] : files) out += name + " ";
    return out;
}

using Work = std::function<void(const std::function<void()>& moment)>;

// What a kill test hands the program it starts (kv::test::runChild): the
// moment to be killed at (1-based: each step of a replacement, each progress
// report of the tool; 0 kills nothing), the file to write the number of
// moments to, the test's folder, and what else the test names.
struct KillChild {
    int at = 0;
    std::string counted, folder, extra;
};

std::optional<KillChild> killChild()
{
    const auto words = kv::test::childWords();
    if (!words || words->size() != 4) return std::nullopt;
    KillChild child{0, (*words)[1], (*words)[2], (*words)[3]};
    const std::string& at = (*words)[0];
    std::from_chars(at.data(), at.data() + at.size(), child.at);
    return child;
}

// The folder a kill test works in: a fresh one, or, in the program it
// started, the test's own.
std::string killFolder(const std::optional<KillChild>& child, const char* name)
{
    return child ? child->folder : kv::test::scratchDir() + "/" + name;
}

// In the started program: runs work, killed (SIGKILL, as by the system) at
// the moment asked for; a whole run writes how many moments it had.
[[noreturn]] void runAsChild(const KillChild& child, const Work& work)
{
    int moments = 0;
    const auto moment = [&] {
        if (++moments == child.at) ::kill(::getpid(), SIGKILL);
    };
    {
        const kv::engine::ScopedSwapHook steps([&](kv::engine::SwapStep, int) {
            moment();
            return 0;
        });
        work(moment);
    }
    std::ofstream(child.counted) << moments;
    ::_exit(0);
}

// Runs the test's work in a program of its own, killed at moment `at`; at 0
// kills nothing, and the number of moments there were comes back. The test's
// process never runs the work itself.
int runKilledAt(int at, const std::string& folder, const std::string& extra = {})
{
    const std::string counted = kv::test::scratchDir() + "/moments";
    const int status = kv::test::runChild({std::to_string(at), counted, folder, extra});
    if (at > 0) {
        // A tool's workers report progress as they go: a run may have a
        // moment fewer than the one counted, and then finishes whole.
        EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "moment " << at << ": " << status;
        return 0;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    int moments = 0;
    std::ifstream(counted) >> moments;
    return moments;
}

// The moments a test kills its program at: each of the last `every` (the
// replacement's steps: before and after each rename), the first few, and
// some among the tool's progress between them. Each kill starts a program,
// so the long run of progress moments is sampled, not walked.
std::vector<int> momentsToKillAt(int moments, int every)
{
    std::vector<int> chosen;
    const int tail = std::max(1, moments - every + 1);
    for (int at = 1; at <= std::min(3, tail - 1); ++at) chosen.push_back(at);
    const int step = std::max(1, (tail - 4) / 5);
    for (int at = 4; at < tail; at += step) chosen.push_back(at);
    for (int at = tail; at <= moments; ++at) chosen.push_back(at);
    return chosen;
}

// A shapefile written by GDAL itself: points on a grid, each with its number.
void writePoints(const std::string& path, int side, double step)
{
    kv::engine::ensureGdal();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDatasetUniquePtr ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(ds);
    OGRSpatialReference sr;
    sr.importFromEPSG(32633);
    OGRLayer* layer = ds->CreateLayer(fs::path(path).stem().c_str(), &sr, wkbPoint, nullptr);
    OGRFieldDefn number("N", OFTInteger);
    layer->CreateField(&number);
    OGRFieldDefn label("LABEL", OFTString);
    label.SetWidth(20);
    layer->CreateField(&label);
    for (int i = 0; i < side * side; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        f.SetGeometryDirectly(new OGRPoint((i % side) * step, (i / side) * step));
        f.SetField("N", i);
        f.SetField("LABEL", ("point " + std::to_string(i)).c_str());
        ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
    }
}

void writeSquare(const std::string& path, double from, double to)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
    GDALDatasetUniquePtr ds(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_TRUE(ds);
    OGRSpatialReference sr;
    sr.importFromEPSG(32633);
    OGRLayer* layer = ds->CreateLayer("clip", &sr, wkbPolygon, nullptr);
    OGRFeature f(layer->GetLayerDefn());
    OGRLinearRing ring;
    for (const auto& [x, y] : {std::pair{from, from}, {from, to}, {to, to}, {to, from}, {from, from}}) ring.addPoint(x, y);
    OGRPolygon square;
    square.addRing(&ring);
    f.SetGeometry(&square);
    ASSERT_EQ(layer->CreateFeature(&f), OGRERR_NONE);
}

// The records of a shapefile as GDAL reads it, and what each of its files
// says of their number: the shapes' index and the attribute table agree.
struct ShapefileCount {
    int64_t features = -1, shapes = -1, records = -1;
};

ShapefileCount countOf(const std::string& shp)
{
    ShapefileCount c;
    {
        GDALDatasetUniquePtr ds(GDALDataset::Open(shp.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
        if (ds && ds->GetLayer(0)) c.features = ds->GetLayer(0)->GetFeatureCount(TRUE);
    }
    const std::string stem = shp.substr(0, shp.size() - 4);
    std::error_code ec;
    const auto shx = fs::file_size(stem + ".shx", ec);
    if (!ec) c.shapes = int64_t(shx - 100) / 8;
    std::ifstream dbf(stem + ".dbf", std::ios::binary);
    unsigned char header[8] = {};
    if (dbf.read(reinterpret_cast<char*>(header), 8))
        c.records = int64_t(header[4]) | int64_t(header[5]) << 8 | int64_t(header[6]) << 16 | int64_t(header[7]) << 24;
    return c;
}

// Whether the folder holds exactly one of the sets, by their bytes.
bool holdsOneOf(const Files& now, const Files& old, const Files& made, bool& isOld)
{
    isOld = now == old;
    return isOld || now == made;
}

// Opens the data at out as the program opens it (a raster as a raster), which
// settles what a killed run left there; the failure's words when it cannot
// be opened.
std::string openedAsTheProgramDoes(const std::string& out)
{
    const kv::engine::DataFormat* format = kv::engine::dataFormats().forEnding(out);
    try {
        if (format && format->isRaster()) return kv::engine::openRasterDataset(out) ? "" : "no raster";
        return kv::engine::openFeatureClass(out) ? "" : "no feature class";
    } catch (const kv::com::ComError& e) {
        return e.text();
    }
}

// Opens what a killed run left at out, as the next open does, and counts
// whether the folder then holds the old set or the new one (never a mix).
// The new set opens; an old one may be a stand-in that no reader takes.
bool settledIsOld(const std::string& out, const Files& old, const Files& made, int& olds, int& news)
{
    const std::string failure = openedAsTheProgramDoes(out);
    kv::engine::takeNotesForUser();
    const Files now = filesOf(fs::path(out).parent_path().string());
    bool isOld = false;
    EXPECT_TRUE(holdsOneOf(now, old, made, isOld)) << names(now);
    if (!isOld) EXPECT_EQ(failure, "");
    (isOld ? olds : news)++;
    return isOld;
}

// The well-known text of the system with that EPSG code.
std::string wktOf(int epsg)
{
    OGRSpatialReference system;
    system.importFromEPSG(epsg);
    char* wkt = nullptr;
    system.exportToWkt(&wkt);
    const std::string text = wkt ? wkt : "";
    CPLFree(wkt);
    return text;
}

}  // namespace output_kill

using namespace output_kill;

TEST(OutputKill, AClipOverAShapefileKilledAtAnyMomentLeavesTheOldOrTheNewSet)
{
    const auto child = killChild();
    const std::string folder = killFolder(child, "clip-kill");
    const std::string in = folder + "/in/points.shp";
    const std::string clip = folder + "/in/clip.shp";
    const std::string out = folder + "/out/result.shp";
    // The old set: more points, other fields, and an index file of its own
    // that the new set has not.
    const auto writeOld = [&] {
        fs::remove_all(folder + "/out");
        fs::create_directories(folder + "/out");
        writePoints(out, 25, 3.0);
        std::ofstream(folder + "/out/result.sbn", std::ios::binary) << "the old set's spatial index";
    };
    const auto clipOver = [&](const std::function<void()>& moment) {
        auto input = kv::engine::openFeatureClass(in);
        auto clipper = kv::engine::openFeatureClass(clip);
        GeoControl control;
        control.progress = [&](int) { moment(); };
        const GeoOutcome outcome =
            ClipFeatures({{input.get(), nullptr}, {clipper.get(), nullptr}, QString::fromStdString(out)}, control);
        if (outcome.result != GeoOutcome::Written) ::_exit(2);
    };
    if (child) runAsChild(*child, clipOver);
    fs::remove_all(folder);
    fs::create_directories(folder + "/in");
    writePoints(in, 20, 10.0);
    writeSquare(clip, -1, 95);
    writeOld();
    const Files old = filesOf(folder + "/out");
    const ShapefileCount oldCount = countOf(out);
    ASSERT_EQ(oldCount.features, 625);
    // A whole run: the new set, and how many moments it has.
    const int moments = runKilledAt(0, folder);
    const Files made = filesOf(folder + "/out");
    const ShapefileCount madeCount = countOf(out);
    ASSERT_EQ(madeCount.features, 100);
    EXPECT_EQ(madeCount.shapes, 100);
    EXPECT_EQ(madeCount.records, 100);
    EXPECT_FALSE(made.count("result.sbn")) << "the old set's index stayed beside the new set";
    ASSERT_GE(moments, 10);

    int olds = 0, news = 0;
    for (const int at : momentsToKillAt(moments, 20)) {
        SCOPED_TRACE("killed at moment " + std::to_string(at) + " of " + std::to_string(moments));
        writeOld();
        runKilledAt(at, folder);
        const bool isOld = settledIsOld(out, old, made, olds, news);
        const ShapefileCount c = countOf(out);
        EXPECT_EQ(c.features, isOld ? oldCount.features : madeCount.features);
        EXPECT_EQ(c.shapes, c.features);
        EXPECT_EQ(c.records, c.features);
        EXPECT_TRUE(kv::engine::openFeatureClass(out));
    }
    // Killed before the replacement was decided, and after.
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

namespace output_kill {

// The statistics GDAL keeps for band 1 beside the raster (in its .aux.xml),
// and those of its cells: the same for a raster with its own side file.
struct RasterStatistics {
    std::string kept;     // "min max mean", empty without any
    std::string counted;  // from the cells
};

RasterStatistics statisticsOf(const std::string& path)
{
    RasterStatistics s;
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    if (!ds) return s;
    GDALRasterBand* band = ds->GetRasterBand(1);
    const auto item = [&](const char* name) {
        const char* v = band->GetMetadataItem(name);
        return v ? std::string(v) : std::string();
    };
    if (!item("STATISTICS_MINIMUM").empty())
        s.kept = item("STATISTICS_MINIMUM") + " " + item("STATISTICS_MAXIMUM") + " " + item("STATISTICS_MEAN");
    std::vector<double> cells(size_t(ds->GetRasterXSize()) * ds->GetRasterYSize());
    if (band->RasterIO(GF_Read, 0, 0, ds->GetRasterXSize(), ds->GetRasterYSize(), cells.data(), ds->GetRasterXSize(),
                       ds->GetRasterYSize(), GDT_Float64, 0, 0, nullptr) != CE_None)
        return s;
    double lo = cells.front(), hi = cells.front(), sum = 0;
    for (double v : cells) lo = std::min(lo, v), hi = std::max(hi, v), sum += v;
    // As GDAL writes them (%.14g, in any locale).
    const auto text = [](double v) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 14).ptr;
        return std::string(buffer, end);
    };
    s.counted = text(lo) + " " + text(hi) + " " + text(sum / double(cells.size()));
    return s;
}

void computeStatistics(const std::string& path)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    ASSERT_TRUE(ds);
    double lo, hi, mean, deviation;
    ASSERT_EQ(ds->GetRasterBand(1)->ComputeStatistics(FALSE, &lo, &hi, &mean, &deviation, nullptr, nullptr), CE_None);
}

}  // namespace output_kill

TEST(OutputKill, AnExportRasterOverAGeoTiffKilledAtAnyMomentLeavesTheOldOrTheNewRasterWithItsOwnSideFiles)
{
    const auto child = killChild();
    const std::string folder = killFolder(child, "raster-kill");
    kv::test::TestRaster r;
    r.name = "raster-kill-source.tif";
    r.columns = 60, r.rows = 40;
    r.value = [](int, int column, int row) { return double((column * 3 + row) % 200); };
    const std::string source = kv::test::writeTestRaster(r);
    const std::string out = folder + "/out/exported.tif";
    // The old raster: other cells, with its statistics, its world file and
    // its coordinate system beside it.
    const std::string oldPrj = wktOf(32633);
    const std::string mapWkt = wktOf(3857);  // the source's own: nothing is projected
    const auto writeOld = [&] {
        fs::remove_all(folder + "/out");
        fs::create_directories(folder + "/out");
        kv::test::TestRaster o = r;
        o.name = "raster-kill-old.tif";
        o.columns = 30, o.rows = 20;
        o.value = [](int, int column, int) { return double(250 - column); };
        const std::string written = kv::test::writeTestRaster(o);
        fs::copy_file(written, out);
        computeStatistics(out);
        std::ofstream(folder + "/out/exported.prj") << oldPrj;
        std::ofstream(folder + "/out/exported.tfw") << "5\n0\n0\n-5\n100.5\n900.5\n";
    };
    const auto exportOver = [&](const std::function<void()>& moment) {
        RasterExportRequest q;
        q.source = source;
        q.output = out;
        q.left = r.left, q.top = r.top, q.cellWidth = r.cellWidth, q.cellHeight = r.cellHeight;
        q.columns = r.columns, q.rows = r.rows;
        q.mapWkt = mapWkt;
        const RasterExportResult result = RunRasterExport(q, [&](double) {
            moment();
            return true;
        });
        if (!result.ok) ::_exit(2);
        // The new raster's statistics go beside it, as a drawing of it keeps them.
        computeStatistics(out);
    };
    if (child) runAsChild(*child, exportOver);
    fs::remove_all(folder);
    writeOld();
    const Files old = filesOf(folder + "/out");
    ASSERT_TRUE(old.count("exported.tif.aux.xml"));
    const RasterStatistics oldStatistics = statisticsOf(out);
    ASSERT_EQ(oldStatistics.kept, oldStatistics.counted);
    const int moments = runKilledAt(0, folder);
    const Files made = filesOf(folder + "/out");
    const RasterStatistics madeStatistics = statisticsOf(out);
    ASSERT_EQ(madeStatistics.kept, madeStatistics.counted);
    ASSERT_NE(madeStatistics.counted, oldStatistics.counted);
    ASSERT_GE(moments, 5);
    // The finished export's own side files: the map's system, and the grid's
    // six numbers as a reader in any locale takes them.
    ASSERT_EQ(made.count("exported.prj"), 1u) << names(made);
    EXPECT_EQ(made.at("exported.prj"), mapWkt);
    ASSERT_EQ(made.count("exported.tfw"), 1u) << names(made);
    const QStringList lines = QString::fromStdString(made.at("exported.tfw")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << made.at("exported.tfw");
    const double expected[6] = {r.cellWidth, 0, 0, -r.cellHeight, r.left + r.cellWidth / 2, r.top - r.cellHeight / 2};
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        EXPECT_DOUBLE_EQ(QLocale::c().toDouble(lines[i], &ok), expected[i]) << "line " << i + 1;
        EXPECT_TRUE(ok) << lines[i].toStdString();
    }

    int olds = 0, news = 0;
    for (const int at : momentsToKillAt(moments, 12)) {
        SCOPED_TRACE("killed at moment " + std::to_string(at) + " of " + std::to_string(moments));
        writeOld();
        runKilledAt(at, folder);
        EXPECT_EQ(openedAsTheProgramDoes(out), "");
        kv::engine::takeNotesForUser();
        // The export's own files: the statistics a whole run adds after it are left out.
        Files now = filesOf(folder + "/out");
        const RasterStatistics s = statisticsOf(out);
        EXPECT_TRUE(s.kept.empty() || s.kept == s.counted) << "statistics of another raster: " << s.kept << " for " << s.counted;
        const bool isOld = s.counted == oldStatistics.counted;
        EXPECT_TRUE(isOld || s.counted == madeStatistics.counted) << s.counted;
        (isOld ? olds : news)++;
        if (isOld) {
            EXPECT_EQ(now, old) << names(now);
        } else {
            now.erase("exported.tif.aux.xml");
            Files expected = made;
            expected.erase("exported.tif.aux.xml");
            EXPECT_EQ(now, expected) << names(now);
        }
    }
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);
}

TEST(OutputKill, AnExportOfFeaturesOverACsvFileKilledAtAnyMomentOrCancelledLeavesTheOldOrTheNewFile)
{
    const auto child = killChild();
    const std::string folder = killFolder(child, "csv-kill");
    const std::string in = folder + "/in/points.shp";
    const std::string out = folder + "/out/points.csv";
    // The old file: other rows, and its column types beside it.
    const auto writeOld = [&] {
        fs::remove_all(folder + "/out");
        fs::create_directories(folder + "/out");
        std::ofstream(out, std::ios::binary) << "WKT,N,NAME\n\"POINT (1 2)\",1,kept\n\"POINT (3 4)\",2,kept too\n";
        std::ofstream(folder + "/out/points.csvt", std::ios::binary) << "WKT,Integer,String\n";
    };
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    const auto exportOver = [&](const std::function<void()>& moment, const std::atomic<bool>* cancel) {
        layer->setFeatureClass(kv::engine::openFeatureClass(in).get());
        FeatureExportRequest request;
        request.layer = layer.query<IFeatureLayer>().get();
        request.path = QString::fromStdString(out);
        request.count = 400;
        request.tick = moment;
        return ExportLayerFeatures(request, {}, cancel);
    };
    // A whole run must write; a killed one is only killed.
    if (child)
        runAsChild(*child, [&](const std::function<void()>& moment) {
            if (exportOver(moment, nullptr).result != FeatureExportOutcome::Written && child->at == 0) ::_exit(2);
        });
    fs::remove_all(folder);
    fs::create_directories(folder + "/in");
    writePoints(in, 20, 10.0);
    writeOld();
    const Files old = filesOf(folder + "/out");
    const int moments = runKilledAt(0, folder);
    const Files made = filesOf(folder + "/out");
    ASSERT_NE(made, old);
    ASSERT_EQ(std::count(made.at("points.csv").begin(), made.at("points.csv").end(), '\n'), 401);
    ASSERT_GE(moments, 400);

    int olds = 0, news = 0;
    // The first moments, some among the rows, and each of the replacement's at the end.
    std::vector<int> chosen = {1, 2, 3, 4};
    for (int at = 100; at < moments - 10; at += 97) chosen.push_back(at);
    for (int at = moments - 10; at <= moments; ++at) chosen.push_back(at);
    for (const int at : chosen) {
        SCOPED_TRACE("killed at moment " + std::to_string(at) + " of " + std::to_string(moments));
        writeOld();
        runKilledAt(at, folder);
        settledIsOld(out, old, made, olds, news);
    }
    EXPECT_GT(olds, 0);
    EXPECT_GT(news, 0);

    // Cancelled half way, the old file stays as it was.
    writeOld();
    std::atomic<bool> cancel{false};
    int rows = 0;
    EXPECT_EQ(exportOver([&] { if (++rows == 200) cancel = true; }, &cancel).result, FeatureExportOutcome::Cancelled);
    EXPECT_EQ(filesOf(folder + "/out"), old) << names(filesOf(folder + "/out"));
}

TEST(OutputKill, AToolOutputOverAnOlderSetOnAFullDiskIsRefusedWithTheReasonAndTheOldSetStays)
{
    kv::test::SmallDisk disk(2048);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    const std::string folder = kv::test::scratchDir() + "/full-disk-output";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string in = folder + "/points.shp";
    const std::string clip = folder + "/clip.shp";
    writePoints(in, 80, 1.0);
    writeSquare(clip, -1, 100);
    kv::test::TestRaster r;
    r.name = "full-disk-source.tif";
    r.columns = 400, r.rows = 300;
    r.value = [](int, int column, int row) { return double((column * 7 + row * 3) % 251); };
    const std::string raster = kv::test::writeTestRaster(r);

    struct Case {
        const char* name;
        std::string output;
        std::function<void()> writeOld;
        std::function<std::string()> run;  // the failure's words; empty when it was written
        bool saysKept = true;              // the words say the old set was left as it was
    } cases[] = {
        {"Clip over a shapefile", disk.path() + "/clipped.shp", [&] { writePoints(disk.path() + "/clipped.shp", 10, 5.0); },
         [&] {
             auto input = kv::engine::openFeatureClass(in);
             auto clipper = kv::engine::openFeatureClass(clip);
             const GeoOutcome o = ClipFeatures(
                 {{input.get(), nullptr}, {clipper.get(), nullptr}, QString::fromStdString(disk.path() + "/clipped.shp")}, {});
             return o.result == GeoOutcome::Written ? std::string() : o.message.toStdString();
         }},
        {"Buffer over a shapefile", disk.path() + "/buffers.shp", [&] { writePoints(disk.path() + "/buffers.shp", 10, 5.0); },
         [&] {
             auto input = kv::engine::openFeatureClass(in);
             BufferRequest q;
             q.input = input.get();
             q.distance = 0.4;
             q.outputPath = QString::fromStdString(disk.path() + "/buffers.shp");
             const BufferOutcome o = BufferFeatures(q, {}, nullptr);
             return o.result == BufferOutcome::Written ? std::string() : o.message.toStdString();
         },
         false},
        {"Spatial Join over a shapefile", disk.path() + "/joined.shp", [&] { writePoints(disk.path() + "/joined.shp", 10, 5.0); },
         [&] {
             auto input = kv::engine::openFeatureClass(in);
             auto join = kv::engine::openFeatureClass(clip);
             SpatialJoinRequest q;
             q.source = input.get();
             q.join = join.get();
             q.outputPath = QString::fromStdString(disk.path() + "/joined.shp");
             q.threads = 1;
             const SpatialJoinOutcome o = RunSpatialJoin(q, {}, nullptr);
             return o.result == SpatialJoinOutcome::Written ? std::string() : o.message.toStdString();
         }},
        {"Grid Maker over a shapefile", disk.path() + "/grid.shp", [&] { writePoints(disk.path() + "/grid.shp", 10, 5.0); },
         [&] {
             const GridPlan plan = GridByCount(0, 100, 100, 0, 60, 60);
             const GridOutcome o = BuildGridLayer(plan, QString::fromStdString(disk.path() + "/grid.shp"), nullptr, {}, nullptr);
             return o.result == GridOutcome::Written ? std::string() : o.message.toStdString();
         }},
        {"Add XY Data over a shapefile", disk.path() + "/xy.shp", [&] { writePoints(disk.path() + "/xy.shp", 10, 5.0); },
         [&] {
             auto table = kv::engine::openFeatureClass(in);
             XYRequest q;
             q.table = kv::com::query<ITable>(table).get();
             q.xField = table->fields()->find("N");
             q.yField = table->fields()->find("N");
             q.path = QString::fromStdString(disk.path() + "/xy.shp");
             const XYOutcome o = WriteXYPoints(q, {}, nullptr);
             return o.result == XYOutcome::Written ? std::string() : o.message.toStdString();
         }},
        {"Export Raster over a GeoTIFF", disk.path() + "/raster.tif",
         [&] {
             kv::test::TestRaster o = r;
             o.name = "full-disk-old.tif";
             o.columns = 20, o.rows = 10;
             fs::copy_file(kv::test::writeTestRaster(o), disk.path() + "/raster.tif");
             computeStatistics(disk.path() + "/raster.tif");
         },
         [&] {
             RasterExportRequest q;
             q.source = raster;
             q.output = disk.path() + "/raster.tif";
             q.left = r.left, q.top = r.top, q.cellWidth = r.cellWidth, q.cellHeight = r.cellHeight;
             q.columns = r.columns, q.rows = r.rows;
             const RasterExportResult o = RunRasterExport(q, [](double) { return true; });
             return o.ok ? std::string() : o.error;
         }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(disk.path())) fs::remove_all(e.path());
        c.writeOld();
        const Files old = filesOf(disk.path());
        // Room for a few kilobytes of the new set only.
        ASSERT_TRUE(disk.fill());
        fs::resize_file(disk.path() + "/filler", fs::file_size(disk.path() + "/filler") - 16 * 1024);
        const std::string why = c.run();
        fs::remove(disk.path() + "/filler");
        kv::engine::takeNotesForUser();
        EXPECT_FALSE(why.empty()) << "written on a full disk";
        EXPECT_NE(why.find(fs::path(c.output).filename().string()), std::string::npos) << why;
        EXPECT_TRUE(why.find(std::strerror(ENOSPC)) != std::string::npos || why.find("No space left on device") != std::string::npos)
            << why;
        if (c.saysKept) EXPECT_NE(why.find("as it was"), std::string::npos) << why;
        // Named as the user knows the data, never by the save's hidden folder, and in plain words.
        EXPECT_EQ(why.find(".kvsave"), std::string::npos) << why;
        EXPECT_NE(why.find("the disk is full"), std::string::npos) << why;
        EXPECT_EQ(filesOf(disk.path()), old) << names(filesOf(disk.path()));
    }
}

// An Export Raster onto a disk with room for a few pages only: with each room
// from none to the whole new set, the disk fills at the staging folder, at the
// raster, at its world file, at its .prj or at the swap's own record, or the
// export is written.
// A failure names the file and the full disk and leaves the old raster with
// its own side files byte for byte; a success leaves the new raster with the
// side files a roomy disk gets.
TEST(OutputKill, AnExportRasterOnADiskThatFillsAtAnyOfItsFilesKeepsTheOldRasterWithItsOwnSideFiles)
{
    kv::test::SmallDisk disk(1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    kv::test::TestRaster r;
    r.name = "side-files-source.tif";
    r.columns = 120, r.rows = 90;
    r.value = [](int, int column, int row) { return double((column * 5 + row * 11) % 253); };
    const std::string source = kv::test::writeTestRaster(r);
    const std::string mapWkt = wktOf(3857);
    const auto exportInto = [&](const std::string& folder) {
        RasterExportRequest q;
        q.source = source;
        q.output = folder + "/dem.kvr";
        q.left = r.left, q.top = r.top, q.cellWidth = r.cellWidth, q.cellHeight = r.cellHeight;
        q.columns = r.columns, q.rows = r.rows;
        q.mapWkt = mapWkt;
        return RunRasterExport(q, [](double) { return true; });
    };
    // The set a roomy disk gets.
    const std::string roomy = kv::test::scratchDir() + "/side-files-roomy";
    fs::remove_all(roomy);
    fs::create_directories(roomy);
    ASSERT_TRUE(exportInto(roomy).ok);
    const Files made = filesOf(roomy);
    ASSERT_EQ(names(made), "dem.krw dem.kvr dem.prj ");
    size_t pages = 0;
    for (const auto& [name, bytes] : made) pages += (bytes.size() + 4095) / 4096;

    int filledAtSideFile = 0, written = 0;
    for (size_t room = 0; room <= pages + 4; ++room) {
        SCOPED_TRACE("room for " + std::to_string(room) + " pages");
        for (const auto& e : fs::directory_iterator(disk.path())) fs::remove_all(e.path());
        {
            kv::test::TestRaster o = r;
            o.name = "side-files-old.tif";
            o.columns = 12, o.rows = 9;
            fs::copy_file(kv::test::writeTestRaster(o), disk.path() + "/dem.kvr");
            std::ofstream(disk.path() + "/dem.prj") << "PROJCS[\"old\"]";
            std::ofstream(disk.path() + "/dem.krw") << "20\n0\n0\n-20\n10\n990\n";
        }
        const Files old = filesOf(disk.path());
        ASSERT_TRUE(disk.fill());
        fs::resize_file(disk.path() + "/filler", fs::file_size(disk.path() + "/filler") - room * 4096);
        const RasterExportResult result = exportInto(disk.path());
        fs::remove(disk.path() + "/filler");
        kv::engine::recoverInterruptedSaves(disk.path() + "/dem.kvr", kv::engine::dataFormats());
        kv::engine::takeNotesForUser();
        if (result.ok) {
            ++written;
            EXPECT_EQ(filesOf(disk.path()), made) << names(filesOf(disk.path()));
            continue;
        }
        EXPECT_NE(result.error.find("dem.kvr"), std::string::npos) << result.error;
        // The system's words (in the user's language) or the program's own.
        EXPECT_TRUE(result.error.find(std::strerror(ENOSPC)) != std::string::npos ||
                    result.error.find("No space left on device") != std::string::npos)
            << result.error;
        // The export's own steps say the old file stays; the swap's (its
        // staging folder, its record) say which file of the save failed.
        if (result.error.find(" to save ") == std::string::npos)
            EXPECT_NE(result.error.find("as it was"), std::string::npos) << result.error;
        if (result.error.find("world file") != std::string::npos || result.error.find("coordinate system") != std::string::npos)
            ++filledAtSideFile;
        EXPECT_EQ(filesOf(disk.path()), old) << names(filesOf(disk.path()));
    }
    EXPECT_GT(filledAtSideFile, 0) << "the disk never filled at a side file";
    EXPECT_GT(written, 0);
}

// A tool's output named as other data beside it ("roads.shp" beside the KVG
// file "roads.kvg", whose attributes are in "roads.dbf") is refused with the
// file it would take, and that data keeps every file as it was.
TEST(OutputKill, AnOutputThatWouldTakeAFileOfOtherDataOfItsNameIsRefused)
{
    const std::string folder = kv::test::scratchDir() + "/namesake-output";
    fs::remove_all(folder);
    fs::create_directories(folder + "/in");
    fs::create_directories(folder + "/out");
    const std::string in = folder + "/in/points.shp";
    const std::string clip = folder + "/in/clip.shp";
    writePoints(in, 10, 1.0);
    writeSquare(clip, -1, 100);
    const auto clipTo = [&](const std::string& out) {
        auto input = kv::engine::openFeatureClass(in);
        auto clipper = kv::engine::openFeatureClass(clip);
        return ClipFeatures({{input.get(), nullptr}, {clipper.get(), nullptr}, QString::fromStdString(out)}, {});
    };
    const GeoOutcome first = clipTo(folder + "/out/roads.kvg");
    ASSERT_EQ(first.result, GeoOutcome::Written) << first.message.toStdString();
    const Files kvg = filesOf(folder + "/out");
    ASSERT_TRUE(kvg.count("roads.dbf")) << names(kvg);
    const GeoOutcome second = clipTo(folder + "/out/roads.shp");
    EXPECT_NE(second.result, GeoOutcome::Written);
    const std::string why = second.message.toStdString();
    EXPECT_NE(why.find("roads.dbf"), std::string::npos) << why;
    EXPECT_NE(why.find("choose another name"), std::string::npos) << why;
    EXPECT_EQ(filesOf(folder + "/out"), kvg) << names(filesOf(folder + "/out"));
}

// A KVG output named as a raster beside it ("roads.kvg" beside "roads.tif",
// whose system is in "roads.prj") would replace or remove the raster's
// system file: it is refused with that file named, and the raster keeps its
// files, whether the output has a system of its own or not.
TEST(OutputKill, AKvgOutputNamedAsARasterBesideItLeavesTheRastersSystemFile)
{
    kv::engine::ensureGdal();
    const std::string folder = kv::test::scratchDir() + "/namesake-raster";
    fs::remove_all(folder);
    fs::create_directories(folder + "/in");
    const std::string clip = folder + "/in/clip.shp";
    writeSquare(clip, -1, 100);
    for (const bool withSystem : {true, false}) {
        SCOPED_TRACE(withSystem ? "an output with a system" : "an output without one");
        const std::string out = folder + (withSystem ? "/with" : "/without");
        fs::create_directories(out);
        kv::test::TestRaster r;
        r.name = withSystem ? "namesake-with.tif" : "namesake-without.tif";
        fs::copy_file(kv::test::writeTestRaster(r), out + "/roads.tif");
        std::ofstream(out + "/roads.prj") << "PROJCS[\"the raster's own\"]";
        const Files before = filesOf(out);
        const std::string in = folder + "/in/points" + (withSystem ? "1" : "2") + ".shp";
        writePoints(in, 10, 1.0);
        if (!withSystem) fs::remove(fs::path(in).replace_extension(".prj"));
        auto input = kv::engine::openFeatureClass(in);
        auto clipper = kv::engine::openFeatureClass(clip);
        const GeoOutcome result =
            ClipFeatures({{input.get(), nullptr}, {clipper.get(), nullptr}, QString::fromStdString(out + "/roads.kvg")}, {});
        EXPECT_NE(result.result, GeoOutcome::Written);
        const std::string why = result.message.toStdString();
        EXPECT_NE(why.find("roads.prj"), std::string::npos) << why;
        EXPECT_EQ(filesOf(out), before) << names(filesOf(out));
        EXPECT_EQ(kv::test::readAll(out + "/roads.prj"), QByteArray("PROJCS[\"the raster's own\"]"));
    }
}

namespace output_kill {

// A map picture over an older one of its name, placed by a world file and a
// .prj: the old set is a picture of other bytes with its own side files.
struct PictureOver {
    std::string folder, name, world;

    std::string path() const { return folder + "/" + name; }
    void writeOld() const
    {
        std::ofstream(path(), std::ios::binary) << "an older picture";
        std::ofstream(folder + "/map.prj") << "PROJCS[\"old\"]";
        std::ofstream(folder + "/" + world) << "20\n0\n0\n-20\n10\n990\n";
    }
    kv::engine::PictureResult write(const kv::engine::PictureProgress& progress = {}) const
    {
        kv::engine::PictureSource s;
        s.pixels = QSize(120, 80);
        s.draw = [](QPainter& p, double, ICancelTracker*) {
            p.fillRect(QRect(0, 0, 120, 80), QColor(30, 120, 200));
            p.setPen(QPen(Qt::black, 3));
            p.drawLine(0, 80, 120, 0);
        };
        s.georeferenced = true;
        s.geoTransform = {1000, 2, 0, 600, 0, -2};
        s.spatialReference = kv::engine::spatialReferenceFromText("EPSG:32631");
        kv::engine::PictureRequest r{path()};
        r.worldFile = true;
        // Four strips of 20 rows (each drawn into 32-bit pixels with its
        // overlap above and below): a moment after the first strip, between
        // strips and after the last, as in a picture of any height. Strips of
        // two rows would only repeat the moment between strips many times over.
        r.stripBytes = int64_t(4) * 120 * (20 + 2 * kv::engine::StripOverlap(r.dpi));
        return kv::engine::ExportPicture(r, s, progress);
    }
};

const PictureOver kPictures[] = {
    {"", "map.png", "map.pgw"},  // deflated as the rows come
    {"", "map.tif", "map.tfw"},  // written in place
    {"", "map.jpg", "map.jgw"},  // encoded from a staging picture
};

// A finished export's set: the picture at its size, the world file's six
// numbers as a reader in any locale takes them, the map's system.
void expectWholePictureSet(const PictureOver& c, const Files& made)
{
    ASSERT_EQ(made.size(), 3u) << names(made);
    ASSERT_TRUE(made.count(c.name) && made.count(c.world) && made.count("map.prj")) << names(made);
    {
        kv::engine::ensureGdal();
        kv::engine::GdalDatasetPtr back(GDALDataset::Open(c.path().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetRasterXSize(), 120);
        EXPECT_EQ(back->GetRasterYSize(), 80);
    }
    const std::string& world = made.at(c.world);
    const double expected[6] = {2, 0, 0, -2, 1001, 599};
    size_t at = 0;
    for (double value : expected) {
        const size_t end = world.find('\n', at);
        ASSERT_NE(end, std::string::npos) << world;
        double read = 0;
        const auto [stop, ec] = std::from_chars(world.data() + at, world.data() + end, read);
        EXPECT_TRUE(ec == std::errc() && stop == world.data() + end) << world;
        EXPECT_DOUBLE_EQ(read, value) << world;
        at = end + 1;
    }
    EXPECT_EQ(at, world.size()) << world;
    const auto system = kv::engine::spatialReferenceFromText("EPSG:32631");
    EXPECT_EQ(made.at("map.prj"), system->esriWkt());
}

}  // namespace output_kill

TEST(OutputKill, AMapPictureOverAnOlderOneKilledAtAnyMomentLeavesTheOldOrTheNewPictureWithItsOwnSideFiles)
{
    const auto child = killChild();
    for (PictureOver c : kPictures) {
        if (child && child->extra != c.name) continue;
        SCOPED_TRACE(c.name);
        c.folder = killFolder(child, "picture-kill");
        const auto writeOld = [&] {
            fs::remove_all(c.folder);
            fs::create_directories(c.folder);
            c.writeOld();
        };
        const auto exportOver = [&](const std::function<void()>& moment) {
            if (!c.write([&](int, int) { moment(); }).written) ::_exit(2);
        };
        if (child) runAsChild(*child, exportOver);
        writeOld();
        const Files old = filesOf(c.folder);
        const int moments = runKilledAt(0, c.folder, c.name);
        const Files made = filesOf(c.folder);
        expectWholePictureSet(c, made);
        ASSERT_GE(moments, 6);
        int olds = 0, news = 0;
        for (int at = 1; at <= moments; ++at) {
            SCOPED_TRACE("killed at moment " + std::to_string(at) + " of " + std::to_string(moments));
            writeOld();
            runKilledAt(at, c.folder, c.name);
            settledIsOld(c.path(), old, made, olds, news);
        }
        EXPECT_GT(olds, 0);
        EXPECT_GT(news, 0);
    }
}

TEST(OutputKill, AMapPictureOnADiskThatFillsAtAnyOfItsFilesKeepsTheOldPictureWithItsOwnSideFiles)
{
    kv::test::SmallDisk disk(1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    // A JPEG's staging picture goes before its side files are written: the
    // room it leaves takes them, so only the others fill at a side file.
    int filledAtSideFile = 0;
    for (PictureOver c : kPictures) {
        SCOPED_TRACE(c.name);
        // The set a roomy disk gets.
        c.folder = kv::test::scratchDir() + "/picture-roomy";
        fs::remove_all(c.folder);
        fs::create_directories(c.folder);
        ASSERT_TRUE(c.write().written);
        const Files made = filesOf(c.folder);
        expectWholePictureSet(c, made);
        size_t pages = 0;
        for (const auto& [name, bytes] : made) pages += (bytes.size() + 4095) / 4096;

        c.folder = disk.path();
        int written = 0;
        // Room for the set, its folders and a JPEG's staging picture (120 x 80 x 3 bytes).
        for (size_t room = 0; room <= pages + 12; ++room) {
            SCOPED_TRACE("room for " + std::to_string(room) + " pages");
            for (const auto& e : fs::directory_iterator(disk.path())) fs::remove_all(e.path());
            c.writeOld();
            const Files old = filesOf(disk.path());
            ASSERT_TRUE(disk.fill());
            fs::resize_file(disk.path() + "/filler", fs::file_size(disk.path() + "/filler") - room * 4096);
            const kv::engine::PictureResult result = c.write();
            fs::remove(disk.path() + "/filler");
            kv::engine::recoverInterruptedSaves(c.path(), kv::engine::dataFormats());
            kv::engine::takeNotesForUser();
            if (result.written) {
                ++written;
                EXPECT_EQ(filesOf(disk.path()), made) << names(filesOf(disk.path()));
                continue;
            }
            EXPECT_NE(result.message.find(disk.path() + "/map."), std::string::npos) << result.message;
            // The system's words, or the JPEG library's own.
            EXPECT_TRUE(result.message.find(std::strerror(ENOSPC)) != std::string::npos ||
                        result.message.find("No space left on device") != std::string::npos ||
                        result.message.find("out of disk space") != std::string::npos)
                << result.message;
            if (result.message.find(c.world) != std::string::npos || result.message.find("map.prj") != std::string::npos)
                ++filledAtSideFile;
            EXPECT_EQ(filesOf(disk.path()), old) << names(filesOf(disk.path()));
        }
        EXPECT_GT(written, 0);
    }
    EXPECT_GT(filledAtSideFile, 0) << "the disk never filled at a side file";
}
