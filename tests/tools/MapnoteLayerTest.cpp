// A mapnote layer shows every note where it is kept, overlapping each other
// or not, and no marker at their points: in the map view, in a drawing of the
// whole map (page and exports) and in print. The other layers' labels keep
// clear of the notes; the contents show no marker for the layer. The form
// comes back with the document, and a document saved before it gives it to
// its mapnote layers.
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "document/CKestrava3View.h"
#include "document/MapViewPrinting.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FeatureRenderers.h"
#include "engine/carto/ILegend.h"
#include "engine/carto/LabelPlacements.h"
#include "engine/carto/Labels.h"
#include "engine/carto/MapDrawTasks.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/display/ScreenDisplay.h"
#include "tests/panes/MapContentsFixture.h"
#include "tools/MapnoteCommands.h"
#include "tools/MapnoteStore.h"

using kv::com::ComPtr;

namespace {

// The ink of the three notes and of the points' marker as new point layers
// draw it (0x1E1EB4: a dark red).
bool greenInk(QRgb p) { return qGreen(p) > 110 && qRed(p) < 70 && qBlue(p) < 70; }
bool blueInk(QRgb p) { return qBlue(p) > 180 && qRed(p) < 70 && qGreen(p) < 70; }
bool tealInk(QRgb p) { return qGreen(p) > 110 && qBlue(p) > 110 && qRed(p) < 70; }
bool markerInk(QRgb p) { return qRed(p) > 120 && qGreen(p) < 80 && qBlue(p) < 80; }
// The other layer's labels are black.
bool labelInk(QRgb p) { return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90; }

// Pixels of an ink in the left or right half of the picture.
int count(const QImage& image, bool (*ink)(QRgb), bool left)
{
    int n = 0;
    const int from = left ? 0 : image.width() / 2, to = left ? image.width() / 2 : image.width();
    for (int y = 0; y < image.height(); ++y)
        for (int x = from; x < to; ++x) n += ink(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// What the map is drawn through.
enum class Drawing { View, Whole, Print };
const char* nameOf(Drawing d) { return d == Drawing::View ? "map view" : d == Drawing::Whole ? "whole map" : "print"; }

class MapnoteLayerTest : public MapContentsTest {
protected:
    // Three notes in the left half of the map, each over the last: green,
    // blue turned a little, teal.
    QString writeNotes()
    {
        const struct {
            double x, y, angle;
            uint32_t colorref;
        } notes[] = {{15, 10, 0, 0x00A000}, {18, 11, 10, 0xFF0000}, {21, 12, 0, 0xA0A000}};
        std::vector<kv::tools::MapnoteLabel> labels;
        for (const auto& n : notes) {
            kv::tools::MapnoteLabel l;
            l.text = "NOTES";
            l.x = n.x;
            l.y = n.y;
            l.angle = n.angle;
            l.font = "DejaVu Sans";
            l.size = 20;
            l.color = n.colorref;
            labels.push_back(l);
        }
        const QString database = QString::fromStdString(kv::test::scratchDir() + "/notes.gpkg");
        QFile::remove(database);
        std::string name = "notes";
        QString reason;
        EXPECT_TRUE(kv::tools::WriteMapnote(database, name, labels, nullptr, 0, &reason)) << reason.toStdString();
        return database;
    }
    // A point layer labelled in black, its markers white: "Blocked" under the
    // notes, "Free" in the right half.
    void addOtherLabels()
    {
        const QString path = QString::fromStdString(kv::test::scratchDir() + "/places.geojson");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"type":"FeatureCollection","features":[)"
                R"({"type":"Feature","properties":{"name":"Blocked"},"geometry":{"type":"Point","coordinates":[17,10]}},)"
                R"({"type":"Feature","properties":{"name":"Free"},"geometry":{"type":"Point","coordinates":[110,10]}}]})");
        f.close();
        QString reason;
        ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), path, false, &reason)) << reason.toStdString();
        auto places = layers->layer(0).query<IFeatureLayer>();
        places->renderer().query<ISimpleRenderer>()->symbol()->setColor(0xFFFFFF);
        auto props = kv::com::make<kv::engine::LabelProperties>();
        props->setEnabled(true);
        props->setFieldName("name");
        props->textSymbol()->setColor(0);
        props->setPlacement(kv::engine::makeLabelPlacement(kGeometryPoint).get());
        auto labels = kv::com::make<kv::engine::LayerLabels>();
        labels->setProperties(static_cast<ILabelProperties*>(props.get()));
        places->setLabels(static_cast<ILayerLabels*>(labels.get()));
    }
    // The active map over x 0..140, y -40..60 as the chosen drawing makes it.
    QImage draw(Drawing how)
    {
        auto active = program.view->GetActiveMap();
        if (how == Drawing::Print) {
            program.view->ZoomToExtent(WKSEnvelope{0, -40, 140, 60}, false);
            QImage page(700, 500, QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter painter(&page);
            MapViewPrinting::RenderForPrinting(painter, page.rect(), 96, program.view->controlDisplay().get(), active.get());
            return page;
        }
        auto display = kv::com::make<kv::engine::ScreenDisplay>();
        auto t = display->transformation();
        t->setDeviceFrame(QRect(0, 0, 700, 500));
        t->setVisibleBounds(WKSEnvelope{0, -40, 140, 60});
        std::vector<kv::engine::BackgroundDrawing::Task> tasks;
        std::vector<const kv::engine::BackgroundDrawing::Step*> steps;
        if (how == Drawing::Whole) {
            auto whole = active.query<IMapDraw>();
            display->setDrawHandler([whole](IDisplay* d, ICancelTracker* tr) { whole->drawLayers(d, tr); });
        } else {
            // The view's drawing: its tasks' steps in the order of their slots.
            tasks = kv::engine::mapDrawTasks(active.get(), t.get());
            for (const auto& task : tasks)
                for (const auto& step : task.steps) steps.push_back(&step);
            std::stable_sort(steps.begin(), steps.end(), [](auto* a, auto* b) { return a->slot < b->slot; });
            display->setDrawHandler([&](IDisplay* d, ICancelTracker* tr) {
                for (auto* step : steps) step->draw(d, tr);
            });
        }
        display->redraw(nullptr);
        return display->picture().convertToFormat(QImage::Format_RGB32);
    }
    // Every note's ink and no marker, in every drawing.
    void expectEveryNoteAndNoMarker(bool withOtherLabels)
    {
        for (Drawing how : {Drawing::View, Drawing::Whole, Drawing::Print}) {
            SCOPED_TRACE(nameOf(how));
            const QImage image = draw(how);
            EXPECT_GT(count(image, greenInk, true), 20) << "the green note";
            EXPECT_GT(count(image, blueInk, true), 20) << "the blue note over it";
            EXPECT_GT(count(image, tealInk, true), 20) << "the teal note over both";
            EXPECT_EQ(count(image, markerInk, true) + count(image, markerInk, false), 0) << "no marker at the notes";
            if (!withOtherLabels) continue;
            EXPECT_EQ(count(image, labelInk, true), 0) << "the label under the notes gives way";
            EXPECT_GT(count(image, labelInk, false), 10) << "the free label is placed";
        }
    }
};

}  // namespace

TEST_F(MapnoteLayerTest, EveryNoteShowsWhereItIsKeptWithoutMarkersAndOtherLabelsKeepClear)
{
    addOtherLabels();
    const QString database = writeNotes();
    // Added as any data is: the table is recognised and shows its notes.
    QString reason;
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), database, false, &reason)) << reason.toStdString();
    auto notes = layers->layer(0);
    ASSERT_TRUE(IsMapnoteLayer(notes.get()));
    expectEveryNoteAndNoMarker(true);

    // The contents: no marker row under the layer, and its swatch is text.
    auto rows = notes.query<ILegendGroup>();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->itemCount(), 0);
    QImage swatch(40, 20, QImage::Format_RGB32);
    swatch.fill(Qt::white);
    {
        QPainter painter(&swatch);
        EXPECT_TRUE(notes.query<ILegendItem>()->drawSwatch(&painter, swatch.rect()));
    }
    EXPECT_EQ(count(swatch, markerInk, true) + count(swatch, markerInk, false), 0);
    EXPECT_GT(count(swatch, labelInk, true) + count(swatch, labelInk, false), 5) << "a sample of text";

    // Out of the layer's scale range nothing of it draws.
    notes->setMinimumScale(1e12);
    const QImage outOfRange = draw(Drawing::Whole);
    EXPECT_EQ(count(outOfRange, greenInk, true) + count(outOfRange, blueInk, true), 0);
}

TEST_F(MapnoteLayerTest, TheNotesComeBackWithTheDocumentAndAnEarlierDocumentsMapnoteTakesThem)
{
    const QString database = writeNotes();
    QString reason;
    ASSERT_TRUE(AddMapnoteToMap(program.view, map.get(), database, QStringLiteral("notes"), &reason))
        << reason.toStdString();
    // A second layer of the same notes as earlier versions made it: the
    // default marker at each point and the labels placed as any labels.
    ASSERT_TRUE(AddMapnoteToMap(program.view, map.get(), database, QStringLiteral("notes"), &reason));
    auto earlier = layers->layer(0).query<IFeatureLayer>();
    auto marker = kv::com::make<kv::engine::SimpleMarkerSymbol>();
    marker->setColor(0x1E1EB4);
    marker->setSize(5);
    auto simple = kv::com::make<kv::engine::SimpleRenderer>();
    simple->setSymbol(static_cast<ISimpleMarkerSymbol*>(marker.get()));
    earlier->setRenderer(static_cast<IFeatureRenderer*>(simple.get()));
    auto props = earlier->labels()->properties();
    props->setPlaceAsStored(false);
    props->setPlacement(kv::engine::makeLabelPlacement(kGeometryPoint).get());
    EXPECT_GT(count(draw(Drawing::Whole), markerInk, true), 0) << "the earlier form shows its markers";

    ASSERT_TRUE(saveAndReopen(QString::fromStdString(kv::test::scratchDir() + "/notes.kvd")));
    ASSERT_EQ(layers->count(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "earlier form" : "saved form");
        auto layer = layers->layer(i).query<IFeatureLayer>();
        ASSERT_TRUE(layer);
        EXPECT_TRUE(layer->renderer().query<INoteRenderer>());
        auto reopened = layer->labels()->properties();
        EXPECT_TRUE(reopened->enabled());
        EXPECT_TRUE(reopened->placeAsStored());
        EXPECT_EQ(reopened->fieldName(), kv::tools::kMapnoteText);
        EXPECT_EQ(reopened->styleFields().color, kv::tools::kMapnoteColor);
    }
    expectEveryNoteAndNoMarker(false);
}
