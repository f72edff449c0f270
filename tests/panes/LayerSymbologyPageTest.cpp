// The Symbology page of a feature layer's properties, through the sheet the
// Map pane opens: graduated colours (normalised or not), unique values of one
// to three fields, charts and dots become the layer's new renderer on OK,
// Cancel keeps the old one, a page shown without a change keeps the very
// renderer, and the renderer comes back with the document.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "common/controls/ColorRampCombo.h"
#include "document/CKestrava3Doc.h"
#include "engine/carto/CartoXml.h"
#include "engine/carto/IChartRenderers.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IMap.h"
#include "engine/data/FieldValueScan.h"
#include "engine/display/DisplayTransformation.h"
#include "engine/display/ScreenDisplay.h"
#include "tests/panes/PropertySheetFixture.h"

using kv::com::ComPtr;
using kv::framework::IDCANCEL;
using kv::framework::IDOK;
using kv::test::applyButton;
using kv::test::field;
using kv::test::showTab;

namespace {
// The symbols the renderer gives the layer's features, and how many got none.
struct Drawn {
    // Pointers are compared by identity, so the size of the set counts distinct symbol objects,
    // not distinct colours. Two symbols of one colour count as two, which is why tests that care
    // about colour gather the colours in a set of their own.
    std::set<ISymbol*> symbols;
    int none = 0;
};
// Asks the renderer itself, feature by feature, without drawing. The result holds bare pointers
// and takes no reference, so it relies on the renderer staying alive: use it before the layer is
// given another one.
Drawn drawnSymbols(IFeatureLayer* layer)
{
    Drawn out;
    ComPtr<IFeatureRenderer> r = layer->renderer();
    // The renderer is prepared with the feature class before the first symbolFor, the order in
    // which it can look up its fields once and then answer for each feature.
    r->prepare(layer->featureClass().get());
    auto cursor = layer->featureClass()->search(nullptr);
    while (ComPtr<IFeature> f = cursor->next()) {
        ISymbol* s = r->symbolFor(f.get());
        // The two branches have different types, a pair from insert and an int, so both are cast
        // to void to make one conditional expression of them.
        s ? void(out.symbols.insert(s)) : void(++out.none);
    }
    return out;
}

// The map drawn as the view draws it, the whole world on 720 x 360 pixels.
QImage drawnMap(IMap* map)
{
    auto display = kv::com::make<kv::engine::ScreenDisplay>();
    auto t = display->transformation();
    t->setDeviceFrame(QRect(0, 0, 720, 360));
    if (auto sr = map->spatialReference()) t->setSpatialReference(sr.get());
    // The bounds are 360 by 180 units on a frame of 720 by 360 pixels, two pixels to a unit both
    // ways, so the frame and the bounds have the same proportions and the whole world fits without
    // a margin.
    t->setVisibleBounds(WKSEnvelope{-180, -90, 180, 90});
    auto draw = kv::com::query<IMapDraw>(map);
    // The handler captures draw by reference and runs inside the redraw below, while this
    // function's locals still exist. The display must not be redrawn after the function has
    // returned.
    display->setDrawHandler([&](IDisplay* d, ICancelTracker* tracker) { draw->drawLayers(d, tracker); });
    display->redraw(nullptr);
    // Format_RGB32 makes each pixel opaque, so pixel() gives an alpha of 0xFF, the same as qRgb()
    // does. pixelsOf relies on that when it compares whole values.
    return display->picture().convertToFormat(QImage::Format_RGB32);
}

// How many pixels have the colour (COLORREF 0x00BBGGRR).
int pixelsOf(const QImage& image, uint32_t colorref)
{
    // Red sits in the lowest byte of a COLORREF but in the third byte of a QRgb, so the bytes are
    // taken apart and put together again: 0x0000FF becomes qRgb(255, 0, 0), red, and 0xFF0000
    // becomes blue.
    const QRgb wanted = qRgb(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
    int n = 0;
    // Only exact matches count. A pixel blended with its neighbour is left out, so callers compare
    // the result with a lower limit and not with an exact number.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == wanted;
    return n;
}

// A renderer as its document stores it.
std::string xmlOf(IUnknown* object)
{
    pugi::xml_document doc;
    // The text stands for the whole stored state of the object, so two different objects with
    // equal text carry the same settings. The tests use this next to sameObject, which tells only
    // whether it is the same object.
    kv::engine::cartoxml::saveChild(doc, "Renderer", object);
    std::ostringstream out;
    doc.save(out);
    return out.str();
}

ComPtr<IFillSymbol> plainFill(uint32_t colour)
{
    // The pointer returned owns the symbol. Where a caller writes plainFill(...).get(), the
    // temporary lives until the end of that statement, long enough for the call it is passed to.
    auto fill = kv::com::createInstance<IFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
    fill->setColor(colour);
    return fill;
}

// Graduated colours on the Symbology page: the field, method and class count chosen.
void chooseClasses(QDialog& d, const char* fieldName, const char* method, int count)
{
    showTab(d, "Symbology");
    // The rows of the kind list are fixed numbers throughout these tests: 0 one symbol, 1 unique
    // values, 2 graduated colours, 3 charts, 4 dots. A kind inserted between them shifts the
    // numbers here and in the tests. The kind is chosen first, then the controls that belong to
    // it.
    field<QListWidget>(d, "rendererKind")->setCurrentRow(2);
    field<QComboBox>(d, "classField")->setCurrentText(QString::fromLatin1(fieldName));
    field<QComboBox>(d, "classMethod")->setCurrentText(QString::fromLatin1(method));
    field<QSpinBox>(d, "classCount")->setValue(count);
}

// Types text into the range column of a class row and presses Return.
void typeUpperBound(QTreeWidget* list, int row, const QString& text)
{
    // Column 1 holds the range and column 2 the label. The editor opened here becomes a child of
    // the viewport, not of the item, so that is where it is looked for.
    list->editItem(list->topLevelItem(row), 1);
    auto* editor = list->viewport()->findChild<QLineEdit*>();
    // A fatal assertion leaves only this helper. The calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(editor);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits and closes through the event loop; the closed
    // editor goes, so the next edit finds its own.
    QCoreApplication::processEvents();
    // Deferred deletes are not carried out by a plain processEvents at the same loop level, so
    // they are sent by hand. With the old editor still a child of the viewport, findChild could
    // return it in the next call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
}  // namespace

// The tests share one pattern: set a dialog responder, then double click the layer's row. The
// double click runs the sheet, the responder plays the user in it, and the value it returns is the
// button that closes it. By the time doubleClickRow returns, the result can be read from the
// layer. Responders capture locals by reference, so each must be replaced before a dialog opens in
// another scope.
class LayerSymbologyPageTest : public LayerPropertiesTest {
protected:
    void SetUp() override
    {
        // The base sets up first, because add() needs the program and its map.
        LayerPropertiesTest::SetUp();
        world = add("world.shp");
        layer = world.query<IFeatureLayer>();
        settle();
    }
    // One object seen through two interfaces: world finds the row to double click, layer reaches
    // the renderer and the features.
    ComPtr<IMapLayer> world;
    ComPtr<IFeatureLayer> layer;
};

TEST_F(LayerSymbologyPageTest, GraduatedColoursOnANumericFieldDrawTheLayerByClass)
{
    std::vector<double> pop;
    // Only features that have a number are read, so pop may be shorter than the feature count. The
    // difference is used below as the number of features that get no symbol.
    ASSERT_TRUE(kv::engine::ReadFieldNumbers(layer->featureClass().get(), "pop", "", pop));
    ASSERT_FALSE(pop.empty());
    const double lo = *std::min_element(pop.begin(), pop.end()), hi = *std::max_element(pop.begin(), pop.end());
    // Cleared because the set-up has already added a layer. Only then does IsModified at the end
    // show that OK on the sheet changed the document.
    program.doc->SetModifiedFlag(false);
    // Filled in the responder and checked after the sheet has closed. Were the sheet never opened,
    // it would stay 0 and the check for 5 would fail.
    int rows = 0;
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        EXPECT_EQ(field<QListWidget>(d, "rendererKind")->currentRow(), 0) << "a new layer has one symbol";
        EXPECT_FALSE(applyButton(d)->isEnabled());
        chooseClasses(d, "pop", "Natural Breaks", 5);
        rows = field<QTreeWidget>(d, "classList")->topLevelItemCount();
        EXPECT_TRUE(applyButton(d)->isEnabled());
        return IDOK;
    });
    doubleClickRow(world.get());
    EXPECT_EQ(rows, 5);

    // The query gives a null pointer when the renderer is of another kind, so the assertion after
    // it also checks the kind.
    auto classes = layer->renderer().query<IClassBreaksRenderer>();
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->field(), "pop");
    ASSERT_EQ(classes->breakCount(), 5);
    // Compared exactly, since the outer bounds must be numbers from the data itself. breakValue(i)
    // is the upper bound of class i, so with five classes index 4 holds the maximum, and the
    // minimum is kept apart from them.
    EXPECT_EQ(classes->minimumBreak(), lo);
    EXPECT_EQ(classes->breakValue(4), hi);
    for (int i = 1; i < 5; ++i) EXPECT_LT(classes->breakValue(i - 1), classes->breakValue(i));
    // Every country with a population is drawn, in one of five colours.
    const Drawn drawn = drawnSymbols(layer.get());
    // With 200 features and 195 numbers, say, exactly 5 may go without a symbol. One more would
    // mean that a value, often the lowest or the highest, fell outside the classes.
    EXPECT_EQ(drawn.none, layer->featureClass()->featureCount(nullptr) - int(pop.size()));
    EXPECT_EQ(drawn.symbols.size(), 5u);
    // Five symbol objects could still share a colour, so the colours are counted as well.
    std::set<uint32_t> colours;
    for (ISymbol* s : drawn.symbols) colours.insert(s->color());
    EXPECT_EQ(colours.size(), 5u);
    // The legend rows under the layer name the classes.
    const auto legend = childLabels(node(world.get()));
    ASSERT_EQ(legend.size(), 6u) << "the field, then the classes";
    EXPECT_EQ(legend[0], "pop");
    EXPECT_EQ(legend[1], classes->breakLabel(0));
    EXPECT_TRUE(program.doc->IsModified());

    // Opened again, the page shows the classes the layer has.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        EXPECT_EQ(field<QListWidget>(d, "rendererKind")->currentRow(), 2);
        EXPECT_EQ(field<QComboBox>(d, "classField")->currentText(), QStringLiteral("pop"));
        EXPECT_EQ(field<QSpinBox>(d, "classCount")->value(), 5);
        auto* list = field<QTreeWidget>(d, "classList");
        EXPECT_EQ(list->topLevelItemCount(), 5);
        EXPECT_EQ(list->topLevelItem(0)->text(2).toStdString(), classes->breakLabel(0));
        EXPECT_FALSE(applyButton(d)->isEnabled()) << "nothing changed by showing it";
        return IDOK;
    });
    doubleClickRow(world.get());
    // Identity is tested, not equality: an equal copy set by OK would fail here. The variable
    // classes holds a reference, so the old renderer cannot go and leave its address to a new one.
    EXPECT_TRUE(kv::com::sameObject(layer->renderer(), classes)) << "OK without a change keeps the renderer";
}

TEST_F(LayerSymbologyPageTest, BreakValuesAreTypedInAscendingOrder)
{
    std::vector<std::string> messages;
    kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        messages.push_back(m.text.toStdString());
        return IDOK;
    });
    // Declared outside the responder because the stored break is compared with it after OK.
    double typed = 0;
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        chooseClasses(d, "lifeExp", "Equal Interval", 4);
        auto* list = field<QTreeWidget>(d, "classList");
        EXPECT_EQ(list->topLevelItemCount(), 4);
        // Kept as text, so that the check after the two refused entries also shows that the range
        // is displayed as it was.
        const QString before = list->topLevelItem(1)->text(1);
        // Below the class before it, not a number: refused, the class stays.
        typeUpperBound(list, 1, QStringLiteral("1"));
        typeUpperBound(list, 1, QStringLiteral("abc"));
        EXPECT_EQ(list->topLevelItem(1)->text(1), before);
        EXPECT_EQ(messages.size(), 2u);
        // Between its neighbours: taken, and the labels of both classes follow.
        const QString upper0 = list->topLevelItem(0)->text(1).section(QStringLiteral(" - "), 1);
        const QString upper2 = list->topLevelItem(2)->text(1).section(QStringLiteral(" - "), 1);
        typed = (QLocale().toDouble(upper0) + QLocale().toDouble(upper2)) / 2;
        // Rounded to a whole number so that it survives being written as text and read back. The
        // exact comparison with breakValue(1) after OK depends on this.
        typed = std::round(typed);
        // Written and read with the same QLocale, so the test does not depend on the decimal or
        // group separators of the machine.
        typeUpperBound(list, 1, QLocale().toString(typed));
        EXPECT_EQ(messages.size(), 2u) << (messages.empty() ? "" : messages.back());
        // The upper bound of class 1 is also the lower bound of class 2, so one typed number has
        // to show at the end of one label and at the start of the next.
        EXPECT_TRUE(list->topLevelItem(1)->text(2).endsWith(QLocale().toString(qlonglong(typed))));
        EXPECT_TRUE(list->topLevelItem(2)->text(2).startsWith(QLocale().toString(qlonglong(typed))));
        return IDOK;
    });
    doubleClickRow(world.get());
    auto classes = layer->renderer().query<IClassBreaksRenderer>();
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->breakValue(1), typed);
    EXPECT_EQ(classes->breakCount(), 4);
}

TEST_F(LayerSymbologyPageTest, UniqueValuesOfATextFieldEachWithTheirOwnSymbol)
{
    kv::engine::DistinctValues continents;
    ASSERT_TRUE(kv::engine::ReadDistinctValues(layer->featureClass().get(), "continent", "", continents));
    const int n = int(continents.values.size());
    ASSERT_GT(n, 3);
    // The symbol selector, answered: a red copy of the symbol shown.
    std::string askedKind;
    // Stands in for the symbol selector's dialog. It colours a copy, because the symbol passed in
    // belongs to the page, and notes the kind asked for, which is checked once the sheet has
    // closed.
    pane->setSymbolChooser([&](QWidget*, const std::string& kind, ISymbol* current) {
        askedKind = kind;
        auto chosen = kv::engine::cartoxml::copyAs<ISymbol>(current);
        chosen->setColor(0x0000FF);
        return chosen;
    });
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        field<QListWidget>(d, "rendererKind")->setCurrentRow(1);
        field<QComboBox>(d, "uniqueField")->setCurrentText("continent");
        field<ColorRampCombo>(d, "uniqueRamp")->setRamp("Bold");
        field<QPushButton>(d, "addAllValues")->click();
        auto* list = field<QTreeWidget>(d, "valueList");
        // Row 0 stands for all other values, so value i of the renderer is on row i + 1. The row
        // numbers below follow from this.
        EXPECT_EQ(list->topLevelItemCount(), 1 + n) << "all other values, then each value";
        EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), kv::engine::toText(continents.values[0]));
        // Add All again adds nothing twice.
        field<QPushButton>(d, "addAllValues")->click();
        EXPECT_EQ(list->topLevelItemCount(), 1 + n);
        // A double click on a value's symbol asks the selector; labels are typed.
        Q_EMIT list->itemDoubleClicked(list->topLevelItem(1), 0);
        list->topLevelItem(2)->setText(2, QStringLiteral("Second"));
        // Clearing the check on row 0 turns the default symbol off. Without this, the countries of
        // the value removed below would be drawn with it instead of getting none.
        list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        // The last value removed.
        list->clearSelection();
        // Row n is the last value, index n - 1. The selection is cleared first, so that Remove
        // takes this row alone and leaves n - 1 values under row 0.
        list->topLevelItem(n)->setSelected(true);
        field<QPushButton>(d, "removeValue")->click();
        EXPECT_EQ(list->topLevelItemCount(), n);
        // Apply gives the layer the new renderer at once; Cancel after it keeps it.
        applyButton(d)->click();
        // Checked while the sheet is still open: the renderer must have come from Apply, since the
        // responder then answers Cancel.
        EXPECT_TRUE(layer->renderer().query<IUniqueValueRenderer>());
        return IDCANCEL;
    });
    doubleClickRow(world.get());
    EXPECT_EQ(askedKind, "FillSymbol");

    auto unique = layer->renderer().query<IUniqueValueRenderer>();
    ASSERT_TRUE(unique);
    EXPECT_EQ(unique->field(), "continent");
    ASSERT_EQ(unique->valueCount(), n - 1);
    EXPECT_EQ(unique->value(0), kv::engine::toText(continents.values[0]));
    EXPECT_EQ(unique->valueSymbol(0)->color(), 0x0000FFu);
    EXPECT_EQ(unique->valueLabel(1), "Second");
    EXPECT_FALSE(unique->useDefaultSymbol());
    std::set<uint32_t> colours;
    // Starts at 1 because value 0 got its red from the chooser and not from the ramp.
    for (int i = 1; i < unique->valueCount(); ++i) colours.insert(unique->valueSymbol(i)->color());
    EXPECT_EQ(int(colours.size()), unique->valueCount() - 1) << "the ramp gives each value its own colour";
    // The removed value's countries are left undrawn, every other one is drawn.
    const Drawn drawn = drawnSymbols(layer.get());
    EXPECT_EQ(int(drawn.symbols.size()), n - 1);
    EXPECT_GT(drawn.none, 0);

    // Opened again, the page lists the layer's values.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        EXPECT_EQ(field<QListWidget>(d, "rendererKind")->currentRow(), 1);
        EXPECT_EQ(field<QComboBox>(d, "uniqueField")->currentText(), QStringLiteral("continent"));
        auto* list = field<QTreeWidget>(d, "valueList");
        EXPECT_EQ(list->topLevelItemCount(), n);
        EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(list->topLevelItem(2)->text(2), QStringLiteral("Second"));
        return IDCANCEL;
    });
    doubleClickRow(world.get());
}

TEST_F(LayerSymbologyPageTest, CancelKeepsTheLayersRenderer)
{
    // Both references are held through the test, so the old renderer and its symbol stay alive and
    // can be compared after the layer has taken a new one.
    ComPtr<IFeatureRenderer> before = layer->renderer();
    ComPtr<ISymbol> symbol = before.query<ISimpleRenderer>()->symbol();
    const uint32_t colour = symbol->color();
    pane->setSymbolChooser([&](QWidget*, const std::string&, ISymbol* current) {
        auto chosen = kv::engine::cartoxml::copyAs<ISymbol>(current);
        chosen->setColor(0x00FF00);
        return chosen;
    });
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        // The chooser answers with a green copy, so by the time of Cancel a symbol, a label, a
        // kind and a field have all been changed in the sheet.
        field<QPushButton>(d, "singleSymbol")->click();
        field<QLineEdit>(d, "singleLabel")->setText("All countries");
        field<QListWidget>(d, "rendererKind")->setCurrentRow(2);
        field<QComboBox>(d, "classField")->setCurrentText("gdpPercap");
        return IDCANCEL;
    });
    doubleClickRow(world.get());
    EXPECT_TRUE(kv::com::sameObject(layer->renderer(), before));
    // The renderer being the same object is not enough: its symbol could have been recoloured in
    // place, so the colour is checked too.
    EXPECT_EQ(symbol->color(), colour);

    // One symbol for all, with its label, on OK; the old symbol object is left as it was.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        field<QPushButton>(d, "singleSymbol")->click();
        field<QLineEdit>(d, "singleLabel")->setText("All countries");
        return IDOK;
    });
    doubleClickRow(world.get());
    auto simple = layer->renderer().query<ISimpleRenderer>();
    ASSERT_TRUE(simple);
    EXPECT_FALSE(kv::com::sameObject(simple, before));
    EXPECT_EQ(simple->symbol()->color(), 0x00FF00u);
    EXPECT_EQ(simple->label(), "All countries");
    EXPECT_EQ(symbol->color(), colour);
}

TEST_F(LayerSymbologyPageTest, ChartAndDotLayersKeepTheirRendererWhenShownAndWhenTheKindIsChosenAgain)
{
    auto line = kv::com::createInstance<ILineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
    auto pie = kv::com::createInstance<IChartRenderer>(kv::engine::CLSID_ChartRenderer);
    pie->addField("pop", plainFill(0x0000FF).get());
    pie->addField("gdpPercap", plainFill(0xFF0000).get());
    pie->setSizeMode(kChartSizeBySum);
    pie->setChartSize(40);
    // The page need not be able to show a negative maximum, but the text comparisons below require
    // that it comes through unchanged.
    pie->setMaximumValue(-1);  // as an old project without features brings it
    pie->setNormalizationField("area_km2");
    pie->setStartAngle(45);
    pie->setChartOutline(line.get());
    pie->setBackgroundSymbol(plainFill(0x00FF00).get());
    auto dots = kv::com::createInstance<IDotDensityRenderer>(kv::engine::CLSID_DotDensityRenderer);
    auto dot = kv::com::createInstance<IMarkerSymbol>(kv::engine::CLSID_SimpleMarkerSymbol);
    dot->setSize(2);
    dots->addField("pop", dot.get());
    dots->setDotValue(1e6);

    // A renderer and the row of the kind list that must be current when the page opens on it.
    struct Case {
        ComPtr<IFeatureRenderer> renderer;
        int row;
    };
    for (const Case& c : {Case{pie.query<IFeatureRenderer>(), 3}, Case{dots.query<IFeatureRenderer>(), 4}}) {
        SCOPED_TRACE(c.row);
        layer->setRenderer(c.renderer.get());
        const std::string before = xmlOf(c.renderer.get());
        // Shown, then OK: the very renderer stays.
        bool shown = false;
        kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
            showTab(d, "Symbology");
            shown = true;
            EXPECT_EQ(field<QListWidget>(d, "rendererKind")->currentRow(), c.row);
            EXPECT_FALSE(applyButton(d)->isEnabled());
            if (c.row == 3) {
                EXPECT_EQ(field<QTreeWidget>(d, "chartFields")->topLevelItemCount(), 2);
                EXPECT_EQ(field<QComboBox>(d, "chartNormalization")->currentText(), QStringLiteral("area_km2"));
                // The combo's entries stand in the order of the enumeration, so an index and a
                // size mode are the same number.
                EXPECT_EQ(field<QComboBox>(d, "chartSizeMode")->currentIndex(), int(kChartSizeBySum));
                EXPECT_TRUE(field<QCheckBox>(d, "chartOutlineOn")->isChecked());
                EXPECT_FALSE(field<QDoubleSpinBox>(d, "barWidth")->isEnabled()) << "pies have no bars";
            } else {
                EXPECT_EQ(field<QDoubleSpinBox>(d, "dotValue")->value(), 1e6);
                EXPECT_EQ(field<QDoubleSpinBox>(d, "dotSize")->value(), 2);
            }
            return IDOK;
        });
        doubleClickRow(world.get());
        EXPECT_TRUE(shown);
        EXPECT_TRUE(kv::com::sameObject(layer->renderer(), c.renderer));
        EXPECT_EQ(xmlOf(c.renderer.get()), before) << "the page edits a copy";

        // Another kind looked at, the kind chosen again, Apply and OK: the same renderer anew.
        kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
            showTab(d, "Symbology");
            // Going to row 0 and back counts as a change, although the choice ends where it began.
            // The page then builds a new object, and the equal text shows that no stored setting
            // was lost on the way.
            field<QListWidget>(d, "rendererKind")->setCurrentRow(0);
            field<QListWidget>(d, "rendererKind")->setCurrentRow(c.row);
            EXPECT_TRUE(applyButton(d)->isEnabled());
            applyButton(d)->click();
            return IDOK;
        });
        doubleClickRow(world.get());
        EXPECT_FALSE(kv::com::sameObject(layer->renderer(), c.renderer));
        EXPECT_EQ(xmlOf(layer->renderer().get()), before);
    }
}

TEST_F(LayerSymbologyPageTest, APieChartOfTwoFieldsIsMadeOnThePageAndDrawnThenTurnedIntoBars)
{
    double largestSum = 0;
    // The fourth argument decides what is measured: true takes the sum of the fields for each
    // feature, false the largest single value. For a country with 80 and 40000 that is 40080 or
    // 40000.
    ASSERT_TRUE(kv::engine::ReadFieldsMaximum(layer->featureClass().get(), {"lifeExp", "gdpPercap"}, "", true, "",
                                              largestSum));
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        field<QListWidget>(d, "rendererKind")->setCurrentRow(3);
        field<QComboBox>(d, "chartKind")->setCurrentText(QStringLiteral("Pie"));
        // The first name comes twice on purpose: the second Add of lifeExp must not give a third
        // row.
        for (const char* name : {"lifeExp", "gdpPercap", "lifeExp"}) {
            field<QComboBox>(d, "chartFieldsChoice")->setCurrentText(QString::fromLatin1(name));
            field<QPushButton>(d, "chartFieldsAdd")->click();
        }
        EXPECT_EQ(field<QTreeWidget>(d, "chartFields")->topLevelItemCount(), 2) << "a field is listed once";
        field<QDoubleSpinBox>(d, "chartSize")->setValue(30);
        field<QComboBox>(d, "chartSizeMode")->setCurrentIndex(kChartSizeBySum);
        EXPECT_TRUE(field<QDoubleSpinBox>(d, "chartMaximum")->isEnabled());
        EXPECT_FALSE(field<QComboBox>(d, "chartSizeField")->isEnabled());
        // What is read depends on the state of the page at the click, so it has to come while the
        // size mode is still by sum. The mode changes afterwards, and the maximum must stay
        // although its control is then disabled.
        field<QPushButton>(d, "chartMaximumFromData")->click();
        // Every pie as large: the small life expectancy shows beside a small income.
        field<QComboBox>(d, "chartSizeMode")->setCurrentIndex(kChartSizeFixed);
        EXPECT_FALSE(field<QDoubleSpinBox>(d, "chartMaximum")->isEnabled());
        field<QCheckBox>(d, "chartBackgroundOn")->setChecked(false);
        return IDOK;
    });
    doubleClickRow(world.get());
    auto chart = layer->renderer().query<IChartRenderer>();
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chartKind(), kChartPie);
    ASSERT_EQ(chart->fieldCount(), 2);
    EXPECT_EQ(chart->fieldName(0), "lifeExp");
    EXPECT_EQ(chart->fieldName(1), "gdpPercap");
    EXPECT_EQ(chart->chartSize(), 30);
    EXPECT_EQ(chart->sizeMode(), kChartSizeFixed);
    // A spin box rounds to its decimals, so the value need not equal the data exactly. The
    // tolerance is relative: for 40000 it is 4.
    EXPECT_NEAR(chart->maximumValue(), largestSum, largestSum * 1e-4) << "the largest sum, read while sized by sums";
    EXPECT_FALSE(chart->backgroundSymbol());
    const uint32_t first = chart->fieldSymbol(0)->color(), second = chart->fieldSymbol(1)->color();
    EXPECT_NE(first, second);
    // Drawn: slices of both colours, no area filled.
    const QImage pies = drawnMap(map.get());
    EXPECT_GT(pixelsOf(pies, first), 20);
    EXPECT_GT(pixelsOf(pies, second), 20);

    // Bars of the same fields, each 8 points wide, reach the chart size at the maximum.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        EXPECT_EQ(field<QTreeWidget>(d, "chartFields")->topLevelItemCount(), 2);
        field<QComboBox>(d, "chartKind")->setCurrentText(QStringLiteral("Bar"));
        EXPECT_TRUE(field<QDoubleSpinBox>(d, "barWidth")->isEnabled());
        EXPECT_FALSE(field<QDoubleSpinBox>(d, "startAngle")->isEnabled());
        field<QDoubleSpinBox>(d, "barWidth")->setValue(8);
        // Read anew because the kind has changed: the maximum stored so far is the largest sum,
        // while bars are measured by a single value.
        field<QPushButton>(d, "chartMaximumFromData")->click();
        return IDOK;
    });
    doubleClickRow(world.get());
    auto bars = layer->renderer().query<IChartRenderer>();
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->chartKind(), kChartBar);
    EXPECT_EQ(bars->barWidth(), 8);
    double largest = 0;
    ASSERT_TRUE(kv::engine::ReadFieldsMaximum(layer->featureClass().get(), {"lifeExp", "gdpPercap"}, "", false, "", largest));
    EXPECT_NEAR(bars->maximumValue(), largest, largest * 1e-4) << "bars: the largest single value";
    // Only the second colour is looked for. At a scale set by the largest income, a life
    // expectancy of 80 against 40000 makes a bar of 80 / 40000 x 30 = 0.06 points, too low to
    // count on.
    EXPECT_GT(pixelsOf(drawnMap(map.get()), second), 20);
}

TEST_F(LayerSymbologyPageTest, DotsOfAFieldAreMadeOnThePageAndDrawnInTheChosenColour)
{
    pane->setSymbolChooser([&](QWidget*, const std::string& kind, ISymbol* current) {
        EXPECT_EQ(kind, "MarkSymbol");
        auto chosen = kv::engine::cartoxml::copyAs<ISymbol>(current);
        chosen->setColor(0x0000FF);
        return chosen;
    });
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        EXPECT_TRUE(field<QListWidget>(d, "rendererKind")->item(4)->flags() & Qt::ItemIsEnabled) << "areas take dots";
        field<QListWidget>(d, "rendererKind")->setCurrentRow(4);
        field<QComboBox>(d, "dotFieldsChoice")->setCurrentText(QStringLiteral("pop"));
        field<QPushButton>(d, "dotFieldsAdd")->click();
        auto* list = field<QTreeWidget>(d, "dotFields");
        Q_EMIT list->itemDoubleClicked(list->topLevelItem(0), 0);
        field<QDoubleSpinBox>(d, "dotValue")->setValue(5e6);
        // Set after the symbol was chosen. The dot must end with the colour from the chooser and
        // the size from this box, so neither may undo the other.
        field<QDoubleSpinBox>(d, "dotSize")->setValue(4);
        field<QCheckBox>(d, "dotBackgroundOn")->setChecked(true);
        return IDOK;
    });
    doubleClickRow(world.get());
    auto dots = layer->renderer().query<IDotDensityRenderer>();
    ASSERT_TRUE(dots);
    ASSERT_EQ(dots->fieldCount(), 1);
    EXPECT_EQ(dots->fieldName(0), "pop");
    EXPECT_EQ(dots->dotValue(), 5e6);
    EXPECT_EQ(dots->dotSymbol(0)->color(), 0x0000FFu);
    EXPECT_EQ(dots->dotSymbol(0)->size(), 4);
    ASSERT_TRUE(dots->backgroundSymbol());
    const QImage picture = drawnMap(map.get());
    EXPECT_GT(pixelsOf(picture, 0x0000FF), 100) << "red dots";
    EXPECT_GT(pixelsOf(picture, dots->backgroundSymbol()->color()), 1000) << "the areas under them";

    // No field: refused with words, the layer keeps its dots.
    std::vector<std::string> messages;
    kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& m) {
        messages.push_back(m.text.toStdString());
        return IDOK;
    });
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        // It is the only field, so removing it leaves an empty list. Apply must then refuse, and
        // the sheet stays open until the responder cancels.
        field<QTreeWidget>(d, "dotFields")->topLevelItem(0)->setSelected(true);
        field<QPushButton>(d, "dotFieldsRemove")->click();
        applyButton(d)->click();
        return IDCANCEL;
    });
    doubleClickRow(world.get());
    // Exactly one message: Apply gives it, and Cancel must not ask again.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(kv::com::sameObject(layer->renderer(), dots));
}

TEST_F(LayerSymbologyPageTest, PointsTakeChartsWithoutAreasAndNoDots)
{
    auto cities = add("naturalearth_cities.shp");
    settle();
    bool shown = false;
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        auto* kinds = field<QListWidget>(d, "rendererKind");
        shown = true;
        EXPECT_TRUE(kinds->item(3)->flags() & Qt::ItemIsEnabled) << "charts stand at points too";
        EXPECT_FALSE(kinds->item(4)->flags() & Qt::ItemIsEnabled) << "dots are scattered over areas";
        kinds->setCurrentRow(3);
        // Read after charts have become the current kind, so the box is disabled because the layer
        // has points and not because another kind is shown.
        EXPECT_FALSE(field<QCheckBox>(d, "chartBackgroundOn")->isEnabled());
        return IDCANCEL;
    });
    doubleClickRow(cities.get());
    EXPECT_TRUE(shown);
}

TEST_F(LayerSymbologyPageTest, NormalisedClassesKeepTheirNormalisationAndClassifyTheNormalisedNumbers)
{
    std::vector<double> density;
    ASSERT_TRUE(kv::engine::ReadNormalisedNumbers(layer->featureClass().get(), "pop", "area_km2", "", density));
    ASSERT_FALSE(density.empty());
    const double lo = *std::min_element(density.begin(), density.end());
    const double hi = *std::max_element(density.begin(), density.end());
    // Classes of people per square kilometre, as an old project brings them.
    auto imported = kv::com::createInstance<IClassBreaksRenderer>(kv::engine::CLSID_ClassBreaksRenderer);
    imported->setField("pop");
    imported->setNormalizationField("area_km2");
    imported->setMinimumBreak(0);
    // The count comes before the values and symbols, so that the classes they refer to exist.
    imported->setBreakCount(2);
    imported->setBreakValue(0, 100);
    imported->setBreakValue(1, 1e5);
    imported->setBreakSymbol(0, plainFill(0xEEEEEE).get());
    imported->setBreakSymbol(1, plainFill(0x333333).get());
    layer->setRenderer(imported.query<IFeatureRenderer>().get());
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        EXPECT_EQ(field<QComboBox>(d, "classNormalization")->currentText(), QStringLiteral("area_km2"));
        // The imported bounds, 0 and 1e5, are not taken from the data. A new count makes the page
        // classify again, so afterwards the bounds must be the lowest and highest density.
        field<QSpinBox>(d, "classCount")->setValue(4);
        return IDOK;
    });
    doubleClickRow(world.get());
    auto classes = layer->renderer().query<IClassBreaksRenderer>();
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->normalizationField(), "area_km2");
    ASSERT_EQ(classes->breakCount(), 4);
    EXPECT_EQ(classes->minimumBreak(), lo);
    EXPECT_EQ(classes->breakValue(3), hi);
    const Drawn drawn = drawnSymbols(layer.get());
    EXPECT_EQ(drawn.none, layer->featureClass()->featureCount(nullptr) - int(density.size()))
        << "every country with a density is in a class";
    EXPECT_EQ(drawn.symbols.size(), 4u);

    // The normalisation taken away: classes of the plain numbers.
    std::vector<double> pop;
    ASSERT_TRUE(kv::engine::ReadFieldNumbers(layer->featureClass().get(), "pop", "", pop));
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        field<QComboBox>(d, "classNormalization")->setCurrentText(QStringLiteral("<None>"));
        return IDOK;
    });
    doubleClickRow(world.get());
    classes = layer->renderer().query<IClassBreaksRenderer>();
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->normalizationField(), "");
    // The number of classes is not checked here, so the last one is found from breakCount(). Its
    // bound is now a population, not a density.
    EXPECT_EQ(classes->breakValue(classes->breakCount() - 1), *std::max_element(pop.begin(), pop.end()));
}

TEST_F(LayerSymbologyPageTest, UniqueValuesOfTwoFieldsKeepBothFieldsWhenEdited)
{
    std::vector<std::string> keys;
    // Each key is the values of both fields joined by the separator, the form in which the
    // renderer takes a value of several fields.
    ASSERT_TRUE(kv::engine::ReadDistinctKeys(layer->featureClass().get(), {"continent", "type"}, kValueFieldSeparator,
                                             "", keys));
    ASSERT_GT(keys.size(), 3u);
    auto imported = kv::com::createInstance<IUniqueValueRenderer>(kv::engine::CLSID_UniqueValueRenderer);
    imported->setField("continent,type");
    imported->addValue(keys[0], "First", plainFill(0x0000FF).query<ISymbol>().get());
    // With one value and no default symbol, a feature gets either that value's symbol or none. The
    // count of one symbol below therefore shows that the joined key still matches.
    imported->setUseDefaultSymbol(false);
    layer->setRenderer(imported.query<IFeatureRenderer>().get());
    // A label changed: both fields stay.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        EXPECT_EQ(field<QComboBox>(d, "uniqueField")->currentText(), QStringLiteral("continent"));
        EXPECT_EQ(field<QComboBox>(d, "uniqueField2")->currentText(), QStringLiteral("type"));
        EXPECT_EQ(field<QComboBox>(d, "uniqueField3")->currentText(), QStringLiteral("<None>"));
        field<QTreeWidget>(d, "valueList")->topLevelItem(1)->setText(2, QStringLiteral("Renamed"));
        return IDOK;
    });
    doubleClickRow(world.get());
    auto unique = layer->renderer().query<IUniqueValueRenderer>();
    ASSERT_TRUE(unique);
    EXPECT_FALSE(kv::com::sameObject(unique, imported));
    EXPECT_EQ(unique->field(), "continent,type");
    ASSERT_EQ(unique->valueCount(), 1);
    EXPECT_EQ(unique->valueLabel(0), "Renamed");
    EXPECT_EQ(drawnSymbols(layer.get()).symbols.size(), 1u) << "the value still finds its countries";

    // Add All Values: every pair of the two fields, each drawn.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Symbology");
        field<QPushButton>(d, "addAllValues")->click();
        // The value already listed is among the keys and is not added again, so the list has one
        // row for all other values and one for each key.
        EXPECT_EQ(field<QTreeWidget>(d, "valueList")->topLevelItemCount(), 1 + int(keys.size()));
        return IDOK;
    });
    doubleClickRow(world.get());
    unique = layer->renderer().query<IUniqueValueRenderer>();
    ASSERT_TRUE(unique);
    EXPECT_EQ(unique->field(), "continent,type");
    EXPECT_EQ(unique->valueCount(), int(keys.size()));
    const Drawn drawn = drawnSymbols(layer.get());
    // Each feature finds its pair in the list. A key built differently by the page and by the
    // renderer would show here as features without a symbol.
    EXPECT_EQ(drawn.none, 0);
    EXPECT_EQ(drawn.symbols.size(), keys.size());
}

TEST_F(LayerSymbologyPageTest, TheRendererComesBackWithTheDocument)
{
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        chooseClasses(d, "area_km2", "Quantile", 3);
        return IDOK;
    });
    doubleClickRow(world.get());
    auto saved = layer->renderer().query<IClassBreaksRenderer>();
    ASSERT_TRUE(saved);
    QTemporaryDir dir;
    // The temporary directory removes itself with the file when dir goes out of scope, so dir has
    // to outlive the opening of the document.
    const QString path = dir.filePath("classes.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    settle();
    // The fixture's map and layers still point at the objects of the document before, so they are
    // fetched again from the view before the reopened layer is looked up.
    map = program.view->GetActiveMap();
    layers = map.query<ILayerGroup>();
    ASSERT_EQ(layers->count(), 1);
    auto reopened = layers->layer(0).query<IFeatureLayer>();
    ASSERT_TRUE(reopened);
    // Shows that the layer was really read from the file. The comparisons below would prove
    // nothing if they looked at the layer that was saved.
    EXPECT_FALSE(kv::com::sameObject(reopened, layer));
    auto classes = reopened->renderer().query<IClassBreaksRenderer>();
    ASSERT_TRUE(classes);
    EXPECT_EQ(classes->field(), "area_km2");
    EXPECT_EQ(classes->minimumBreak(), saved->minimumBreak());
    ASSERT_EQ(classes->breakCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // Compared exactly, so the file must keep the full precision of each break, not a rounded
        // text.
        EXPECT_EQ(classes->breakValue(i), saved->breakValue(i));
        EXPECT_EQ(classes->breakLabel(i), saved->breakLabel(i));
        EXPECT_EQ(classes->breakSymbol(i)->color(), saved->breakSymbol(i)->color());
    }
}

TEST_F(LayerSymbologyPageTest, OnlyFeatureLayersShowThePage)
{
    auto relief = add("elev.tif");
    settle();
    QStringList tabs;
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        auto* t = d.findChild<QTabWidget*>();
        for (int i = 0; i < t->count(); ++i) tabs << t->tabText(i);
        // findChild gives null when there is no such control, which is the result wanted here.
        EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("singleSymbol"))) << "no symbol for all features of a raster";
        return IDCANCEL;
    });
    doubleClickRow(relief.get());
    // Shows that the sheet opened and had tabs. Otherwise the absent control would prove nothing.
    EXPECT_FALSE(tabs.isEmpty());
}
