// The legend's columns and its choice of layers: rows flow into columns of
// equal width without parting a heading from the row under it, left-out
// layers lose their rows, and both settings survive the element's XML.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "engine/carto/CartoXml.h"
#include "engine/carto/GroupLayer.h"
#include "engine/carto/Map.h"
#include "engine/display/Display.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/LegendElement.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/geometry/Geometries.h"
#include "tests/engine/elements/RegisteredClasses.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

ComPtr<IMapLayer> groupLayer(const char* title)
{
    auto layer = kv::com::make<GroupLayer>();
    layer->setTitle(title);
    return ComPtr<IMapLayer>(static_cast<IMapLayer*>(layer.get()));
}

// A legend of a map whose rows are, top to bottom: Rivers, its member
// Streams (indented), Towns, Roads.
struct LegendOnMap {
    ComPtr<Map> map = kv::com::make<Map>();
    ComPtr<MapFrameElement> frame = kv::com::make<MapFrameElement>();
    ComPtr<LegendElement> legend = kv::com::make<LegendElement>();

    LegendOnMap()
    {
        registerElementTestClasses();
        auto layers = map.query<ILayerGroup>();
        auto rivers = groupLayer("Rivers");
        rivers.query<ILayerGroup>()->add(groupLayer("Streams").get());
        for (const auto& l : {groupLayer("Roads"), groupLayer("Towns"), rivers}) layers->add(l.get());
        frame->setGeometry(makeEnvelope(0, 0, 100, 100).get());
        frame->setMap(static_cast<IMap*>(map.get()));
        legend->setMapFrame(static_cast<IMapElement*>(frame.get()));
        legend->setTitle("");
        legend->setGeometry(makeEnvelope(0, 0, 200, 100).get());
    }

    // The box around the legend's ink, drawn at four pixels a millimetre.
    QRect ink()
    {
        QImage image(800, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        auto display = kv::com::make<Display>();
        display->transformation()->setDeviceFrame(QRect(0, 0, 800, 400));
        display->transformation()->setVisibleBounds({0, 0, 200, 100});
        display->startDrawing(&painter, QRect(0, 0, 800, 400));
        legend->draw(display.get(), nullptr);
        display->finishDrawing();
        painter.end();
        QRect r;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 160) r |= QRect(x, y, 1, 1);
        return r;
    }
};

}  // namespace

TEST(LegendElement, RowsFlowIntoColumnsSideBySide)
{
    LegendOnMap m;
    const QRect one = m.ink();
    ASSERT_FALSE(one.isEmpty());
    ASSERT_TRUE(m.legend->setColumns(2));
    const QRect two = m.ink();
    // Rivers and Streams on the left, Towns and Roads right of them: the
    // legend is half as tall and wider.
    EXPECT_GT(two.right(), one.right() + 20);
    EXPECT_NEAR(two.height(), one.height() / 2.0, one.height() / 8.0);
    EXPECT_EQ(two.top(), one.top());
    EXPECT_EQ(m.legend->rowCount(), 4) << "columns change where rows go, not which";

    // Four columns for four rows would leave the Rivers heading alone at the
    // top of its column: it keeps its member under it, so the legend stays
    // two rows tall in three columns.
    ASSERT_TRUE(m.legend->setColumns(4));
    const QRect four = m.ink();
    EXPECT_NEAR(four.height(), two.height(), 3);
    EXPECT_GT(four.right(), two.right() + 20);

    for (int32_t bad : {0, -1, 11}) {
        EXPECT_FALSE(m.legend->setColumns(bad)) << bad;
        EXPECT_EQ(m.legend->columns(), 4);
    }
}

TEST(LegendElement, LeftOutLayersLoseTheirRows)
{
    struct Case {
        std::vector<std::string> excluded;
        int32_t rows;
    };
    const Case cases[] = {
        {{}, 4},
        {{"Towns"}, 3},
        {{"Rivers"}, 2},  // the group takes its member along
        {{"Streams", "Roads"}, 2},
        {{"No such layer"}, 4},
    };
    for (const Case& c : cases) {
        LegendOnMap m;
        m.legend->setExcludedLayers(c.excluded);
        EXPECT_EQ(m.legend->rowCount(), c.rows) << testing::PrintToString(c.excluded);
    }
    // Drawn: leaving out the two lower layers makes the legend shorter.
    LegendOnMap m;
    const QRect all = m.ink();
    m.legend->setExcludedLayers({"Towns", "Roads"});
    EXPECT_LT(m.ink().height(), all.height() * 3 / 4);
}

TEST(LegendElement, ColumnsAndLeftOutLayersComeBackFromXml)
{
    LegendOnMap m;
    ASSERT_TRUE(m.legend->setColumns(3));
    m.legend->setExcludedLayers({"Towns", "A & <b>"});
    auto copy = cartoxml::copyThroughXml(static_cast<IMapElement*>(m.legend.get())).query<ILegendElement>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->columns(), 3);
    EXPECT_EQ(copy->excludedLayers(), (std::vector<std::string>{"Towns", "A & <b>"}));

    // A legend stored before these settings shows one column of every layer;
    // a column count outside 1..10 is refused.
    struct Case {
        const char* xml;
        bool loads;
    };
    const Case cases[] = {
        {R"(<L><Elements><Element clsid="KvMapElements.LegendElement"><Box>0 0 10 10</Box><Title>Key</Title></Element></Elements></L>)", true},
        {R"(<L><Elements><Element clsid="KvMapElements.LegendElement" columns="10"><Box>0 0 10 10</Box></Element></Elements></L>)", true},
        {R"(<L><Elements><Element clsid="KvMapElements.LegendElement" columns="0"><Box>0 0 10 10</Box></Element></Elements></L>)", false},
        {R"(<L><Elements><Element clsid="KvMapElements.LegendElement" columns="11"><Box>0 0 10 10</Box></Element></Elements></L>)", false},
        {R"(<L><Elements><Element clsid="KvMapElements.LegendElement" columns="two"><Box>0 0 10 10</Box></Element></Elements></L>)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto layer = kv::com::make<GraphicsLayer>();
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        if (!c.loads) {
            EXPECT_THROW(layer->Load(doc.first_child()), kv::com::ComError);
            EXPECT_EQ(layer->count(), 0);
            continue;
        }
        layer->Load(doc.first_child());
        ASSERT_EQ(layer->count(), 1);
        auto legend = layer->element(0).query<ILegendElement>();
        ASSERT_TRUE(legend);
        EXPECT_TRUE(legend->excludedLayers().empty());
        EXPECT_EQ(legend->columns(), std::string(c.xml).find("columns=\"10\"") != std::string::npos ? 10 : 1);
    }
    // The old legend's rows on a map: every visible layer.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(cases[0].xml));
    auto layer = kv::com::make<GraphicsLayer>();
    layer->Load(doc.first_child());
    auto old = layer->element(0).query<IMapSurround>();
    old->setMapFrame(static_cast<IMapElement*>(m.frame.get()));
    EXPECT_EQ(old.query<ILegendElement>()->rowCount(), 4);
}
