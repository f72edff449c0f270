// Selecting features on the map: the click that picks one feature, boxes under
// the modes and the rectangle relation, hidden and unselectable layers, and
// the Selection menu's commands.
#include <gtest/gtest.h>

#include <QFile>
#include <QMouseEvent>

#include "common/layers/LayerFunctions.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/formats/DataFormats.h"
#include "engine/data/SpatialFilter.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "common/graphics/GraphicElements.h"
#include "platform/com/Activation.h"
#include "resources/ids/Ids.h"
#include "tests/document/DocumentFixtures.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

std::vector<int32_t> selected(IFeatureLayer* layer)
{
    auto s = kv::com::query<IFeatureSelection>(layer);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < s->count(); ++i) ids.push_back(s->idAt(i));
    return ids;
}

void selectIds(IFeatureLayer* layer, std::initializer_list<int32_t> ids)
{
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    for (int32_t id : ids) filter->addId(id);
    kv::com::query<IFeatureSelection>(layer)->select(filter.get(), kSelectReplace);
}

ComPtr<IGeometry> box(double x0, double y0, double x1, double y1)
{
    return kv::engine::makeEnvelope(x0, y0, x1, y1).query<IGeometry>();
}

struct ViewSelection : kv::test::ShownViewFixture {
    ComPtr<IFeatureLayer> top, bottom;

    void SetUp() override
    {
        ShownViewFixture::SetUp();
        // top: 1 and 2 overlap around (5,5); 3 lies apart. bottom: 1 under (5,5), 2 far away.
        top = kv::test::squaresLayer("top", {{0, 0, 6}, {4, 4, 6}, {20, 20, 2}});
        bottom = kv::test::squaresLayer("bottom", {{3, 3, 4}, {30, 0, 2}});
        auto group = view->GetActiveMap().query<ILayerGroup>();
        group->add(bottom.query<IMapLayer>().get());
        group->add(top.query<IMapLayer>().get());  // added last: drawn on top, first in the list
        view->ZoomToExtent({-5, -5, 40, 30}, false);
    }
    int& mode() { return doc->interactiveSelectionMode; }
    bool enabled(int id)
    {
        kv::framework::CmdUI ui(id);
        view->OnUpdateCmdUI(ui);
        return ui.enabled().value_or(false);
    }
};

}  // namespace

TEST_F(ViewSelection, AClickPicksOneFeatureOnTheFirstLayerThatHasOne)
{
    LayerArray order;
    CollectLayers(view->GetActiveMap().query<ILayerGroup>().get(), order, true, false, true);
    ASSERT_TRUE(kv::com::sameObject(order.front().get(), top.get()));

    // Under New Selection: of the two overlapping squares the one listed last
    // is picked; the lower layer under the point is cleared.
    selectIds(bottom.get(), {2});
    view->SelectFeaturesByShape(box(5, 5, 5.01, 5.01).get(), -1, true);
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{2}));
    EXPECT_TRUE(selected(bottom.get()).empty());

    // Append keeps what was selected, adds one feature and leaves later layers as they were.
    selectIds(top.get(), {3});
    selectIds(bottom.get(), {2});
    mode() = ID_SELECTION_MODE_APPEND;
    view->SelectFeaturesByShape(box(5, 5, 5.01, 5.01).get(), -1, true);
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(selected(bottom.get()), (std::vector<int32_t>{2}));

    // Shift (method 3) on a selected feature takes it away; the click then
    // goes on to the next layer.
    selectIds(top.get(), {1, 2});
    kv::com::query<IFeatureSelection>(bottom.get())->clear();
    view->SelectFeaturesByShape(box(5, 5, 5.01, 5.01).get(), kSelectToggle, true);
    EXPECT_TRUE(selected(top.get()).empty());
    EXPECT_EQ(selected(bottom.get()), (std::vector<int32_t>{1}));
}

TEST_F(ViewSelection, ABoxSelectsUnderTheModeAndTheRectangleRelation)
{
    mode() = ID_SELECTION_MODE_NEW;
    // Partly or wholly within (the default): both overlapping squares and the one under them.
    view->SelectFeaturesByShape(box(5, 5, 8, 8).get(), -1, false);
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(selected(bottom.get()), (std::vector<int32_t>{1}));

    // Wholly within the rectangle only.
    mapViewSettings().selectiontype = 3;
    view->SelectFeaturesByShape(box(-1, -1, 11, 11).get(), -1, false);
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{1, 2}));
    view->SelectFeaturesByShape(box(-1, -1, 8, 8).get(), -1, false);
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{1}));
    // The rectangle wholly within the feature.
    mapViewSettings().selectiontype = 7;
    view->SelectFeaturesByShape(box(4.5, 4.5, 5.5, 5.5).get(), -1, false);
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(selected(bottom.get()), (std::vector<int32_t>{1}));
    mapViewSettings().selectiontype = 6;

    // Remove takes away what the box meets; Select From keeps only that.
    selectIds(top.get(), {1, 2, 3});
    mode() = ID_SELECTION_MODE_REMOVE;
    view->SelectFeaturesByShape(box(19, 19, 23, 23).get(), -1, false);
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{1, 2}));
    mode() = ID_SELECTION_MODE_SELECT_FROM;
    view->SelectFeaturesByShape(box(0, 0, 1, 1).get(), -1, false);
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{1}));
}

TEST_F(ViewSelection, HiddenAndUnselectableLayersLoseTheirSelectionAsTheModeSays)
{
    selectIds(top.get(), {3});
    selectIds(bottom.get(), {2});
    top.query<IMapLayer>()->setVisible(false);
    kv::com::query<IFeatureSelection>(bottom.get())->setSelectable(false);
    // Append: the hidden layer keeps its selection, the unselectable one loses it.
    mode() = ID_SELECTION_MODE_APPEND;
    view->SelectFeaturesByShape(box(0, 0, 40, 30).get(), -1, false);
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{3}));
    EXPECT_TRUE(selected(bottom.get()).empty());
    // New: the hidden layer loses it too.
    mode() = ID_SELECTION_MODE_NEW;
    view->SelectFeaturesByShape(box(0, 0, 1, 1).get(), -1, false);
    EXPECT_TRUE(selected(top.get()).empty());
}

TEST_F(ViewSelection, TheToolSelectsWithTheMouseAndTheMenuClearsZoomsAndPans)
{
    view->SelectBuiltInTool(ID_SELECT_FEATURES);
    ASSERT_TRUE(enabled(ID_SELECT_FEATURES));
    EXPECT_FALSE(enabled(ID_SELECTION_CLEAR));
    EXPECT_FALSE(enabled(ID_SELECTION_ZOOM_TO_SELECTED_FEATURES));
    // A click on the lone square 3 of the top layer, through the map control.
    auto t = view->displayTransformation();
    const QPointF at = t->mapToDevice(21, 21);
    QWidget* w = view->mapControl()->widget();
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::processEvents();
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{3}));
    EXPECT_TRUE(selected(bottom.get()).empty());

    ASSERT_TRUE(enabled(ID_SELECTION_ZOOM_TO_SELECTED_FEATURES));
    ASSERT_TRUE(view->OnCmdMsg(ID_SELECTION_ZOOM_TO_SELECTED_FEATURES));
    WKSEnvelope shown = t->visibleBounds();
    EXPECT_NEAR((shown.minx + shown.maxx) / 2, 21, 0.01);
    EXPECT_LT(shown.maxx - shown.minx, 10);
    view->ZoomToExtent({-5, -5, 40, 30}, false);
    ASSERT_TRUE(view->OnCmdMsg(ID_SELECTION_PAN_TO_SELECTED_FEATURES));
    shown = t->visibleBounds();
    EXPECT_NEAR((shown.minx + shown.maxx) / 2, 21, 0.01);
    EXPECT_NEAR((shown.miny + shown.maxy) / 2, 21, 0.01);

    // The mode commands are radio items of the document's mode.
    ASSERT_TRUE(view->OnCmdMsg(ID_SELECTION_MODE_APPEND));
    EXPECT_EQ(mode(), ID_SELECTION_MODE_APPEND);
    kv::framework::CmdUI append(ID_SELECTION_MODE_APPEND);
    view->OnUpdateCmdUI(append);
    EXPECT_TRUE(append.checked().value_or(false));

    ASSERT_TRUE(enabled(ID_SELECTION_CLEAR));
    ASSERT_TRUE(view->OnCmdMsg(ID_SELECTION_CLEAR));
    EXPECT_TRUE(selected(top.get()).empty());
    EXPECT_FALSE(enabled(ID_SELECTION_CLEAR));
}

TEST_F(ViewSelection, ASelectionInsideAGroupLayerIsZoomedToAndCleared)
{
    auto map = view->GetActiveMap().query<ILayerGroup>();
    auto group = kv::com::createInstance<ILayerGroup>(kv::engine::CLSID_GroupLayer);
    map->remove(top.query<IMapLayer>().get());
    group->add(top.query<IMapLayer>().get());
    map->add(group.query<IMapLayer>().get());
    selectIds(top.get(), {3});
    view->forgetSelectedCount();
    ASSERT_TRUE(enabled(ID_SELECTION_ZOOM_TO_SELECTED_FEATURES));
    ASSERT_TRUE(view->OnCmdMsg(ID_SELECTION_ZOOM_TO_SELECTED_FEATURES));
    const WKSEnvelope shown = view->displayTransformation()->visibleBounds();
    EXPECT_NEAR((shown.minx + shown.maxx) / 2, 21, 0.01);
    ASSERT_TRUE(view->OnCmdMsg(ID_SELECTION_CLEAR));
    EXPECT_TRUE(selected(top.get()).empty());
}

TEST_F(ViewSelection, SelectByGraphicsUnderNewSelectionKeepsEveryElementsFeatures)
{
    auto elements = view->GetActiveMap().query<IMapElements>();
    ASSERT_TRUE(elements);
    auto graphics = FindGraphicsLayer(elements.get());
    ASSERT_TRUE(graphics);
    auto selection = graphics.query<IElementSelection>();
    EXPECT_FALSE(enabled(ID_SELECTION_BY_GRAPHICS));
    for (auto shape : {box(20.5, 20.5, 21, 21), box(30.5, 0.5, 31, 1)}) {
        auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_RectangleElement);
        element->setGeometry(shape.get());
        graphics->add(element.get());
        selection->select(element.get());
    }
    ASSERT_TRUE(enabled(ID_SELECTION_BY_GRAPHICS));
    mode() = ID_SELECTION_MODE_NEW;
    ASSERT_TRUE(view->OnCmdMsg(ID_SELECTION_BY_GRAPHICS));
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{3}));
    EXPECT_EQ(selected(bottom.get()), (std::vector<int32_t>{2}));
}

TEST_F(ViewSelection, TheContextMenusSelectFeaturesPicksOneFeatureWhereTheMenuWasOpened)
{
    mode() = ID_SELECTION_MODE_NEW;
    view->SelectBuiltInTool(ID_PAN);
    // The right click over square 2 of the top layer, where square 1 of the bottom layer lies too.
    const QPoint at = view->displayTransformation()->mapToDevice(6.5, 6.5).toPoint();
    ASSERT_EQ(view->ChooseContextMenu(at), IDR_MAP_POPUP);
    ASSERT_TRUE(enabled(ID_MAP_SELECT_FEATURES));
    ASSERT_TRUE(view->OnCmdMsg(ID_MAP_SELECT_FEATURES));
    EXPECT_EQ(selected(top.get()), (std::vector<int32_t>{2}));
    EXPECT_TRUE(selected(bottom.get()).empty()) << "a click picks on the first layer only";
    // Beside every feature it clears the selection, as the tool's click does.
    ASSERT_EQ(view->ChooseContextMenu(view->displayTransformation()->mapToDevice(15, 28).toPoint()), IDR_MAP_POPUP);
    ASSERT_TRUE(view->OnCmdMsg(ID_MAP_SELECT_FEATURES));
    EXPECT_TRUE(selected(top.get()).empty());
}
