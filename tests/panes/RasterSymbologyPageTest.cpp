// The Symbology page of a raster layer's properties, through the sheet the
// Map pane opens on a real raster layer: the chosen view becomes a new
// renderer on OK, Cancel keeps the old one, the page opens on the current
// renderer, and the renderer comes back with the document.
#include <limits>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/CKestrava3App.h"
#include "document/CKestrava3Doc.h"
#include "engine/carto/ColorRamp.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IRasterLayer.h"
#include "panes/RasterSymbologyPage.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "tests/panes/PropertySheetFixture.h"
#include "tests/panes/TestRasters.h"

using kv::com::ComPtr;
using kv::framework::IDCANCEL;
using kv::framework::IDOK;
using kv::test::field;
using kv::test::showTab;

namespace {
// Works the page through its controls: addRaster or addPath puts a raster in the map, onPage runs
// the sheet with a lambda that sets and checks controls, and the lambda's IDOK or IDCANCEL ends
// it. What OK did is then read from the layer's renderer, not from the page.
class RasterSymbologyPageTest : public MapContentsTest {
protected:
    ComPtr<IRasterLayer> addRaster(const kv::test::TestRaster& r)
    {
        return addPath(QString::fromStdString(kv::test::writeTestRaster(r)));
    }
    // The view answers with true or false and a reason, not with the layer, so the layer is looked
    // up by its path. The first match wins, so rasters in one test need different file names.
    // Nothing found gives an empty pointer, to be checked before use.
    ComPtr<IRasterLayer> addPath(const QString& path)
    {
        QString reason;
        EXPECT_TRUE(program.view->AddDataFileToMap(map.get(), path, false, &reason)) << reason.toStdString();
        settle();
        for (int i = 0; i < layers->count(); ++i)
            if (auto r = layers->layer(i).query<IRasterLayer>(); r && r->path() == path.toStdString()) return r;
        return {};
    }
    // Opens the layer's sheet on its Symbology page; the answer closes it.
    void onPage(IRasterLayer* layer, const std::function<int(QDialog&)>& answer)
    {
        // The responder has to be in place before ShowLayerProperties, which opens the sheet and
        // gets its outcome from the value returned here. The tab comes forward first because the
        // page's controls do not exist until it is shown, and field would find nothing.
        kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
            showTab(d, "Symbology");
            return answer(d);
        });
        pane->ShowLayerProperties(kv::com::query<IMapLayer>(layer).get());
        settle();
    }
    // A combo box that cannot be edited ignores a text it does not list, so the text is read back
    // to catch a kind the page does not offer. The ASSERT returns from this helper only; the
    // calling lambda runs on.
    static void chooseKind(QDialog& d, const char* kind)
    {
        auto* k = field<QComboBox>(d, "rasterKind");
        k->setCurrentText(QString::fromLatin1(kind));
        ASSERT_EQ(k->currentText(), QString::fromLatin1(kind));
    }
    static QStringList kinds(QDialog& d)
    {
        QStringList out;
        auto* k = field<QComboBox>(d, "rasterKind");
        for (int i = 0; i < k->count(); ++i) out << k->itemText(i);
        return out;
    }
    // The ramp's own stops, not colours interpolated between them: the stretch renderer is
    // compared with these, the class renderers with colors(n).
    static std::vector<uint32_t> rampColours(const char* name)
    {
        std::vector<uint32_t> out;
        const kv::engine::ColorRamp ramp = kv::engine::ColorRamp::preset(name);
        for (const auto& stop : ramp.stops()) out.push_back(stop.color);
        return out;
    }
    // Values 0..99 row by row in a 10 x 10 byte raster.
    static kv::test::TestRaster hundred()
    {
        kv::test::TestRaster r;
        r.name = "hundred.tif";
        r.value = [](int, int x, int y) { return double(y * 10 + x); };
        return r;
    }
};
}  // namespace

// Runs the sheet three times on one layer: cancelled, accepted and reopened. Choices are made by
// list position, which counts from 0, and checked by band number, which counts from 1, so index 2
// means band 3. Green is not touched and stays at band 2.
TEST_F(RasterSymbologyPageTest, ThreeBandsAreShownAsTheChosenRedGreenAndBlue)
{
    auto layer = addPath(QString::fromStdString(kv::test::samplePath("L7_ETMs.tif")));
    ASSERT_TRUE(layer);
    ASSERT_GE(layer->bandCount(), 3);
    ComPtr<IRasterRenderer> before = layer->renderer();
    // Cancel keeps the renderer, whatever the page showed.
    onPage(layer.get(), [&](QDialog& d) {
        EXPECT_EQ(kinds(d), (QStringList{"RGB Composite", "Stretched", "Unique Values", "Classified"}));
        EXPECT_EQ(field<QComboBox>(d, "rasterKind")->currentText(), QStringLiteral("RGB Composite"));
        EXPECT_EQ(field<QComboBox>(d, "redBand")->currentData().toInt(), 1);
        EXPECT_EQ(field<QComboBox>(d, "blueBand")->currentData().toInt(), 3);
        field<QComboBox>(d, "redBand")->setCurrentIndex(2);
        return IDCANCEL;
    });
    EXPECT_TRUE(kv::com::sameObject(layer->renderer(), before));

    // Adding the layer may already have marked the document, so the flag is cleared for the check
    // below to speak of this OK.
    program.doc->SetModifiedFlag(false);
    onPage(layer.get(), [&](QDialog& d) {
        field<QComboBox>(d, "redBand")->setCurrentIndex(2);
        field<QComboBox>(d, "blueBand")->setCurrentIndex(0);
        // The second stretch is the one by standard deviations; choosing it enables the deviations
        // box, which is therefore set after it.
        field<QComboBox>(d, "rgbStretch")->setCurrentIndex(1);
        EXPECT_TRUE(field<QDoubleSpinBox>(d, "rgbDeviations")->isEnabled());
        field<QDoubleSpinBox>(d, "rgbDeviations")->setValue(1.5);
        return IDOK;
    });
    ComPtr<IRasterRenderer> after = layer->renderer();
    auto rgb = after.query<IRasterRGBRenderer>();
    ASSERT_TRUE(rgb);
    EXPECT_FALSE(kv::com::sameObject(after, before)) << "a new renderer";
    EXPECT_EQ(after->band(0), 3);
    EXPECT_EQ(after->band(1), 2);
    EXPECT_EQ(after->band(2), 1);
    EXPECT_EQ(rgb->standardDeviations(), 1.5);
    EXPECT_EQ(before->band(0), 1) << "the old renderer is left as it was";
    EXPECT_TRUE(program.doc->IsModified());

    // The page opens on what the layer shows now.
    onPage(layer.get(), [&](QDialog& d) {
        EXPECT_EQ(field<QComboBox>(d, "redBand")->currentData().toInt(), 3);
        EXPECT_EQ(field<QComboBox>(d, "blueBand")->currentData().toInt(), 1);
        EXPECT_EQ(field<QComboBox>(d, "rgbStretch")->currentIndex(), 1);
        EXPECT_EQ(field<QDoubleSpinBox>(d, "rgbDeviations")->value(), 1.5);
        return IDCANCEL;
    });
}

TEST_F(RasterSymbologyPageTest, OneBandIsStretchedThroughTheChosenRamp)
{
    auto layer = addPath(QString::fromStdString(kv::test::samplePath("olinda_dem_utm25s.tif")));
    ASSERT_TRUE(layer);
    onPage(layer.get(), [&](QDialog& d) {
        // One band makes no composite.
        EXPECT_EQ(kinds(d), (QStringList{"Stretched", "Unique Values", "Classified"}));
        EXPECT_EQ(field<QComboBox>(d, "rasterKind")->currentText(), QStringLiteral("Stretched"));
        field<QComboBox>(d, "stretchRamp")->setCurrentText("Elevation");
        field<QComboBox>(d, "stretchType")->setCurrentIndex(1);
        field<QDoubleSpinBox>(d, "stretchDeviations")->setValue(2.5);
        return IDOK;
    });
    auto s = layer->renderer().query<IRasterStretchRenderer>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rampColors(), rampColours("Elevation"));
    EXPECT_EQ(s->fromColor(), rampColours("Elevation").front());
    EXPECT_EQ(s->standardDeviations(), 2.5);
    onPage(layer.get(), [&](QDialog& d) {
        // The page lists the renderer's colours as Current and does not match them back to the
        // preset they came from.
        EXPECT_EQ(field<QComboBox>(d, "stretchRamp")->currentText(), QStringLiteral("Current"));
        EXPECT_EQ(field<QComboBox>(d, "stretchType")->currentIndex(), 1);
        return IDCANCEL;
    });
}

// Equal Interval divides the range 0 to 99 by 4, a step of 24.75, so the classes end at 24.75,
// 49.5, 74.25 and 99. A break is the upper end of its class, and the last equals the greatest
// cell.
TEST_F(RasterSymbologyPageTest, ClassesComeFromTheBandByTheChosenMethod)
{
    auto layer = addRaster(hundred());
    ASSERT_TRUE(layer);
    onPage(layer.get(), [&](QDialog& d) {
        chooseKind(d, "Classified");
        field<QComboBox>(d, "classMethod")->setCurrentText("Equal Interval");
        field<QSpinBox>(d, "classCount")->setValue(4);
        field<QComboBox>(d, "classRamp")->setCurrentText("Yellow to Red");
        // The list is checked while the sheet is still open: it follows the method and the count
        // as they change, without waiting for OK.
        EXPECT_EQ(field<QTreeWidget>(d, "classBreaks")->topLevelItemCount(), 4);
        EXPECT_EQ(field<QTreeWidget>(d, "classBreaks")->topLevelItem(0)->text(1), QStringLiteral("0 - 24.75"));
        return IDOK;
    });
    auto c = layer->renderer().query<IRasterClassifyRenderer>();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->classCount(), 4);
    const double breaks[] = {24.75, 49.5, 74.25, 99};
    const auto colours = kv::engine::ColorRamp::preset("Yellow to Red").colors(4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(c->classBreak(i), breaks[i]);
        EXPECT_EQ(c->classColor(i), colours[size_t(i)]);
    }
    onPage(layer.get(), [&](QDialog& d) {
        EXPECT_EQ(field<QComboBox>(d, "rasterKind")->currentText(), QStringLiteral("Classified"));
        EXPECT_EQ(field<QTreeWidget>(d, "classBreaks")->topLevelItemCount(), 4);
        return IDCANCEL;
    });
}

// Without the two odd cells the values run from 10 to 99, and five equal classes would begin with
// 10 - 27.8 and end at 99. The true range 0 to 250 gives steps of 50, which shows that the ends of
// the range do not come from the thinned grid.
TEST_F(RasterSymbologyPageTest, ClassesOfALargeRasterReachItsLeastAndGreatestCells)
{
    // More cells than the classes are found from: they read a thinned grid,
    // which steps over this one cell of 250 and this one of 0.
    kv::test::TestRaster large;
    large.name = "large.tif";
    large.columns = large.rows = 600;
    // Guards the premise: if 360000 cells were within the limit, the grid would need no thinning
    // and the test would prove nothing.
    ASSERT_GT(int64_t(large.columns) * large.rows, RasterSymbologyPage::kClassSampleCells);
    large.value = [](int, int x, int y) {
        if (x == 302 && y == 302) return 250.0;
        if (x == 308 && y == 308) return 0.0;
        return double(10 + (x + y) % 90);
    };
    auto layer = addRaster(large);
    ASSERT_TRUE(layer);
    onPage(layer.get(), [&](QDialog& d) {
        chooseKind(d, "Classified");
        field<QComboBox>(d, "classMethod")->setCurrentText("Equal Interval");
        field<QSpinBox>(d, "classCount")->setValue(5);
        auto* list = field<QTreeWidget>(d, "classBreaks");
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("0 - 50"));
        EXPECT_EQ(list->topLevelItem(4)->text(1), QStringLiteral("200 - 250"));
        return IDOK;
    });
    auto c = layer->renderer().query<IRasterClassifyRenderer>();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->classCount(), 5);
    // The greatest cell has a class, so it is drawn, not left out.
    EXPECT_EQ(c->classBreak(4), 250);
    const double cell = 250;
    const double* channels[] = {&cell};
    uint32_t drawn = 0;
    // One cell in one band, so the array holds a single channel pointer. The result starts as 0,
    // the value of a cell left out, and has to change.
    kv::com::query<IRasterRenderer>(c.get())->colorize(channels, nullptr, 1, &drawn);
    EXPECT_NE(drawn, 0u);
}

TEST_F(RasterSymbologyPageTest, UniqueValuesAreReadFromTheBandWithinBounds)
{
    kv::test::TestRaster three;
    three.name = "three.tif";
    three.value = [](int, int x, int) { return double(3 + 4 * (x % 3)); };
    auto layer = addRaster(three);
    ASSERT_TRUE(layer);
    onPage(layer.get(), [&](QDialog& d) {
        chooseKind(d, "Unique Values");
        field<QPushButton>(d, "addAllValues")->click();
        auto* list = field<QTreeWidget>(d, "uniqueValues");
        EXPECT_EQ(list->topLevelItemCount(), 3);
        // A failed count check above does not stop the lambda, and topLevelItem gives null past
        // the end of the list, hence the guard.
        if (list->topLevelItemCount() == 3) EXPECT_EQ(list->topLevelItem(2)->text(1), QStringLiteral("11"));
        return IDOK;
    });
    auto v = layer->renderer().query<IRasterValueRenderer>();
    ASSERT_TRUE(v);
    ASSERT_EQ(v->valueCount(), 3);
    const auto pastel = kv::engine::ColorRamp::preset("Pastel").colors(3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v->value(i), 3 + 4 * i);
        EXPECT_EQ(v->valueColor(i), pastel[size_t(i)]);
    }

    // Decimal cells and too many values are refused in words; the renderer stays.
    kv::test::TestRaster many;
    many.name = "many.tif";
    many.columns = many.rows = 40;
    // 40 x 40 cells numbered 0 to 1599 give 1600 distinct values, over the 1024 named in the
    // message. Bytes end at 255 and could not hold them, hence the 16-bit type.
    many.type = GDT_UInt16;
    many.value = [](int, int x, int y) { return double(y * 40 + x); };
    auto wide = addRaster(many);
    auto dem = addPath(QString::fromStdString(kv::test::samplePath("olinda_dem_utm25s.tif")));
    for (const auto& [refused, words] : {std::pair{wide, "more than 1024"}, std::pair{dem, "decimal"}}) {
        ComPtr<IRasterRenderer> before = refused->renderer();
        QString message;
        // The message comes up during the click on addAllValues, so its responder is set before
        // the sheet opens.
        kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
            message = m.text;
            return IDOK;
        });
        onPage(refused.get(), [&](QDialog& d) {
            chooseKind(d, "Unique Values");
            field<QPushButton>(d, "addAllValues")->click();
            EXPECT_EQ(field<QTreeWidget>(d, "uniqueValues")->topLevelItemCount(), 0);
            return IDCANCEL;
        });
        EXPECT_TRUE(message.contains(QString::fromLatin1(words))) << message.toStdString();
        EXPECT_TRUE(kv::com::sameObject(refused->renderer(), before));
    }
}

TEST_F(RasterSymbologyPageTest, AColourTableShowsItsColoursFromTheStart)
{
    kv::test::TestRaster paletted;
    paletted.name = "classes.tif";
    paletted.value = [](int, int x, int) { return double(x % 3); };
    // Entry 3 is never used.
    paletted.palette = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    auto layer = addRaster(paletted);
    ASSERT_TRUE(layer);
    auto v = layer->renderer().query<IRasterValueRenderer>();
    ASSERT_TRUE(v) << "a colour table is drawn in its colours, not grey";
    // Three and not four: the cells hold 0, 1 and 2, so the table's last entry gets no value.
    ASSERT_EQ(v->valueCount(), 3);
    // The palette is written as ARGB and the renderer answers in COLORREF order, red in the lowest
    // byte: 0xFFFF0000 becomes 0x0000FF, and 0xFF0000FF becomes 0xFF0000.
    const uint32_t colorrefs[] = {0x0000FFu, 0x00FF00u, 0xFF0000u};  // red, green, blue
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v->value(i), i);
        EXPECT_EQ(v->valueColor(i), colorrefs[i]);
    }
    EXPECT_EQ(v->defaultColor(), kNoColor);
    onPage(layer.get(), [&](QDialog& d) {
        EXPECT_EQ(field<QComboBox>(d, "rasterKind")->currentText(), QStringLiteral("Unique Values"));
        EXPECT_EQ(field<QTreeWidget>(d, "uniqueValues")->topLevelItemCount(), 3);
        return IDCANCEL;
    });
}

TEST_F(RasterSymbologyPageTest, ARasterThatCannotBeReadHasNoSymbologyPage)
{
    auto layer = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
    // The failed open leaves a layer object without bands, which can still be put in the map and
    // have its properties shown.
    EXPECT_THROW(layer->open(kv::test::scratchDir() + "/gone.tif"), kv::com::ComError);
    ASSERT_EQ(layer->bandCount(), 0);
    layers->add(layer.query<IMapLayer>().get());
    settle();
    QStringList tabs;
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        if (auto* t = d.findChild<QTabWidget*>())
            for (int i = 0; i < t->count(); ++i) tabs << t->tabText(i);
        return IDCANCEL;
    });
    pane->ShowLayerProperties(layer.query<IMapLayer>().get());
    // The Source tab proves that the sheet opened and its titles were read; an empty list would
    // satisfy the next check as well.
    EXPECT_TRUE(tabs.contains(QStringLiteral("Source"))) << tabs.join(',').toStdString();
    EXPECT_FALSE(tabs.contains(QStringLiteral("Symbology"))) << tabs.join(',').toStdString();
}

TEST_F(RasterSymbologyPageTest, TheRendererComesBackWithTheDocument)
{
    auto layer = addRaster(hundred());
    ASSERT_TRUE(layer);
    onPage(layer.get(), [&](QDialog& d) {
        chooseKind(d, "Classified");
        field<QComboBox>(d, "classMethod")->setCurrentText("Quantile");
        field<QSpinBox>(d, "classCount")->setValue(3);
        return IDOK;
    });
    auto saved = layer->renderer().query<IRasterClassifyRenderer>();
    ASSERT_TRUE(saved);
    QTemporaryDir dir;
    ASSERT_TRUE(saveAndReopen(dir.filePath("classes.kvd")));
    ASSERT_EQ(layers->count(), 1);
    auto reopened = layers->layer(0).query<IRasterLayer>();
    ASSERT_TRUE(reopened);
    // A different object shows that the layer was made anew from the saved document and is not the
    // one still held here.
    EXPECT_FALSE(kv::com::sameObject(reopened, layer));
    auto classes = reopened->renderer().query<IRasterClassifyRenderer>();
    ASSERT_TRUE(classes);
    ASSERT_EQ(classes->classCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(classes->classBreak(i), saved->classBreak(i));
        EXPECT_EQ(classes->classColor(i), saved->classColor(i));
    }
}

// The lowest break is a lower bound the renderer carries besides its classes. A new ramp replaces
// the colours and keeps the bound; a new class count finds the classes from the band again, and
// the bound goes.
TEST_F(RasterSymbologyPageTest, ClassesThatBeginAtALowestBreakKeepItWhenRecolouredAndLoseItWhenReclassified)
{
    auto layer = addRaster(hundred());
    ASSERT_TRUE(layer);
    auto classes = kv::com::createInstance<IRasterClassifyRenderer>(kv::engine::CLSID_RasterClassifyRenderer);
    // Classes from 10 to 50 and on to 99 leave this raster's cells 0 to 9 below the first class.
    classes->setLowestBreak(10);
    classes->addClass(50, 0x0000FF);
    classes->addClass(99, 0xFF0000);
    layer->setRenderer(classes.query<IRasterRenderer>().get());
    onPage(layer.get(), [&](QDialog& d) {
        EXPECT_EQ(field<QTreeWidget>(d, "classBreaks")->topLevelItem(0)->text(1), QStringLiteral("10 - 50"));
        field<QComboBox>(d, "classRamp")->setCurrentText("White to Blue");
        return IDOK;
    });
    auto recoloured = layer->renderer().query<IRasterClassifyRenderer>();
    ASSERT_TRUE(recoloured);
    EXPECT_FALSE(kv::com::sameObject(recoloured, classes));
    EXPECT_EQ(recoloured->lowestBreak(), 10);
    EXPECT_EQ(recoloured->classCount(), 2);
    onPage(layer.get(), [&](QDialog& d) {
        // Four has to differ from the two classes there are, since a spin box signals a value only
        // when it changes.
        field<QSpinBox>(d, "classCount")->setValue(4);
        return IDOK;
    });
    auto reclassified = layer->renderer().query<IRasterClassifyRenderer>();
    ASSERT_TRUE(reclassified);
    EXPECT_EQ(reclassified->classCount(), 4);
    // The lowest double stands for no lower bound, as no finite value lies below it.
    EXPECT_EQ(reclassified->lowestBreak(), std::numeric_limits<double>::lowest());
}
