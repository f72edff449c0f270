// Chart, dot-density, multi-field and normalised renderer records of old
// feature layers made into this program's renderers, sized from the layer's
// data, and an imported chart layer drawn as the same layer made by hand and
// kept as it is when its properties are shown and closed with OK.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IChartRenderers.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/carto/IMap.h"
#include "engine/formats/DataFormats.h"
#include "legacy/LegacyProjectImport.h"
#include "legacy/LegacyProjectReader.h"
#include "legacy/LegacyRendererConversion.h"
#include "legacy/LegacyStream.h"
#include "platform/com/Activation.h"
#include "panes/CKvMapContent.h"
#include "panes/CWorkSpaceBar.h"
#include "panes/InstallPanes.h"
#include "platform/framework/UiSeam.h"
#include "tests/legacy/LegacyDrawing.h"
#include "tests/legacy/LegacyImportRun.h"
#include "tests/legacy/LegacyProjectWriter.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::legacy::LegacyStream;
using kv::test::LegacyLayerSpec;
using kv::test::LegacyProjectWriter;
using kv::test::LegacyRendererSpec;

namespace {

// Squares with numbers A, B, N and names K1, K2: (A, B, N) = (10, 30, 2) and
// (100, 0, 0); none at all when `empty`.
QString writeLegacySquares(const QTemporaryDir& dir, bool empty = false)
{
    // The two variants have different names so that one test can keep both in the same folder.
    const QString path = dir.filePath(empty ? QStringLiteral("none.geojson") : QStringLiteral("squares.geojson"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    const char* features =
        R"({"type":"Feature","properties":{"A":10,"B":30,"N":2,"K1":"North","K2":"Main"},)"
        R"("geometry":{"type":"Polygon","coordinates":[[[0,0],[10,0],[10,10],[0,10],[0,0]]]}},)"
        R"({"type":"Feature","properties":{"A":100,"B":0,"N":0,"K1":"South","K2":"Main"},)"
        R"("geometry":{"type":"Polygon","coordinates":[[[20,0],[30,0],[30,10],[20,10],[20,0]]]}})";
    // Leaving the features out still gives a well-formed collection, so the empty case is a data
    // source that opens and has no rows, not a broken file. The file is closed when f goes out of
    // scope, before the caller opens the path.
    f.write(QByteArray(R"({"type":"FeatureCollection","features":[)") + (empty ? "" : features) + "]}");
    return path;
}

// The record written in one format, read back and made into a renderer over
// the data.
ComPtr<IFeatureRenderer> convertChartRecord(const LegacyRendererSpec& spec, IFeatureClass* data, int32_t format = 3008,
                                 QStringList* notesOut = nullptr)
{
    // The format goes to both the writer and the reader, so a field that the format does not have
    // is neither written nor expected, even when the spec sets it.
    LegacyProjectWriter w(format);
    w.renderer(spec);
    LegacyStream in(w.bytes(), 0, format, "CP1252");
    // The code stands in front of the record and is read here, because the reader needs it to know
    // which kind of record follows.
    const int32_t code = in.int32();
    auto r = kv::legacy::readLegacyRenderer(in, code);
    EXPECT_TRUE(r);
    // Bytes left over would mean that the reader and the writer disagree about the record's layout
    // in this format.
    EXPECT_EQ(in.remaining(), 0);
    QStringList notes;
    // A record that could not be read gives a null renderer, after the failed expectation above.
    auto renderer = r ? kv::legacy::makeLegacyRenderer(*r, data, notes) : ComPtr<IFeatureRenderer>();
    if (notesOut) *notesOut = notes;
    return renderer;
}

LegacyRendererSpec legacyChartSpec(int32_t code)
{
    LegacyRendererSpec s;
    s.code = code;
    s.kind = code;
    // Colours are COLORREFs with red in the low byte, so field A is red and field B is blue.
    s.entries = {{kv::test::legacyFill(0x0000FF), {}, 0, 0, "A"}, {kv::test::legacyFill(0xFF0000), {}, 0, 0, "B"}};
    // Only the dot-density record, code 3, has the symbol kind of its entries set to 0. Pies (4)
    // and bars (5) keep the fills as legacyFill makes them.
    if (code == 3) {
        for (auto& e : s.entries) e.symbol.kind = 0;
    }
    return s;
}

}  // namespace

TEST(LegacyCharts, PiesAndBarsTakeTheirSizesAndMaximumsFromTheData)
{
    QTemporaryDir dir;
    auto data = kv::engine::openFeatureClass(writeLegacySquares(dir).toStdString());
    auto none = kv::engine::openFeatureClass(writeLegacySquares(dir, true).toStdString());
    ASSERT_TRUE(data);

    // A pie sized by its sum: size 40 stands for the largest sum, 100 (the
    // old size text 40/100.000000*([A]+[B])).
    LegacyRendererSpec pie = legacyChartSpec(4);
    // The sums over the two squares are 10 + 30 = 40 and 100 + 0 = 100, so the maximum has to come
    // out as 100. By the old size text the first pie would then be 40 / 100 * 40 = 16 across.
    pie.sizeMode = 1;
    pie.pieSize = 40;
    auto chart = kv::com::query<IChartRenderer>(convertChartRecord(pie, data.get()).get());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chartKind(), kChartPie);
    ASSERT_EQ(chart->fieldCount(), 2);
    EXPECT_EQ(chart->fieldName(1), "B");
    EXPECT_EQ(chart->fieldSymbol(1)->color(), 0xFF0000u);
    EXPECT_EQ(chart->sizeMode(), kChartSizeBySum);
    EXPECT_EQ(chart->chartSize(), 40);
    EXPECT_EQ(chart->maximumValue(), 100);
    EXPECT_EQ(chart->startAngle(), 90);
    // Without features the maximum stays -1.
    EXPECT_EQ(kv::com::query<IChartRenderer>(convertChartRecord(pie, none.get()).get())->maximumValue(), -1);
    // Turned: the first slice starts at east.
    pie.orientation = 1;
    EXPECT_EQ(kv::com::query<IChartRenderer>(convertChartRecord(pie, data.get()).get())->startAngle(), 0);
    // Sized by a field over another.
    pie.sizeMode = 2;
    pie.sizeField = "A";
    pie.normalisationField = "N";
    chart = kv::com::query<IChartRenderer>(convertChartRecord(pie, data.get()).get());
    EXPECT_EQ(chart->sizeMode(), kChartSizeByField);
    EXPECT_EQ(chart->sizeField(), "A");
    EXPECT_EQ(chart->normalizationField(), "N");
    // Before 3003 there is no size mode and no outline.
    pie.sizeMode = 1;
    pie.outlineFlag = 1;
    // The spec asks for a size by sum and an outline, but format 3002 carries neither, so the
    // chart falls back to a fixed size without an outline.
    chart = kv::com::query<IChartRenderer>(convertChartRecord(pie, data.get(), 3002).get());
    EXPECT_EQ(chart->sizeMode(), kChartSizeFixed);
    EXPECT_FALSE(chart->chartOutline());
    // The same spec in the default format 3008 does give the outline, which shows that the format
    // made the difference above.
    EXPECT_TRUE(kv::com::query<IChartRenderer>(convertChartRecord(pie, data.get()).get())->chartOutline());

    // Bars over N: 10/2, 30/2, and 0 for the divisor 0; the largest is 15.
    LegacyRendererSpec bar = legacyChartSpec(5);
    // The maximum of a bar chart is taken over single values, not sums: the first square's sum
    // over N would be 40 / 2 = 20, while its largest bar is 30 / 2 = 15. The second square must
    // add 0 and not an infinite value.
    bar.normalisationField = "N";
    bar.baseSize = 24;
    bar.barWidth = 6;
    bar.barGap = 1;
    chart = kv::com::query<IChartRenderer>(convertChartRecord(bar, data.get()).get());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->chartKind(), kChartBar);
    EXPECT_EQ(chart->maximumValue(), 15);
    // For bars the chart size comes from the record's base size; for the pie above it came from
    // the pie size.
    EXPECT_EQ(chart->chartSize(), 24);
    EXPECT_EQ(chart->barWidth(), 6);
    EXPECT_EQ(chart->barGap(), 1);
    EXPECT_EQ(kv::com::query<IChartRenderer>(convertChartRecord(bar, none.get()).get())->maximumValue(), -1);
    bar.normalisationField.clear();
    // Without the divisor the values count as they are, and the second square's A of 100 is the
    // largest.
    EXPECT_EQ(kv::com::query<IChartRenderer>(convertChartRecord(bar, data.get()).get())->maximumValue(), 100);

    // Dots: one per dot value of each field, over the default fill.
    LegacyRendererSpec dots = legacyChartSpec(3);
    // With a dot value of 5 the first square's A of 10 stands for two dots and its B of 30 for
    // six.
    dots.dotValue = 5;
    auto density = kv::com::query<IDotDensityRenderer>(convertChartRecord(dots, data.get()).get());
    ASSERT_TRUE(density);
    EXPECT_EQ(density->dotValue(), 5);
    ASSERT_EQ(density->fieldCount(), 2);
    EXPECT_EQ(density->fieldName(0), "A");
    EXPECT_TRUE(density->dotSymbol(0));
    EXPECT_TRUE(density->backgroundSymbol());

    // A chart record whose kind names no chart keeps its single symbol.
    LegacyRendererSpec other = legacyChartSpec(4);
    // The code still says chart, so the record is read as one; it is the kind inside it that
    // chooses the renderer.
    other.kind = 0;
    EXPECT_TRUE(kv::com::query<ISimpleRenderer>(convertChartRecord(other, data.get()).get()));
}

TEST(LegacyCharts, ValuesOverSeveralFieldsAndNormalisedClassesDrawByTheirFields)
{
    QTemporaryDir dir;
    auto data = kv::engine::openFeatureClass(writeLegacySquares(dir).toStdString());
    ASSERT_TRUE(data);
    LegacyRendererSpec multi;
    multi.code = 7;
    multi.field = "K1";
    multi.secondField = "K2";
    // The old record joins the values of its fields with a comma. The renderer joins them with its
    // own separator, so the stored value has to be split and put together again, as checked below.
    multi.entries = {{kv::test::legacyFill(0x0000FF), "north main", 0, 0, "North,Main"}};
    auto values = kv::com::query<IUniqueValueRenderer>(convertChartRecord(multi, data.get()).get());
    ASSERT_TRUE(values);
    EXPECT_EQ(values->field(), "K1,K2");
    ASSERT_EQ(values->valueCount(), 1);
    EXPECT_EQ(values->value(0), std::string("North") + kValueFieldSeparator + "Main");
    const auto drawn = values.query<IFeatureRenderer>();
    drawn->prepare(data.get());
    auto cursor = data->search(nullptr);
    // The declarators are evaluated from left to right, so north takes the first feature of the
    // file and south the second.
    auto north = cursor->next(), south = cursor->next();
    // Compares the symbol objects themselves. South has "South" and "Main", which match no listed
    // value, so it must get something other than the entry's symbol.
    EXPECT_EQ(drawn->symbolFor(north.get()), values->valueSymbol(0).get());
    EXPECT_NE(drawn->symbolFor(south.get()), values->valueSymbol(0).get());
    // "<None>" twice: one field, the values as they are.
    multi.secondField = "<None>";
    // With a single field left, the comma is no longer a separator but part of the value, so the
    // text must come through unsplit.
    values = kv::com::query<IUniqueValueRenderer>(convertChartRecord(multi, data.get()).get());
    EXPECT_EQ(values->field(), "K1");
    EXPECT_EQ(values->value(0), "North,Main");

    LegacyRendererSpec classes;
    classes.code = 1;
    classes.field = "A";
    classes.normalisationField = "N";
    // The class runs from 0 to 6. A alone is 10 for the first square and would miss it; only the
    // normalised 10 / 2 = 5 falls inside.
    classes.entries = {{kv::test::legacyFill(0x0000FF), "low", 0, 6, {}}};
    auto breaks = kv::com::query<IClassBreaksRenderer>(convertChartRecord(classes, data.get()).get());
    ASSERT_TRUE(breaks);
    EXPECT_EQ(breaks->normalizationField(), "N");
    breaks.query<IFeatureRenderer>()->prepare(data.get());
    // 10 / 2 is in the class, the divisor 0 puts the other square in none.
    EXPECT_TRUE(breaks.query<IFeatureRenderer>()->symbolFor(north.get()));
    // A zero divisor must not be treated as the value 0, which would lie within the class from 0
    // to 6. The feature gets no symbol at all.
    EXPECT_FALSE(breaks.query<IFeatureRenderer>()->symbolFor(south.get()));
}

TEST(LegacyImport, AnImportedPieChartLayerDrawsAsTheSameChartMadeByHand)
{
    QTemporaryDir dir;
    const QString data = writeLegacySquares(dir);
    LegacyLayerSpec layer;
    layer.code = 4;
    layer.name = "Shares";
    // The path is relative and written with a backslash, as in old projects. The project file is
    // saved in the same folder as the data, so the import can find it from there.
    layer.path = ".\\squares.geojson";
    // No field-display settings: nothing is left out.
    layer.feature.firstDisplay = layer.feature.secondDisplay = {};
    layer.feature.renderer = legacyChartSpec(4);
    layer.feature.renderer.pieSize = 30;
    layer.feature.renderer.defaultSymbol = kv::test::legacyFill(0x00FF00);
    const QString path = dir.filePath(QStringLiteral("shares.kvp"));
    {
        // The inner scope closes the file, so the whole project is on disk before it is read back.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {layer})));
    }
    const auto read = kv::legacy::readLegacyProjectFile(path);
    ASSERT_TRUE(read.project) << read.error.toStdString();
    const auto conversion = kv::legacy::convertLegacyProject(*read.project);
    ASSERT_EQ(conversion.layers.size(), 1u);
    // The conversion lists what it could not carry over. The list must be empty here, since a
    // dropped setting could otherwise go unnoticed in the picture.
    EXPECT_TRUE(conversion.leftOut.isEmpty()) << conversion.leftOut.join(QLatin1Char('\n')).toStdString();
    const auto imported = conversion.layers[0];
    ASSERT_TRUE(kv::com::query<IChartRenderer>(imported.query<IFeatureLayer>()->renderer().get()));

    // By hand: red A and blue B slices from north, 30 points across, over green
    // areas, in solid fills with black one-point outlines.
    auto fill = [](uint32_t colour) {
        auto line = kv::com::createInstance<ISimpleLineSymbol>(kv::engine::CLSID_SimpleLineSymbol);
        line->setColor(0);
        line->setWidth(1);
        auto f = kv::com::createInstance<ISimpleFillSymbol>(kv::engine::CLSID_SimpleFillSymbol);
        f->setColor(colour);
        f->setOutline(line.query<ILineSymbol>().get());
        return f.query<IFillSymbol>();
    };
    auto chart = kv::com::createInstance<IChartRenderer>(kv::engine::CLSID_ChartRenderer);
    // The fields are added in the order of the record's entries, because the slices follow one
    // another in that order.
    chart->addField("A", fill(0x0000FF).get());
    chart->addField("B", fill(0xFF0000).get());
    chart->setChartSize(30);
    chart->setBackgroundSymbol(fill(0x00FF00).get());
    auto byHand = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    byHand.query<ILayerSourceRepair>()->setDataSource(data.toStdString());
    byHand->setRenderer(chart.query<IFeatureRenderer>().get());

    // The extent is 40 by 20 units on 400 by 200 pixels, so a unit is 10 pixels both ways and each
    // square covers 100 by 100 pixels.
    const WKSEnvelope extent{-5, -5, 35, 15};
    const QImage mine = kv::test::drawLegacyLayer(imported.get(), extent, QSize(400, 200));
    const QImage theirs = kv::test::drawLegacyLayer(byHand.query<IMapLayer>().get(), extent, QSize(400, 200));
    int red = 0, blue = 0, green = 0;
    // Counts pixels of the pure colours only; those blended along smoothed edges are left out. The
    // first pie is a quarter red (10 of 40) and the rest blue, the second is all red, and green
    // shows around both.
    for (int y = 0; y < mine.height(); ++y)
        for (int x = 0; x < mine.width(); ++x) {
            red += mine.pixel(x, y) == qRgb(255, 0, 0);
            blue += mine.pixel(x, y) == qRgb(0, 0, 255);
            green += mine.pixel(x, y) == qRgb(0, 255, 0);
        }
    // These floors keep the comparison below from passing on two blank pictures, or on two that
    // both lack the charts.
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
    EXPECT_GT(green, 1000);
    EXPECT_TRUE(mine == theirs);
}

TEST(LegacyImport, ImportedChartAndDotLayersKeepTheirRenderersThroughTheirProperties)
{
    QTemporaryDir dir;
    writeLegacySquares(dir);
    std::vector<LegacyLayerSpec> specs;
    for (int32_t code : {4, 3}) {
        LegacyLayerSpec layer;
        // The layer's code stays 4 for both layers. It is separate from the renderer's code, which
        // is 4 for the pies and 3 for the dots.
        layer.code = 4;
        layer.name = code == 4 ? "Pies" : "Dots";
        layer.path = ".\\squares.geojson";
        layer.feature.renderer = legacyChartSpec(code);
        layer.feature.renderer.defaultSymbol = kv::test::legacyFill(0x00FF00);
        layer.feature.firstDisplay = layer.feature.secondDisplay = {};
        specs.push_back(layer);
    }
    const QString path = dir.filePath(QStringLiteral("charts.kvp"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LegacyProjectWriter::project(kv::test::legacyGroup("Layers", specs)));
    }
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    // The import must have nothing to report. The first message, if there is one, is printed with
    // the failure.
    const auto messages = kv::test::importLegacyThroughCommand(program, path);
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0].toStdString());
    auto* doc = qobject_cast<CKestrava3Doc*>(program.app->document());
    ASSERT_TRUE(doc && doc->mapView());
    auto layers = doc->mapView()->GetActiveMap().query<ILayerGroup>();
    ASSERT_TRUE(layers);
    std::vector<ComPtr<IFeatureLayer>> imported;
    // Walks nested groups to gather the feature layers at whatever depth the import put them. A
    // lambda with a deduced type cannot name itself in its own body, so it is handed to itself as
    // the first argument.
    auto collect = [&](auto&& self, ILayerGroup* group) -> void {
        for (int32_t i = 0; i < group->count(); ++i) {
            auto layer = group->layer(i);
            if (auto inner = layer.query<ILayerGroup>()) self(self, inner.get());
            if (auto feature = layer.query<IFeatureLayer>()) imported.push_back(feature);
        }
    };
    collect(collect, layers.get());
    ASSERT_EQ(imported.size(), 2u);
    CWorkSpaceBar* pane = kv::panes::MapContentsPane();
    ASSERT_TRUE(pane);
    for (const auto& layer : imported) {
        const ComPtr<IFeatureRenderer> before = layer->renderer();
        ASSERT_TRUE(before.query<IChartRenderer>() || before.query<IDotDensityRenderer>());
        // The row expected in the list of renderer kinds: 3 for charts and 4 for dot density. The
        // check above makes sure that a renderer which is not a chart is a dot-density one.
        const int row = before.query<IChartRenderer>() ? 3 : 4;
        // Set by the responder, so that a properties dialog which never opened, or lacks the list,
        // fails the test. Without it the renderer would be unchanged for the wrong reason.
        bool shown = false;
        kv::framework::ScopedResponders responders;
        // The responder refers to row and shown by reference, so it may only be called during this
        // pass of the loop.
        kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
            auto* tabs = d.findChild<QTabWidget*>();
            // Turns to the Symbology page before the dialog is answered with OK, so that the page
            // has been in view when the layer's properties are accepted. If there is no tab widget
            // the loop does nothing.
            for (int i = 0; tabs && i < tabs->count(); ++i)
                if (tabs->tabText(i) == QLatin1String("Symbology")) tabs->setCurrentIndex(i);
            auto* kinds = d.findChild<QListWidget*>(QStringLiteral("rendererKind"));
            // An ASSERT cannot be used here: it returns without a value, and this lambda has to
            // return the dialog's answer. Hence the null checks that follow.
            EXPECT_TRUE(kinds);
            shown = kinds != nullptr;
            if (kinds) EXPECT_EQ(kinds->currentRow(), row);
            return int(kv::framework::IDOK);
        });
        pane->ShowLayerProperties(layer.query<IMapLayer>().get());
        EXPECT_TRUE(shown);
        // The layer must hold the very same renderer object, not an equal copy, so pressing OK
        // without a change may not build a new one and lose settings that the page does not show.
        EXPECT_TRUE(kv::com::sameObject(layer->renderer(), before)) << layer.query<IMapLayer>()->name();
    }
}
