// The legend side of maps and group layers: ordered insertion, moves, groups
// that would hold themselves, swatches and the visibility toggle.
#include <gtest/gtest.h>

#include <QImage>

#include "engine/carto/GroupLayer.h"
#include "engine/carto/RasterLayer.h"
#include "platform/com/ComError.h"
#include "tests/engine/carto/CartoTestSupport.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using namespace kv::engine;

namespace {

ComPtr<GroupLayer> group(const char* name)
{
    auto g = kv::com::make<GroupLayer>();
    g->setName(name);
    return g;
}

template <class T>
ILegendItem* itemOf(const ComPtr<T>& p)
{
    return kv::com::query<ILegendItem>(p.get()).get();
}

std::string names(ILayerGroup* g)
{
    std::string s;
    for (int32_t i = 0; i < g->count(); ++i) s += (i ? "," : "") + g->layer(i)->name();
    return s;
}

// A group of named empty groups in this order.
struct Three {
    ComPtr<Map> map = kv::com::make<Map>();
    ComPtr<GroupLayer> a = group("a"), b = group("b"), c = group("c");
    Three()
    {
        map->add(static_cast<IMapLayer*>(c.get()));
        map->add(static_cast<IMapLayer*>(b.get()));
        map->add(static_cast<IMapLayer*>(a.get()));
    }
};

}  // namespace

TEST(Legend, InsertAfterAndMove)
{
    struct Case {
        const char* what;   // the item to insert: "new", or a member to move
        const char* after;  // "" = none
        const char* expected;
    } cases[] = {
        {"new", "", "new,a,b,c"},
        {"new", "a", "a,new,b,c"},
        {"new", "c", "a,b,c,new"},
        {"a", "c", "b,c,a"},  // a move keeps one entry
        {"c", "", "c,a,b"},
        {"b", "b", "a,b,c"},  // after itself: no change
    };
    for (const Case& k : cases) {
        Three t;
        ComPtr<GroupLayer> fresh = group("new");
        auto pick = [&](const std::string& n) -> ILegendItem* {
            if (n == "new") return itemOf(fresh);
            if (n == "a") return itemOf(t.a);
            if (n == "b") return itemOf(t.b);
            if (n == "c") return itemOf(t.c);
            return nullptr;
        };
        ILegendGroup* legend = t.map.get();
        legend->insert(pick(k.what), pick(k.after));
        EXPECT_EQ(names(t.map.get()), k.expected) << k.what << " after " << k.after;
        EXPECT_EQ(legend->itemCount(), t.map->count());
    }
}

TEST(Legend, GroupRefusesToHoldItselfAndAnythingThatIsNoLayer)
{
    auto outer = group("outer"), inner = group("inner");
    static_cast<ILegendGroup*>(outer.get())->insert(itemOf(inner), nullptr);
    ILegendGroup* innerLegend = inner.get();
    EXPECT_FALSE(innerLegend->accepts(outer->identity(), nullptr)) << "outer holds inner";
    EXPECT_FALSE(innerLegend->accepts(inner->identity(), nullptr));
    EXPECT_THROW(innerLegend->insert(itemOf(outer), nullptr), kv::com::ComError);
    EXPECT_EQ(inner->count(), 0);
    auto symbol = kv::test::fillSymbol(0xFF);
    EXPECT_FALSE(innerLegend->accepts(symbol.get(), nullptr));
    EXPECT_TRUE(innerLegend->accepts(group("x")->identity(), nullptr));

    // May-leave and remove act on held items only.
    ILegendGroup* outerLegend = outer.get();
    EXPECT_TRUE(outerLegend->mayLeave(itemOf(inner)));
    outerLegend->remove(itemOf(inner));
    EXPECT_EQ(outer->count(), 0);
    EXPECT_FALSE(outerLegend->mayLeave(itemOf(inner)));
    EXPECT_THROW(outerLegend->item(0), kv::com::ComError);
}

TEST(Legend, ItemsLabelSwatchAndToggle)
{
    kv::test::registerClassesOnce();
    auto layer = kv::test::featureLayer("world.shp", kv::test::fillSymbol(0x0000FF).get());
    layer->setTitle("Countries");
    ComPtr<ILegendItem> item = kv::com::query<ILegendItem>(static_cast<IMapLayer*>(layer.get()));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->label(), "Countries");
    EXPECT_EQ(item->rowCount(), 1);

    // The swatch is drawn in the layer's colour, and only inside the rectangle.
    QImage img(40, 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        EXPECT_TRUE(item->drawSwatch(&p, QRect(2, 2, 16, 16)));
    }
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0));
    for (int x = 20; x < 40; ++x)
        for (int y = 0; y < 20; ++y) ASSERT_EQ(img.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;

    // A raster's swatch is a ramp.
    auto raster = kv::com::make<RasterLayer>();
    raster->open(kv::test::samplePath("elev.tif"));
    img.fill(Qt::white);
    {
        QPainter p(&img);
        EXPECT_TRUE(kv::com::query<ILegendItem>(static_cast<IMapLayer*>(raster.get()))->drawSwatch(&p, QRect(0, 0, 40, 20)));
    }
    EXPECT_LT(qGray(img.pixel(3, 10)), qGray(img.pixel(36, 10)));

    // Button-down in the toggle box flips visibility; elsewhere, or another
    // button or kind, does nothing.
    const QRect row(0, 0, 200, 18);
    struct Click {
        int32_t kind, button, x;
        bool handled;
    } clicks[] = {
        {kLegendClickDown, 1, 5, true},
        {kLegendClickDown, 1, 30, false},
        {kLegendClickUp, 1, 5, false},
        {kLegendClickDown, 2, 5, false},
        {kLegendClickDown, 1, 500, false},
    };
    for (const Click& c : clicks) {
        const bool before = layer->visible();
        EXPECT_EQ(item->hitTest(c.kind, row, QPoint(c.x, 9), c.button), c.handled) << c.x;
        EXPECT_EQ(layer->visible(), c.handled ? !before : before) << c.x;
    }
}

TEST(Legend, MapElementLayersWithoutTheElementClasses)
{
    // Without the element module registered the map holds no element layers,
    // and still draws and stores.
    auto map = kv::com::make<Map>();
    IMapElements* elements = map.get();
    EXPECT_EQ(elements->layerCount(), 0);
    EXPECT_THROW(elements->layerAt(0), kv::com::ComError);
    pugi::xml_document doc;
    map->Save(doc.append_child("Map"));
    auto back = kv::com::make<Map>();
    back->Load(doc.child("Map"));
    EXPECT_EQ(static_cast<IMapElements*>(back.get())->layerCount(), 0);
}
