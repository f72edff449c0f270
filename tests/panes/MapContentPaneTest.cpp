// The pane as a user works it: selection by clicks, check boxes, renaming,
// context menus, and the collapsed rows kept in the saved document.
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QStyleHints>
#include <QTest>

#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "document/SampleDocument.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IFeatureRenderer.h"
#include "engine/carto/StyleFile.h"
#include "engine/control/IMapCtrl.h"
#include "engine/control/SymbolSelectorDialog.h"
#include "engine/data/IFeature.h"
#include "engine/display/IDisplayTransformation.h"
#include "platform/framework/ColorButton.h"
#include "panes/RendererLabels.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"

using kv::com::ComPtr;
using namespace kv::panes;
using namespace kv::ids;

namespace {
void click(CKvMapContent* tree, QTreeWidgetItem* item, Qt::KeyboardModifiers mods = {}, int x = 60)
{
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, QPoint(r.left() + x, r.top() + 10));
}

std::vector<QTreeWidgetItem*> marked(CKvMapContent* tree)
{
    std::vector<QTreeWidgetItem*> out;
    for (QTreeWidgetItem* i = NextSelectedItem(nullptr, tree, true, nullptr); i; i = NextSelectedItem(i, tree, true, nullptr))
        out.push_back(i);
    return out;
}
}  // namespace

TEST_F(MapContentsTest, ClicksMarkMapsOrLayersNeverBoth)
{
    auto world = add("world.shp");
    auto group = addGroup("Group");
    auto rivers = add("rivers.geojson", group.get());
    auto cities = add("naturalearth_cities.shp");
    settle();
    click(tree, mapNode());
    EXPECT_EQ(marked(tree), std::vector<QTreeWidgetItem*>{mapNode()});
    // Ctrl on a layer while the map is marked: only the layer.
    click(tree, node(cities.get()), Qt::ControlModifier);
    EXPECT_EQ(marked(tree), std::vector<QTreeWidgetItem*>{node(cities.get())});
    // Shift from a layer to a layer inside a group: every layer between, no map.
    click(tree, node(world.get()), Qt::ShiftModifier);
    EXPECT_EQ(marked(tree), (std::vector<QTreeWidgetItem*>{node(cities.get()), node(group.get()), node(rivers.get()),
                                                           node(world.get())}));
    // A plain click on a marked row of the selection keeps it until the button comes up.
    const QRect r = tree->visualItemRect(node(group.get()));
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.top() + 10));
    EXPECT_EQ(marked(tree).size(), 4u);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.top() + 10));
    EXPECT_EQ(marked(tree), std::vector<QTreeWidgetItem*>{node(group.get())});
    // Ctrl toggles within the marked kind.
    click(tree, node(world.get()), Qt::ControlModifier);
    EXPECT_EQ(marked(tree).size(), 2u);
    click(tree, node(world.get()), Qt::ControlModifier);
    EXPECT_EQ(marked(tree), std::vector<QTreeWidgetItem*>{node(group.get())});
}

TEST_F(MapContentsTest, AltClickZoomsToTheLayerUnlessTheScaleIsFixed)
{
    auto world = add("world.shp");
    auto cities = add("naturalearth_cities.shp");
    settle();
    auto sr = program.view->displayTransformation()->spatialReference();
    ComPtr<IEnvelope> citiesExtent = cities.query<IVovDataset>()->extent(sr.get());
    ASSERT_TRUE(citiesExtent);
    auto setScale = [&](double s) { program.view->mapControl()->setMapScale(s); };
    auto scale = [&] { return program.view->mapControl()->mapScale(); };

    setScale(5000);
    click(tree, node(cities.get()), Qt::AltModifier);
    EXPECT_EQ(marked(tree), std::vector<QTreeWidgetItem*>{node(cities.get())});
    const WKSEnvelope shown = program.view->displayTransformation()->visibleBounds();
    EXPECT_LE(shown.minx, citiesExtent->xMin() + 1e-6);
    EXPECT_GE(shown.maxx, citiesExtent->xMax() - 1e-6);
    EXPECT_LE(shown.miny, citiesExtent->yMin() + 1e-6);
    EXPECT_GE(shown.maxy, citiesExtent->yMax() - 1e-6);
    EXPECT_GT(scale(), 5000 * 100);

    // Under a fixed scale the layer is marked and the map stays where it is.
    CMapFrameData* frame = program.view->GetMapFrame(-99);
    ASSERT_TRUE(frame);
    setScale(5000);
    frame->FixedScale = 5000;
    click(tree, node(world.get()), Qt::AltModifier);
    EXPECT_EQ(marked(tree), std::vector<QTreeWidgetItem*>{node(world.get())});
    EXPECT_NEAR(scale(), 5000, 1e-6 * 5000);
    frame->FixedScale = 0;
}

TEST_F(MapContentsTest, TheCheckBoxSwitchesTheLayerAndRepaintsItsRow)
{
    auto world = add("world.shp");
    settle();
    program.doc->SetModifiedFlag(false);
    const QRect box = tree->patchRect(node(world.get()));
    ASSERT_TRUE(world->visible());
    click(tree, node(world.get()), {}, box.width() / 2);
    EXPECT_FALSE(world->visible());
    // The hidden layer is saved with the document: closing asks to save it.
    EXPECT_TRUE(program.doc->IsModified());
    click(tree, node(world.get()), {}, box.width() / 2);
    EXPECT_TRUE(world->visible());
    // A click on the label selects without switching.
    click(tree, node(world.get()));
    EXPECT_TRUE(world->visible());
}

TEST_F(MapContentsTest, RenamingStoresOnlyAChangedLabel)
{
    auto world = add("world.shp");
    settle();
    program.doc->SetModifiedFlag(false);
    auto edit = [&](QTreeWidgetItem* item, const QString& text, int key) {
        tree->EditLabel(item);
        settle();
        auto* editor = tree->findChild<QLineEdit*>(QStringLiteral("labelEditor"));
        ASSERT_TRUE(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key(key));
        settle();
    };
    // A cancelled edit leaves the layer and the document as they were.
    const std::string title = world->title();
    edit(node(world.get()), "Countries", Qt::Key_Escape);
    EXPECT_EQ(world->title(), title);
    EXPECT_FALSE(program.doc->IsModified());
    // The same text changes nothing either.
    edit(node(world.get()), QString::fromStdString(title), Qt::Key_Return);
    EXPECT_FALSE(program.doc->IsModified());
    edit(node(world.get()), "Countries", Qt::Key_Return);
    EXPECT_EQ(world->title(), "Countries");
    EXPECT_TRUE(program.doc->IsModified());
    // Maps are renamed the same way; an empty name is stored.
    edit(mapNode(), "", Qt::Key_Return);
    EXPECT_EQ(map.query<IMapProperties>()->name(), "");
}

TEST(RendererClassLabels, RowsOfUniqueValuesAreCountedFromTheEnd)
{
    RegisterDocumentClasses();
    auto r = kv::com::createInstance<IUniqueValueRenderer>(kv::engine::CLSID_UniqueValueRenderer);
    for (const char* v : {"a", "b", "c"}) r->addValue(v, v, nullptr);
    r->setUseDefaultSymbol(true);
    // Default row first, then the values.
    EXPECT_TRUE(SetRendererClassLabel(r.get(), 0, 4, "Other"));
    EXPECT_TRUE(SetRendererClassLabel(r.get(), 1, 4, "First"));
    EXPECT_TRUE(SetRendererClassLabel(r.get(), 3, 4, "Third"));
    EXPECT_EQ(r->defaultLabel(), "Other");
    EXPECT_EQ(r->valueLabel(0), "First");
    EXPECT_EQ(r->valueLabel(1), "b");
    EXPECT_EQ(r->valueLabel(2), "Third");
    // A heading row above the values names no value.
    EXPECT_FALSE(SetRendererClassLabel(r.get(), 1, 5, "Heading"));
    EXPECT_TRUE(SetRendererClassLabel(r.get(), 2, 5, "First again"));
    EXPECT_EQ(r->valueLabel(0), "First again");
    r->setUseDefaultSymbol(false);
    EXPECT_FALSE(SetRendererClassLabel(r.get(), 0, 4, "Nothing"));
    EXPECT_EQ(r->defaultLabel(), "Other");
}

TEST_F(MapContentsTest, ContextMenusFollowTheMarkedRows)
{
    auto world = add("world.shp");
    auto relief = add("elev.tif");
    auto group = addGroup("Group");
    settle();
    struct Case {
        const char* what;
        std::vector<IUnknown*> rows;
        int menu;
    };
    const Case cases[] = {
        {"nothing", {}, 0},
        {"the map", {map.get()}, 106},
        {"a feature layer", {world.get()}, 128},
        {"a raster layer", {relief.get()}, 277},
        {"a group layer", {group.get()}, 145},
        {"two layers", {world.get(), relief.get()}, 146},
        {"a map and a layer", {map.get(), world.get()}, 0},
    };
    for (const Case& c : cases) {
        ClearMarks(tree);
        for (IUnknown* o : c.rows) MarkItem(node(o));
        EXPECT_EQ(pane->ChooseContextMenu(), c.menu) << c.what;
    }
    // The map's menu: recent layers by number, commands not built yet disabled.
    ClearMarks(tree);
    MarkItem(mapNode());
    std::unique_ptr<QMenu> menu(pane->BuildContextMenu());
    ASSERT_TRUE(menu);
    QMenu* recent = menu->actions()[menu->actions().size() - 3]->menu();
    ASSERT_TRUE(recent);
    const QStringList used = program.doc->recentLayers;
    ASSERT_EQ(recent->actions().size(), used.size());
    for (int i = 0; i < used.size(); ++i) {
        EXPECT_EQ(recent->actions()[i]->data().toInt(), ID_RECENT_LAYER_FIRST + i);
        EXPECT_EQ(recent->actions()[i]->text(), used[i]);
    }
    bool expandEnabled = false, removeEnabled = true;
    for (QAction* a : menu->actions()) {
        if (a->data().toInt() == ID_MAPFRAME_EXPAND_ALL_LAYERS) expandEnabled = a->isEnabled();
        if (a->data().toInt() == ID_MAPFRAME_REMOVE) removeEnabled = a->isEnabled();
    }
    EXPECT_TRUE(expandEnabled);
    EXPECT_FALSE(removeEnabled);
    // The recent-layer list offers its entries.
    EXPECT_TRUE(menu->actions()[menu->actions().size() - 3]->isEnabled());
    // Collapse All Layers from the menu collapses the layers, not the map.
    pane->RunCommand(ID_MAPFRAME_COLLAPSE_ALL_LAYERS);
    EXPECT_TRUE(mapNode()->isExpanded());
    pane->RunCommand(ID_MAPFRAME_EXPAND_ALL_LAYERS);
    EXPECT_TRUE(mapNode()->isExpanded());
    // A feature layer's relates and joins show their placeholders.
    ClearMarks(tree);
    MarkItem(node(world.get()));
    menu.reset(pane->BuildContextMenu());
    QMenu* relates = menu->actions()[4]->menu()->actions()[2]->menu();
    ASSERT_TRUE(relates);
    // A relate and a join can be made; the layer has none to remove yet.
    for (int position : {4, 5}) {
        EXPECT_TRUE(menu->actions()[position]->isEnabled()) << position;
        EXPECT_FALSE(menu->actions()[position]->menu()->actions()[2]->isEnabled()) << position;
    }
    // Clear Visible Scale and Select All Features always run, so their sub-menus are not greyed.
    EXPECT_TRUE(menu->actions()[9]->isEnabled());
    EXPECT_TRUE(menu->actions()[11]->menu() && menu->actions()[11]->isEnabled());
    EXPECT_EQ(relates->actions()[0]->data().toInt(), ID_LAYER_REMOVE_RELATE_FIRST);
    EXPECT_EQ(relates->actions()[0]->text(), "Relate");
}

TEST_F(MapContentsTest, ASlowSecondClickRenamesADoubleClickDoesNot)
{
    auto world = add("world.shp");
    settle();
    auto editorOpen = [&] {
        auto* editor = tree->findChild<QLineEdit*>(QStringLiteral("labelEditor"));
        return editor && editor->isVisible();
    };
    const int wait = QApplication::styleHints()->mouseDoubleClickInterval() + 150;
    // The map's row: marked by the first click, opened for its name by a
    // second one after the double-click time.
    click(tree, mapNode());
    QTest::qWait(wait);
    click(tree, mapNode());
    EXPECT_TRUE(tree->delayedEditPending());
    EXPECT_TRUE(QTest::qWaitFor(editorOpen, wait + 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(editorOpen());
    // A double click on the marked row cancels the pending rename.
    const QRect r = tree->visualItemRect(node(world.get()));
    click(tree, node(world.get()));
    QTest::qWait(wait);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.top() + 10));
    QTest::qWait(wait);
    EXPECT_FALSE(tree->delayedEditPending());
    EXPECT_FALSE(editorOpen());
}

TEST_F(MapContentsTest, ARightClickShowsTheMenuOfItsOwnRowOnly)
{
    auto world = add("world.shp");
    auto cities = add("naturalearth_cities.shp");
    settle();
    auto shownMenu = [&]() -> QString {
        settle();
        QString name;
        for (QMenu* m : pane->findChildren<QMenu*>())
            if (m->isVisible() && m->objectName().startsWith(QStringLiteral("mapContentsMenu"))) {
                name = m->objectName();
                m->close();
            }
        settle();
        return name;
    };
    auto rightClick = [&](QPoint p) {
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, p);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, p, tree->viewport()->mapToGlobal(p));
        QCoreApplication::sendEvent(tree->viewport(), &menuEvent);
        QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, p);
    };
    // On a layer's row: that layer is marked and its menu shows.
    rightClick(tree->visualItemRect(node(world.get())).center());
    EXPECT_EQ(shownMenu(), "mapContentsMenu128");
    EXPECT_TRUE(IsMarked(node(world.get())));
    // On a legend row or on blank space no menu shows, not even the marked layer's.
    rightClick(tree->visualItemRect(node(cities.get())->child(0)).center());
    EXPECT_EQ(shownMenu(), "");
    rightClick(QPoint(10, tree->viewport()->height() - 2));
    EXPECT_EQ(shownMenu(), "");
    EXPECT_TRUE(IsMarked(node(world.get())));
    // The menu key asks for the marked rows wherever the pointer is.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), tree->viewport()->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(tree->viewport(), &key);
    EXPECT_EQ(shownMenu(), "mapContentsMenu128");
    // A right press on the marked layer keeps it and brings its menu again;
    // the left button then works as before.
    rightClick(tree->visualItemRect(node(world.get())).center());
    EXPECT_EQ(shownMenu(), "mapContentsMenu128");
    click(tree, node(cities.get()));
    EXPECT_EQ(marked(tree), std::vector<QTreeWidgetItem*>{node(cities.get())});
}

TEST_F(MapContentsTest, CollapsedRowsComeBackWithTheDocument)
{
    add("world.shp");
    add("naturalearth_cities.shp");
    auto group = addGroup("Group");
    add("rivers.geojson", group.get());
    settle();
    node(group.get())->setExpanded(false);
    QTemporaryDir dir;
    const QString path = dir.filePath("collapsed.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    // The group is the first row after the map's: map 0, position 1, its key.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    const std::string mapName = map.query<IMapProperties>()->name();
    EXPECT_TRUE(xml.contains(QByteArray("<CollapseName2>0_1_") + mapName.c_str() + "</CollapseName2>"));
    EXPECT_TRUE(xml.contains(QByteArray("<CollapseName2>0_1_") + group->name().c_str() + "</CollapseName2>"));

    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    settle();
    map = program.view->GetActiveMap();
    layers = map.query<ILayerGroup>();
    ComPtr<IMapLayer> reopened = layers->layer(0);
    ASSERT_EQ(reopened->title(), "Group");
    EXPECT_FALSE(node(reopened.get())->isExpanded());
    EXPECT_TRUE(mapNode()->isExpanded());

    // A collapsed map comes back collapsed.
    mapNode()->setExpanded(false);
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    settle();
    map = program.view->GetActiveMap();
    EXPECT_FALSE(mapNode()->isExpanded());
}

TEST_F(MapContentsTest, OldDocumentsCollapseByLayerKey)
{
    auto group = addGroup("Group");
    add("rivers.geojson", group.get());
    auto other = addGroup("Other");
    add("world.shp", other.get());
    pugi::xml_document doc;
    pugi::xml_node mc = doc.append_child("MapContent");
    mc.append_attribute("CollapseLayers") = "TRUE";
    mc.append_child("CollapseName").text().set(group->name().c_str());
    tree->SerializeCollapseState(mc, true);
    tree->SaveRestoreCollapseState(false);
    EXPECT_FALSE(mapNode()->isExpanded());
    EXPECT_FALSE(node(group.get())->isExpanded());
    EXPECT_TRUE(node(other.get())->isExpanded());
    EXPECT_TRUE(tree->collapseNames().isEmpty());
}

TEST_F(MapContentsTest, LegendRowsTakeANewSymbolOrLabelForTheirClassOnly)
{
    auto world = add("world.shp");
    settle();
    QTreeWidgetItem* layerRow = node(world.get());
    ASSERT_GE(layerRow->childCount(), 1);
    QTreeWidgetItem* symbolRow = layerRow->child(0);
    auto row = GetItemObject(symbolRow).query<ILegendSymbol>();
    ASSERT_TRUE(row);
    auto doubleClick = [&] {
        const QRect r = tree->visualItemRect(node(world.get())->child(0));
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.top() + 10));
        settle();
    };
    program.doc->SetModifiedFlag(false);
    // Cancelled: nothing changes.
    int asked = 0;
    pane->setSymbolChooser([&](QWidget*, const std::string& kind, ISymbol*) {
        ++asked;
        EXPECT_EQ(kind, "FillSymbol");
        return ComPtr<ISymbol>();
    });
    const uint32_t before = row->symbol()->color();
    doubleClick();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(row->symbol()->color(), before);
    EXPECT_FALSE(program.doc->IsModified());
    // A red fill: the layer's class takes it, the document is changed.
    pane->setSymbolChooser([&](QWidget*, const std::string&, ISymbol*) {
        auto red = kv::com::createInstance<ISymbol>(kv::engine::CLSID_SimpleFillSymbol);
        red->setColor(0x0000FF);
        return red;
    });
    doubleClick();
    auto renderer = world.query<IFeatureLayer>()->renderer().query<ISimpleRenderer>();
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->symbol()->color(), 0x0000FFu);
    EXPECT_TRUE(program.doc->IsModified());
    // The row is renamed through its class: clicked, then F2 (the layer
    // above it was the last row clicked and stays as it was).
    click(tree, node(world.get()));
    const std::string title = world->title();
    click(tree, node(world.get())->child(0));
    QTest::keyClick(tree, Qt::Key_F2);
    settle();
    auto* editor = tree->findChild<QLineEdit*>(QStringLiteral("labelEditor"));
    ASSERT_TRUE(editor);
    editor->setText("Land");
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    EXPECT_EQ(renderer->label(), "Land");
    EXPECT_EQ(EntryLabel(GetItemObject(node(world.get())->child(0)).get()), "Land");
    EXPECT_EQ(world->title(), title);
}

TEST_F(MapContentsTest, LegendRowOpensTheSymbolSelectorWithThePaletteAndTheKindsGallery)
{
    kv::engine::setShippedStylesFolder(kv::test::sourceDir() + "/data/Styles");
    auto world = add("world.shp");
    settle();
    std::vector<QColor> palette;
    QStringList gallery;
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        auto& dlg = dynamic_cast<kv::engine::SymbolSelectorDialog&>(d);
        palette = dlg.findChild<kv::framework::ColorButton*>(QStringLiteral("color"))->paletteColors();
        gallery = dlg.galleryNames();
        dlg.setColor(QColor(0x00, 0x73, 0xFF));
        return kv::framework::IDOK;
    });
    const QRect r = tree->visualItemRect(node(world.get())->child(0));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 60, r.top() + 10));
    settle();
    ASSERT_EQ(palette.size(), 54u) << "the colour buttons offer the program's palette";
    EXPECT_EQ(palette.front(), QColor(0x73, 0x00, 0x00));
    EXPECT_TRUE(gallery.contains(QStringLiteral("Water"))) << gallery.join(',').toStdString();
    auto renderer = world.query<IFeatureLayer>()->renderer().query<ISimpleRenderer>();
    ASSERT_TRUE(renderer);
    EXPECT_EQ(renderer->symbol()->color(), 0xFF7300u);
}

TEST_F(MapContentsTest, LegendPatchOfAHollowFillIsDrawnOpen)
{
    auto world = add("world.shp");
    auto renderer = world.query<IFeatureLayer>()->renderer().query<ISimpleRenderer>();
    ASSERT_TRUE(renderer);
    auto outline = kv::com::createInstance<ILineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
    outline->setColor(0x0000FF);
    outline->setWidth(2);
    auto hollow = kv::com::createInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
    hollow->setColor(0x00FF00);
    hollow->setStyle(kFillHollow);
    hollow->setOutline(outline.get());
    renderer->setSymbol(hollow.get());
    settle();
    const QRect row = tree->visualItemRect(node(world.get())->child(0));
    const QImage shot = tree->viewport()->grab().toImage();
    // The patch's middle shows the tree's background, its shape the red outline.
    const QRect patch(row.left(), row.top(), CKvMapContent::kPatchWidth, row.height());
    int red = 0, green = 0;
    for (int y = patch.top(); y <= patch.bottom(); ++y)
        for (int x = patch.left(); x <= patch.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > c.green() + 80;
            green += c.green() > c.red() + 80;
        }
    EXPECT_GT(red, 10) << "the outline is drawn";
    EXPECT_EQ(green, 0) << "a hollow fill paints no inside";
    EXPECT_EQ(shot.pixelColor(patch.center()), tree->viewport()->palette().color(QPalette::Base));
}

TEST_F(MapContentsTest, NewGroupNamesAreNotTakenYet)
{
    EXPECT_EQ(pane->MakeUniqueGroupLayerName(nullptr), "Group Layer");
    auto first = addGroup("Group Layer");
    addGroup("group layer");
    EXPECT_EQ(pane->MakeUniqueGroupLayerName(nullptr), "Group Layer (2)");
    addGroup("Group Layer (2)", first.query<ILayerGroup>().get());
    EXPECT_EQ(pane->MakeUniqueGroupLayerName(nullptr), "Group Layer (3)");
    EXPECT_EQ(pane->MakeUniqueGroupLayerName(first.query<ILayerGroup>().get()), "Group Layer");
}
