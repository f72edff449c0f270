// The map contents tree follows the document's maps: rows in drawing order,
// rebuilt in place, sized by their labels, driven through the control object.
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include "document/SampleDocument.h"
#include "engine/carto/IFeatureLayer.h"
#include "panes/CKvMCC.h"
#include "panes/ContentDelegate.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using namespace kv::panes;

// The tests run a live program and compare the contents tree with the document's layer list, row
// measurements, pictures and the control object. Most go through the fixture, which adds layers to
// the map, finds the row of an object and holds the map and layer-list handles. Those handles
// belong to the open document, so a test that opens another file must fetch its maps from the view
// again. Rows are looked up anew after a rebuild instead of being kept as pointers. The legend
// path test at the end needs no program and checks only the text parser.
TEST_F(MapContentsTest, RowsFollowTheLayerListInDrawingOrder)
{
    // A new document shows its one map, bold, and nothing else.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    ASSERT_TRUE(mapNode());
    EXPECT_TRUE(kv::com::sameObject(tree->shownMap(), map));

    auto world = add("world.shp");
    auto cities = add("naturalearth_cities.shp");
    auto group = addGroup("Rivers and relief");
    auto groupLayers = group.query<ILayerGroup>();
    auto rivers = add("rivers.geojson", group.get());
    // The expected titles are read from the layer list instead of being written out, so the check
    // does not depend on where an added layer is placed.
    EXPECT_EQ(childLabels(mapNode()), groupTitles(layers.get()));
    EXPECT_EQ(childLabels(node(group.get())), std::vector<std::string>{rivers->title()});
    // The layer just added is the one marked row and the caret.
    EXPECT_TRUE(IsMarked(node(rivers.get())));
    EXPECT_EQ(tree->currentItem(), node(rivers.get()));

    // A layer added first in its group goes first; one added lower follows the list.
    auto elev = add("elev.tif", group.get());
    EXPECT_EQ(childLabels(node(group.get())), groupTitles(groupLayers.get()));
    auto lower = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    lower->setTitle("Below the countries");
    // The new layer goes in next to the countries layer, which was added first and sits at the
    // bottom, so it must become the last row.
    map.query<ILegendGroup>()->insert(lower.query<ILegendItem>().get(), world.query<ILegendItem>().get());
    EXPECT_EQ(childLabels(mapNode()), groupTitles(layers.get()));
    EXPECT_EQ(childLabels(mapNode()).back(), "Below the countries");

    // Removing a layer removes its row and only that.
    layers->remove(cities.get());
    // The test still holds a reference to the removed layer, so the lookup gets a live object and
    // finds no row for it.
    EXPECT_FALSE(node(cities.get()));
    EXPECT_EQ(childLabels(mapNode()), groupTitles(layers.get()));
    groupLayers->remove(elev.get());
    EXPECT_EQ(childLabels(node(group.get())), std::vector<std::string>{rivers->title()});
}

TEST_F(MapContentsTest, BulkChangesAreNotFollowedUntilTheRowIsRebuilt)
{
    tree->SetFollowLayerChanges(false);
    add("world.shp");
    add("naturalearth_cities.shp");
    // Both layers are in the map by now; only the tree has not been told.
    EXPECT_EQ(mapNode()->childCount(), 0);
    tree->SetFollowLayerChanges(true);
    tree->RebuildLayerNode(map.get());
    EXPECT_EQ(childLabels(mapNode()), groupTitles(layers.get()));
}

TEST_F(MapContentsTest, RebuildKeepsCollapseScrollAndMarksOnlyTheRow)
{
    auto group = addGroup("Group");
    auto inner = addGroup("Inner", group.query<ILayerGroup>().get());
    add("rivers.geojson", inner.get());
    // Thirty rows make the tree taller than its viewport. Without them the scroll position would
    // be 0 and the later comparison would prove nothing.
    for (int i = 0; i < 30; ++i) add("world.shp");
    settle();
    // Only the outer group is collapsed. The inner one stays expanded, so a rebuild that gave one
    // state to the whole branch would fail one of the two checks below.
    node(group.get())->setExpanded(false);
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
    const int scroll = tree->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    // The map's row is marked first so that the checks after the rebuild can see the mark move
    // from it to the rebuilt row.
    SelectSingleItem(mapNode(), tree, false);
    const int index = mapNode()->indexOfChild(node(group.get()));

    tree->RebuildLayerNode(group.get());
    QTreeWidgetItem* rebuilt = node(group.get());
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(rebuilt->isExpanded());
    EXPECT_TRUE(node(inner.get())->isExpanded());
    EXPECT_EQ(tree->verticalScrollBar()->value(), scroll);
    EXPECT_TRUE(IsMarked(rebuilt));
    EXPECT_FALSE(IsMarked(mapNode()));
    EXPECT_EQ(rebuilt->parent()->indexOfChild(rebuilt), index);
    // None repaints only; an object without a row changes nothing.
    const int rows = mapNode()->childCount();
    tree->RebuildLayerNode(nullptr);
    // This group layer belongs to no map, so it has no row. The temporary pointer lives until the
    // call returns.
    tree->RebuildLayerNode(kv::com::createInstance<IUnknown>(kv::engine::CLSID_GroupLayer).get());
    EXPECT_EQ(mapNode()->childCount(), rows);
}

TEST_F(MapContentsTest, SwitchingTheShownMapKeepsCollapsedRows)
{
    auto group = addGroup("Group");
    add("rivers.geojson", group.get());
    node(group.get())->setExpanded(false);
    pane->SetContentsMap(program.view->GetCommandTarget().get());
    // The group must stay collapsed while the map stays expanded, so neither expanding nor
    // collapsing everything would pass.
    EXPECT_FALSE(node(group.get())->isExpanded());
    EXPECT_TRUE(mapNode()->isExpanded());
    pane->SetContentsMap(nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(MapContentsTest, EveryMapFrameHasItsRowTheActiveOneShown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sample.kvd");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), path, &error)) << error.toStdString();
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    settle();
    ASSERT_EQ(program.view->frameCount(), 2);
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(kv::com::sameObject(GetItemObject(tree->topLevelItem(i)), program.view->GetMapFrameMap(i)));
    EXPECT_TRUE(kv::com::sameObject(tree->shownMap(), program.view->GetActiveMap()));
    EXPECT_EQ(tree->mapFrameCount(), 2);
    // Activating the other frame shows its map; both rows stay.
    ComPtr<IMap> other = program.view->GetMapFrameMap(program.view->activeIndex() == 0 ? 1 : 0);
    // The other frame is picked as index 1 when 0 is active and as 0 otherwise, so this call
    // always changes the active map.
    program.view->ActivateMapFrame(other.get(), true);
    EXPECT_TRUE(kv::com::sameObject(tree->shownMap(), other));
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_GT(FindItemNode(tree, other.get(), nullptr, false)->childCount(), 0);
}

TEST_F(MapContentsTest, RowHeightsFollowLabelLines)
{
    auto world = add("world.shp");
    world->setTitle("Countries\r\nof the\nworld");
    tree->RebuildLayerNode(world.get());
    const ContentItem* r = record(node(world.get()));
    ASSERT_TRUE(r);
    // The title mixes both kinds of line break. The pair \r\n counts as one break, which gives
    // three lines, not four.
    EXPECT_EQ(r->rows, 3);
    const QFontMetrics m(tree->font());
    // The width is that of the widest line in the tree's own font, not the sum of the lines.
    EXPECT_EQ(r->labelWidth, std::max({m.horizontalAdvance("Countries"), m.horizontalAdvance("of the"),
                                       m.horizontalAdvance("world")}));
    EXPECT_EQ(tree->visualItemRect(node(world.get())).height(), 3 * CKvMapContent::kRowHeight);
}

TEST_F(MapContentsTest, PicturesTellHiddenBrokenAndOutOfScaleLayers)
{
    auto world = add("world.shp");
    EXPECT_EQ(PictureOf(map.get(), 0), LayerPicture::Map);
    EXPECT_EQ(PictureOf(world.get(), 60000), LayerPicture::Visible);
    world->setMinimumScale(50000);
    // With a limit of 50000, scale 40000 is out of range and 60000 is within it. A scale of 0 is
    // not held against the limit.
    EXPECT_EQ(PictureOf(world.get(), 40000), LayerPicture::OutOfScale);
    EXPECT_EQ(PictureOf(world.get(), 60000), LayerPicture::Visible);
    EXPECT_EQ(PictureOf(world.get(), 0), LayerPicture::Visible);
    world->setMinimumScale(0);
    world->setVisible(false);
    EXPECT_EQ(PictureOf(world.get(), 60000), LayerPicture::Hidden);
    // A layer whose file is gone shows the broken picture, visible or not.
    QTemporaryDir dir;
    for (const char* ext : {".shp", ".shx", ".dbf"})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath(std::string("columbus") + ext)),
                                dir.filePath(QStringLiteral("gone") + QLatin1String(ext))));
    // The layer is added from a copy and saved while its files exist. Deleting them afterwards
    // leaves a document that names missing data, and the samples stay untouched.
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), dir.filePath("gone.shp"), false));
    ASSERT_TRUE(program.doc->OnSaveDocument(dir.filePath("broken.kvd")));
    for (const char* ext : {".shp", ".shx", ".dbf"}) QFile::remove(dir.filePath(QStringLiteral("gone") + QLatin1String(ext)));
    // The responder must be in place before the document is opened, so that a message raised while
    // loading is answered without a user.
    kv::framework::UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return kv::framework::IDOK; });
    ASSERT_TRUE(program.app->OpenDocumentFile(dir.filePath("broken.kvd")));
    settle();
    map = program.view->GetActiveMap();
    layers = map.query<ILayerGroup>();
    ComPtr<IMapLayer> gone;
    for (int i = 0; i < layers->count(); ++i)
        if (layers->layer(i)->name() == "gone") gone = layers->layer(i);
    ASSERT_TRUE(gone);
    EXPECT_EQ(PictureOf(gone.get(), 0), LayerPicture::Broken);
    gone->setVisible(false);
    EXPECT_EQ(PictureOf(gone.get(), 0), LayerPicture::Broken);
    EXPECT_TRUE(node(gone.get()));
}

TEST_F(MapContentsTest, AnOutOfScaleCheckBoxLooksFaded)
{
    // Styles draw a disabled check box like an enabled one; the row must still tell them apart.
    auto paint = [&](LayerPicture picture) {
        QImage image(20, 20, QImage::Format_ARGB32);
        // A new QImage has undefined pixels. Without the fill, the comparisons below would read
        // garbage.
        image.fill(Qt::white);
        QPainter p(&image);
        ContentDelegate::drawPicture(&p, image.rect(), picture, tree);
        // The painter is ended here because the return value is made before its destructor would
        // run.
        p.end();
        return image;
    };
    const QImage shown = paint(LayerPicture::Visible), faded = paint(LayerPicture::OutOfScale);
    EXPECT_NE(shown, faded);
    auto darkest = [](const QImage& image) {
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    // Being different is not enough: the faded box must also have a lighter darkest pixel, so a
    // box merely drawn in another shape would fail.
    EXPECT_GT(darkest(faded), darkest(shown));
}

TEST_F(MapContentsTest, ControlObjectDrivesTheTreeAndOutlivesIt)
{
    auto world = add("world.shp");
    auto cities = add("naturalearth_cities.shp");
    ComPtr<IMapContentCtrl2> control = pane->GetContentsControl();
    ASSERT_TRUE(control);
    EXPECT_TRUE(kv::com::sameObject(control->map(), map));
    // Adding a layer marks its row, so the marks are cleared before the control is expected to
    // report no selection.
    ClearMarks(tree);
    EXPECT_FALSE(control->selectedObject());
    control->selectObject(world.get());
    EXPECT_TRUE(kv::com::sameObject(control->selectedObject(), world));
    EXPECT_FALSE(control->nextSelectedObject(world.get()));
    MarkItem(node(cities.get()));
    // The cities row was marked second but is reported first, because the walk follows the order
    // of the rows, not of marking. Countries, lower in the tree, comes next.
    EXPECT_TRUE(kv::com::sameObject(control->selectedObject(), cities));
    EXPECT_TRUE(kv::com::sameObject(control->nextSelectedObject(cities.get()), world));
    // An object without a row: none, whatever is marked.
    EXPECT_FALSE(control->nextSelectedObject(kv::com::createInstance<IUnknown>(kv::engine::CLSID_GroupLayer).get()));
    const QRect r = tree->visualItemRect(node(cities.get()));
    EXPECT_TRUE(kv::com::sameObject(control->hitTest(r.center().x(), r.center().y()), cities));

    control->collapseObject(map.get());
    // Asked to collapse the map, the control leaves the map's own row expanded.
    EXPECT_TRUE(mapNode()->isExpanded());
    const int32_t none = 0;
    // The pointer is valid but the count is 0, so the count alone makes the path empty.
    control->setFillLegendPath(&none, 0);
    EXPECT_TRUE(tree->fillLegendPath().isEmpty());

    // The pane's tree goes; the control stays harmless for its holders.
    delete tree;
    EXPECT_FALSE(control->map());
    EXPECT_FALSE(control->selectedObject());
    // These two calls have no result to check; the test passes if they return without touching the
    // deleted tree.
    control->refresh(world.get());
    control->setCommandTarget(nullptr);
}

TEST(MapContentsPaths, LegendPatchTexts)
{
    EXPECT_EQ(ParseLegendPath("0,0 19,0 19,15 0,15 0,0"), (std::vector<int32_t>{0, 0, 19, 0, 19, 15, 0, 15, 0, 0}));
    EXPECT_EQ(ParseLegendPath("0,9 20,9"), (std::vector<int32_t>{0, 9, 20, 9}));
    // A token without a comma is read as y with x set to 0, so "7" becomes the point 0,7.
    EXPECT_EQ(ParseLegendPath("5,5 7"), (std::vector<int32_t>{5, 5, 0, 7}));
    EXPECT_TRUE(ParseLegendPath("").empty());
    QStringList many;
    for (int i = 0; i < 150; ++i) many << QStringLiteral("%1,%2").arg(i).arg(-i);
    const auto points = ParseLegendPath(many.join(' '));
    // The text holds 150 points but only the first 100 are kept, as 200 numbers. Index 198 is
    // therefore the x of the last kept point, 99.
    ASSERT_EQ(points.size(), 200u);
    EXPECT_EQ(points[198], 99);
}
