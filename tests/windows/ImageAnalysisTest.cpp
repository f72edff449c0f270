// The image analysis pane in the running program: its list of raster layers,
// the display adjustments it writes to the selected layers (and which the map
// then draws), its enabling rules and its settings sheet.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "engine/carto/IRasterAdjustments.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "engine/carto/RasterDisplayFilter.h"
#include "engine/control/IMapCtrl.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "platform/registry/RegistryKey.h"
#include "tests/panes/MapContentsFixture.h"
#include "windows/ImageAnalysisLayerList.h"
#include "windows/ImageAnalysisOperations.h"
#include "windows/ImageAnalysisOptions.h"
#include "windows/ImageAnalysisPane.h"
#include "windows/ImageAnalysisSettingsSheet.h"

using kv::com::ComPtr;
using namespace kv::framework;
using namespace kv::ids;

namespace {

// A raster of `bands` bands, 16 x 16 cells over 0..16 in both directions; every
// band holds the column times 16 (0 at the left, 240 at the right).
std::string writeRaster(const std::string& name, int bands, bool palette = false)
{
    // The driver lookup below finds GTiff only once GDAL's drivers are registered, so this has to
    // come first.
    kv::engine::ensureGdal();
    const std::string path = kv::test::scratchDir() + "/" + name + ".tif";
    GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(path.c_str(), 16, 16, bands, GDT_Byte, nullptr);
    // The origin is the top left corner (0, 16), cells are 1 x 1 and rows run downwards, so the
    // cell in column 2 of row 3 has its top left corner at (2, 13).
    double gt[6] = {0, 1, 0, 16, 0, -1};
    ds->SetGeoTransform(gt);
    OGRSpatialReference degrees;
    degrees.importFromEPSG(4326);
    ds->SetSpatialRef(&degrees);
    uint8_t cells[256];
    // Cells are counted row by row, so i % 16 is the column: cell 35 lies in row 2, column 3 and
    // holds 48. The largest value is 15 * 16 = 240, which fits a byte. All rows are equal, which
    // lets the tests sample the middle row alone.
    for (int i = 0; i < 256; ++i) cells[i] = static_cast<uint8_t>((i % 16) * 16);
    // GDAL numbers bands from 1. Each band gets the same buffer, so a three-band raster is drawn
    // in greys and greyAt can read the red channel alone.
    for (int b = 1; b <= bands; ++b)
        EXPECT_EQ(ds->GetRasterBand(b)->RasterIO(GF_Write, 0, 0, 16, 16, cells, 16, 16, GDT_Byte, 0, 0), CE_None);
    if (palette) {
        GDALColorTable table;
        // Red rises while green falls, so the table can't be mistaken for a plain grey ramp. Entry
        // 10 is (10, 245, 0), which the export test looks up in the written file.
        for (int i = 0; i < 256; ++i) {
            GDALColorEntry e{short(i), short(255 - i), 0, 255};
            table.SetColorEntry(i, &e);
        }
        // GDAL copies the table, so the local object may go when this block ends.
        ds->GetRasterBand(1)->SetColorTable(&table);
    }
    // Closing flushes what GDAL still holds in its cache. The path may be handed to the map only
    // after this, or the program could read an incomplete file.
    GDALClose(ds);
    return path;
}

// Gives each test the program with its image analysis pane and the helpers to fill, select and
// draw. The table of operations is reached through the class and not through a pane object, so
// changes to it outlive a test; the fixture therefore copies it before each test and puts the copy
// back afterwards.
class ImageAnalysisTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the lines below already use the program's frame.
        MapContentsTest::SetUp();
        pane = ImageAnalysisPane();
        ASSERT_TRUE(pane);
        dock = program.frame->dockPane(ID_PANE_IMAGE_ANALYZER);
        ASSERT_TRUE(dock);
        installed = DlgImageAnalyzer::operations();
    }
    void TearDown() override
    {
        // Tests may put lambdas into this table that refer to their own local variables. Left in
        // place, those would be called with dangling references by a later test.
        DlgImageAnalyzer::operations() = installed;
        MapContentsTest::TearDown();
    }

    // Shows the pane through Window > Image Analyzer.
    void showPane()
    {
        // The command toggles the pane, so running it while the pane is visible would hide it.
        if (!dock->isVisible()) ASSERT_TRUE(program.frame->router()->execute(ID_WINDOW_IMAGE_ANALYZER));
        QCoreApplication::processEvents();
        ASSERT_TRUE(dock->isVisible());
    }
    // Writes the raster, adds it through the view as a user's file would be, and then looks the
    // layer up by name, since the call gives no layer back. The layer is expected to carry the
    // file's name without ".tif". The result is empty if no layer matches, and the first match
    // wins when names repeat.
    ComPtr<IMapLayer> addRaster(const std::string& name, int bands, bool palette = false)
    {
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), QString::fromStdString(writeRaster(name, bands, palette)),
                                                   false, &reason))
            << reason.toStdString();
        for (int i = 0; i < layers->count(); ++i)
            if (layers->layer(i)->name() == name) return layers->layer(i);
        return {};
    }
    // Gives the first row with this text, or -1 if there is none. Rows shift when layers are added
    // or removed, so ask again after such a change.
    int rowOf(const std::string& title) const
    {
        for (int i = 0; i < pane->layerList()->count(); ++i)
            if (pane->layerList()->item(i)->text() == QString::fromStdString(title)) return i;
        return -1;
    }
    void select(std::initializer_list<const char*> titles)
    {
        // The old selection goes first, so afterwards exactly the given titles are selected. A
        // missing title ends this helper only: the titles before it stay selected and the calling
        // test runs on.
        pane->layerList()->clearSelection();
        for (const char* t : titles) {
            const int row = rowOf(t);
            ASSERT_GE(row, 0) << t;
            pane->layerList()->item(row)->setSelected(true);
        }
    }
    // The map as drawn now, over the raster's extent.
    QImage drawnMap()
    {
        // The extent is fixed to the raster's own so that greyAt can turn a column into a pixel by
        // simple proportion.
        program.view->mapControl()->setExtent({0, 0, 16, 16});
        program.view->mapControl()->drawNow();
        return program.view->mapControl()->picture().convertToFormat(QImage::Format_RGB32);
    }
    // The grey drawn at a column of the raster (middle row).
    static int greyAt(const QImage& img, int column)
    {
        // Adding 0.5 aims at the middle of the cell, away from its edges. In an image 320 pixels
        // wide, column 2 is read at 2.5 / 16 * 320 = pixel 50.
        return qRed(img.pixel(int((column + 0.5) / 16.0 * img.width()), img.height() / 2));
    }
    // Waits until the pane has written the last change (its pause is over).
    void settle() const { EXPECT_TRUE(QTest::qWaitFor([this] { return !pane->changePending(); }, 5000)); }
    // Waits until the pane lists the layer of this title.
    void waitForRow(const std::string& title) const
    {
        // Keeps processing events while it polls, for five seconds at most. A timeout is recorded
        // as a failure but doesn't stop the test, so callers that index by the row check it
        // themselves or rely on this having passed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return rowOf(title) >= 0; }, 5000)) << title;
    }

    DlgImageAnalyzer* pane = nullptr;
    QDockWidget* dock = nullptr;
    // The operations as they stood before the test, held by value so that edits to the live table
    // don't reach them.
    std::map<int, DlgImageAnalyzer::Operation> installed;
};

}  // namespace

TEST_F(ImageAnalysisTest, WindowMenuShowsThePaneWithTheMapsRasterLayers)
{
    // A feature layer goes in beside the two rasters, so that a count of two proves the list
    // filters by kind.
    add("world.gpkg");
    addRaster("rgb", 3);
    addRaster("single", 1);
    EXPECT_FALSE(dock->isVisible()) << "hidden until the user shows it";
    showPane();
    ASSERT_EQ(pane->layerList()->count(), 2) << "the feature layer is not listed";
    EXPECT_GE(rowOf("rgb"), 0);
    EXPECT_GE(rowOf("single"), 0);
    // Nothing selected: only the settings button works.
    for (int id = IDC_ZOOM_TO_RASTER_RESOLUTION; id <= IDC_EXPORT_RASTER; ++id)
        EXPECT_FALSE(pane->button(id)->isEnabled()) << id;
    EXPECT_TRUE(pane->button(IDC_IMAGE_ANALYZER_SETTINGS)->isEnabled());
    EXPECT_FALSE(pane->slider(1493)->isEnabled());
    EXPECT_EQ(pane->edit(1014)->text(), QStringLiteral("0"));

    // A raster added later appears when the map tells its windows.
    addRaster("later", 4);
    // The row need not exist yet when addRaster returns, hence the wait before it is looked for.
    waitForRow("later");
    EXPECT_GE(rowOf("later"), 0);

    ASSERT_TRUE(program.frame->router()->execute(ID_WINDOW_IMAGE_ANALYZER));
    EXPECT_FALSE(dock->isVisible()) << "the same command hides it";
}

TEST_F(ImageAnalysisTest, SlidersAndEditsChangeTheDrawnMap)
{
    auto layer = addRaster("rgb", 3);
    showPane();
    select({"rgb"});
    const QImage before = drawnMap();
    // Column 2 holds 32 and column 13 holds 208, so a raster drawn unchanged passes the limits of
    // 60 and 190. Everything later is compared with these two greys, and the limits make sure
    // there is room to get both darker and lighter.
    const int dark = greyAt(before, 2), light = greyAt(before, 13);
    ASSERT_LT(dark, 60);
    ASSERT_GT(light, 190);

    pane->slider(1493)->setValue(40);  // brightness
    EXPECT_EQ(pane->edit(1014)->text(), QStringLiteral("40")) << "the edit follows at once";
    // Has to be read before any events are processed, because the delayed write could otherwise
    // already have reached the layer.
    EXPECT_EQ(layer.query<IRasterAdjustment>()->brightness(), 0) << "written after the user pauses";
    settle();
    EXPECT_EQ(layer.query<IRasterAdjustment>()->brightness(), 40);
    EXPECT_GT(greyAt(drawnMap(), 2), dark + 60);

    // Brightness goes back to 0 within the same pause as the contrast change, so one settle covers
    // both and the next picture shows contrast alone.
    pane->slider(1493)->setValue(0);
    pane->edit(1501)->setText(QStringLiteral("60"));  // contrast, typed
    EXPECT_EQ(pane->slider(1492)->value(), 60);
    settle();
    EXPECT_EQ(layer.query<IRasterAdjustment>()->contrast(), 60);
    // More contrast drives the greys apart, so the two columns must move in opposite directions.
    // Checking one of them could not tell contrast from brightness.
    const QImage steeper = drawnMap();
    EXPECT_LT(greyAt(steeper, 2), dark);
    EXPECT_GT(greyAt(steeper, 13), light);

    // Contrast is reset first, so that the comparison with the original dark grey measures
    // transparency only.
    pane->edit(1501)->setText(QStringLiteral("0"));
    pane->edit(1502)->setText(QStringLiteral("30"));  // transparency
    settle();
    auto settings = layer->displayFilter().query<IDisplayFilterSettings>();
    ASSERT_TRUE(settings) << "a display filter holds the transparency";
    // 30 percent of 255 is 76.5; the filter must hold 77, the same number TransparencyByte(30)
    // gives.
    EXPECT_EQ(settings->transparency(), 77);
    // With a dark cell of 32 over white, a transparency of 77 gives about 32 * 178 / 255 + 77 =
    // 99, well above the limit of 32 + 50 = 82.
    EXPECT_GT(greyAt(drawnMap(), 2), dark + 50) << "the white map shows through the dark cells";

    pane->edit(1502)->setText(QStringLiteral("0"));
    settle();
    EXPECT_FALSE(layer->displayFilter()) << "0 removes the filter";
    EXPECT_NEAR(greyAt(drawnMap(), 2), dark, 2);

    // Another selection shows its own numbers; the edits are not taken as typed.
    layer.query<IRasterAdjustment>()->setBrightness(-25);
    // The brightness was set on the layer itself, past the pane, so the number can only come from
    // reading the layer. Clearing the selection brings the controls to 0, and selecting again must
    // show -25 in both the edit and the slider.
    pane->layerList()->clearSelection();
    EXPECT_EQ(pane->edit(1014)->text(), QStringLiteral("0"));
    select({"rgb"});
    EXPECT_EQ(pane->edit(1014)->text(), QStringLiteral("-25"));
    EXPECT_EQ(pane->slider(1493)->value(), -25);
}

TEST_F(ImageAnalysisTest, EditsRefuseNumbersOutOfRange)
{
    addRaster("rgb", 3);
    showPane();
    select({"rgb"});
    std::vector<QString> asked;
    // The responder stands in for the message box: it notes the text and answers OK. It holds a
    // reference to the local vector, so it must not be called once this test is over.
    UiSeam::setMessageResponder([&](const MessageRequest& m) {
        asked.push_back(m.text);
        return IDOK;
    });
    ScopedResponders restore;
    struct Case {
        int edit;
        const char* typed;
        const char* message;
    };
    // The numbers lie on both sides of the ranges: 150 is above and -101 just below the one for
    // contrast and brightness, while -5 would be fine there but not for transparency. Text that is
    // no number gets the shorter message without a range.
    const Case cases[] = {{1501, "150", "Please enter an integer between -100 and 100."},
                          {1014, "-101", "Please enter an integer between -100 and 100."},
                          {1502, "-5", "Please enter an integer between 0 and 100."},
                          {1502, "x", "Please enter an integer."}};
    for (const Case& c : cases) {
        // Emptied for each case so that the count of one also proves that putting the old number
        // back raises no second message.
        asked.clear();
        pane->edit(c.edit)->setText(QString::fromLatin1(c.typed));
        ASSERT_EQ(asked.size(), 1u) << c.typed;
        EXPECT_EQ(asked[0].toStdString(), c.message);
        // None of the cases is accepted, so the last good number is 0 throughout.
        EXPECT_EQ(pane->edit(c.edit)->text(), QStringLiteral("0")) << "the last good number comes back";
    }
    EXPECT_EQ(pane->contrast(), 0);
}

TEST_F(ImageAnalysisTest, CheckBoxHidesTheLayerWithoutTouchingTheSelection)
{
    auto rgb = addRaster("rgb", 3);
    auto single = addRaster("single", 1);
    showPane();
    select({"single"});
    CCheckListBox2* list = pane->layerList();
    const int row = rowOf("rgb");
    ASSERT_TRUE(list->isRowChecked(row));
    // The click goes to the viewport, as the list's items are drawn there and checkBoxRect is used
    // in its coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->checkBoxRect(row).center());
    EXPECT_FALSE(list->isRowChecked(row));
    EXPECT_FALSE(list->item(row)->isSelected()) << "a check-box click does not select";
    EXPECT_TRUE(list->item(rowOf("single"))->isSelected());
    EXPECT_TRUE(rgb->visible()) << "written after a pause";
    settle();
    EXPECT_FALSE(rgb->visible());
    EXPECT_TRUE(single->visible());

    // A click on a selected item's box gives its state to the whole selection.
    select({"rgb", "single"});
    // At this point single is shown and rgb is already hidden, so this click alone can't show that
    // rgb follows.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->checkBoxRect(rowOf("single")).center());
    settle();
    EXPECT_FALSE(single->visible());
    EXPECT_FALSE(rgb->visible());
    // Both layers are hidden now, so rgb can only come back by taking over the state of the box
    // clicked on single.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->checkBoxRect(rowOf("single")).center());
    settle();
    EXPECT_TRUE(single->visible());
    EXPECT_TRUE(rgb->visible());
}

TEST_F(ImageAnalysisTest, ResampleChoiceReachesEverySelectedLayer)
{
    auto a = addRaster("a", 3);
    auto b = addRaster("b", 1);
    showPane();
    select({"a", "b"});
    // The combo's index is used directly as the resampling kind, so the order of its entries must
    // match these constants. Nearest comes last, so that a resampler set in the rounds before has
    // to be taken away again.
    for (int kind : {kv::engine::kResampleMajority, kv::engine::kResampleBilinear, kv::engine::kResampleNearest}) {
        pane->resampleCombo()->setCurrentIndex(kind);
        // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the test
        // sends it itself.
        Q_EMIT pane->resampleCombo()->activated(kind);
        settle();
        for (const auto& layer : {a, b})
            EXPECT_EQ(kv::engine::ResamplingKind(layer.query<IRasterResampling>()->resampler().get()), kind)
                << layer->name() << " kind " << kind;
    }
    // The loop has just shown that ResamplingKind reads such an empty resampler as nearest
    // neighbour.
    EXPECT_FALSE(a.query<IRasterResampling>()->resampler()) << "nearest neighbour holds no object";
}

TEST_F(ImageAnalysisTest, ButtonsFollowTheSelectionAndBandCounts)
{
    // Every processing button with an operation behind it, to see the rules.
    int runs = 0;
    // Starts at IDC_FILTER, so the zoom button keeps what the program has for it. The lambdas
    // count into a local variable and must be gone before it is; TearDown sees to that.
    for (int id = IDC_FILTER; id <= IDC_EXPORT_RASTER; ++id) DlgImageAnalyzer::operations()[id] = [&runs](DlgImageAnalyzer&) { ++runs; };
    addRaster("one", 1);
    addRaster("onebis", 1);
    addRaster("four", 4);
    addRaster("three", 3);
    addRaster("palette", 1, true);
    showPane();
    struct Case {
        std::vector<const char*> selected;
        std::vector<int> enabled;
    };
    // The rows spell out the rules. Filter, clip and mask go with each of these selections; zoom
    // and export need a single layer; stacking needs at least two. Pan sharpening shows for a
    // one-band layer with a four-band one, but not for three bands with four. NDVI shows for one
    // four-band layer or for two one-band layers, the difference for the latter pair, and the
    // colour map button for the layer with a palette.
    const std::vector<Case> cases = {
        {{"three", "four", "one"}, {IDC_FILTER, IDC_CLIP, IDC_MASK, IDC_STACK_BANDS}},
        {{"one", "four"}, {IDC_FILTER, IDC_CLIP, IDC_MASK, IDC_STACK_BANDS, IDC_PAN_SHARPENING}},
        {{"one", "onebis"}, {IDC_FILTER, IDC_CLIP, IDC_MASK, IDC_STACK_BANDS, IDC_NDVI, IDC_DIFFERENCE}},
        {{"four"}, {IDC_ZOOM_TO_RASTER_RESOLUTION, IDC_FILTER, IDC_CLIP, IDC_MASK, IDC_NDVI, IDC_EXPORT_RASTER}},
        {{"palette"}, {IDC_ZOOM_TO_RASTER_RESOLUTION, IDC_FILTER, IDC_CLIP, IDC_MASK, IDC_COLORMAP_TO_RGB, IDC_EXPORT_RASTER}},
        {{"three", "four"}, {IDC_FILTER, IDC_CLIP, IDC_MASK, IDC_STACK_BANDS}},
    };
    for (const Case& c : cases) {
        pane->layerList()->clearSelection();
        for (const char* t : c.selected) pane->layerList()->item(rowOf(t))->setSelected(true);
        // Relies on the identifiers between these two being consecutive and on each having both a
        // button and a frame command.
        for (int id = IDC_ZOOM_TO_RASTER_RESOLUTION; id <= IDC_EXPORT_RASTER; ++id) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
            EXPECT_EQ(pane->button(id)->isEnabled(), expected) << "button " << id << " with " << c.selected.size() << " selected, first "
                                                               << c.selected[0];
            // The frame's command of the same identifier, as a menu or toolbar shows it.
            QAction* command = program.frame->router()->action(id);
            // Refreshes the action for the current selection; otherwise isEnabled could still
            // answer for an earlier case.
            program.frame->router()->updateAction(command);
            EXPECT_EQ(command->isEnabled(), expected) << "command " << id << " with " << c.selected.size() << " selected";
        }
    }
    // The last case left "three" and "four" selected, for which the filter button is enabled. Qt
    // ignores click() on a disabled button, so the order of the cases matters here.
    pane->button(IDC_FILTER)->click();
    EXPECT_EQ(runs, 1);
    // The command runs the pane's button.
    ASSERT_TRUE(program.frame->router()->execute(IDC_FILTER));
    EXPECT_EQ(runs, 2);
    // Without its operation a button stays disabled whatever is selected.
    DlgImageAnalyzer::operations().erase(IDC_FILTER);
    // Selecting anew makes the pane work out its buttons again, now without the filter's
    // operation.
    select({"four"});
    EXPECT_FALSE(pane->button(IDC_FILTER)->isEnabled());
}

TEST_F(ImageAnalysisTest, SettingsSheetStoresItsOptionsInTheProfile)
{
    showPane();
    // A weight left by an earlier run could let the check for 0.5 pass without anything being
    // written.
    kv::registry::Key::create(kv::registry::HKEY_CURRENT_USER, kImageAnalysisOptionsKey).deleteValue("IMA RWeight");
    // OK: the typed values reach the pane and the profile.
    UiSeam::setDialogResponder([](QDialog& d) {
        // The cast to a reference throws if another dialog turns up, so the test can't quietly
        // fill in the wrong one.
        auto& sheet = dynamic_cast<CIAPropSheet&>(d);
        sheet.findChild<QTabWidget*>()->setCurrentIndex(0);
        sheet.ndvi.findChild<QSpinBox*>(QStringLiteral("edit1504"))->setValue(2);
        sheet.findChild<QTabWidget*>()->setCurrentIndex(1);
        sheet.panSharpen.findChild<QLineEdit*>(QStringLiteral("edit1508"))->setText(QStringLiteral("0.5"));
        // The pan sharpening and stack bands pages both have a child of this name. The search must
        // start from the page, since one from the sheet could return the other page's box.
        sheet.panSharpen.findChild<QComboBox*>(QStringLiteral("list1138"))->setCurrentIndex(1);
        // This page stays the active one at OK, and the second opening below expects to find it
        // again as page 2.
        sheet.findChild<QTabWidget*>()->setCurrentIndex(2);
        sheet.stackBands.findChild<QComboBox*>(QStringLiteral("list1138"))->setCurrentIndex(3);
        return IDOK;
    });
    ScopedResponders restore;
    pane->button(IDC_IMAGE_ANALYZER_SETTINGS)->click();
    EXPECT_EQ(pane->options.redBand, 2);
    // Not touched in the sheet, so it has to come through OK with the value it had.
    EXPECT_EQ(pane->options.infraredBand, 4);
    EXPECT_DOUBLE_EQ(pane->options.weightR, 0.5);
    EXPECT_EQ(pane->options.panSharpenMode, 1);
    EXPECT_EQ(pane->options.stackBandMethod, 3);
    const auto key = kv::registry::Key::open(kv::registry::HKEY_CURRENT_USER, kImageAnalysisOptionsKey);
    // Weights are stored as text with twelve decimals, bands and methods as numbers. The green
    // weight was never edited, yet is expected in the profile, so OK doesn't store just the
    // changed values.
    EXPECT_EQ(key.getString("IMA RWeight").value_or(""), "0.500000000000");
    EXPECT_EQ(key.getString("IMA GWeight").value_or(""), "0.333000000000");
    EXPECT_EQ(key.getDword("IMA RedBandi").value_or(0), 2u);
    EXPECT_EQ(key.getDword("IMA StackBandMethod").value_or(0), 3u);
    // Reads everything back from the profile, which shows the stored form can be parsed again,
    // apart from what the pane holds in memory.
    const ImageAnalysisOptions read = ImageAnalysisOptions::Load();
    EXPECT_EQ(read.redBand, 2);
    EXPECT_DOUBLE_EQ(read.weightR, 0.5);
    EXPECT_EQ(read.panSharpenMode, 1);

    // The next sheet opens on the page that was active; Cancel changes nothing.
    int openedOn = -1;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto& sheet = dynamic_cast<CIAPropSheet&>(d);
        openedOn = sheet.findChild<QTabWidget*>()->currentIndex();
        sheet.findChild<QTabWidget*>()->setCurrentIndex(1);
        // Types a weight that would be valid, so that only Cancel can be the reason why the pane
        // and the profile both stay at 0.5.
        sheet.panSharpen.findChild<QLineEdit*>(QStringLiteral("edit1508"))->setText(QStringLiteral("0.9"));
        return IDCANCEL;
    });
    pane->button(IDC_IMAGE_ANALYZER_SETTINGS)->click();
    EXPECT_EQ(openedOn, 2);
    EXPECT_DOUBLE_EQ(pane->options.weightR, 0.5);
    EXPECT_DOUBLE_EQ(ImageAnalysisOptions::Load().weightR, 0.5);

    // A band of 0 keeps the sheet open with the range message.
    std::vector<QString> asked;
    UiSeam::setMessageResponder([&](const MessageRequest& m) {
        asked.push_back(m.text);
        return IDOK;
    });
    bool refused = false;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto& sheet = dynamic_cast<CIAPropSheet&>(d);
        sheet.findChild<QTabWidget*>()->setCurrentIndex(0);
        // QSpinBox clamps setValue to its own range, so the box has to allow 0 for the sheet's
        // check to see it at all.
        sheet.ndvi.findChild<QSpinBox*>(QStringLiteral("edit1504"))->setValue(0);
        sheet.accept();
        // QDialog::accept hides the dialog and sets its result to Accepted. If either sign is
        // missing, the sheet has held on to the input.
        refused = sheet.isVisible() || sheet.result() != QDialog::Accepted;
        return IDCANCEL;
    });
    pane->button(IDC_IMAGE_ANALYZER_SETTINGS)->click();
    EXPECT_TRUE(refused);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().toStdString(), "Please enter an integer between 1 and 99.");
    EXPECT_EQ(pane->options.redBand, 2);
}

// Needs neither the program nor a pane: it uses the profile key and static functions only, so it
// runs without the fixture.
TEST(ImageAnalysisOptionsTest, StoredValuesOfTheWrongTypeOrTextKeepDefaultsOrReadLeadingNumbers)
{
    auto key = kv::registry::Key::create(kv::registry::HKEY_CURRENT_USER, kImageAnalysisOptionsKey);
    ASSERT_TRUE(key);
    struct Case {
        const char* stored;
        double weight;
    };
    // Text is read like C's strtod: blanks in front are skipped and reading stops at the first
    // character that doesn't fit, so "  1.5e0xyz" gives 1.5. Text without a number, such as "abc",
    // gives 0 and not the default, and negative weights are taken as they are.
    for (const Case c : {Case{"0.25", 0.25}, Case{"  1.5e0xyz", 1.5}, Case{"abc", 0.0}, Case{"", 0.334}, Case{"-2", -2.0}}) {
        key.setString("IMA RWeight", c.stored);
        EXPECT_DOUBLE_EQ(ImageAnalysisOptions::Load().weightR, c.weight) << "\"" << c.stored << "\"";
    }
    key.setString("IMA RedBandi", "7");  // a band stored as text is not taken
    key.setDword("IMA InfBandi", 9);
    // Red falls back to its default of 3 because its stored type is wrong, while infrared in the
    // same key is still read as 9: one bad value doesn't spoil the others.
    const ImageAnalysisOptions o = ImageAnalysisOptions::Load();
    EXPECT_EQ(o.redBand, 3);
    EXPECT_EQ(o.infraredBand, 9);
    // The exact shares of 255 are 76.5 for 30 percent and 127.5 for 50 percent, but 77 and 127 are
    // expected. Neither rounding both up nor cutting both off gives this pair, so a change to the
    // formula must be tried against both.
    EXPECT_EQ(DlgImageAnalyzer::TransparencyByte(30), 77);
    EXPECT_EQ(DlgImageAnalyzer::TransparencyByte(50), 127);
    EXPECT_EQ(DlgImageAnalyzer::TransparencyByte(100), 255);
    // The way back: 128 / 255 is about 50.2 percent, shown as 50.
    EXPECT_EQ(DlgImageAnalyzer::TransparencyPercent(128), 50);
    key.deleteTree("");
}

TEST_F(ImageAnalysisTest, ProcessingButtonsAddTheirResultsAsLayers)
{
    addRaster("four", 4);
    showPane();
    waitForRow("four");
    select({"four"});
    pane->filterCombo()->setCurrentIndex(17);  // Sharpening 5x5
    ASSERT_TRUE(pane->button(IDC_FILTER)->isEnabled());
    pane->button(IDC_FILTER)->click();
    // The operation is over when click returns; only the new row in the list may come later, hence
    // the wait.
    EXPECT_FALSE(pane->busy());
    waitForRow("Filter_Sharp5X5_four");
    ASSERT_GE(rowOf("Filter_Sharp5X5_four"), 0) << "the result is in the map and in the list";
    EXPECT_TRUE(pane->layerList()->item(rowOf("four"))->isSelected()) << "the selection stays";

    // NDVI with the options of the settings sheet: bands 3 and 4 of the four.
    pane->options.redBand = 3;
    pane->options.infraredBand = 4;
    select({"four"});
    pane->button(IDC_NDVI)->click();
    waitForRow("NDVI_four");
    const int ndvi = rowOf("NDVI_four");
    ASSERT_GE(ndvi, 0);
    // The pane's layers run parallel to the rows of its list, so a row serves as the index here.
    // The cast is sound only because the row was checked to be 0 or more.
    EXPECT_EQ(pane->rasterLayers()[size_t(ndvi)]->bandCount(), 1);
}

TEST_F(ImageAnalysisTest, RemoveTakesTheSelectionOrTheRightClickedLayer)
{
    addRaster("a", 3);
    addRaster("b", 1);
    addRaster("c", 1);
    showPane();
    for (const char* title : {"a", "b", "c"}) waitForRow(title);
    std::vector<QString> asked;
    UiSeam::setMessageResponder([&](const MessageRequest& m) {
        asked.push_back(m.text);
        return IDOK;
    });
    QString chosen = QStringLiteral("&Remove");
    // Plays the user in the context menu: picks the enabled entry with the chosen caption,
    // ampersand included, or returns null as if the menu had been closed without a choice.
    UiSeam::setMenuResponder([&](QMenu& menu) -> QAction* {
        for (QAction* a : menu.actions())
            if (a->text() == chosen && a->isEnabled()) return a;
        return nullptr;
    });
    ScopedResponders restore;
    CCheckListBox2* list = pane->layerList();
    // Sends only the mouse press and release. QTest's mouse events don't lead to a context menu
    // request, so the test emits that signal itself afterwards.
    auto rightClick = [&](const char* title) {
        const QPoint at = list->visualItemRect(list->item(rowOf(title))).center();
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
    };
    // Nothing selected: only the right-clicked layer goes.
    list->clearSelection();
    rightClick("b");
    EXPECT_TRUE(list->selectedItems().isEmpty()) << "a right click does not select";
    // The point (1, 1) lies in the top row, which is c, yet b is the layer to go. The pane
    // therefore has to remember the row of the right click and not look one up from this position.
    Q_EMIT list->customContextMenuRequested(QPoint(1, 1));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].toStdString(), "Do you want to remove the layer?");
    // The layer added last stands first, so c comes before a.
    EXPECT_EQ(groupTitles(layers.get()), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(list->count(), 2);
    // With a selection the selected layers go, whatever was right-clicked.
    select({"a"});
    rightClick("c");
    // Dropped just before the second request, so the count of one covers that request alone.
    asked.clear();
    Q_EMIT list->customContextMenuRequested(QPoint(1, 1));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].toStdString(), "Do you want to remove selected layer(s)?");
    EXPECT_EQ(groupTitles(layers.get()), (std::vector<std::string>{"c"}));
}

TEST_F(ImageAnalysisTest, BackgroundOfTheFirstLayerGoesToAStretchedLayerToo)
{
    // Added last, the RGB layer is the first in the list.
    auto single = addRaster("single", 1);
    auto rgb = addRaster("rgb", 3);
    auto stretched = single.query<IRasterLayer>()->renderer().query<IRasterStretchRenderer>();
    ASSERT_TRUE(stretched) << "one band is drawn stretched";
    auto first = rgb.query<IRasterLayer>()->renderer().query<IRasterRGBRenderer>();
    ASSERT_TRUE(first);
    // Set on the renderer before the pane is shown, and without switching the background on, so
    // the pane finds a value and a colour but an unchecked state.
    first->setBackgroundValue(0);
    first->setBackgroundColor(0x0000FF);  // red
    showPane();
    // A stretched layer alone offers the check box as well.
    select({"single"});
    EXPECT_TRUE(pane->backgroundBox()->isEnabled());
    EXPECT_FALSE(pane->backgroundBox()->isChecked());

    select({"rgb", "single"});
    // The next check means something only in this order, as the pane takes the colour from the
    // first layer in the list that has one.
    ASSERT_LT(rowOf("rgb"), rowOf("single"));
    EXPECT_EQ(pane->backgroundColor(), 0x0000FFu) << "taken from the first layer with a background";
    pane->backgroundBox()->click();
    settle();
    EXPECT_TRUE(first->backgroundOn());
    EXPECT_TRUE(stretched->backgroundOn());
    // Value and colour were never set on this layer, so both must have been carried over from the
    // RGB layer.
    EXPECT_EQ(stretched->backgroundValue(), 0.0);
    EXPECT_EQ(stretched->backgroundColor(), 0x0000FFu);

    // The stretched layer draws its cells of value 0 in that colour.
    rgb->setVisible(false);
    // The RGB layer was hidden just before because it lies on top over the same extent and would
    // cover the stretched one.
    const QImage drawn = drawnMap();
    // Column 0 is the only one that holds 0, and 0.5 / 16 of the width is its middle. Column 1,
    // read further down, holds 16 and must stay dark.
    const QRgb cell = drawn.pixel(int(0.5 / 16.0 * drawn.width()), drawn.height() / 2);
    EXPECT_EQ(qRed(cell), 255);
    EXPECT_EQ(qGreen(cell), 0);
    EXPECT_LT(qRed(drawn.pixel(int(1.5 / 16.0 * drawn.width()), drawn.height() / 2)), 60) << "other cells as before";

    // Unchecking switches it off everywhere; value and colour stay.
    rgb->setVisible(true);
    pane->backgroundBox()->click();
    settle();
    EXPECT_FALSE(stretched->backgroundOn());
    EXPECT_FALSE(first->backgroundOn());
}

TEST_F(ImageAnalysisTest, TheListFollowsLayersRenamedOrSwitchedInTheMapContents)
{
    auto layer = addRaster("scene", 3);
    addRaster("other", 1);
    showPane();
    settle();
    select({"scene"});
    const int row = rowOf("scene");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(pane->layerList()->isRowChecked(row));

    // The layer's check box in the map contents.
    QTreeWidgetItem* item = node(layer.get());
    ASSERT_TRUE(item);
    const QRect r = tree->visualItemRect(item);
    // Aims at the check box: half the patch width in from the item's left edge and 10 pixels below
    // its top. There is no wait before the checks, so the pane's list has to follow at once.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + tree->patchRect(item).width() / 2, r.top() + 10));
    ASSERT_FALSE(layer->visible());
    EXPECT_FALSE(pane->layerList()->isRowChecked(row));

    // Renamed in place: the same item shows the new name.
    tree->EditLabel(item);
    // Gives the event loop time to create the editor, which is looked up by its object name next.
    QTest::qWait(50);
    auto* editor = tree->findChild<QLineEdit*>(QStringLiteral("labelEditor"));
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("Scene 2"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(50);
    ASSERT_EQ(layer->title(), "Scene 2");
    // The row found before the rename must still be the right one, so the layer keeps its place in
    // the list.
    EXPECT_EQ(rowOf("Scene 2"), row);
    EXPECT_FALSE(pane->layerList()->isRowChecked(row));
    EXPECT_TRUE(pane->layerList()->selectedItems().isEmpty()) << "the renewed item comes back unselected";
    EXPECT_FALSE(pane->slider(1492)->isEnabled()) << "the controls follow";
}

// A double click on a layer of the list opens the layer's sheet of the map
// contents (its pages and what follows OK: the map contents' check box, the
// list's and the document's changed state).
TEST_F(ImageAnalysisTest, DoubleClickOpensTheLayersPropertiesOfTheMapContents)
{
    auto layer = addRaster("scene", 1);
    showPane();
    settle();
    // Adding the layer may have marked the document as changed, so the flag is cleared to make
    // sure the later check sees the effect of the dialog.
    program.doc->SetModifiedFlag(false);
    QString title;
    UiSeam::setDialogResponder([&](QDialog& d) {
        title = d.windowTitle();
        // Without this box nothing is changed, and the check that the layer is hidden then fails,
        // so a missing control doesn't go unnoticed.
        if (auto* visible = d.findChild<QCheckBox*>(QStringLiteral("layerVisible"))) visible->setChecked(false);
        return IDOK;
    });
    CCheckListBox2* list = pane->layerList();
    const int row = rowOf("scene");
    ASSERT_GE(row, 0);
    ASSERT_TRUE(list->isRowChecked(row));
    const QRect r = list->visualItemRect(list->item(row));
    // The first click of the pair, then the second one as the double click.
    const QPoint onLabel(r.right() - 4, r.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onLabel);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onLabel);
    EXPECT_EQ(title.toStdString(), "scene  Properties");
    EXPECT_FALSE(layer->visible());
    EXPECT_TRUE(program.doc->IsModified());
    settle();
    // The row is looked up again, because the list may have been filled anew since the dialog
    // closed.
    EXPECT_FALSE(list->isRowChecked(rowOf("scene"))) << "the list shows the layer afresh";
}

// Export Raster as the program has it: the pane's button opens the tools'
// Export Raster dialog for the selected layer with a ".kvr" name of the
// results folder proposed; the file the user names gets the raster's bands,
// cells, size, georeference and colours, and joins the map when the user
// says so.
TEST_F(ImageAnalysisTest, ExportRasterWritesTheLayersRasterToTheNamedFile)
{
    addRaster("three", 3);
    addRaster("palette", 1, true);
    showPane();
    const std::string folder = kv::test::scratchDir() + "/exported";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    int asked = 0;
    // Yes to the first question and No to those after it. The counter lives outside the loop, so
    // "three" joins the map and "palette" doesn't.
    UiSeam::setMessageResponder([&](const MessageRequest&) { return ++asked == 1 ? int(IDYES) : int(IDNO); });

    for (const char* name : {"three", "palette"}) {
        const std::string path = folder + "/" + name + ".tif";
        // A file left from an earlier run would satisfy the checks below even if nothing had been
        // exported.
        QFile::remove(QString::fromStdString(path));
        QString proposed;
        int shown = 0;
        UiSeam::setDialogResponder([&](QDialog& d) {
            ++shown;
            auto* output = findControlAs<QLineEdit>(&d, 1288);
            // If the control isn't found the proposal stays empty, and the file name check below
            // reports it.
            proposed = output ? output->text() : QString();
            if (output) output->setText(QString::fromStdString(path));
            return int(IDOK);
        });
        select({name});
        ASSERT_TRUE(pane->button(IDC_EXPORT_RASTER)->isEnabled()) << name;
        const int before = layers->count();
        pane->button(IDC_EXPORT_RASTER)->click();
        ASSERT_EQ(shown, 1) << "the Export Raster dialog, once";
        EXPECT_EQ(QFileInfo(proposed).fileName(), QStringLiteral("Export_%1.kvr").arg(QLatin1String(name)));
        EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(kv::windows::ImageAnalysisResultFolder()).absoluteFilePath());

        // Reads the result with GDAL directly and not through the map, so the check also covers
        // the file that is never added as a layer.
        kv::engine::GdalDatasetPtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER));
        ASSERT_TRUE(ds) << path;
        const int bands = std::string(name) == "three" ? 3 : 1;
        ASSERT_EQ(ds->GetRasterCount(), bands);
        EXPECT_EQ(ds->GetRasterXSize(), 16);
        EXPECT_EQ(ds->GetRasterYSize(), 16);
        double gt[6];
        ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
        EXPECT_EQ(std::vector<double>(gt, gt + 6), (std::vector<double>{0, 1, 0, 16, 0, -1}));
        ASSERT_TRUE(ds->GetSpatialRef());
        EXPECT_STREQ(ds->GetSpatialRef()->GetAuthorityCode(nullptr), "4326");
        for (int b = 1; b <= bands; ++b) {
            uint8_t cells[256];
            ASSERT_EQ(ds->GetRasterBand(b)->RasterIO(GF_Read, 0, 0, 16, 16, cells, 16, 16, GDT_Byte, 0, 0), CE_None);
            // The cells must match the source exactly, which rules out exporting drawn or
            // resampled values.
            for (int i = 0; i < 256; ++i) ASSERT_EQ(cells[i], (i % 16) * 16) << name << " band " << b << " cell " << i;
        }
        const GDALColorTable* colours = ds->GetRasterBand(1)->GetColorTable();
        EXPECT_EQ(colours != nullptr, bands == 1) << name;
        // writeRaster gave entry 10 the green 255 - 10 = 245.
        if (colours) EXPECT_EQ(colours->GetColorEntry(10)->c2, 245);
        // Asked each time; added only on the first Yes.
        EXPECT_EQ(layers->count(), before + (std::string(name) == "three" ? 1 : 0)) << name;
    }
    EXPECT_EQ(asked, 2);
}

// A layer's name is the user's to choose; the file the pane's Export Raster
// proposes for it still lies in the results folder.
TEST_F(ImageAnalysisTest, ExportRasterProposesAFileInTheResultsFolderWhateverTheLayersName)
{
    ComPtr<IMapLayer> layer = addRaster("plain", 1);
    ASSERT_TRUE(layer);
    // Pasted unchanged behind the results folder, this name would lead out of it again. It is set
    // before the pane is shown, so that the list carries it and select can find it.
    layer->setName("../../up/away");
    showPane();
    QString proposed;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* output = findControlAs<QLineEdit>(&d, 1288);
        proposed = output ? output->text() : QString();
        // Only the proposed name matters here, so the dialog is cancelled and no export is asked
        // for.
        return int(IDCANCEL);
    });
    select({"../../up/away"});
    pane->button(IDC_EXPORT_RASTER)->click();
    ASSERT_FALSE(proposed.isEmpty());
    EXPECT_EQ(QFileInfo(proposed).absolutePath(), QFileInfo(kv::windows::ImageAnalysisResultFolder()).absoluteFilePath())
        << proposed.toStdString();
    EXPECT_TRUE(QFileInfo(proposed).fileName().startsWith(QLatin1String("Export_"))) << proposed.toStdString();
}
