// The identify pane through the shown program: the Identify tool's search
// area, appending with Shift, the layer choice, the field list and its copy,
// Select on a result, the deferred request of a hidden pane and the map
// context menu's Identify.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTreeWidget>

#include "document/IMapWindows.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/formats/DataFormats.h"
#include "engine/formats/WholeFileCopy.h"
#include "engine/data/ITableSource.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/WindowMessages.h"
#include "engine/carto/IRasterLayer.h"
#include "panes/CWorkSpaceTableBar.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgDBTable.h"
#include "tables/CDlgTable.h"
#include "tables/CKvgrid.h"
#include "tables/RegisterTableWindows.h"
#include "tests/panes/TestRasters.h"
#include "tests/windows/IdentifyFixture.h"

using kv::com::ComPtr;
using Tree = std::vector<std::pair<QString, std::vector<QString>>>;

TEST_F(IdentifyTest, AClickSearchesNineByNinePixelsAndABoxItsRectangleWidenedByFour)
{
    const double px = pixelSize();
    const double tiny = px / 5;
    // Squares a fifth of a pixel wide whose centres lie 3.5, 4.6 and 6 pixels
    // right of the clicked place.
    addSquares("near", {{50 + 3.5 * px - tiny / 2, 50 - tiny / 2, tiny, 1, "inside"},
                        {50 + 4.6 * px - tiny / 2, 50 - tiny / 2, tiny, 2, "outside"},
                        {50 + 6 * px - tiny / 2, 50 - tiny / 2, tiny, 3, "farther"}});
    const QPoint p = pixelOf(50, 50);
    program.view->IdentifyWithTool(0, QRect(p, p));
    EXPECT_EQ(tree(), (Tree{{"near", {"inside"}}}));
    EXPECT_EQ(identify->countLine()->text(), "Identify count: 1");
    const auto t = program.view->displayTransformation();
    const WKSPoint clicked = t->deviceToMap(p.x(), p.y());
    EXPECT_EQ(identify->xyReadout()->text(), QString::asprintf("X: %.7f, Y: %.7f", clicked.x, clicked.y));

    // A box from the click to two pixels right: its right edge widened by
    // four reaches 6 pixels, which takes the other two.
    program.view->IdentifyWithTool(0, QRect(p, p + QPoint(2, 0)));
    EXPECT_EQ(tree(), (Tree{{"near", {"inside", "outside", "farther"}}}));
    EXPECT_EQ(identify->countLine()->text(), "Identify count: 3");
}

TEST_F(IdentifyTest, ALargeSourceReadWholeIsIdentifiedFromItsIndexedCopy)
{
    // Squares of 8 units, 10 apart, padded past the size from which a source
    // GDAL reads whole is copied once into an indexed file.
    const QString padding(22000, QLatin1Char('x'));
    QString json = QStringLiteral(R"({"type":"FeatureCollection","features":[)");
    for (int i = 0; i < 100; ++i) {
        const int x = (i % 10) * 10, y = (i / 10) * 10;
        if (i > 0) json += QLatin1Char(',');
        json += QStringLiteral(R"({"type":"Feature","properties":{"ID":%1,"NAME":"S%1","PAD":"%2"},"geometry":{"type":"Polygon","coordinates":[[[%3,%4],[%5,%4],[%5,%6],[%3,%6],[%3,%4]]]}})")
                    .arg(i)
                    .arg(padding)
                    .arg(x)
                    .arg(y)
                    .arg(x + 8)
                    .arg(y + 8);
    }
    json += QStringLiteral("]}");
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/identify-large.geojson");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json.toUtf8());
    }
    ASSERT_TRUE(kv::engine::WholeFileCopy::wanted(path.toStdString()));
    auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    layer->setFeatureClass(kv::engine::openFeatureClass(path.toStdString()).get());
    layer.query<IFieldInfos>()->setDisplayField("NAME");
    layer.query<IMapLayer>()->setTitle("grid");
    layers->add(layer.query<IMapLayer>().get());
    identify->RefreshLayerList(nullptr);
    QCoreApplication::processEvents();
    program.view->mapControl()->setExtent({0, 0, 100, 100});
    QCoreApplication::processEvents();

    // The source gone, only the copy can answer.
    const QString away = path + QStringLiteral(".away");
    QFile::remove(away);
    ASSERT_TRUE(QFile::rename(path, away));
    // Square 34: column 4, row 3.
    clickAt(44, 34);
    EXPECT_EQ(tree(), (Tree{{"grid", {"S34"}}}));
    // Its values are the feature's, read from the copy.
    const std::vector<QString> values = rows();
    EXPECT_NE(std::find(values.begin(), values.end(), QStringLiteral("NAME=S34")), values.end());
    QFile::remove(away);
}

TEST_F(IdentifyTest, ShiftAppendsTheNewResultsUnderTheSameLayerNode)
{
    auto layer = addSquares("parcels", {{10, 10, 5, 1, "first"}, {60, 60, 5, 2, "second"}});
    clickAt(12, 12);
    EXPECT_EQ(tree(), (Tree{{"parcels", {"first"}}}));
    clickAt(62, 62, 1);
    EXPECT_EQ(tree(), (Tree{{"parcels", {"first", "second"}}}));
    EXPECT_EQ(identify->countLine()->text(), "Identify count: 2");
    // Without Shift the results start afresh.
    clickAt(62, 62);
    EXPECT_EQ(tree(), (Tree{{"parcels", {"second"}}}));
    // Without a display field each result is told by its id.
    layer.query<IFieldInfos>()->setDisplayField("");
    clickAt(12, 12);
    clickAt(62, 62, 1);
    const auto ids = tree().front().second;
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(ids[0], QString::number(identify->resultOf(identify->resultTree()->topLevelItem(0)->child(0))->fid));
}

TEST_F(IdentifyTest, TheLayerChoiceDecidesWhichLayersAreSearched)
{
    // "bottom" covers both places, "top" only the first.
    auto bottom = addSquares("bottom", {{0, 0, 100, 1, "b"}});
    auto top = addSquares("top", {{0, 0, 40, 1, "t"}});
    ASSERT_EQ(identify->layerCombo()->count(), 6);
    const int singleBottom = 4 + 1, singleTop = 4;
    ASSERT_EQ(identify->layerCombo()->itemText(singleTop), "top");

    struct Case {
        const char* what;
        int entry;
        bool bottomVisible;
        bool topSelectable;
        double at;
        std::vector<QString> expected;
    };
    const Case cases[] = {
        {"visible layers, both shown", 0, true, true, 20, {"top", "bottom"}},
        {"visible layers, bottom hidden", 0, false, true, 20, {"top"}},
        {"all layers take hidden ones too", 2, false, true, 20, {"top", "bottom"}},
        {"top-most stops at the first layer with results", 1, true, true, 20, {"top"}},
        {"top-most goes on below a layer without results", 1, true, true, 70, {"bottom"}},
        {"selectable layers leave out an unselectable one", 3, true, false, 20, {"bottom"}},
        {"a single chosen layer", singleBottom, true, true, 20, {"bottom"}},
        {"a single chosen hidden layer gives nothing", singleBottom, false, true, 20, {}},
        {"a single chosen layer without features there", singleTop, true, true, 70, {}},
    };
    for (const Case& c : cases) {
        bottom->setVisible(c.bottomVisible);
        top.query<IFeatureSelection>()->setSelectable(c.topSelectable);
        chooseLayerEntry(c.entry);
        clickAt(c.at, c.at);
        EXPECT_EQ(layerTitles(), c.expected) << c.what;
    }
}

TEST_F(IdentifyTest, FieldRowsFollowTheShownFieldsAndCopyWithNamesPadsToTheLongestNamePlusFour)
{
    auto layer = addSquares("places", {{10, 10, 5, 7, "Alpha"}});
    clickAt(12, 12);
    ASSERT_EQ(tree(), (Tree{{"places", {"Alpha"}}}));
    const std::vector<QString> all = rows();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "ID=7");
    EXPECT_EQ(all.back(), "NAME=Alpha");

    // The rows of ID and NAME selected: both names padded to 4 + 4.
    QTableWidget* list = identify->fieldList();
    list->clearSelection();
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->selectRow(list->rowCount() - 2);
    list->selectRow(list->rowCount() - 1);
    EXPECT_EQ(identify->CopyText(true), "ID      7\r\nNAME    Alpha\r\n");
    EXPECT_EQ(identify->CopyText(false), "7\r\nAlpha\r\n");
    // The C key in the list copies with the names.
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "ID      7\r\nNAME    Alpha\r\n");

    // ID hidden in the layer's field settings: NAME keeps its own value.
    auto infos = layer.query<IFieldInfos>();
    ASSERT_TRUE(infos);
    auto fields = layer.query<IFeatureLayer>()->featureClass()->fields();
    infos->entry(fields->find("ID"))->setHidden(true);
    clickAt(12, 12);
    EXPECT_EQ(rows().back(), "NAME=Alpha");
    for (const QString& row : rows()) EXPECT_FALSE(row.startsWith("ID=")) << row.toStdString();

    // Hidden in the pane: gone for every result of the layer until unhidden.
    list->clearSelection();
    list->selectRow(list->rowCount() - 1);
    identify->HideFields();
    clickAt(12, 12, 1);
    for (const QString& row : rows()) EXPECT_FALSE(row.startsWith("NAME=")) << row.toStdString();
    identify->UnhideFields();
    EXPECT_EQ(rows().back(), "NAME=Alpha");
}

TEST_F(IdentifyTest, SelectAndUnselectAResultChangeTheLayersSelection)
{
    auto layer = addSquares("parcels", {{10, 10, 5, 1, "first"}, {60, 60, 5, 2, "second"}});
    auto selection = layer.query<IFeatureSelection>();
    clickAt(62, 62);
    CIdentityItem* item = identify->resultOf(identify->resultTree()->currentItem());
    ASSERT_TRUE(item);
    const int32_t fid = item->fid;
    identify->SelectResult(true);
    ASSERT_EQ(selection->count(), 1);
    EXPECT_EQ(selection->idAt(0), fid);
    identify->SelectResult(false);
    EXPECT_EQ(selection->count(), 0);

    // On the layer node: every result of it.
    clickAt(12, 12);
    clickAt(62, 62, 1);
    identify->resultTree()->setCurrentItem(identify->resultTree()->topLevelItem(0));
    identify->SelectResult(true);
    EXPECT_EQ(selection->count(), 2);
}

TEST_F(IdentifyTest, AHiddenPaneKeepsTheRequestWithItsPointAndRunsItWhenShown)
{
    addSquares("parcels", {{10, 10, 5, 1, "first"}});
    dock->hide();
    QCoreApplication::processEvents();
    // The point is the map's where the click was made: the pane showing may
    // narrow the map afterwards.
    const QPoint p = pixelOf(12, 12);
    const WKSPoint clicked = program.view->displayTransformation()->deviceToMap(p.x(), p.y());
    clickAt(12, 12);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(identify->requestPending());
    EXPECT_EQ(identify->resultCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !identify->requestPending(); }, 3000));
    ASSERT_EQ(tree(), (Tree{{"parcels", {"first"}}}));
    CIdentityItem* item = identify->resultOf(identify->resultTree()->currentItem());
    ASSERT_TRUE(item && item->point);
    EXPECT_NEAR(item->point->x, clicked.x, 1e-9);
    EXPECT_NEAR(item->point->y, clicked.y, 1e-9);
    EXPECT_EQ(identify->xyReadout()->text(), QString::asprintf("X: %.7f, Y: %.7f", clicked.x, clicked.y));
}

TEST_F(IdentifyTest, TheToolAndTheContextMenuReachThePane)
{
    addSquares("parcels", {{10, 10, 5, 1, "first"}});
    auto* router = program.frame->router();
    QAction* tool = router->action(kv::ids::ID_IDENTIFY);
    router->updateAction(tool);
    ASSERT_TRUE(tool->isEnabled());
    ASSERT_TRUE(router->execute(kv::ids::ID_IDENTIFY));
    router->updateAction(tool);
    EXPECT_TRUE(tool->isChecked());

    program.view->setRightPressPoint(pixelOf(12, 12));
    ASSERT_TRUE(router->execute(kv::ids::ID_MAP_IDENTIFY));
    EXPECT_EQ(tree(), (Tree{{"parcels", {"first"}}}));
}

TEST_F(IdentifyTest, ATableWindowsIdentifyShowsOneFeatureAsTheOnlyResult)
{
    auto layer = addSquares("parcels", {{10, 10, 5, 1, "first"}, {60, 60, 5, 2, "second"}});
    clickAt(62, 62);
    const int32_t fid = identify->resultOf(identify->resultTree()->currentItem())->fid;
    clickAt(12, 12);
    dock->hide();
    ASSERT_TRUE(mapWindows().hasIdentifyPane());
    EXPECT_TRUE(mapWindows().identifyFeature(layer.get(), fid));
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(tree(), (Tree{{"parcels", {"second"}}}));
    EXPECT_EQ(identify->resultOf(identify->resultTree()->currentItem())->fid, fid);
    const std::vector<QString> shown = rows();
    EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("NAME=second")), shown.end());
    // No such feature id: nothing changes.
    EXPECT_FALSE(mapWindows().identifyFeature(layer.get(), -1));
    EXPECT_EQ(tree(), (Tree{{"parcels", {"second"}}}));
}

TEST_F(IdentifyTest, AFeatureShownByAClientOrATableWindowWithoutTheToolListsItsFields)
{
    kv::tables::RegisterTableWindows();
    auto layer = addSquares("parcels", {{10, 10, 5, 1, "first"}, {60, 60, 5, 2, "second"}});
    // Without a display field a result is named by its feature id.
    layer.query<IFieldInfos>()->setDisplayField("");
    kv::panes::ClearMarks(pane->tree());
    kv::panes::MarkItem(node(layer.get()));
    pane->RunCommand(kv::ids::ID_LAYER_OPEN_TABLE);
    auto* table = qobject_cast<CDlgTable*>(pane->FindTableWindow(layer.get()));
    ASSERT_TRUE(table);
    table->resize(700, 400);
    QApplication::processEvents();
    table->grab();
    // The table's row of "second" and its feature id.
    CKvgrid* grid = table->grid();
    int nameColumn = -1, secondRow = -1;
    for (int c = 0; c < grid->GetColumnCount(); ++c)
        if (grid->GetCellText(0, c) == QLatin1String("NAME")) nameColumn = c;
    ASSERT_GE(nameColumn, 0);
    for (int r = 1; r < grid->GetRowCount(); ++r)
        if (grid->GetCellText(r, nameColumn) == QLatin1String("second")) secondRow = r;
    ASSERT_GE(secondRow, 1);
    const int32_t fid = static_cast<int32_t>(grid->GetRowData(secondRow));

    const struct {
        const char* route;
        std::function<void()> identifySecond;
    } routes[] = {
        // What the map view object hands a client's (or a plug-in's)
        // identify message to; the message itself is sent over the bus in
        // the automation tests.
        {"the map windows' identify", [&] { EXPECT_TRUE(mapWindows().identifyFeature(layer.get(), fid)); }},
        // The table window's record menu, after a right click on the row's selector.
        {"the table window's Identify",
         [&] {
             table->OnGridClick(2, secondRow, 0);
             if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
             std::unique_ptr<QMenu> menu(table->BuildPopupMenu(kv::ids::IDR_TABLE_RECORD_MENU));
             ASSERT_TRUE(menu);
             QAction* chosen = nullptr;
             for (QAction* a : menu->actions())
                 if (!a->isSeparator() && a->data().toInt() == kv::ids::ID_MAP_IDENTIFY) chosen = a;
             ASSERT_TRUE(chosen && chosen->isEnabled());
             chosen->trigger();
         }},
    };
    for (const auto& r : routes) {
        // The pane as a new document leaves it: the Identify tool has given it no map.
        program.frame->ResetFrameForNewDocument(true);
        ASSERT_EQ(identify->identifyMap(), nullptr) << r.route;
        r.identifySecond();
        EXPECT_TRUE(dock->isVisible()) << r.route;
        EXPECT_EQ(tree(), (Tree{{"parcels", {QString::number(fid)}}})) << r.route;
        EXPECT_EQ(identify->countLine()->text(), "Identify count: 1") << r.route;
        const std::vector<QString> shown = rows();
        for (const char* row : {"ID=2", "NAME=second"})
            EXPECT_NE(std::find(shown.begin(), shown.end(), QString::fromLatin1(row)), shown.end()) << r.route << " " << row;
    }

    // An id the layer does not hold is refused, and the user's result stays.
    const std::vector<QString> before = rows();
    EXPECT_FALSE(mapWindows().identifyFeature(layer.get(), fid + 1000));
    EXPECT_EQ(tree(), (Tree{{"parcels", {QString::number(fid)}}}));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(identify->countLine()->text(), "Identify count: 1");

    // Refused while the pane is hidden, in a program whose pane has no map
    // yet: it stays hidden and unbound.
    program.frame->ResetFrameForNewDocument(true);
    dock->hide();
    QApplication::processEvents();
    ASSERT_EQ(identify->identifyMap(), nullptr);
    EXPECT_FALSE(mapWindows().identifyFeature(layer.get(), fid + 1000));
    QApplication::processEvents();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(identify->identifyMap(), nullptr);
    EXPECT_EQ(tree(), Tree{});
}

TEST_F(IdentifyTest, ANewDocumentsToolWindowResetClearsThePane)
{
    addSquares("parcels", {{10, 10, 5, 1, "first"}});
    clickAt(12, 12);
    ASSERT_EQ(tree(), (Tree{{"parcels", {"first"}}}));
    program.frame->ResetFrameForNewDocument(true);
    EXPECT_TRUE(tree().empty());
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(identify->identifyMap(), nullptr);
}

TEST_F(IdentifyTest, TheMapAViewerLendsIsSearchedUntilItIsGivenBack)
{
    auto viewerMap = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    QObject viewer;
    program.view->RedirectToViewer(nullptr, nullptr, viewerMap.get(), &viewer);
    EXPECT_EQ(identify->identifyMap(), viewerMap.get());
    // An identify from the view keeps to the lent map.
    program.view->IdentifyWithTool(0, QRect(QPoint(5, 5), QSize(1, 1)));
    EXPECT_EQ(identify->identifyMap(), viewerMap.get());
    program.view->RestoreFromViewer();
    EXPECT_EQ(identify->identifyMap(), program.view->GetActiveMap().get());
}

TEST_F(IdentifyTest, ALayerLeavingTheMapLeavesTheChoiceAndTheResults)
{
    auto keep = addSquares("keep", {{0, 0, 100, 1, "k"}});
    auto gone = addSquares("gone", {{0, 0, 100, 2, "g"}});
    chooseLayerEntry(4);  // "gone", the top layer
    ASSERT_EQ(identify->layerCombo()->currentText(), "gone");
    chooseLayerEntry(0);
    clickAt(50, 50);
    ASSERT_EQ(layerTitles(), (std::vector<QString>{"gone", "keep"}));
    chooseLayerEntry(4);
    layers->remove(gone.get());
    kv::framework::sendMessage(identify, kv::framework::WM_KV_LAYERS_CHANGED);
    EXPECT_EQ(layerTitles(), (std::vector<QString>{"keep"}));
    EXPECT_EQ(identify->countLine()->text(), "Identify count: 1");
    EXPECT_EQ(identify->layerCombo()->count(), 5);
    EXPECT_EQ(identify->layerCombo()->currentIndex(), 0);
}

TEST_F(IdentifyTest, AddToBookmarkKeepsTheResultsExtentAndAPointGetsTheViewsSize)
{
    addSquares("parcels", {{10, 10, 5, 1, "first"}});
    auto* bookmarks = program.doc->activeBookmarks;
    ASSERT_TRUE(bookmarks);
    const size_t before = bookmarks->size();
    clickAt(12, 12);
    identify->AddToBookmark();
    ASSERT_EQ(bookmarks->size(), before + 1);
    EXPECT_EQ(bookmarks->back()->name, "first");
    const WKSEnvelope e = bookmarks->back()->extent->extent2D();
    EXPECT_NEAR(e.minx, 10, 1e-6);
    EXPECT_NEAR(e.maxy, 15, 1e-6);
    EXPECT_TRUE(program.doc->IsModified());
}

TEST_F(IdentifyTest, ARasterLayerGivesItsPixelBandByBandUnderItsLayerNode)
{
    // A copy: opening a raster may write its statistics beside it.
    const QString copy = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/identify-L7_ETMs.tif");
    QFile::remove(copy);
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("L7_ETMs.tif")), copy));
    ASSERT_TRUE(program.view->AddDataFileToMap(nullptr, copy, true));
    identify->RefreshLayerList(nullptr);
    program.view->FullExtent();
    QCoreApplication::processEvents();
    const QSize size = program.view->mapControl()->widget()->size();
    program.view->IdentifyWithTool(0, QRect(QPoint(size.width() / 2, size.height() / 2), QSize(1, 1)));
    const Tree t = tree();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].first, QStringLiteral("identify-L7_ETMs"));
    ASSERT_EQ(t[0].second.size(), 1u);
    EXPECT_EQ(t[0].second[0], QStringLiteral("RGB"));
    identify->resultTree()->setCurrentItem(identify->resultTree()->topLevelItem(0)->child(0));
    const auto r = rows();
    ASSERT_GE(r.size(), 4u);
    EXPECT_TRUE(r[0].startsWith(QStringLiteral("Red="))) << r[0].toStdString();
    EXPECT_TRUE(r[1].startsWith(QStringLiteral("Green=")));
    EXPECT_TRUE(r[2].startsWith(QStringLiteral("Blue=")));

    // An RGB pixel stands for no cell value: the result menu offers no Select or Unselect.
    std::map<QString, bool> enabled;
    kv::framework::UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions()) enabled[a->text()] = a->isEnabled();
        return nullptr;
    });
    QTreeWidget* results = identify->resultTree();
    const QPoint at = results->visualItemRect(results->topLevelItem(0)->child(0)).center();
    Q_EMIT results->customContextMenuRequested(at);
    kv::framework::UiSeam::setMenuResponder(nullptr);
    EXPECT_FALSE(enabled.at(QStringLiteral("&Select")));
    EXPECT_FALSE(enabled.at(QStringLiteral("&Unselect")));
    EXPECT_TRUE(enabled.at(QStringLiteral("&Zoom To")));
}

TEST_F(IdentifyTest, TheShownPaneDropsALayerThatLeftTheMap)
{
    auto keep = addSquares("keep", {{0, 0, 100, 1, "k"}});
    auto gone = addSquares("gone", {{0, 0, 100, 2, "g"}});
    auto comboHas = [this](const QString& title) { return identify->layerCombo()->findText(title) >= 0; };
    ASSERT_TRUE(comboHas("gone"));
    // Taken away as the map contents pane does: the view's layer-change timer
    // tells the frame, which tells the shown pane.
    layers->remove(gone.get());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !comboHas("gone"); }, 3000));
    EXPECT_TRUE(comboHas("keep"));
}

TEST_F(IdentifyTest, SelectAndUnselectOnAPixelSelectItsValueInTheRastersTable)
{
    kv::tables::RegisterTableWindows();
    // Water (1) on the left half, forest (2) on the right, in cells of 25 m.
    kv::test::TestRaster r;
    r.name = "identify-classes.tif";
    r.columns = r.rows = 4;
    r.left = 0;
    r.top = 100;
    r.cellWidth = r.cellHeight = 25;
    r.value = [](int, int column, int) { return column < 2 ? 1.0 : 2.0; };
    r.classes = {{1, "water"}, {2, "forest"}};
    const std::string path = kv::test::writeTestRaster(r);
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(program.view->AddDataFileToMap(nullptr, QString::fromStdString(path), true));
    ComPtr<IMapLayer> layer;
    for (int i = 0; i < layers->count(); ++i)
        if (layers->layer(i).query<IRasterLayer>()) layer = layers->layer(i);
    ASSERT_TRUE(layer);
    auto selection = layer.query<ITableSelection>();
    ASSERT_TRUE(selection);
    identify->RefreshLayerList(nullptr);
    program.view->FullExtent();
    QCoreApplication::processEvents();

    // The raster's table is open from the map contents.
    kv::panes::ClearMarks(pane->tree());
    kv::panes::MarkItem(node(layer.get()));
    pane->RunCommand(kv::ids::ID_LAYER_OPEN_TABLE);
    auto* window = qobject_cast<CDlgDBTable*>(kv::panes::TableContentsPane()->WindowOfDataset(layer.get()));
    ASSERT_TRUE(window);

    clickAt(87.5, 62.5);
    const Tree t = tree();
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0].second, std::vector<QString>{QStringLiteral("2")});
    QTreeWidget* results = identify->resultTree();
    results->setCurrentItem(results->topLevelItem(0)->child(0));
    std::map<QString, bool> enabled;
    kv::framework::UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions()) enabled[a->text()] = a->isEnabled();
        return nullptr;
    });
    Q_EMIT results->customContextMenuRequested(results->visualItemRect(results->topLevelItem(0)->child(0)).center());
    kv::framework::UiSeam::setMenuResponder(nullptr);
    EXPECT_TRUE(enabled.at(QStringLiteral("&Select")));
    EXPECT_TRUE(enabled.at(QStringLiteral("&Unselect")));

    // Select adds the pixel's value to the layer's selection; the table's
    // window marks the row of that value.
    identify->SelectResult(true);
    EXPECT_TRUE(selection->contains(2));
    EXPECT_FALSE(selection->contains(1));
    EXPECT_EQ(window->selectedRecords(), std::vector<int32_t>{1});
    EXPECT_TRUE(window->grid()->GetRowMark(2));
    identify->SelectResult(false);
    EXPECT_EQ(selection->count(), 0);
    EXPECT_TRUE(window->selectedRecords().empty());
}
