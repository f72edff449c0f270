// A map whose shown layers are all opaque goes to an EMF as drawing records
// (pens, brushes, paths, text); a see-through layer or the page makes it a
// picture of bitmaps. Read back record by record and through emf2svg-conv.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <functional>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <map>
#include <set>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureLayer.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/GroupLayer.h"
#include "engine/carto/HasTransparentLayer.h"
#include "engine/carto/Labels.h"
#include "engine/carto/Map.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/mapexport/MapExport.h"
#include "engine/mapexport/PictureSources.h"
#include "tests/engine/mapexport/ToolRun.h"
#include "tests/support/MetafileRecords.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace kv::engine;
using kv::com::ComPtr;

// Record types looked for.
enum : uint32_t {
    // The values are the EMF format's own record type numbers, compared with what is read from the
    // file, so they must keep matching the format whatever the order of the list.
    kHeader = 1,
    kPolyBezierTo = 5,
    kPolylineTo = 6,
    kEof = 14,
    kIntersectClipRect = 30,
    kSaveDc = 33,
    kRestoreDc = 34,
    kSelectObject = 37,
    kCreateBrush = 39,
    kDeleteObject = 40,
    kBeginPath = 59,
    kEndPath = 60,
    kFillPath = 62,
    kStrokeAndFillPath = 63,
    kStrokePath = 64,
    kCloseFigure = 61,
    kSelectClipPath = 67,
    kStretchDibits = 81,
    kCreateFont = 82,
    kTextOut = 84,
    kCreatePen = 95,
    kAlphaBlend = 114,
};

using Metafile = kv::test::MetafileRecords;
using kv::test::le32At;

// Offsets into a record count from its start, and its type and size fill the first 8 bytes, so a
// record's own fields begin at offset 8.
uint32_t le32(const QByteArray& b, int at) { return le32At(b, at); }

// Walks the records; a record that does not fit, or header totals that
// disagree with the file, fail the test.
Metafile readMetafile(const std::string& path, uint32_t* handles = nullptr)
{
    Metafile m = kv::test::readMetafileRecords(QString::fromStdString(path));
    // EXPECT rather than ASSERT, since gtest's ASSERT macros need a function returning void. A
    // faulty file is therefore still returned, and callers must cope with an empty record list.
    EXPECT_EQ(m.fault, "");
    if (!m.types.empty() && m.types.front() == kHeader) {
        EXPECT_EQ(le32(m.bytes, 48), uint32_t(m.bytes.size())) << "the header's byte count";
        EXPECT_EQ(le32(m.bytes, 52), uint32_t(m.types.size())) << "the header's record count";
        // The slot count is the low 16 bits of this word; the upper half is a reserved field. If
        // the first record is not a header, the caller's variable stays as it was.
        if (handles) *handles = le32(m.bytes, 56) & 0xFFFF;
    }
    return m;
}

using kv::test::runTool;
using kv::test::ToolRun;

// A lake, 30 x 20 degrees, on a map of 100 x 50 shown in 200 x 100 pixels.
const WKSEnvelope kExtent{0, 0, 100, 50};
// At 2 pixels a degree with y turned over: left is 10 x 2 = 20, top is (50 - 30) x 2 = 40, and the
// size is 30 x 2 by 20 x 2.
const QRect kLakePixels(20, 40, 60, 40);  // x 10..40, y 10..30

std::string lakeFile()
{
    // The static initialiser writes the file once per process; later calls just return the path,
    // so all the lake layers read the same file.
    static const std::string path = [] {
        const std::string p = kv::test::scratchDir() + "/lake.geojson";
        QFile f(QString::fromStdString(p));
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":{"name":"Lake"},)"
                    R"("geometry":{"type":"Polygon","coordinates":[[[10,10],[40,10],[40,30],[10,30],[10,10]]]}}]})");
        return p;
    }();
    return path;
}

// The colour has red in its low byte: 0x0000FF is the red lake that the SVG test looks for as
// #FF0000, and 0x00FF00 is green.
ComPtr<FeatureLayer> lakeLayer(uint32_t colorref, bool labelled)
{
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(lakeFile());
    auto fill = kv::com::make<SimpleFillSymbol>();
    fill->setColor(colorref);
    auto renderer = kv::com::make<SimpleRenderer>();
    renderer->setSymbol(static_cast<ISymbol*>(static_cast<ISimpleFillSymbol*>(fill.get())));
    layer->setRenderer(static_cast<IFeatureRenderer*>(renderer.get()));
    if (labelled) {
        auto props = layer->labels()->properties();
        // The label text comes from the feature's "name" property, so the word drawn is "Lake",
        // which the SVG test searches for.
        props->setEnabled(true);
        props->setFieldName("name");
    }
    return layer;
}

ComPtr<Map> newMap()
{
    // The comma expression runs both registrations and then yields true; being static, it does so
    // on the first call alone, before the first Map is made.
    static const bool registered = (registerCartoClasses(), registerElementClasses(), true);
    (void)registered;
    return kv::com::make<Map>();
}

PictureSource mapSource(Map* map)
{
    auto view = kv::com::make<DisplayTransformation>();
    // The frame and the visible bounds are both 2:1, so the extent fits the 200 x 100 pixels
    // exactly and kLakePixels holds.
    view->setDeviceFrame(QRect(0, 0, 200, 100));
    if (auto sr = map->spatialReference()) view->setSpatialReference(sr.get());
    view->setVisibleBounds(kExtent);
    return MapPictureSource(map, view.get(), QPainterPath(), 96);
}

bool drawsVectors(const Metafile& m)
{
    // A fill is required as well as a path, so outlines alone do not pass, and a single stretched
    // bitmap fails the whole file.
    return m.has(kCreatePen) && m.has(kCreateBrush) && m.has(kBeginPath) && m.has(kEndPath) &&
           (m.has(kFillPath) || m.has(kStrokeAndFillPath)) && !m.has(kStretchDibits);
}

bool drawsBitmaps(const Metafile& m)
{
    // This is not the opposite of drawsVectors: a file with both a pen and a bitmap fails both.
    // Brushes are not looked at, so a bitmap picture may still create one.
    return m.has(kStretchDibits) && !m.has(kCreatePen) && !m.has(kBeginPath) && !m.has(kTextOut);
}

TEST(MetafileVectors, TransparentLayersAreFoundWhereTheyShow)
{
    struct Case {
        const char* what;
        // 0 is opaque. The case with 1 checks that the slightest transparency already counts.
        int transparency;
        // groupHidden matters only together with inGroup. In the hidden group cases the layer
        // itself stays visible, so the answer has to come from the group's own visibility.
        bool hidden, inGroup, groupHidden, visibleOnly;
        bool want;
    } cases[] = {
        {"opaque", 0, false, false, false, true, false},
        {"see-through", 40, false, false, false, true, true},
        {"see-through, hidden", 40, true, false, false, true, false},
        {"see-through, hidden, all asked", 40, true, false, false, false, true},
        {"see-through in a group", 1, false, true, false, true, true},
        {"see-through in a hidden group", 100, false, true, true, true, false},
        {"see-through in a hidden group, all asked", 100, false, true, true, false, true},
    };
    for (const Case& c : cases) {
        auto map = newMap();
        // An opaque layer goes in first, so a true answer can come only from the second layer, and
        // the search must not settle on the first one.
        map->add(lakeLayer(0x0000FF, false).get());
        auto layer = lakeLayer(0x00FF00, false);
        layer->setTransparency(c.transparency);
        layer->setVisible(!c.hidden);
        if (c.inGroup) {
            auto group = kv::com::make<GroupLayer>();
            group->add(layer.get());
            group->setVisible(!c.groupHidden);
            map->add(group.get());
        } else {
            map->add(layer.get());
        }
        EXPECT_EQ(HasTransparentLayer(map.get(), c.visibleOnly), c.want) << c.what;
    }
    // A null map counts as having no see-through layer.
    EXPECT_FALSE(HasTransparentLayer(nullptr, true));
}

TEST(MetafileVectors, OpaqueMapsAreVectorsAndSeeThroughOnesBitmaps)
{
    struct Case {
        const char* what;
        int transparency;  // of a second layer; -1: none
        bool hidden;
        bool vectors;
    } cases[] = {
        {"one opaque layer", -1, false, true},
        {"a shown see-through layer", 50, false, false},
        {"a hidden see-through layer", 50, true, true},
    };
    for (const Case& c : cases) {
        auto map = newMap();
        // The opaque layer is labelled in each case. With a see-through layer shown, drawsBitmaps
        // allows no text record, so even this label must end up in the bitmap.
        map->add(lakeLayer(0x0000FF, true).get());
        if (c.transparency >= 0) {
            auto glass = lakeLayer(0x00FF00, false);
            glass->setTransparency(c.transparency);
            glass->setVisible(!c.hidden);
            map->add(glass.get());
        }
        // The case's index, found by pointer difference, keeps the files apart: map-0.emf,
        // map-1.emf and so on. This works only while c is a reference into the array.
        const std::string path = kv::test::scratchDir() + "/map-" + std::to_string(&c - cases) + ".emf";
        const PictureResult r = ExportPicture(PictureRequest{path}, mapSource(map.get()));
        ASSERT_TRUE(r.written) << c.what << ": " << r.message;
        uint32_t handles = 0;
        const Metafile m = readMetafile(path, &handles);
        ASSERT_FALSE(m.types.empty()) << c.what;
        EXPECT_EQ(m.types.front(), kHeader) << c.what;
        EXPECT_EQ(m.types.back(), kEof) << c.what;
        if (c.vectors) {
            EXPECT_TRUE(drawsVectors(m)) << c.what;
            EXPECT_TRUE(m.has(kCreateFont) && m.has(kTextOut)) << c.what << ": the label is text";
        } else {
            EXPECT_TRUE(drawsBitmaps(m)) << c.what;
        }
        // Every object named lies within the header's slots; every one made
        // is deleted by the end.
        std::set<uint32_t> live;
        // Replays the object records in file order, with live holding the slots currently in use.
        // types and records run in parallel, so one index serves both.
        for (size_t i = 0; i < m.records.size(); ++i) {
            const uint32_t t = m.types[i];
            if (t != kCreatePen && t != kCreateBrush && t != kCreateFont && t != kSelectObject && t != kDeleteObject)
                continue;
            // In all five record types let through here, the object's slot is the first field
            // after type and size.
            const uint32_t slot = le32(m.records[i], 8);
            if (t == kSelectObject && slot & 0x80000000) continue;  // stock objects
            // Slot 0 is reserved for the metafile itself, yet the header counts it: with a count
            // of 4, slots 1 to 3 may be used.
            EXPECT_GE(slot, 1u) << c.what;
            EXPECT_LT(slot, handles) << c.what << ": record " << t;
            // insert reports false if the slot is still in use, so a slot may be made again only
            // after its delete record.
            if (t == kCreatePen || t == kCreateBrush || t == kCreateFont) EXPECT_TRUE(live.insert(slot).second) << c.what;
            if (t == kDeleteObject) EXPECT_EQ(live.erase(slot), 1u) << c.what;
            if (t == kSelectObject) EXPECT_TRUE(live.count(slot)) << c.what << ": selects a deleted object";
        }
        EXPECT_TRUE(live.empty()) << c.what;
    }
}

TEST(MetafileVectors, ThePageIsABitmap)
{
    // The map is thrown away; the call is here for the class registration that newMap does, which
    // the test needs before it makes page elements.
    newMap();
    auto page = kv::com::make<GraphicsLayer>();
    const std::string path = kv::test::scratchDir() + "/page.emf";
    const PictureResult r = ExportPicture(PictureRequest{path}, PagePictureSource(page.get(), 40, 30, 96));
    ASSERT_TRUE(r.written) << r.message;
    EXPECT_TRUE(drawsBitmaps(readMetafile(path)));
}

TEST(MetafileVectors, AFullDiskKeepsTheOldPicture)
{
    kv::test::SmallDisk disk(256);
    // Without the small disk there is nothing to test, so the test is skipped rather than failed.
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    const std::string path = disk.path() + "/map.emf";
    const QByteArray old(5000, 'o');
    {
        // The inner scope closes the file, so its 5000 bytes are written out before fill() uses up
        // the remaining space.
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old), old.size());
    }
    ASSERT_TRUE(disk.fill());
    auto map = newMap();
    map->add(lakeLayer(0x0000FF, true).get());
    const PictureResult r = ExportPicture(PictureRequest{path}, mapSource(map.get()));
    EXPECT_FALSE(r.written);
    // Running out of space must be reported as a failure, not as a cancel, and the message must
    // name the picture's path.
    EXPECT_FALSE(r.cancelled);
    EXPECT_NE(r.message.find(path), std::string::npos) << r.message;
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // The trailing * also matches a partial file left beside the picture under a longer name, such
    // as map.emf.tmp; only the old picture may remain.
    EXPECT_EQ(QDir(QString::fromStdString(disk.path())).entryList({QStringLiteral("map.emf*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("map.emf")});
}

TEST(MetafileVectors, ConvertsToAnSvgShowingTheMap)
{
    auto map = newMap();
    map->add(lakeLayer(0x0000FF, true).get());
    const std::string emf = kv::test::scratchDir() + "/lake.emf", svg = emf + ".svg";
    ASSERT_TRUE(ExportPicture(PictureRequest{emf}, mapSource(map.get())).written);
    const ToolRun conv = runTool(QStringLiteral("emf2svg-conv"), {"-i", QString::fromStdString(emf), "-o", QString::fromStdString(svg)});
    // The code is also -1 when the converter did not finish within a minute or ended abnormally,
    // so those cases stop the test here too.
    ASSERT_EQ(conv.code, 0) << conv.out.toStdString();
    QFile f(QString::fromStdString(svg));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The lake is a red path over its pixels, and its name is text.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("<(svg:)?path[^>]*fill=\"#[fF][fF]0000\""))))
        << text.left(3000).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Lake"))) << text.left(3000).toStdString();

    QSvgRenderer renderer(text.toUtf8());
    ASSERT_TRUE(renderer.isValid());
    QImage picture(200, 100, QImage::Format_RGB32);
    // The picture starts white, so a white spot below means that nothing of another colour was
    // drawn there.
    picture.fill(Qt::white);
    {
        QPainter p(&picture);
        // Rendering at the map's own 200 x 100 pixels lets kLakePixels be used on the result
        // unscaled.
        renderer.render(&p, QRectF(0, 0, 200, 100));
    }
    picture.save(QString::fromStdString(svg + ".png"));
    struct Spot {
        // The lake spots are (24, 44) and (75, 75), since QRect's bottomRight is the last pixel
        // inside, (79, 79). The 4 pixels keep clear of the outline and its blended edge. A lake
        // drawn upside down would cover y 20 to 60 and leave the second spot white.
        QPoint at;
        QRgb want;
    } spots[] = {
        {kLakePixels.topLeft() + QPoint(4, 4), qRgb(255, 0, 0)},
        {kLakePixels.bottomRight() - QPoint(4, 4), qRgb(255, 0, 0)},
        {QPoint(150, 20), qRgb(255, 255, 255)},
        {QPoint(10, 90), qRgb(255, 255, 255)},
    };
    for (const Spot& s : spots) EXPECT_EQ(picture.pixel(s.at), s.want) << s.at.x() << "," << s.at.y();
}

// A picture drawn straight onto the metafile's painter.
Metafile drawnMetafile(const std::string& name, const std::function<void(QPainter&)>& draw)
{
    PictureSource s;
    s.pixels = {300, 200};
    // Set by hand here, as there is no map whose layers could decide it; the tests below expect
    // drawing records.
    s.metafileVectors = true;
    // The lambda keeps its own copy of draw and ignores the other two arguments, so the drawing
    // code works in plain picture pixels.
    s.draw = [draw](QPainter& p, double, ICancelTracker*) { draw(p); };
    const std::string path = kv::test::scratchDir() + "/" + name + ".emf";
    const PictureResult r = ExportPicture(PictureRequest{path}, s);
    EXPECT_TRUE(r.written) << name << ": " << r.message;
    // The converter serves as a second reader: each drawing must be accepted by it as well as by
    // the record walk below.
    const ToolRun conv = runTool(QStringLiteral("emf2svg-conv"),
                                 {"-i", QString::fromStdString(path), "-o", QString::fromStdString(path + ".svg")});
    EXPECT_EQ(conv.code, 0) << name << ": " << conv.out.toStdString();
    return readMetafile(path);
}

TEST(MetafileVectors, DrawingBecomesTheRecordsItNeeds)
{
    // The formats choose the record: RGB32 has no alpha and goes out as a plain stretched bitmap,
    // while ARGB32 with see-through pixels needs an alpha blend.
    QImage opaque(4, 3, QImage::Format_RGB32), clear(4, 3, QImage::Format_ARGB32);
    opaque.fill(Qt::green);
    clear.fill(Qt::transparent);
    struct Case {
        const char* name;
        std::function<void(QPainter&)> draw;
        // Only presence is compared, not number or order; finer points are left to check, which
        // may be empty.
        std::vector<uint32_t> present, absent;
        std::function<void(const Metafile&)> check;
    } cases[] = {
        {"line", [](QPainter& p) { p.setPen(QPen(Qt::black, 3)); p.drawLine(10, 10, 200, 150); },
         {kCreatePen, kPolylineTo, kStrokePath}, {kStrokeAndFillPath},
         {}},
        {"ellipse", [](QPainter& p) { p.setBrush(Qt::blue); p.drawEllipse(QRectF(50, 40, 120, 80)); },
         {kPolyBezierTo, kCloseFigure, kStrokeAndFillPath}, {}, {}},
        {"dashes", [](QPainter& p) { p.setPen(QPen(Qt::red, 4, Qt::DashLine, Qt::FlatCap, Qt::BevelJoin)); p.drawRect(20, 20, 100, 50); },
         {kStrokePath}, {kStrokeAndFillPath},
         [](const Metafile& m) {
             // The last pen made is the dashed one: geometric, user style,
             // flat ends, bevelled joins, 4 wide, dashes of 4 x 4 and 2 x 4.
             QByteArray pen;
             for (size_t i = 0; i < m.types.size(); ++i)
                 if (m.types[i] == kCreatePen) pen = m.records[i];
             // In a lambda, ASSERT leaves only the lambda, which is enough to keep the reads below
             // within the record. 60 bytes are 52 up to the dash list plus two dashes of 4 bytes.
             ASSERT_GE(pen.size(), 60);
             EXPECT_EQ(le32(pen, 28), 0x10000u | 7 | 0x200 | 0x1000);
             EXPECT_EQ(le32(pen, 32), 4u);
             EXPECT_EQ(le32(pen, 40), 0x0000FFu);
             EXPECT_EQ(le32(pen, 48), 2u);
             // Qt gives dash lengths in pen widths, the record in drawing units: a dash of 4 and a
             // gap of 2 with a pen 4 wide become 16 and 8.
             EXPECT_EQ(le32(pen, 52), 16u);
             EXPECT_EQ(le32(pen, 56), 8u);
         }},
        {"hatches", [](QPainter& p) { p.setPen(Qt::NoPen); p.setBrush(QBrush(Qt::darkGreen, Qt::CrossPattern)); p.drawRect(20, 20, 100, 50); },
         {kFillPath}, {kStrokeAndFillPath},
         [](const Metafile& m) {
             // The last brush is wanted because the white background comes first and may make one
             // of its own.
             QByteArray brush;
             for (size_t i = 0; i < m.types.size(); ++i)
                 if (m.types[i] == kCreateBrush) brush = m.records[i];
             ASSERT_EQ(brush.size(), 24);
             EXPECT_EQ(le32(brush, 12), 2u) << "hatched";
             EXPECT_EQ(le32(brush, 20), 4u) << "crossed";
         }},
        {"turned text", [](QPainter& p) {
             // Moving before turning puts the text's origin (0, 0) at exactly (100, 100), whatever
             // the angle.
             p.translate(100, 100);
             p.rotate(30);
             QFont f(QStringLiteral("DejaVu Sans"));
             f.setPixelSize(20);
             f.setBold(true);
             p.setFont(f);
             p.drawText(QPointF(0, 0), QStringLiteral("Ww"));
         },
         {kCreateFont, kTextOut}, {kStretchDibits},
         [](const Metafile& m) {
             const QByteArray font = m.first(kCreateFont), text = m.first(kTextOut);
             ASSERT_GE(font.size(), 104);
             // A negative height in a font record means the height of the characters rather than
             // of the line cell, which matches Qt's pixel size of 20.
             EXPECT_EQ(int32_t(le32(font, 12)), -20) << "character height";
             // Escapement counts tenths of a degree anticlockwise, while Qt's rotate(30) turns
             // clockwise: 360 - 30 = 330 degrees, so 3300.
             EXPECT_EQ(le32(font, 20), 3300u) << "escapement: 30 degrees clockwise on the page";
             EXPECT_EQ(le32(font, 28), 700u) << "weight";
             // 76 bytes of fixed fields, 2 characters of 2 bytes and 2 advances of 4 bytes: 76 + 4
             // + 8 = 88.
             ASSERT_EQ(text.size(), 88);
             EXPECT_EQ(le32(text, 36), 100u) << "the baseline starts where the painter was moved";
             EXPECT_EQ(le32(text, 40), 100u);
             EXPECT_EQ(le32(text, 44), 2u) << "characters";
             // This field is the offset of the advances from the record's start, so it can be used
             // directly to read the first one, the width of "W".
             const int dx = int(le32(text, 72));
             QFont f(QStringLiteral("DejaVu Sans"));
             f.setPixelSize(20);
             f.setBold(true);
             EXPECT_NEAR(le32(text, dx), QFontMetricsF(f).horizontalAdvance(QLatin1Char('W')), 1.0);
         }},
        {"pictures", [opaque, clear](QPainter& p) { p.drawImage(QRect(10, 10, 40, 30), opaque); p.drawImage(QRect(60, 10, 40, 30), clear); },
         {kStretchDibits, kAlphaBlend}, {}, {}},
        {"clip rectangle", [](QPainter& p) {
             p.setClipRect(QRect(10, 10, 100, 100));
             p.fillRect(0, 0, 300, 200, Qt::red);
             // An intersect record can only narrow the clip, so lifting it means going back to a
             // saved state. The blue fill then follows outside the clip.
             p.setClipping(false);
             p.fillRect(0, 0, 30, 20, Qt::blue);
         },
         {kSaveDc, kIntersectClipRect, kRestoreDc}, {kSelectClipPath}, {}},
        {"clip path", [](QPainter& p) {
             QPainterPath round;
             round.addEllipse(QRectF(10, 10, 200, 100));
             // An ellipse cannot be given as a clip rectangle, so a path is selected instead.
             // Nothing here turns clipping off, yet a restore is still expected, so the state must
             // be given back when painting ends.
             p.setClipPath(round);
             p.fillRect(0, 0, 300, 200, Qt::red);
         },
         {kSaveDc, kSelectClipPath, kRestoreDc}, {kIntersectClipRect}, {}},
    };
    // Every picture starts with its white background: a filled rectangle.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metafile m = drawnMetafile(c.name, c.draw);
        for (uint32_t t : c.present) EXPECT_TRUE(m.has(t)) << "record " << t;
        for (uint32_t t : c.absent) EXPECT_FALSE(m.has(t)) << "record " << t;
        if (c.check) c.check(m);
        // Saved states are all restored.
        EXPECT_EQ(std::count(m.types.begin(), m.types.end(), kSaveDc), std::count(m.types.begin(), m.types.end(), kRestoreDc));
    }
}

}  // namespace
