// Image layers of old projects: their renderer records read in both layouts
// and made into today's raster renderers, and an imported image layer drawn
// as the same layer made by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IMap.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/carto/LegendRows.h"
#include "engine/carto/RasterHistogram.h"
#include "engine/display/ScreenDisplay.h"
#include "engine/persist/PersistXML.h"
#include "legacy/LegacyImageConversion.h"
#include "legacy/LegacyImageLayer.h"
#include "legacy/LegacyProjectImport.h"
#include "legacy/LegacyProjectReader.h"
#include "legacy/LegacyStream.h"
#include "platform/com/Activation.h"
#include "tests/legacy/LegacyDrawing.h"
#include "tests/legacy/LegacyProjectWriter.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::legacy::LegacyStream;
using kv::test::LegacyImageRendererSpec;
using kv::test::LegacyLayerSpec;
using kv::test::LegacyProjectWriter;

namespace {

constexpr int32_t kImageEnd = 0x3C3C3C3C;

// The common text and fill symbol the writer stores unless told otherwise,
// as the import names them.
const char* const kWrittenCommon =
    "common text \"common\", fill symbol (style 0, colour 12632256, value 0, flags 0 0, name \"fill\", outline style 0, "
    "width 1, colour 0, values 0 0 0, flag 0, name \"line\")";

// A record whose common part holds only what a record without it means.
LegacyImageRendererSpec quiet(LegacyImageRendererSpec spec)
{
    spec.commonText.clear();
    spec.emptyFill = true;
    return spec;
}

kv::legacy::LegacyImageLayer readImageBack(const LegacyImageRendererSpec& spec, int32_t format)
{
    LegacyProjectWriter w(format);
    w.imageRenderer(spec).i16(1).i16(2).i16(3).i32(kImageEnd);
    LegacyStream in(w.bytes(), 0, format, "CP1252");
    auto layer = kv::legacy::readLegacyImageLayer(in);
    EXPECT_EQ(layer.values[2], 3) << "code " << spec.code << " format " << format;
    EXPECT_EQ(in.int32(), kImageEnd);
    return layer;
}

QImage drawRaster(IMapLayer* layer)
{
    WKSEnvelope extent;
    extent.minx = -1.5;
    extent.miny = -1.5;
    extent.maxx = 1.5;
    extent.maxy = 1.5;
    return kv::test::drawLegacyLayer(layer, extent, QSize(120, 120));
}

// An old project holding one image layer "Elevation" of the sample elevation
// grid (copied to Elev.tif in `dir`) drawn by `image`, read and converted.
kv::legacy::LegacyConversion importElevation(const QTemporaryDir& dir, const LegacyImageRendererSpec& image,
                                             std::array<int16_t, 3> values = {0, 0, 0})
{
    EXPECT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("elev.tif")), dir.filePath(QStringLiteral("Elev.tif"))));
    LegacyLayerSpec elevation;
    elevation.code = 6;
    elevation.name = "Elevation";
    elevation.path = ".\\Elev.tif";
    elevation.image = image;
    elevation.imageValues = values;
    QFile f(dir.filePath(QStringLiteral("old.kvp")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {elevation})));
    f.close();
    const auto read = kv::legacy::readLegacyProjectFile(f.fileName());
    EXPECT_TRUE(read.project) << read.error.toStdString();
    return read.project ? kv::legacy::convertLegacyProject(*read.project) : kv::legacy::LegacyConversion{};
}

}  // namespace

TEST(LegacyImageRenderers, RecordsReadInBothLayoutsAndBecomeRenderers)
{
    for (int32_t format : {3001, 3008}) {
        // RGB, stretch kinds 0 to 4: break points are cut to whole numbers;
        // a histogram without a raster to read is named as drawn from
        // minimum to maximum. The channel flags and texts, the display flag
        // and the colour have no place here: they are named with their
        // values (the colour only where the record stores it).
        for (int32_t kind : {0, 1, 2, 3, 4}) {
            LegacyImageRendererSpec spec;
            spec.stretchKind = kind;
            spec.stretchFactor = 2.5;
            spec.points = {{10.9, 20.9}, {200, 250}};
            spec.channelFlags[0] = spec.channelFlags[1] = spec.channelFlags[2] = 1;
            spec.displayFlag = 1;
            spec.texts[0] = "Red";
            spec.texts[1] = "Green";
            spec.texts[2] = "Blue";
            spec.colourValue = 0x00FFFFFF;
            const auto layer = readImageBack(spec, format);
            ASSERT_TRUE(layer.renderer);
            const auto& r = *layer.renderer;
            EXPECT_EQ(r.colourValue, format >= 3002 ? 0x00FFFFFFu : 0xFF000000u);
            EXPECT_EQ(r.bands[2], 2);
            EXPECT_EQ(r.pointLists[6].size(), 2u);
            QStringList notes;
            const auto renderer = kv::legacy::makeLegacyImageRenderer(r, notes);
            ASSERT_TRUE(renderer.query<IRasterRGBRenderer>());
            EXPECT_EQ(renderer->band(1), 2);  // counted from 1 here
            EXPECT_EQ(renderer.query<IRasterRGBRenderer>()->standardDeviations(), kind == 3 ? 2.5 : 0) << kind;
            ASSERT_EQ(notes.size(), kind == 2 ? 2 : 1) << kind;
            EXPECT_EQ(notes[0].toStdString(),
                      std::string("its image renderer's ") + kWrittenCommon +
                          ", red channel flag 1, green channel flag 1, blue channel flag 1, "
                          "display flag 1, red channel text \"Red\", green channel text \"Green\", "
                          "blue channel text \"Blue\"" +
                          (format >= 3002 ? ", colour 16777215" : "") +
                          " have no counterpart in the raster renderers of this program");
            const auto curve = renderer.query<IRasterStretchCurve>()->curve(2);
            ASSERT_EQ(curve.size(), kind == 4 ? 2u : 0u) << kind;
            if (kind == 4) {
                EXPECT_EQ(curve[0].in, 10);
                EXPECT_EQ(curve[0].out, 20);
                EXPECT_EQ(curve[1].out, 250);
            }
        }
        // Stretched: a gradient of K colours.
        const struct {
            std::vector<uint32_t> colours;
            uint32_t from, to;
            size_t ramp;
        } ramps[] = {{{}, 0, 0xFFFFFF, 0}, {{0x0000FF}, 0x0000FF, 0xFFFFFF, 0}, {{0x0000FF, 0xFF0000}, 0x0000FF, 0xFF0000, 0},
                     {{0x0000FF, 0x00FF00, 0xFF0000}, 0x0000FF, 0xFF0000, 3}};
        for (const auto& ramp : ramps) {
            LegacyImageRendererSpec spec;
            spec.code = 1;
            spec.band = 0;
            spec.stretchKind = 3;
            spec.colours = ramp.colours;
            const auto layer = readImageBack(spec, format);
            QStringList notes;
            const auto renderer = kv::legacy::makeLegacyImageRenderer(*layer.renderer, notes);
            const auto stretch = renderer.query<IRasterStretchRenderer>();
            ASSERT_TRUE(stretch);
            EXPECT_EQ(stretch->fromColor(), ramp.from) << ramp.colours.size();
            EXPECT_EQ(stretch->toColor(), ramp.to) << ramp.colours.size();
            EXPECT_EQ(stretch->rampColors().size(), ramp.ramp);
            EXPECT_EQ(stretch->standardDeviations(), 2);
        }
        // Classes, values and a colour table.
        LegacyImageRendererSpec classes;
        classes.code = 2;
        classes.classes = {{0x0000FF, "low", 0, 10}, {0x00FF00, "high", 10, 20}};
        QStringList notes;
        auto classified = kv::legacy::makeLegacyImageRenderer(*readImageBack(classes, format).renderer, notes)
                              .query<IRasterClassifyRenderer>();
        ASSERT_TRUE(classified);
        EXPECT_EQ(classified->classCount(), 2);
        EXPECT_EQ(classified->classBreak(1), 20);
        EXPECT_EQ(classified->lowestBreak(), 0);  // the first class's lower bound
        LegacyImageRendererSpec values = classes;
        values.code = 3;
        auto unique = kv::legacy::makeLegacyImageRenderer(*readImageBack(values, format).renderer, notes)
                          .query<IRasterValueRenderer>();
        ASSERT_TRUE(unique);
        EXPECT_EQ(unique->value(1), 10);
        LegacyImageRendererSpec table = classes;
        table.code = 4;
        auto colours = kv::legacy::makeLegacyImageRenderer(*readImageBack(table, format).renderer, notes)
                           .query<IRasterValueRenderer>();
        ASSERT_TRUE(colours);
        EXPECT_EQ(colours->value(1), 1);
        EXPECT_EQ(colours->valueColor(1), 0x00FF00u);
        // Stretch kind 0 of the stretched renderer: the cells' own values,
        // as the RGB renderer takes them.
        LegacyImageRendererSpec plain;
        plain.code = 1;
        plain.band = 0;
        plain.stretchKind = 0;
        const auto unstretched =
            kv::legacy::makeLegacyImageRenderer(*readImageBack(plain, format).renderer, notes).query<IRasterStretchCurve>();
        ASSERT_TRUE(unstretched);
        const auto identity = unstretched->curve(0);
        ASSERT_EQ(identity.size(), 2u);
        EXPECT_EQ(identity[0].in, 0);
        EXPECT_EQ(identity[0].out, 0);
        EXPECT_EQ(identity[1].in, 255);
        EXPECT_EQ(identity[1].out, 255);
        // Code 7 carries no record: the three values follow the code.
        LegacyImageRendererSpec none;
        none.code = 7;
        EXPECT_FALSE(readImageBack(none, format).renderer);
    }
}

TEST(LegacyImageRenderers, TheBackgroundIsCarriedAndWhatHasNoPlaceIsNamedWithItsValue)
{
    const auto rgbSpec = [] { return quiet(LegacyImageRendererSpec{}); };
    const auto stretchedSpec = [] {
        LegacyImageRendererSpec s = quiet({});
        s.code = 1;
        s.colours = {0x000000, 0xFFFFFF};
        return s;
    };
    struct Case {
        const char* what;
        LegacyImageRendererSpec spec;
        bool on;
        double value;
        uint32_t colour;
        const char* named;  // what the note names; "" for no note
    };
    std::vector<Case> cases;
    // An RGB background of the value 7 and the stored colour.
    const auto rgbBackground = [&rgbSpec](const char* what, int32_t stored, const char* named) {
        Case c{what, rgbSpec(), true, 7, 0x0000FF, named};
        c.spec.optionA = 1;
        c.spec.rgbValue = 7;
        c.spec.valueC = stored;
        return c;
    };
    cases.push_back(rgbBackground("RGB background", 0x0000FF, ""));
    // Colours keep red, green and blue; a high byte is named.
    cases.push_back(rgbBackground("RGB background colour with a high byte", 0x010000FF,
                                  "background colour 16777471 (its high byte has no place)"));
    {
        Case c{"stretched ramp colour with a high byte", stretchedSpec(), false, 0, 0,
               "ramp colour 2 50331647 (its high byte has no place)"};
        c.spec.colours = {0x000000, 0x02FFFFFF};
        cases.push_back(c);
    }
    {
        // The old renderers took the low 16 bits of a flag.
        Case c{"RGB high bits only", rgbSpec(), false, 0, 0, ""};
        c.spec.optionA = 0x10000;
        c.spec.channelFlags[1] = 0x20000;
        cases.push_back(c);
    }
    {
        // Named with the stored value, not its low 16 bits.
        Case c{"RGB blue flag and text", rgbSpec(), false, 0, 0, "blue channel flag 65535, green channel text \"G\""};
        c.spec.channelFlags[2] = 0xFFFF;
        c.spec.texts[1] = "G";
        cases.push_back(c);
    }
    {
        Case c{"stretched background", stretchedSpec(), true, 2.5, 0x00FF00, ""};
        c.spec.optionA = 1;
        c.spec.stretchedValue = 2.5;
        c.spec.valueC = 0x00FF00;
        cases.push_back(c);
    }
    {
        Case c{"stretched texts, flag, list and colour", stretchedSpec(), false, 0, 0,
               "display flag 3, second text \"two\", colour list (drawn as a gradient), colour 255"};
        c.spec.displayFlag = 3;
        c.spec.texts[1] = "two";
        c.spec.rampKind = 0;
        c.spec.colours = {0x0000FF, 0x00FF00, 0xFF0000};
        c.spec.colourValue = 0x0000FF;
        cases.push_back(c);
    }
    {
        // A list of two colours steps from one to the other.
        Case c{"stretched list of two", stretchedSpec(), false, 0, 0, "colour list (drawn as a gradient)"};
        c.spec.rampKind = 0;
        c.spec.colours = {0x0000FF, 0x00FF00};
        cases.push_back(c);
    }
    {
        // A list of one colour is that colour throughout, as drawn here.
        Case c{"stretched list of one", stretchedSpec(), false, 0, 0, ""};
        c.spec.rampKind = 0;
        c.spec.colours = {0x0000FF};
        cases.push_back(c);
    }
    {
        // The common part's text, integer and fill are named as stored.
        Case c{"RGB common part", LegacyImageRendererSpec{}, false, 0, 0, ""};
        c.spec.commonText = "common";
        c.spec.emptyFill = false;
        c.spec.commonInteger = 7;
        c.named = "common text \"common\", common integer 7, fill symbol (style 0, colour 12632256, value 0, flags 0 0, "
                  "name \"fill\", outline style 0, width 1, colour 0, values 0 0 0, flag 0, name \"line\")";
        cases.push_back(c);
    }
    {
        // A gradient, and the colour that records without it stand for.
        Case c{"stretched gradient", stretchedSpec(), false, 0, 0, ""};
        c.spec.colours = {0x0000FF, 0x00FF00, 0xFF0000};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        QStringList notes;
        const auto renderer = kv::legacy::makeLegacyImageRenderer(*readImageBack(c.spec, 3008).renderer, notes);
        if (auto rgb = renderer.query<IRasterRGBRenderer>()) {
            EXPECT_EQ(rgb->backgroundOn(), c.on) << c.what;
            EXPECT_EQ(rgb->backgroundValue(), uint32_t(c.value)) << c.what;
            EXPECT_EQ(rgb->backgroundColor(), c.colour) << c.what;
        } else {
            auto stretch = renderer.query<IRasterStretchRenderer>();
            ASSERT_TRUE(stretch) << c.what;
            EXPECT_EQ(stretch->backgroundOn(), c.on) << c.what;
            EXPECT_EQ(stretch->backgroundValue(), c.value) << c.what;
            EXPECT_EQ(stretch->backgroundColor(), c.colour) << c.what;
        }
        if (*c.named)
            EXPECT_EQ(notes, QStringList{QStringLiteral("its image renderer's %1 have no counterpart in the raster "
                                                        "renderers of this program")
                                             .arg(QLatin1String(c.named))})
                << c.what;
        else
            EXPECT_TRUE(notes.isEmpty()) << c.what << ": " << notes.join(QLatin1Char('|')).toStdString();
    }
}

TEST(LegacyImport, AnImportedImageShowsItsBackgroundAndNamesWhatItLeftOut)
{
    // The sample's cells run 1 to 36: the cells of 36 are the background,
    // drawn green, the others along the red ramp.
    QTemporaryDir dir;
    LegacyImageRendererSpec image = quiet({});
    image.code = 1;
    image.stretchKind = 1;
    image.minimum = 1;
    image.maximum = 36;
    image.colours = {0x000000, 0x0000FF};
    image.optionA = 1;
    image.stretchedValue = 36;
    image.valueC = 0x00FF00;
    image.texts[0] = "Elevation ramp";
    const auto conversion = importElevation(dir, image);
    ASSERT_EQ(conversion.layers.size(), 1u);
    EXPECT_EQ(conversion.leftOut.join(QLatin1Char('\n')).toStdString(),
              "The layer \"Elevation\": its image renderer's first text \"Elevation ramp\" have no counterpart in the "
              "raster renderers of this program");
    const QImage drawn = drawRaster(conversion.layers[0].get());
    int green = 0, red = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (c == QColor(0, 255, 0)) ++green;
            else if (c.green() == 0 && c.blue() == 0 && c.red() > 0) ++red;
        }
    EXPECT_GT(green, 0);
    EXPECT_GT(red, green);
}

TEST(LegacyImport, AnImportedImageLayerDrawsAsTheSameLayerMadeByHand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("proj"))));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("elev.tif")), dir.filePath(QStringLiteral("proj/Elev.tif"))));
    // A standard-deviation window far wider than the data is clamped to the
    // band's minimum and maximum: it draws as a minimum-maximum stretch.
    LegacyLayerSpec elevation;
    elevation.code = 6;
    elevation.name = "Elevation";
    elevation.path = ".\\ELEV.TIF";
    elevation.image.code = 1;
    elevation.image.stretchKind = 3;
    elevation.image.stretchFactor = 100;
    elevation.image.colours = {0x000000, 0x0000FF};
    LegacyLayerSpec served;
    served.code = 20;
    served.name = "Served image";
    QFile f(dir.filePath(QStringLiteral("proj/old.kvp")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {elevation, served})));
    f.close();

    const auto read = kv::legacy::readLegacyProjectFile(f.fileName());
    ASSERT_TRUE(read.project) << read.error.toStdString();
    const auto conversion = kv::legacy::convertLegacyProject(*read.project);
    ASSERT_EQ(conversion.layers.size(), 1u);
    const auto imported = conversion.layers[0];
    EXPECT_EQ(imported->name(), "Elevation");
    EXPECT_TRUE(conversion.leftOut.join(QLatin1Char('\n')).contains(
        QStringLiteral("\"Served image\" (): its plug-in 06985892-77A7-40FE-8E9E-92838EC958BA")))
        << conversion.leftOut.join(QLatin1Char('\n')).toStdString();

    auto byHand = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
    byHand->open(dir.filePath(QStringLiteral("proj/Elev.tif")).toStdString());
    auto renderer = kv::com::createInstance<IRasterStretchRenderer>(kv::engine::CLSID_RasterStretchRenderer);
    renderer->setFromColor(0x000000);
    renderer->setToColor(0x0000FF);
    byHand->setRenderer(renderer.query<IRasterRenderer>().get());

    const QImage mine = drawRaster(imported.get());
    const QImage theirs = drawRaster(byHand.query<IMapLayer>().get());
    // Red shades from black up: the darkest and the brightest cell both show.
    EXPECT_TRUE(mine.pixelColor(1, 1) != mine.pixelColor(118, 118) || mine.pixelColor(1, 118) != mine.pixelColor(118, 1));
    EXPECT_TRUE(mine == theirs);
}

TEST(LegacyImageRenderers, StretchesOfTheRecordsBecomeCurvesOfTheirBands)
{
    // Break points are cut toward zero.
    const auto points = kv::legacy::legacyBreakPoints({{2.9, -2.9, 0}, {300.5, 255.9, 0}});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].in, 2);
    EXPECT_EQ(points[0].out, -2);
    EXPECT_EQ(points[1].in, 300);
    EXPECT_EQ(points[1].out, 255);

    // Histogram bins from the truncated minimum; cells whose bin lies outside
    // are left out: 0.5..2.4 gives 2 bins and the cell 2.4 names bin 2.
    const struct {
        double minimum, maximum;
        std::vector<double> cells;
        std::vector<uint32_t> bins;
    } cases[] = {
        {0, 3, {0, 1, 1, 3, 3.7, -1, 4, std::nan("")}, {1, 2, 0, 2}},
        {0.5, 2.4, {0.5, 1.2, 2.4}, {1, 1}},
        {5, 4, {5}, {}},
        {-2, -1, {-2, -1.5, -1}, {1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::engine::histogramBins(c.cells.data(), c.cells.size(), c.minimum, c.maximum), c.bins)
            << c.minimum << ".." << c.maximum;
    // Equalised: each value goes to the share of the cells up to it.
    const auto curve = kv::engine::equalisingCurve({1, 1, 0, 2}, 10.7);
    ASSERT_EQ(curve.size(), 4u);
    EXPECT_EQ(curve[0].in, 10);
    EXPECT_DOUBLE_EQ(curve[1].out, 127.5);
    EXPECT_DOUBLE_EQ(curve[2].out, 127.5);
    EXPECT_DOUBLE_EQ(curve[3].out, 255);
    EXPECT_TRUE(kv::engine::equalisingCurve({0, 0}, 0).empty());

    // The stretched renderer's minimum and maximum are the record's own.
    LegacyImageRendererSpec spec;
    spec.code = 1;
    spec.stretchKind = 1;
    spec.minimum = 100;
    spec.maximum = 400;
    QStringList notes;
    auto renderer = kv::legacy::makeLegacyImageRenderer(*readImageBack(spec, 3008).renderer, notes);
    auto range = renderer.query<IRasterStretchCurve>()->curve(0);
    ASSERT_EQ(range.size(), 2u);
    EXPECT_EQ(range[0].in, 100);
    EXPECT_EQ(range[1].in, 400);
    EXPECT_EQ(range[1].out, 255);
    // Break points of the stretched renderer come from the list of its band
    // index; an index past the seven lists has none, and says so.
    spec = quiet(spec);
    spec.stretchKind = 4;
    spec.points = {{1, 2}, {3, 4}};
    spec.band = 9;
    spec.colours = {0, 0xFF};
    notes.clear();
    renderer = kv::legacy::makeLegacyImageRenderer(*readImageBack(spec, 3008).renderer, notes);
    EXPECT_TRUE(renderer.query<IRasterStretchCurve>()->curve(0).empty());
    EXPECT_EQ(notes, QStringList{QStringLiteral("its break-point stretch of list 9, which is none of the seven lists")});
}

TEST(LegacyImport, AHistogramStretchedImageSpreadsItsCellsOverTheRamp)
{
    QTemporaryDir dir;
    const QString tif = dir.filePath(QStringLiteral("Elev.tif"));
    LegacyImageRendererSpec image = quiet({});
    image.code = 1;
    image.stretchKind = 2;
    image.colours = {0x000000, 0x0000FF};
    const auto conversion = importElevation(dir, image);
    ASSERT_EQ(conversion.layers.size(), 1u);
    EXPECT_TRUE(conversion.leftOut.isEmpty()) << conversion.leftOut.join(QLatin1Char('\n')).toStdString();
    const auto layer = conversion.layers[0].query<IRasterLayer>();
    const auto curve = layer->renderer().query<IRasterStretchCurve>()->curve(0);
    // The sample's 36 cells hold 1 to 36 once each: one bin per value, and
    // value v goes to v/36 of the ramp.
    ASSERT_EQ(curve.size(), 36u);
    for (size_t i = 0; i < curve.size(); ++i) {
        EXPECT_EQ(curve[i].in, double(i + 1)) << i;
        EXPECT_DOUBLE_EQ(curve[i].out, 255.0 * double(i + 1) / 36) << i;
    }

    // Drawn as the same ramp with the same curve set by hand.
    auto byHand = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
    byHand->open(tif.toStdString());
    auto renderer = kv::com::createInstance<IRasterStretchRenderer>(kv::engine::CLSID_RasterStretchRenderer);
    renderer->setFromColor(0x000000);
    renderer->setToColor(0x0000FF);
    std::vector<RasterCurvePoint> equalised;
    for (int v = 1; v <= 36; ++v) equalised.push_back({double(v), 255.0 * v / 36});
    renderer.query<IRasterStretchCurve>()->setCurve(0, equalised);
    byHand->setRenderer(renderer.query<IRasterRenderer>().get());
    const QImage mine = drawRaster(conversion.layers[0].get());
    EXPECT_TRUE(mine == drawRaster(byHand.query<IMapLayer>().get()));
    // Equalised, about as many cells are darker than the middle red as are
    // brighter.
    int dark = 0, bright = 0;
    for (int y = 0; y < mine.height(); ++y)
        for (int x = 0; x < mine.width(); ++x) {
            const QColor c = mine.pixelColor(x, y);
            if (c.green() != 0 || c.blue() != 0 || c == Qt::white) continue;
            (c.red() < 128 ? dark : bright) += 1;
        }
    ASSERT_GT(dark + bright, 100);
    EXPECT_NEAR(double(dark) / (dark + bright), 0.5, 0.2);
}

TEST(LegacyImport, AClassifiedImageLeavesTheCellsBelowItsFirstClassUndrawn)
{
    // The sample's cells run 1 to 36; the classes begin at 10, so the cells
    // 1 to 9 are in none: 11 cells are red (10..20), 16 blue (21..36).
    QTemporaryDir dir;
    const QString tif = dir.filePath(QStringLiteral("Elev.tif"));
    LegacyImageRendererSpec image;
    image.code = 2;
    image.classes = {{0x0000FF, "middle", 10, 20}, {0xFF0000, "high", 20, 36}};
    const auto conversion = importElevation(dir, image);
    ASSERT_EQ(conversion.layers.size(), 1u);

    auto byHand = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
    byHand->open(tif.toStdString());
    auto classes = kv::com::createInstance<IRasterClassifyRenderer>(kv::engine::CLSID_RasterClassifyRenderer);
    classes->setLowestBreak(10);
    classes->addClass(20, 0x0000FF);
    classes->addClass(36, 0xFF0000);
    byHand->setRenderer(classes.query<IRasterRenderer>().get());

    const QImage mine = drawRaster(conversion.layers[0].get());
    EXPECT_TRUE(mine == drawRaster(byHand.query<IMapLayer>().get()));
    int red = 0, blue = 0;
    for (int y = 0; y < mine.height(); ++y)
        for (int x = 0; x < mine.width(); ++x) {
            const QColor c = mine.pixelColor(x, y);
            if (c == QColor(Qt::red)) ++red;
            if (c == QColor(Qt::blue)) ++blue;
        }
    ASSERT_GT(red + blue, 100);
    // 11 of 27 drawn cells; with the first class open below it would be 20 of 36.
    EXPECT_NEAR(double(red) / (red + blue), 11.0 / 27, 0.04);

    // The lowest break is kept with the imported layer's renderer.
    auto copy = kv::com::createInstance<IRasterClassifyRenderer>(kv::engine::CLSID_RasterClassifyRenderer);
    pugi::xml_document doc;
    auto node = doc.append_child("Renderer");
    conversion.layers[0].query<IRasterLayer>()->renderer().query<IPersistXML>()->Save(node);
    copy.query<IPersistXML>()->Load(node);
    EXPECT_EQ(copy->lowestBreak(), 10);
    EXPECT_EQ(copy->classCount(), 2);
}

// The labels of classified, unique-value and colour-table images are what
// their legend rows say, kept with the layer; the values without a class of
// a unique-value image take the common colour (the fill's value B) when the
// common flag is set, under the common text.
TEST(LegacyImageRenderers, LabelsAndTheOtherValuesReachTheLegendAndAreKept)
{
    const auto rowLabels = [](IUnknown* renderer) {
        std::vector<std::string> labels;
        for (const auto& row : kv::engine::rasterLegendRows(renderer, {})) labels.push_back(row->label());
        return labels;
    };
    const auto keptCopy = [](IUnknown* renderer, const CLSID& clsid) {
        auto copy = kv::com::createInstance<IUnknown>(clsid);
        pugi::xml_document doc;
        auto node = doc.append_child("Renderer");
        kv::com::query<IPersistXML>(renderer)->Save(node);
        copy.query<IPersistXML>()->Load(node);
        return copy;
    };
    kv::legacy::LegacyImageRenderer classes;
    classes.code = kv::legacy::kLegacyImageClassified;
    // Stored out of order: each label stays with its class.
    classes.classes = {{0x00FF00, QStringLiteral("High ground"), 10, 20, 0}, {0x0000FF, QStringLiteral("Low ground"), 0, 10, 0}};
    QStringList notes;
    auto classified = kv::legacy::makeLegacyImageRenderer(classes, notes);
    // The classes begin at the first one's lower bound (10): the lower bound
    // of "Low ground" has no place.
    EXPECT_EQ(notes, QStringList{QStringLiteral("its image renderer's lower bound 0 of the class \"Low ground\" have no "
                                                "counterpart in the raster renderers of this program")});
    notes.clear();
    const std::vector<std::string> classRows{"Low ground", "High ground"};
    EXPECT_EQ(rowLabels(classified.get()), classRows);
    EXPECT_EQ(rowLabels(keptCopy(classified.get(), kv::engine::CLSID_RasterClassifyRenderer).get()), classRows);

    for (const bool common : {true, false}) {
        kv::legacy::LegacyImageRenderer values;
        values.code = kv::legacy::kLegacyImageValues;
        values.classes = {{0xFF0000, QStringLiteral("Water"), 0, 0, 1}, {0x00FF00, QStringLiteral("Forest"), 0, 0, 2}};
        values.commonInteger = common ? 1 : 0;
        values.commonText = QStringLiteral("Other land");
        values.fill.b = 0x808080;
        auto unique = kv::legacy::makeLegacyImageRenderer(values, notes);
        // The fill's colour is carried only while the common flag is set.
        EXPECT_EQ(notes, common ? QStringList{}
                                : QStringList{QStringLiteral(
                                      "its image renderer's fill symbol (style 0, colour 8421504, value 0, flags 0 0, name "
                                      "\"\", outline style 0, width 0, colour 0, values 0 0 0, flag 0, name \"\") have no "
                                      "counterpart in the raster renderers of this program")});
        notes.clear();
        auto asValues = unique.query<IRasterValueRenderer>();
        ASSERT_TRUE(asValues);
        EXPECT_EQ(asValues->defaultColor(), common ? 0x808080u : kNoColor);
        const std::vector<std::string> rows = common ? std::vector<std::string>{"Water", "Forest", "Other land"}
                                                     : std::vector<std::string>{"Water", "Forest"};
        EXPECT_EQ(rowLabels(unique.get()), rows) << common;
        EXPECT_EQ(rowLabels(keptCopy(unique.get(), kv::engine::CLSID_RasterValueRenderer).get()), rows) << common;
    }

    kv::legacy::LegacyImageRenderer table;
    table.code = kv::legacy::kLegacyImageColorTable;
    table.classes = {{0x000000, QStringLiteral("Nothing"), 0, 0, 0}, {0xFFFFFF, QStringLiteral("Snow"), 0, 0, 0}};
    auto colours = kv::legacy::makeLegacyImageRenderer(table, notes);
    EXPECT_EQ(rowLabels(colours.get()), (std::vector<std::string>{"Nothing", "Snow"}));
    EXPECT_TRUE(notes.isEmpty()) << notes.join(QLatin1Char('\n')).toStdString();
}

// What the one-band sample cannot take (band indexes past its band) or this
// program has no place for is named with its value; the rest of the renderer
// is kept and drawn.
TEST(LegacyImport, AnImageRendererTheRasterCannotTakeKeepsWhatItCanAndNamesTheRest)
{
    std::array<std::vector<std::pair<double, double>>, 7> lists;
    for (size_t i = 0; i < 7; ++i) lists[i] = {{0, 255}, {36, 0}};
    lists[4] = {{0, 0}, {36, 255}};
    struct Case {
        const char* what;
        LegacyImageRendererSpec image;
        std::array<int16_t, 3> values;
        QStringList named;
    };
    std::vector<Case> cases;
    {
        // Stretch kind 0 reads no band: the cells 1..36 drawn as they are.
        Case c{"RGB of three bands, unstretched", quiet({}), {0, 0, 0},
               {QStringLiteral("its green band index 1, which the raster of 1 band(s) lacks (drawn from band 1)"),
                QStringLiteral("its blue band index 2, which the raster of 1 band(s) lacks (drawn from band 1)")}};
        c.image.stretchKind = 0;
        c.image.optionA = 1;
        c.image.rgbValue = 36;
        c.image.valueC = 0x00FF00;
        cases.push_back(c);
    }
    {
        Case c{"RGB of band 0, minimum to maximum", quiet({}), {0, 0, 0}, {}};
        c.image.bands[1] = c.image.bands[2] = 0;
        c.image.stretchKind = 1;
        cases.push_back(c);
    }
    // Stretched from black to red by `kind`.
    const auto stretched = [](const char* what, int32_t kind, const QString& named) {
        Case c{what, quiet({}), {0, 0, 0}, {named}};
        c.image.code = 1;
        c.image.stretchKind = kind;
        c.image.colours = {0x000000, 0x0000FF};
        return c;
    };
    cases.push_back(stretched("stretched band 4 with break points", 4,
                              QStringLiteral("its band index 4, which the raster of 1 band(s) lacks (drawn from band 1)")));
    cases.back().image.band = 4;
    cases.back().image.lists = lists;
    cases.push_back(stretched("standard deviations of factor 0", 3, QStringLiteral("its standard-deviation factor 0 (drawn with 2)")));
    cases.back().image.stretchFactor = 0;
    {
        Case c{"renderer code 7 and the layer's values", quiet({}), {1, -2, 3},
               {QStringLiteral("its image renderer of kind 7 (drawn with the layer's own renderer)"),
                QStringLiteral("its image layer values 1, -2, 3 have no counterpart in the raster layers of this program")}};
        c.image.code = 7;
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const auto conversion = importElevation(dir, c.image, c.values);
        ASSERT_EQ(conversion.layers.size(), 1u);
        QStringList expected;
        for (const QString& n : c.named) expected << QStringLiteral("The layer \"Elevation\": ") + n;
        EXPECT_EQ(conversion.leftOut, expected) << conversion.leftOut.join(QLatin1Char('\n')).toStdString();
        const auto layer = conversion.layers[0].query<IRasterLayer>();
        const auto renderer = layer->renderer();
        const QImage drawn = drawRaster(conversion.layers[0].get());
        int darkest = 256, brightest = -1, green = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor p = drawn.pixelColor(x, y);
                if (p.alpha() == 0 || p == Qt::white) continue;
                if (p == QColor(0, 255, 0)) {
                    ++green;
                    continue;
                }
                const int level = c.image.code == 1 ? p.red() : p.green();
                darkest = std::min(darkest, level);
                brightest = std::max(brightest, level);
            }
        if (c.image.code == 0) {
            auto rgb = renderer.query<IRasterRGBRenderer>();
            ASSERT_TRUE(rgb);
            for (int32_t ch = 0; ch < 3; ++ch) EXPECT_EQ(renderer->band(ch), 1);
            if (c.image.stretchKind == 0) {
                // The background is kept; the cells are their own grey.
                EXPECT_TRUE(rgb->backgroundOn());
                EXPECT_GT(green, 0);
                EXPECT_LE(brightest, 36);
                EXPECT_GE(darkest, 1);
            } else {
                // The band's own minimum (1) to maximum (36), from its
                // statistics: the darkest cell black, the brightest near
                // white (white itself is the page's and not counted).
                EXPECT_EQ(darkest, 0);
                EXPECT_GE(brightest, 240);
            }
        } else if (c.image.code == 1 && c.image.stretchKind == 4) {
            EXPECT_EQ(renderer->band(0), 1);
            const auto curve = renderer.query<IRasterStretchCurve>()->curve(0);
            ASSERT_EQ(curve.size(), 2u);
            EXPECT_EQ(curve[0].out, 0);  // list 4, rising
            EXPECT_EQ(curve[1].out, 255);
            EXPECT_EQ(renderer.query<IRasterStretchRenderer>()->toColor(), 0x0000FFu);
        } else if (c.image.code == 1) {
            EXPECT_EQ(renderer.query<IRasterStretchRenderer>()->standardDeviations(), 2);
        }
        EXPECT_GE(brightest, 0) << "nothing drawn";
    }
}

// RGB channel c takes point list c; the seven lists differ.
TEST(LegacyImageRenderers, EachChannelTakesItsOwnPointList)
{
    LegacyImageRendererSpec spec = quiet({});
    spec.stretchKind = 4;
    std::array<std::vector<std::pair<double, double>>, 7> lists;
    for (size_t i = 0; i < 7; ++i) lists[i] = {{double(i), 10.0 * double(i)}, {100, 200}};
    spec.lists = lists;
    QStringList notes;
    const auto renderer = kv::legacy::makeLegacyImageRenderer(*readImageBack(spec, 3008).renderer, notes);
    for (int32_t c = 0; c < 3; ++c) {
        const auto curve = renderer.query<IRasterStretchCurve>()->curve(c);
        ASSERT_EQ(curve.size(), 2u) << c;
        EXPECT_EQ(curve[0].in, c);
        EXPECT_EQ(curve[0].out, 10 * c);
    }
    EXPECT_TRUE(notes.isEmpty()) << notes.join(QLatin1Char('\n')).toStdString();
}

// Every image type code opens its data the same way; a plug-in raster layer
// whose renderer code carries no record reads none, so the layer after it is
// read whole; a classified record without classes sets no lowest bound.
TEST(LegacyImport, EveryImageTypeCodeOpensItsDataAndPlugInLayersStayAligned)
{
    for (const int32_t code : {6, 7, 8, 9, 10, 11, 12, 13, 34}) {
        SCOPED_TRACE(code);
        QTemporaryDir dir;
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath("elev.tif")), dir.filePath(QStringLiteral("Elev.tif"))));
        LegacyLayerSpec served;
        served.code = 20;
        served.name = "Served";
        served.image.code = 1;
        LegacyLayerSpec elevation;
        elevation.code = code;
        elevation.name = "Elevation";
        elevation.path = ".\\Elev.tif";
        elevation.image = quiet({});
        elevation.image.code = 2;
        elevation.imageValues = {0, 0, 0};
        QFile f(dir.filePath(QStringLiteral("old.kvp")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {served, elevation})));
        f.close();
        const auto read = kv::legacy::readLegacyProjectFile(f.fileName());
        ASSERT_TRUE(read.project) << read.error.toStdString();
        const auto conversion = kv::legacy::convertLegacyProject(*read.project);
        ASSERT_EQ(conversion.layers.size(), 1u);
        EXPECT_EQ(conversion.layers[0]->name(), "Elevation");
        const auto layer = conversion.layers[0].query<IRasterLayer>();
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->bandCount(), 1);
        const auto classes = layer->renderer().query<IRasterClassifyRenderer>();
        ASSERT_TRUE(classes);
        EXPECT_EQ(classes->classCount(), 0);
        EXPECT_EQ(classes->lowestBreak(), std::numeric_limits<double>::lowest());
        for (const QString& line : conversion.leftOut)
            EXPECT_FALSE(line.contains(QStringLiteral("Elevation"))) << line.toStdString();
    }
}

// Classes the renderer cannot draw as stored are named; a long class list
// converts whole, each label with its class.
TEST(LegacyImageRenderers, ClassesThatCannotBeDrawnAreNamedAndLongListsConvertWhole)
{
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    kv::legacy::LegacyImageRenderer r;
    r.code = kv::legacy::kLegacyImageClassified;
    r.classes = {{0x010000FF, QStringLiteral("A"), nan, 10, 0},
                 {0x00FF00, QStringLiteral("B"), 10, 10, 0},
                 {0xFF0000, QStringLiteral("C"), 10, inf, 0},
                 {0xFFFF00, QStringLiteral("D"), 10, 20, 0}};
    QStringList notes;
    auto classes = kv::legacy::makeLegacyImageRenderer(r, notes).query<IRasterClassifyRenderer>();
    ASSERT_TRUE(classes);
    EXPECT_EQ(notes, (QStringList{
                         QStringLiteral("its image renderer's colour of \"A\" 16777471 (its high byte has no place) have no "
                                        "counterpart in the raster renderers of this program"),
                         QStringLiteral("the lower bound of its class \"A\", which is no number (the classes open below)"),
                         QStringLiteral("its class \"B\" (its upper bound 10 is that of the class \"A\"; never drawn)"),
                         QStringLiteral("its class \"C\" (its upper bound inf is no finite number)"),
                     }))
        << notes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(classes->classCount(), 2);
    EXPECT_EQ(classes->classLabel(0), "A");
    EXPECT_EQ(classes->classColor(0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(classes->classLabel(1), "D");
    EXPECT_EQ(classes->lowestBreak(), std::numeric_limits<double>::lowest());

    r.classes.clear();
    for (int i = 0; i < 20000; ++i)
        r.classes.push_back({uint32_t(i), QStringLiteral("c%1").arg(i), double(i), double(i + 1), 0});
    notes.clear();
    classes = kv::legacy::makeLegacyImageRenderer(r, notes).query<IRasterClassifyRenderer>();
    EXPECT_TRUE(notes.isEmpty()) << notes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(classes->classCount(), 20000);
    for (const int i : {0, 12345, 19999}) {
        EXPECT_EQ(classes->classBreak(i), i + 1);
        EXPECT_EQ(classes->classLabel(i), "c" + std::to_string(i));
        EXPECT_EQ(classes->classColor(i), uint32_t(i));
    }
}
