// CAD drawings of an old project through File > Import: the layers the old
// program showed for each kind of entity of a drawing come in as one CAD
// layer of the drawing, whose sub-layers draw the entities, are found by the
// identify search, and come back whole from a saved document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "document/CKestrava3Doc.h"
#include "engine/carto/CadLayer.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IFeatureRenderer.h"
#include "engine/carto/IMap.h"
#include "engine/carto/ISymbol.h"
#include "engine/display/ScreenDisplay.h"
#include "engine/geometry/Geometries.h"
#include "legacy/LegacyProjectImport.h"
#include "legacy/LegacyProjectReader.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/legacy/LegacyImportRun.h"
#include "tests/legacy/LegacyProjectWriter.h"
#include "windows/IdentifySearch.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::test::LegacyLayerSpec;

namespace {

// A point, a line, a closed polyline and a text, as a drawing program writes them.
constexpr const char* kDrawing =
    "0\nSECTION\n2\nENTITIES\n"
    "0\nPOINT\n8\n0\n10\n10.0\n20\n10.0\n30\n0.0\n"
    "0\nLINE\n8\n0\n10\n0.0\n20\n50.0\n30\n0.0\n11\n100.0\n21\n50.0\n31\n0.0\n"
    "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n60.0\n20\n60.0\n10\n90.0\n20\n60.0\n10\n90.0\n20\n90.0\n10\n60.0\n20\n90.0\n"
    "0\nTEXT\n8\n0\n10\n20.0\n20\n80.0\n30\n0.0\n40\n5.0\n1\nSite office\n"
    "0\nENDSEC\n0\nEOF\n";

LegacyLayerSpec cadRecord(int32_t code, const QByteArray& name)
{
    LegacyLayerSpec l;
    l.code = code;
    l.name = name;
    l.path = ".\\site.dxf";
    return l;
}

QImage drawMap(IMap* map)
{
    auto display = kv::com::make<kv::engine::ScreenDisplay>();
    auto t = display->transformation();
    t->setDeviceFrame(QRect(0, 0, 240, 240));
    t->setVisibleBounds(WKSEnvelope{-10, -10, 110, 110});
    auto draw = kv::com::query<IMapDraw>(map);
    display->setDrawHandler([&](IDisplay* d, ICancelTracker* tr) { draw->drawLayers(d, tr); });
    display->redraw(nullptr);
    return display->picture().convertToFormat(QImage::Format_RGB32);
}

// Device pixel of a drawing point in drawMap's picture (2 pixels a unit).
QPoint pixelOf(double x, double y) { return QPoint(int((x + 10) * 2), int((110 - y) * 2)); }

// Whether the colour (a COLORREF) is drawn over the white within 3 pixels
// of p: a pixel of it, or of it smoothed with the white at an edge (each
// channel the same way between the two, at least half of it).
bool colourNear(const QImage& image, QPoint p, uint32_t colorref)
{
    const int want[3] = {int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF)};
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const QPoint q(p.x() + dx, p.y() + dy);
            if (!image.rect().contains(q)) continue;
            const QColor c(image.pixel(q));
            const int got[3] = {c.red(), c.green(), c.blue()};
            double low = 2, high = -1;
            bool fits = true;
            for (int i = 0; i < 3; ++i) {
                if (255 - want[i] < 24) {
                    fits = fits && std::abs(got[i] - want[i]) < 24;
                    continue;
                }
                const double share = double(255 - got[i]) / (255 - want[i]);
                low = std::min(low, share);
                high = std::max(high, share);
            }
            if (fits && low >= 0.5 && high <= 1.05 && high - low < 0.1) return true;
        }
    return false;
}

uint32_t symbolColour(IMapLayer* layer)
{
    auto renderer = kv::com::query<ISimpleRenderer>(ComPtr<IMapLayer>(layer).query<IFeatureLayer>()->renderer().get());
    auto symbol = renderer ? renderer->symbol() : nullptr;
    if (auto m = symbol.query<ISimpleMarkerSymbol>()) return m->color();
    if (auto l = symbol.query<ISimpleLineSymbol>()) return l->color();
    if (auto f = symbol.query<ISimpleFillSymbol>()) return f->color();
    return 0xFFFFFFFF;
}

ComPtr<IMap> activeMap(kv::test::ShownProgram& program)
{
    auto* doc = qobject_cast<CKestrava3Doc*>(program.app->document());
    return doc && doc->mapView() ? doc->mapView()->GetActiveMap() : ComPtr<IMap>();
}

}  // namespace

TEST(LegacyCadLayers, ADrawingImportsAsOneCadLayerDrawnIdentifiedAndSavedWhole)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("site.dxf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDrawing);
    }
    // The old program showed a drawing as one layer per kind of entity; the
    // line layer was hidden there.
    LegacyLayerSpec lines = cadRecord(15, "Fences");
    lines.visible = 0;
    lines.entities = {{"Fence", 3}};
    lines.blocks = {{9, "Gate"}};
    const QByteArray project = kv::test::LegacyProjectWriter::project(kv::test::legacyGroup(
        "Layers", {cadRecord(17, "Names"), cadRecord(14, "Posts"), lines, cadRecord(16, "Buildings")}));
    const QString path = dir.filePath(QStringLiteral("old.kvp"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(project);
    }
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    const std::vector<QString> told = kv::test::importLegacyThroughCommand(program, path);
    // The old values of the entities have nowhere to go here: named.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].endsWith(QStringLiteral("The CAD drawing layer \"Fences\" (%1): its values of 1 entities and 1 "
                                                "blocks have no counterpart in this program")
                                     .arg(dir.filePath(QStringLiteral("site.dxf")))))
        << told[0].toStdString();
    auto map = activeMap(program);
    ASSERT_TRUE(map);
    auto layers = map.query<ILayerGroup>();
    ASSERT_EQ(layers->count(), 1);
    auto drawing = layers->layer(0);
    EXPECT_EQ(drawing->name(), "site.dxf");
    auto parts = drawing.query<ILayerGroup>();
    ASSERT_TRUE(parts);
    ASSERT_EQ(parts->count(), 4);
    // Each old layer names its own sub-layer: 17 the texts, 14 the points, 15 the lines, 16 the polygons.
    const char* names[] = {"Names", "Posts", "Fences", "Buildings"};
    for (int i = 0; i < 4; ++i) {
        auto part = parts->layer(i);
        EXPECT_EQ(part->name(), names[i]);
        auto fl = part.query<IFeatureLayer>();
        ASSERT_TRUE(fl && fl->featureClass()) << names[i];
        EXPECT_EQ(fl->featureClass()->featureCount(nullptr), 1) << names[i];
    }
    EXPECT_FALSE(parts->layer(2)->visible());
    parts->layer(2)->setVisible(true);

    // Drawn: each sub-layer's colour where its entity lies.
    const QImage picture = drawMap(map.get());
    EXPECT_TRUE(colourNear(picture, pixelOf(10, 10), symbolColour(parts->layer(1).get())));
    EXPECT_TRUE(colourNear(picture, pixelOf(30, 50), symbolColour(parts->layer(2).get())));
    EXPECT_TRUE(colourNear(picture, pixelOf(75, 75), symbolColour(parts->layer(3).get())));
    EXPECT_TRUE(colourNear(picture, pixelOf(20, 80), symbolColour(parts->layer(0).get())));
    EXPECT_EQ(QColor(picture.pixel(pixelOf(30, 20))), QColor(Qt::white));

    // Identified: a click on the line finds the line, and nothing else.
    auto search = kv::engine::makeEnvelope(29, 49, 31, 51);
    const LayerArray found = IdentifyLayers(map.query<ILayerGroup>().get(), kIdentifyVisibleLayers, nullptr);
    std::vector<std::string> hits;
    for (const auto& layer : found) {
        if (!IdentifyLayerTakesPart(layer.get(), kIdentifyVisibleLayers, search.get())) continue;
        auto fl = layer.query<IFeatureLayer>();
        if (!fl) continue;
        auto cursor = OpenIdentifyCursor(fl.get(), search.get());
        while (auto feature = cursor ? cursor->next() : nullptr) hits.push_back(layer->name());
    }
    EXPECT_EQ(hits, std::vector<std::string>{"Fences"});

    // Saved in the document and opened again: the same layer, drawn the same.
    const QString saved = dir.filePath(QStringLiteral("site.kvd"));
    {
        kv::framework::ScopedResponders responders;
        UiSeam::setFileResponder([saved](const kv::framework::FileDialogRequest&) {
            return kv::framework::FileDialogResult{true, {saved}, 1};
        });
        UiSeam::setMessageResponder([](const kv::framework::MessageRequest& m) {
            ADD_FAILURE() << m.text.toStdString();
            return int(kv::framework::IDOK);
        });
        program.frame->router()->execute(kv::ids::ID_FILE_SAVE_AS);
        ASSERT_TRUE(QFileInfo::exists(saved));
        program.frame->router()->execute(kv::ids::ID_FILE_NEW);
        ASSERT_EQ(activeMap(program).query<ILayerGroup>()->count(), 0);
        program.frame->router()->execute(kv::ids::ID_FILE_OPEN);
    }
    auto reopened = activeMap(program);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened.query<ILayerGroup>()->count(), 1);
    auto again = reopened.query<ILayerGroup>()->layer(0);
    EXPECT_EQ(again->name(), "site.dxf");
    auto againParts = again.query<ILayerGroup>();
    ASSERT_TRUE(againParts);
    ASSERT_EQ(againParts->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(againParts->layer(i)->name(), names[i]);
        EXPECT_TRUE(againParts->layer(i)->visible()) << names[i];
        auto fl = againParts->layer(i).query<IFeatureLayer>();
        ASSERT_TRUE(fl && fl->featureClass()) << names[i];
        EXPECT_EQ(fl->featureClass()->featureCount(nullptr), 1) << names[i];
    }
    EXPECT_TRUE(drawMap(reopened.get()) == picture);
}

TEST(LegacyCadLayers, PlugInLayersOfADrawingTakeItsFirstThreeSubLayersInTurn)
{
    QTemporaryDir dir;
    {
        QFile f(dir.filePath(QStringLiteral("site.dxf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDrawing);
    }
    std::vector<LegacyLayerSpec> served;
    for (const char* name : {"A", "B", "C", "D"}) {
        LegacyLayerSpec l = cadRecord(19, name);
        l.feature.userKind = -1;
        served.push_back(l);
    }
    const auto read = kv::legacy::readLegacyProject(
        kv::test::LegacyProjectWriter::project(kv::test::legacyGroup("Layers", served)),
        dir.filePath(QStringLiteral("old.kvp")));
    ASSERT_TRUE(read.project) << read.error.toStdString();
    ASSERT_EQ(read.project->root.children[0].feature->pluginId, QStringLiteral("FFF9BC8B-3E8F-4142-8642-A7F2BB87B5DA"));
    // Each import counts afresh: the same project gives the same layers twice.
    for (int pass = 0; pass < 2; ++pass) {
        const auto conversion = kv::legacy::convertLegacyProject(*read.project);
        ASSERT_EQ(conversion.layers.size(), 1u);
        auto parts = conversion.layers[0].query<ILayerGroup>();
        ASSERT_TRUE(parts);
        ASSERT_EQ(parts->count(), 4);
        // The fourth comes round to the first sub-layer again.
        EXPECT_EQ(parts->layer(0)->name(), "D");
        EXPECT_EQ(parts->layer(1)->name(), "B");
        EXPECT_EQ(parts->layer(2)->name(), "C");
        EXPECT_EQ(parts->layer(3)->name(), "Polygon");
        EXPECT_TRUE(parts->layer(0)->visible() && parts->layer(1)->visible() && parts->layer(2)->visible());
        EXPECT_FALSE(parts->layer(3)->visible());
    }
}

TEST(LegacyCadLayers, TheEntitiesOfAPlacedBlockEachShowWithTheirKind)
{
    // A block of a line and a point, placed once at (50, 50).
    constexpr const char* placed =
        "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nTREE\n70\n0\n10\n0.0\n20\n0.0\n30\n0.0\n3\nTREE\n"
        "0\nLINE\n8\n0\n10\n0.0\n20\n0.0\n30\n0.0\n11\n1.0\n21\n1.0\n31\n0.0\n"
        "0\nPOINT\n8\n0\n10\n2.0\n20\n2.0\n30\n0.0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nTREE\n10\n50.0\n20\n50.0\n30\n0.0\n0\nENDSEC\n0\nEOF\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("block.dxf"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(placed);
    }
    auto parts = kv::engine::makeCadLayer(path.toStdString()).query<ILayerGroup>();
    ASSERT_EQ(parts->count(), 4);
    const int expected[] = {0, 1, 1, 0};  // texts, points, lines, polygons
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parts->layer(i).query<IFeatureLayer>()->featureClass()->featureCount(nullptr), expected[i]) << i;
    auto point = parts->layer(1).query<IFeatureLayer>()->featureClass()->search(nullptr)->next();
    ASSERT_TRUE(point);
    const WKSEnvelope at = point->geometry()->extent2D();
    EXPECT_DOUBLE_EQ(at.minx, 52);
    EXPECT_DOUBLE_EQ(at.miny, 52);
}
