// Pictures written by the export engine, checked with the tools that read
// them (gdalinfo, xmllint, rsvg-convert, pdfinfo, emf2svg-conv).
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <atomic>
#include <chrono>
#include <gdal.h>
#include <thread>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "engine/formats/DataFormats.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/display/CancelTracker.h"
#include "engine/geometry/SpatialReferences.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/mapexport/MapExport.h"
#include "engine/mapexport/PictureSources.h"
#include "engine/mapexport/PicturePixels.h"
#include "engine/mapexport/StagedRaster.h"
#include "engine/mapexport/StripPlan.h"
#include "engine/mapexport/WorldFile.h"
#include "tests/engine/mapexport/ToolRun.h"
#include "tests/support/OwnTempFolder.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace kv::engine;

// A picture with shapes and text that cross every strip edge.
PictureSource testSource(QSize pixels, bool antialiasing = false, bool longLine = true)
{
    PictureSource s;
    s.pixels = pixels;
    s.antialiasing = antialiasing;
    s.draw = [pixels, longLine](QPainter& p, double, ICancelTracker*) {
        p.setPen(QPen(Qt::darkBlue, 7));
        p.setBrush(QColor(200, 60, 40));
        // A star: straight edges at every slope.
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double a = i * 3.14159265358979 / 5, r = (i % 2 ? 0.2 : 0.48) * pixels.height();
            star << QPointF(pixels.width() / 2.0 + r * 1.5 * std::cos(a), pixels.height() / 2.0 + r * std::sin(a));
        }
        p.drawPolygon(star);
        if (longLine) p.drawLine(0, pixels.height(), pixels.width(), 0);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(pixels.height() / 5);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, pixels.width(), pixels.height()), Qt::AlignCenter, QStringLiteral("Kestrava"));
    };
    return s;
}

using kv::test::runTool;
using kv::test::ToolRun;

// One scratch folder for the program's pictures.
std::string scratch(const std::string& name)
{
    static const std::string folder = kv::test::scratchDir();
    return folder + "/" + name;
}

// Every file under folder, with its path inside it.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << it.next().mid(folder.size());
    return files;
}

// Files in folder whose names start with stem (the picture and anything
// left beside it).
QStringList leftBeside(const std::string& folder, const QString& stem)
{
    return QDir(QString::fromStdString(folder)).entryList({stem + "*"}, QDir::Files | QDir::Hidden);
}

TEST(MapExport, PixelSizesFollowTheResolution)
{
    struct Case {
        QSize got, want;
    } cases[] = {
        {ViewPixelSize(QRect(0, 0, 800, 600), 96), {800, 600}},
        {ViewPixelSize(QRect(0, 0, 800, 600), 300), {2500, 1875}},
        {ViewPixelSize(QRect(0, 0, 801, 3), 150), {1252, 5}},  // 1251.56 and 4.69 round up
        {PagePixelSize(210, 297, 300), {2480, 3508}},
        {PagePixelSize(420, 297, 100), {1654, 1169}},
        {PagePixelSize(210, 297, 1), {8, 12}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(MapExport, APictureLargerThanTheProgramMakesIsRefusedInWords)
{
    // Sizes beyond what an int holds are kept just over the limit, not wrapped round.
    EXPECT_EQ(PagePixelSize(6e8, 297, 96), QSize(kMaxPictureSide + 1, 1123));
    EXPECT_EQ(ViewPixelSize(QRect(0, 0, 2000000000, 600), 9600), QSize(kMaxPictureSide + 1, 60000));
    auto page = kv::com::make<GraphicsLayer>();
    struct Case {
        const char* what;
        PictureSource source;
    } cases[] = {
        {"a page 600 km wide", PagePictureSource(page.get(), 6e8, 297, 96)},
        {"an A4 page at two million dots per inch", PagePictureSource(page.get(), 210, 297, 2000000)},
        {"a picture just over the limit", testSource(QSize(100, kMaxPictureSide + 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch("too-large.pdf");
        const PictureResult r = ExportPicture(PictureRequest{path}, c.source);
        EXPECT_FALSE(r.written);
        EXPECT_NE(r.message.find("larger than the largest the program makes"), std::string::npos) << r.message;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    }
}

TEST(MapExport, StripsHoldAtMostTheStripBytes)
{
    struct Case {
        int w, h;
        int64_t bytes;
        StripPlan want;
        int bytesPerPixel = 3, overlap = 0;
    } cases[] = {
        {2480, 3508, kExportStripBytes, {3508, 1}},
        // 100663296 / 18000 = 5592 rows fit: two strips of 3000.
        {6000, 6000, kExportStripBytes, {3000, 2}},
        {100, 10, 3000, {10, 1}},
        {100, 25, 900, {3, 9}},  // 3 rows fit: nine strips, the last of one row
        {100000, 7, 10, {2, 4}},  // never fewer than 2 rows
        {10, 40000, kExportStripBytes, {20000, 2}},  // never more rows than Qt paints
        // 32-bit strip images: 100663296 / 24000 = 4194 rows, less 2 x 60 of overlap.
        {6000, 6000, kExportStripBytes, {3000, 2}, 4, 60},
        {6000, 9000, kExportStripBytes, {3000, 3}, 4, 60},
        {6000, 8000, kExportStripBytes, {4000, 2}, 4, 60},  // 4074 own rows fit: 2 strips
        {100, 25, 4000, {5, 5}, 4, 2},  // 10 rows fit, 6 of them the strip's own: 5 strips of 5
        {10, 40000, kExportStripBytes, {20000, 2}, 4, 1000},  // with the overlap at most Qt's 32767 rows
    };
    for (const Case& c : cases) {
        const StripPlan p = PlanStrips(c.w, c.h, c.bytes, c.bytesPerPixel, c.overlap);
        EXPECT_EQ(p.rows, c.want.rows) << c.w << "x" << c.h;
        EXPECT_EQ(p.count, c.want.count) << c.w << "x" << c.h;
        EXPECT_GE(int64_t(p.rows) * p.count, c.h);
    }
}

TEST(MapExport, PicturesInStripsEqualOneStrip)
{
    // Each strip is drawn with rows above and below it that are not kept, so
    // shapes are cut only there. A wide line crossing many strips is still
    // cut by each strip image before it is rasterised, which may move its
    // pixels: the shapes without it are the one strip exactly; with it and
    // antialiasing, glyphs and edges differ by a few levels of 255 at most
    // (strips moved by a row would differ by up to 255 along every edge).
    const QSize size(301, 203);
    struct Case {
        bool antialiasing, longLine;
        int worst;
    } cases[] = {{false, false, 0}, {true, false, 0}, {true, true, 3}};
    for (const Case& c : cases) {
        PictureRequest whole{scratch("whole.png")};
        PictureRequest strips{scratch("strips.png")};
        strips.stripBytes = 4 * 301 * (17 + 2 * StripOverlap(96));  // 17 rows a strip, 12 strips
        int steps = 0;
        ASSERT_TRUE(ExportPicture(whole, testSource(size, c.antialiasing, c.longLine)).written);
        ASSERT_TRUE(
            ExportPicture(strips, testSource(size, c.antialiasing, c.longLine), [&](int, int total) { steps = total; }).written);
        EXPECT_EQ(steps, 12);
        const QImage a(QString::fromStdString(whole.path)), b(QString::fromStdString(strips.path));
        ASSERT_EQ(a.size(), size);
        ASSERT_EQ(b.size(), size);
        int worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q))});
            }
        EXPECT_LE(worst, c.worst) << "antialiasing " << c.antialiasing << ", long line " << c.longLine;
    }
}

TEST(MapExport, APngCarriesItsResolution)
{
    // Small pictures are encoded from memory, large ones from a file beside;
    // true colour and a palette. Each keeps its pixels (as a bitmap of the
    // same drawing has them) and says its dots per metre once.
    struct Case {
        const char* name;
        int bits;
        int64_t stripBytes;
    } cases[] = {{"r300.png", 24, kExportStripBytes}, {"r300s.png", 24, 4 * 301 * 40}, {"r300p.png", 8, kExportStripBytes}};
    const std::string folder = kv::test::scratchDir();
    for (const Case& c : cases) {
        const QSize size(301, 203);
        PictureRequest png{folder + "/" + c.name};
        png.dpi = 300;
        png.bitsPerPixel = c.bits;
        png.stripBytes = c.stripBytes;
        ASSERT_TRUE(ExportPicture(png, testSource(size)).written) << c.name;
        PictureRequest bmp{folder + "/" + c.name + ".bmp"};
        bmp.dpi = 300;
        bmp.bitsPerPixel = c.bits;
        bmp.stripBytes = c.stripBytes;
        ASSERT_TRUE(ExportPicture(bmp, testSource(size)).written) << c.name;

        const QImage picture(QString::fromStdString(png.path));
        ASSERT_FALSE(picture.isNull()) << c.name;
        EXPECT_EQ(picture.dotsPerMeterX(), 11811) << c.name << ": 300 dots per inch";
        EXPECT_EQ(picture.dotsPerMeterY(), 11811) << c.name;
        EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB32),
                  QImage(QString::fromStdString(bmp.path)).convertToFormat(QImage::Format_RGB32))
            << c.name;
        QFile file(QString::fromStdString(png.path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll().count("pHYs"), 1) << c.name;
        EXPECT_EQ(leftBeside(folder, QString::fromLatin1(c.name) + QStringLiteral(".")),
                  QStringList{QString::fromLatin1(c.name) + QStringLiteral(".bmp")})
            << c.name << ": no temporary file stays beside it";
    }
}

TEST(MapExport, WorldFilePlacesThePictureWhereTheMapIs)
{
    // 1000 x 500 pixels over x 1000..2000, y 100..600.
    PictureSource s = testSource({1000, 500});
    s.georeferenced = true;
    s.geoTransform = {1000, 1, 0, 600, 0, -1};
    s.spatialReference = kv::engine::spatialReferenceFromText("EPSG:32631");
    PictureRequest r{scratch("placed.png")};
    r.worldFile = true;
    ASSERT_TRUE(ExportPicture(r, s).written);
    QFile world(QString::fromStdString(scratch("placed.pgw")));
    ASSERT_TRUE(world.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(world.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("1.00000000000000000000"));
    EXPECT_EQ(lines[3], QStringLiteral("-1.00000000000000000000"));
    EXPECT_EQ(lines[4], QStringLiteral("1000.500000000000"));
    EXPECT_EQ(lines[5], QStringLiteral("599.500000000000"));

    const ToolRun info = runTool(QStringLiteral("gdalinfo"), {QStringLiteral("-json"), QString::fromStdString(r.path)});
    ASSERT_EQ(info.code, 0) << info.out.toStdString();
    const QJsonObject corners = QJsonDocument::fromJson(info.out.toUtf8()).object()["cornerCoordinates"].toObject();
    const QJsonArray ul = corners["upperLeft"].toArray(), lr = corners["lowerRight"].toArray();
    EXPECT_NEAR(ul[0].toDouble(), 1000, 0.5);
    EXPECT_NEAR(ul[1].toDouble(), 600, 0.5);
    EXPECT_NEAR(lr[0].toDouble(), 2000, 0.5);
    EXPECT_NEAR(lr[1].toDouble(), 100, 0.5);
    QFile prj(QString::fromStdString(scratch("placed.prj")));
    ASSERT_TRUE(prj.open(QIODevice::ReadOnly));
    EXPECT_TRUE(prj.readAll().contains("UTM_Zone_31N"));

    // A TIFF carries the same coordinate system itself.
    PictureRequest tif{scratch("placed.tif")};
    tif.worldFile = true;
    ASSERT_TRUE(ExportPicture(tif, s).written);
    const ToolRun tifInfo = runTool(QStringLiteral("gdalinfo"), {QStringLiteral("-json"), QString::fromStdString(tif.path)});
    ASSERT_EQ(tifInfo.code, 0) << tifInfo.out.toStdString();
    const QString tifWkt =
        QJsonDocument::fromJson(tifInfo.out.toUtf8()).object()["coordinateSystem"].toObject()["wkt"].toString();
    EXPECT_TRUE(tifWkt.contains(QStringLiteral("UTM zone 31N")) || tifWkt.contains(QStringLiteral("UTM_Zone_31N")))
        << tifWkt.toStdString();
    EXPECT_TRUE(tifWkt.contains(QStringLiteral("32631")) || tifWkt.contains(QStringLiteral("Transverse_Mercator")) ||
                tifWkt.contains(QStringLiteral("Transverse Mercator")))
        << tifWkt.toStdString();
}

TEST(MapExport, AWorldFileThatReadsBackOtherwiseKeepsTheOldPicture)
{
    // The world file is read back from the staging folder before the set
    // takes the old one's place: each of its six numbers read otherwise
    // (as a writer that dropped a digit would leave it) fails the export,
    // naming the file, and the old picture and world file stay.
    kv::engine::ensureGdal();
    const std::string folder = kv::test::scratchDir() + "/world";
    std::filesystem::create_directories(folder);
    const std::string picture = folder + "/placed.tif", world = folder + "/placed.tfw";
    for (const std::string& old : {picture, world}) {
        QFile f(QString::fromStdString(old));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const std::array<double, 6> transform = {1000, 2.5, 0, 600, 0, -2.5};
    // Writes a picture of 4 by 3 pixels with its world file into the staging
    // folder, then has line `spoilt` (0-5, none: -1) of the world file read
    // one more than was written, and puts the set in place.
    auto exportWith = [&](int spoilt, std::string& error) {
        StagedRaster staged;
        if (!staged.make(picture, error)) return false;
        {
            const GDALDatasetUniquePtr out(GDALDataset::FromHandle(
                GDALCreate(kv::engine::gdalDriverNamed("GTiff"), staged.path().c_str(), 4, 3, 1, GDT_Byte, nullptr)));
            EXPECT_TRUE(out);
            if (!out) return false;
        }
        if (!staged.writeSideFiles(transform, "", error)) return false;
        if (spoilt >= 0) {
            QFile file(QString::fromStdString(staged.besideOf(world)));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            QList<QByteArray> lines = file.readAll().split('\n');
            file.close();
            EXPECT_EQ(lines.size(), 7);  // six numbers, each ended
            double value = 0;
            const QByteArray& line = lines[spoilt];
            std::from_chars(line.constData(), line.constData() + line.size(), value);
            char text[64];
            const auto end = std::to_chars(text, text + sizeof text, value + 1, std::chars_format::fixed, 12).ptr;
            lines[spoilt] = QByteArray(text, int(end - text));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(lines.join('\n'));
        }
        return staged.putInPlace(error, 4, 3);
    };
    for (int line = 0; line < 6; ++line) {
        SCOPED_TRACE(line + 1);
        std::string error;
        EXPECT_FALSE(exportWith(line, error));
        EXPECT_NE(error.find("placed.tfw does not hold what was written"), std::string::npos) << error;
        EXPECT_NE(error.find("The old file was left as it was."), std::string::npos) << error;
        for (const std::string& old : {picture, world}) {
            QFile f(QString::fromStdString(old));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("old")) << old;
        }
        EXPECT_EQ(leftBeside(folder, QStringLiteral("")), (QStringList{"placed.tfw", "placed.tif"}));
    }
    // Read back as written, the set replaces the old one.
    std::string error;
    ASSERT_TRUE(exportWith(-1, error)) << error;
    QFile written(QString::fromStdString(world));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray::fromStdString(WorldFileText(transform)));
}

TEST(MapExport, EveryFormatIsReadBackByItsTools)
{
    struct Case {
        const char* name;
        QString program;
        QStringList args;  // %1 = the file
        const char* expect;  // in the tool's output
    } cases[] = {
        {"p.png", "gdalinfo", {"%1"}, "Driver: PNG"},
        {"p.jpg", "gdalinfo", {"%1"}, "Driver: JPEG"},
        {"p.jpeg", "gdalinfo", {"%1"}, "Driver: JPEG"},
        {"p.tif", "gdalinfo", {"%1"}, "Driver: GTiff"},
        {"p.tiff", "gdalinfo", {"%1"}, "Driver: GTiff"},
        {"p.bmp", "gdalinfo", {"%1"}, "Driver: BMP"},
        {"p.gif", "gdalinfo", {"%1"}, "Driver: GIF"},
        {"p.svg", "xmllint", {"--noout", "%1"}, ""},
        {"p.svg", "rsvg-convert", {"-o", "%1.png", "%1"}, ""},
        {"p.pdf", "pdfinfo", {"%1"}, "Page size:       255 x 170 pts"},
        {"p.emf", "emf2svg-conv", {"-i", "%1", "-o", "%1.svg"}, ""},
    };
    for (const Case& c : cases) {
        PictureRequest r{scratch(c.name)};
        r.dpi = 72;  // 255 x 170 points
        const PictureResult result = ExportPicture(r, testSource({255, 170}));
        ASSERT_TRUE(result.written) << c.name << ": " << result.message;
        QStringList args;
        for (const QString& a : c.args) args << QString(a).replace(QStringLiteral("%1"), QString::fromStdString(r.path));
        const ToolRun tool = runTool(c.program, args);
        EXPECT_EQ(tool.code, 0) << c.name << ": " << tool.out.toStdString();
        EXPECT_NE(tool.out.indexOf(QString::fromLatin1(c.expect)), -1) << c.name << ": " << tool.out.toStdString();
    }
    // The metafile converts to an SVG; the SVG shows 255 x 170 pixels of 72
    // dots per inch at 96.
    const ToolRun svg = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QString::fromStdString(scratch("p.emf.svg"))});
    EXPECT_EQ(svg.code, 0) << svg.out.toStdString();
    EXPECT_EQ(QImage(QString::fromStdString(scratch("p.svg.png"))).size(), QSize(340, 227));
}

TEST(MapExport, ColoursGreysAndPalettesAsAsked)
{
    PictureSource red;
    red.pixels = {8, 4};
    red.draw = [](QPainter& p, double, ICancelTracker*) { p.fillRect(0, 0, 8, 4, QColor(255, 0, 0)); };
    struct Case {
        const char* name;
        int bits;
        bool grey;
        int compression;
        const char* expect;  // in gdalinfo's report
        QRgb pixel;          // read back
    } cases[] = {
        {"g.png", 24, true, -1, "Band 3", qRgb(76, 76, 76)},  // 306 x 255 >> 10
        {"g8.jpg", 8, true, -1, "ColorInterp=Gray", qRgb(76, 76, 76)},
        {"p8.png", 8, false, -1, "Color Table", qRgb(255, 0, 0)},
        {"p4.tif", 4, false, 1, "COMPRESSION=LZW", qRgb(255, 0, 0)},
        {"p1.png", 1, false, -1, "NBITS=1", qRgb(0, 0, 0)},
        {"d.tif", 24, false, 4, "COMPRESSION=DEFLATE", qRgb(255, 0, 0)},
        {"j.tif", 24, false, 2, "COMPRESSION=JPEG", qRgb(254, 0, 0)},
        {"m.gif", 1, true, -1, "Color Table", qRgb(0, 0, 0)},
        {"p8.bmp", 8, false, -1, "Color Table", qRgb(255, 0, 0)},
        {"p4.bmp", 4, false, -1, "Color Table", qRgb(255, 0, 0)},
        {"m1.bmp", 1, false, -1, "Color Table", qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        PictureRequest r{scratch(c.name)};
        r.bitsPerPixel = c.bits;
        r.grayscale = c.grey;
        r.compression = c.compression;
        const PictureResult result = ExportPicture(r, red);
        ASSERT_TRUE(result.written) << c.name << ": " << result.message;
        const ToolRun info = runTool(QStringLiteral("gdalinfo"), {QString::fromStdString(r.path)});
        EXPECT_NE(info.out.indexOf(QString::fromLatin1(c.expect)), -1) << c.name << ": " << info.out.toStdString();
        // Compressed JPEG colours may be off by a little.
        const QImage back(QString::fromStdString(r.path));
        if (back.isNull()) continue;  // Qt reads no 4-bit TIFF
        const QRgb got = back.pixel(3, 2);
        EXPECT_LE(std::abs(qRed(got) - qRed(c.pixel)) + std::abs(qGreen(got) - qGreen(c.pixel)) +
                      std::abs(qBlue(got) - qBlue(c.pixel)),
                  6)
            << c.name << " " << std::hex << got;
    }
}

TEST(MapExport, BitmapsOfFourAndOneBitsArePackedStripByStrip)
{
    const QSize size(301, 203);
    PictureRequest colour{scratch("colour.png")};
    // Without the long line, which strips may move by a pixel.
    ASSERT_TRUE(ExportPicture(colour, testSource(size, false, false)).written);
    const QImage drawn = QImage(QString::fromStdString(colour.path)).convertToFormat(QImage::Format_RGB32);
    for (int bits : {4, 1}) {
        SCOPED_TRACE(bits);
        PictureRequest r{scratch("packed" + std::to_string(bits) + ".bmp")};
        r.bitsPerPixel = bits;
        r.stripBytes = 4 * 301 * (17 + 2 * StripOverlap(96));
        ASSERT_TRUE(ExportPicture(r, testSource(size, false, false)).written);
        QFile file(QString::fromStdString(r.path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        auto le = [&](int at, int n) {
            uint32_t v = 0;
            for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[at + i]);
            return v;
        };
        const uint32_t colours = 1u << bits, stride = ((301 * bits + 31) / 32) * 4;
        EXPECT_EQ(bytes.left(2), QByteArray("BM"));
        EXPECT_EQ(le(2, 4), uint32_t(bytes.size()));
        EXPECT_EQ(uint32_t(bytes.size()), 14 + 40 + 4 * colours + stride * 203);
        EXPECT_EQ(le(10, 4), 14 + 40 + 4 * colours);
        EXPECT_EQ(le(14, 4), 40u);
        EXPECT_EQ(le(18, 4), 301u);
        EXPECT_EQ(le(22, 4), 203u);
        EXPECT_EQ(le(28, 2), uint32_t(bits));
        EXPECT_EQ(le(46, 4), colours);
        // Read back, every pixel is the palette colour of the drawn one.
        const QImage back(QString::fromStdString(r.path));
        ASSERT_EQ(back.size(), size);
        EXPECT_EQ(back.colorCount(), int(colours));
        const PicturePixels pixels(bits, false, true);
        std::vector<uint8_t> index(301);
        int wrong = 0;
        for (int y = 0; y < 203; ++y) {
            pixels.convert(reinterpret_cast<const QRgb*>(drawn.constScanLine(y)), 301, index.data());
            for (int x = 0; x < 301; ++x) wrong += (back.pixel(x, y) & 0xFFFFFF) != (pixels.palette()[index[x]] & 0xFFFFFF);
        }
        EXPECT_EQ(wrong, 0);
        const ToolRun info = runTool(QStringLiteral("gdalinfo"), {QString::fromStdString(r.path)});
        EXPECT_NE(info.out.indexOf(QStringLiteral("Size is 301, 203")), -1) << info.out.toStdString();
    }
}

TEST(MapExport, EncodedPicturesWaitBesideTheFile)
{
    // A JPEG larger than a strip is gathered in a temporary file before it is
    // encoded: in the staging folder beside the picture, never in the
    // temporary folder (which may be memory). A PNG is deflated as its strips
    // come: only the unfinished picture itself waits there, never a staging
    // copy of its pixels.
    struct Case {
        const char* name;
        bool staged;
    } cases[] = {{"large.jpg", true}, {"large.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = kv::test::scratchDir() + "/staged";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        const QString name = QString::fromLatin1(c.name);
        // The temporary folder and the program's own are this test's alone:
        // whatever appears in them, the export made.
        const kv::test::OwnTempFolder temporary;
        PictureRequest r{folder + "/" + c.name};
        r.stripBytes = 4 * 300 * (40 + 2 * StripOverlap(96));
        QStringList seen, seenInTemp;
        int steps = 0;
        const PictureResult result = ExportPicture(r, testSource({300, 200}), [&](int, int) {
            ++steps;
            for (QDirIterator it(QString::fromStdString(folder), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                 it.hasNext();)
                seen << it.next().mid(int(folder.size()));
            seenInTemp << filesUnder(temporary.path()) << filesUnder(temporary.home());
        });
        ASSERT_TRUE(result.written) << result.message;
        EXPECT_EQ(steps, 5);
        EXPECT_TRUE(seenInTemp.isEmpty()) << seenInTemp.join(' ').toStdString();
        EXPECT_EQ(seen.filter(QRegularExpression(QStringLiteral("^/\\.kvsave-[^/]+/\\.") + name + QStringLiteral("\\.tif$"))).size(),
                  c.staged ? steps : 0)
            << seen.join(' ').toStdString();
        // The JPEG itself is encoded once every strip is in.
        EXPECT_EQ(seen.filter(QRegularExpression(QStringLiteral("^/\\.kvsave-[^/]+/") + name + QStringLiteral("$"))).size(),
                  c.staged ? 0 : steps)
            << seen.join(' ').toStdString();
        EXPECT_EQ(leftBeside(folder, QStringLiteral("")), QStringList{name});
        EXPECT_EQ(QImage(QString::fromStdString(r.path)).size(), QSize(300, 200));
    }
}

TEST(MapExport, GdalsBlockCacheHoldsAPieceOfAStripNotTheStrip)
{
    // Strips of 1000 rows of 3000 pixels (9 MB of 3-byte pixels each): the
    // cache, looked at all the while by a thread aside, never holds a third
    // of one, whether the rows go straight into the file or wait in a
    // staging file for the encoder.
    const QSize pixels(3000, 4000);
    const int64_t stripRowBytes = int64_t(pixels.width()) * 3 * 1000;
    for (const char* ending : {"tif", "jpg"}) {
        SCOPED_TRACE(ending);
        PictureRequest r{scratch(std::string("cached.") + ending)};
        r.stripBytes = int64_t(pixels.width()) * 4 * (1000 + 2 * StripOverlap(96));
        std::atomic<bool> done{false};
        std::atomic<int64_t> most{0};
        std::thread watch([&] {
            while (!done.load()) {
                most = std::max<int64_t>(most.load(), GDALGetCacheUsed64());
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
        const int64_t before = GDALGetCacheUsed64();
        int strips = 0;
        const PictureResult result = ExportPicture(r, testSource(pixels), [&](int, int total) { strips = total; });
        done = true;
        watch.join();
        ASSERT_TRUE(result.written) << result.message;
        EXPECT_EQ(strips, 4);
        EXPECT_LT(most.load() - before, stripRowBytes / 3);
    }
}

TEST(MapExport, RefusedRequestsWriteNothing)
{
    const std::string folder = kv::test::scratchDir() + "/refused";
    std::filesystem::create_directories(folder);
    struct Case {
        std::string path;
        int dpi;
        QSize pixels;
        const char* because;
    } cases[] = {
        {folder + "/r.xyz", 96, {10, 10}, ".png"},  // names the endings that work
        {folder + "/r.png", 0, {10, 10}, "at least 1 dot per inch"},
        {folder + "/r.png", 96, {0, 10}, "no pixels"},
        {folder + "/none/r.png", 96, {10, 10}, "cannot be written"},
        {folder + "/big.bmp", 96, {40000, 40000}, "4 GiB"},
        {folder + "/big.jpg", 96, {70000, 2}, "65500"},
        {folder + "/wide.tif", 96, {40000, 10}, "32767 pixels wide"},
        {folder + "/wide.png", 96, {40000, 10}, "32767 pixels wide"},
        {folder + "/wide.emf", 96, {40000, 10}, "32767 pixels wide"},
        // 98304 bytes a row: a metafile of 45000 rows would count past 32 bits.
        {folder + "/big.emf", 96, {32767, 45000}, "4 GiB"},
        {folder + "/big4.bmp", 96, {32767, 300000}, "4 GiB"},
    };
    for (const Case& c : cases) {
        PictureRequest r{c.path};
        r.dpi = c.dpi;
        if (c.path.find("big4") != std::string::npos) r.bitsPerPixel = 4;
        const PictureResult result = ExportPicture(r, testSource(c.pixels));
        EXPECT_FALSE(result.written) << c.path;
        EXPECT_NE(result.message.find(c.because), std::string::npos) << result.message;
        EXPECT_NE(result.message.find(c.path), std::string::npos) << "the message names the file: " << result.message;
    }
    EXPECT_TRUE(leftBeside(folder, QStringLiteral("")).isEmpty()) << leftBeside(folder, "").join(' ').toStdString();
}

TEST(MapExport, CancelledExportLeavesNothingAndKeepsTheOldFile)
{
    const kv::test::OwnTempFolder temporary;
    const std::string folder = kv::test::scratchDir() + "/cancelled";
    std::filesystem::create_directories(folder);
    for (const char* name : {"c.png", "c.tif", "c.emf", "c.svg", "c.pdf", "c.bmp"}) {
        const std::string path = folder + "/" + name;
        {
            QFile old(QString::fromStdString(path));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        auto cancel = kv::com::make<CancelTracker>();
        cancel->setProcessMessages(false);
        PictureRequest r{path};
        r.worldFile = true;
        r.stripBytes = 3 * 200 * 10;
        r.bitsPerPixel = QString::fromLatin1(name).endsWith(QLatin1String("bmp")) ? 4 : 24;
        PictureSource s = testSource({200, 100});
        s.georeferenced = true;
        s.geoTransform = {0, 1, 0, 100, 0, -1};
        const auto draw = s.draw;
        int strips = 0;
        s.draw = [&](QPainter& p, double dpi, ICancelTracker* t) {
            draw(p, dpi, t);
            if (++strips == 3 || QString::fromLatin1(name).endsWith(QLatin1String("g")) ||
                QString::fromLatin1(name).endsWith(QLatin1String("f")))
                cancel->cancel();
        };
        const PictureResult result = ExportPicture(r, s, {}, cancel.get());
        EXPECT_FALSE(result.written) << name;
        EXPECT_TRUE(result.cancelled) << name;
        QFile old(QString::fromStdString(path));
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), QByteArray("old")) << name;
        EXPECT_EQ(leftBeside(folder, QStringLiteral("c.")), QStringList{QString::fromLatin1(name)}) << name;
        std::filesystem::remove(path);
    }
    // Nor anything in the temporary folders.
    EXPECT_EQ(filesUnder(temporary.path()), QStringList{});
    EXPECT_EQ(filesUnder(temporary.home()), QStringList{});
}

TEST(MapExport, PictureFormatsAreNeverOpenedAsData)
{
    const std::string svg = scratch("data.svg");
    ASSERT_TRUE(ExportPicture(PictureRequest{svg}, testSource({20, 20})).written);
    EXPECT_TRUE(dataFormats().identify(svg).empty());
    ASSERT_NE(dataFormats().forEnding("x.png"), nullptr);
    EXPECT_STREQ(dataFormats().forEnding("x.png")->id(), "raster");
    EXPECT_EQ(dataFormats().forEnding("x.pdf"), nullptr);
    struct Case {
        const char* path;
        const char* world;
    } cases[] = {{"m.png", "m.pgw"}, {"m.jpg", "m.jgw"}, {"m.jpeg", "m.jgw"}, {"m.tif", "m.tfw"},
                 {"m.tiff", "m.tfw"}, {"m.bmp", "m.bpw"}, {"m.dib", "m.dbw"}, {"m.gif", "m.gfw"}, {"m.svg", ""}};
    for (const Case& c : cases) {
        const DataFormat* f = dataFormats().pictureFormatFor(c.path);
        ASSERT_NE(f, nullptr) << c.path;
        EXPECT_EQ(f->worldFilePath(c.path), c.world);
    }
}

}  // namespace
