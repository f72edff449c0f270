// Old records spelled out byte by byte from the old program's record layouts,
// field by field in file order, independently of the project writer the other
// tests use: a layer record, a polygon layer with a class-breaks renderer, a
// point label placer, and a page list with a map frame, a legend and a scale
// bar. Each is read to its last byte and converted.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstring>

#include "engine/carto/IFeatureRenderer.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/data/ITableSource.h"
#include "engine/carto/ILabels.h"
#include "engine/elements/IElements.h"
#include "legacy/LegacyDrawObjects.h"
#include "legacy/LegacyFeatureLayer.h"
#include "legacy/LegacyLabelConversion.h"
#include "legacy/LegacyLayers.h"
#include "legacy/LegacyLayoutConversion.h"
#include "legacy/LegacyProjectImport.h"
#include "legacy/LegacyProjectReader.h"
#include "legacy/LegacyRendererConversion.h"
#include "legacy/LegacyStream.h"

using kv::legacy::LegacyStream;

namespace {

// Little-endian fields, appended in the order they are called.
struct Bytes {
    QByteArray b;
    template <class T>
    Bytes& raw(T v)
    {
        char c[sizeof(T)];
        std::memcpy(c, &v, sizeof(T));
        b.append(c, sizeof(T));
        return *this;
    }
    Bytes& i32(int32_t v) { return raw(v); }
    Bytes& i16(int16_t v) { return raw(v); }
    Bytes& u16(uint16_t v) { return raw(v); }
    Bytes& u8(uint8_t v) { return raw(v); }
    Bytes& f64(double v) { return raw(v); }
    // Archive string: a length byte below 0xFF, then the 8-bit text.
    Bytes& str(const char* text)
    {
        const auto n = static_cast<uint8_t>(std::strlen(text));
        u8(n);
        b.append(text, n);
        return *this;
    }
    Bytes& rect(double left, double top, double right, double bottom) { return f64(left).f64(top).f64(right).f64(bottom); }
    // Line symbol: kind, value A, value W, values B, C, D, E, flag byte, name.
    Bytes& line(int32_t a, double w, int32_t colourB)
    {
        return i32(0).i32(a).f64(w).i32(colourB).i32(0).i32(0).i32(0).u8(0).str("");
    }
    // Fill symbol: kind, values A, B, C, flag 1, flag 2, name, outline line record.
    Bytes& fill(int32_t a, int32_t b, int32_t c)
    {
        i32(0).i32(a).i32(b).i32(c).u8(0).u8(0).str("");
        return line(0, 1.0, 0x000000);
    }
    // Text symbol, 100 bytes: kind; LOGFONT numbers (height, width,
    // escapement, orientation, weight, then eight bytes); 32 bytes of face
    // name; colour, value T, switch, value U; 8 bytes of value V; W, X, Y.
    Bytes& text(int32_t height, const char* face, int32_t colour)
    {
        i32(0).i32(height).i32(0).i32(0).i32(0).i32(700);
        for (int i = 0; i < 8; ++i) u8(0);
        QByteArray name(face);
        name.resize(32, '\0');
        b.append(name);
        i32(colour).i32(0).i32(0).i32(0).f64(0).i32(0).i32(0).i32(0);
        return *this;
    }
    // The common record of a drawing object (format 3003 on): value A,
    // element flags, value B, value C, name, rectangle, line, fill.
    Bytes& drawing(const char* name, double left, double top, double right, double bottom)
    {
        f64(0).i32(0).f64(0).i32(0).str(name).rect(left, top, right, bottom);
        line(0, 1.0, 0x000000);
        return fill(0, 0xFFFFFF, 0);
    }
    // A new class and a new object of it: tag 0xFFFF, schema, name length, name.
    Bytes& newClass(const char* name)
    {
        u16(0xFFFF).u16(0).u16(static_cast<uint16_t>(std::strlen(name)));
        b.append(name);
        return *this;
    }
};

LegacyStream stream(const QByteArray& bytes, int32_t format = 3008) { return LegacyStream(bytes, 0, format, "CP1252"); }

}  // namespace

TEST(LegacyRecordBytes, TheLayerRecordIsReadFieldByField)
{
    Bytes r;
    r.str(".\\roads.shp")                            // data source path
        .str("Roads")                                // name
        .i32(1)                                      // visible
        .i32(3)                                      // type code
        .i32(77)                                     // value
        .str("Main roads of the county")             // third text
        .f64(0.0001)                                 // maximum-scale ratio
        .f64(0.000001)                               // minimum-scale ratio
        .f64(0.5)                                    // third ratio
        .i16(50)                                     // transparency
        .i32(11)                                     // value
        .i32(3)                                      // field-display value
        .i32(13)                                     // value
        .i32(14)                                     // value
        .i32(0)                                      // has coordinate system
        .rect(1, 2, 3, 4);                           // extent
    LegacyStream in = stream(r.b);
    kv::legacy::LegacyReadContext context;
    context.projectFolder = QStringLiteral("/p/");
    const kv::legacy::LegacyLayerRecord rec = kv::legacy::readLegacyLayerRecord(in, context);
    EXPECT_EQ(in.remaining(), 0);
    EXPECT_EQ(rec.path, QStringLiteral("/p/roads.shp"));
    EXPECT_EQ(rec.name, QStringLiteral("Roads"));
    EXPECT_EQ(rec.visible, 1);
    EXPECT_EQ(rec.typeCode, 3);
    EXPECT_EQ(rec.value5, 77);
    EXPECT_EQ(rec.thirdText, QStringLiteral("Main roads of the county"));
    EXPECT_DOUBLE_EQ(rec.maxRatio, 0.0001);
    EXPECT_DOUBLE_EQ(rec.minRatio, 0.000001);
    EXPECT_DOUBLE_EQ(rec.thirdRatio, 0.5);
    EXPECT_EQ(rec.transparency, 50);
    EXPECT_EQ(rec.value11, 11);
    EXPECT_EQ(rec.fieldDisplay, 3);
    EXPECT_EQ(rec.value13, 13);
    EXPECT_EQ(rec.value14, 14);
    EXPECT_TRUE(rec.wkt.isEmpty());
    EXPECT_DOUBLE_EQ(rec.extent.left, 1);
    EXPECT_DOUBLE_EQ(rec.extent.top, 2);
    EXPECT_DOUBLE_EQ(rec.extent.right, 3);
    EXPECT_DOUBLE_EQ(rec.extent.bottom, 4);
}

TEST(LegacyRecordBytes, APolygonLayerWithClassBreaksIsReadAndConverted)
{
    Bytes f;
    f.i32(1);  // renderer code: class breaks
    // Common renderer part: kind, second integer, default symbol with its
    // kind (2: fill), default label, default-symbol flag (3003 on).
    f.i32(1).i32(0).i32(2).fill(1, 0x00FF00, 0).str("Other").i32(1);
    // Two classes: symbol with its kind, label, lower bound, upper bound.
    f.i32(2);
    f.i32(2).fill(1, 0x0000FF, 0).str("Low").f64(0).f64(10);
    f.i32(2).fill(1, 0xFF0000, 0).str("High").f64(10).f64(100);
    // First text, classification field, normalisation field, option,
    // further integer, option value (3003 on).
    f.str("first").str("POP").str("AREA").i32(3).i32(5).f64(2.5);
    f.fill(1, 0x00FFFF, 0);  // selection symbol: a fill record for polygons
    // Polygon label placer: first integer, first and second scale, labels
    // on, field, second text, text symbol, placement number, negated,
    // placement mode, short flag, placement option.
    f.i32(0).f64(0.0001).f64(0).i32(1).str("NAME").str("second").text(-12, "Arial", 0x000080);
    f.f64(1.5).i32(0).i32(2).i32(1).i32(4);
    // First value, two field-display texts, the flag, four values.
    f.i32(9).str("NAME").str("alias").i32(0).i32(1).i32(2).i32(3).i32(4);
    // Hyperlinks, selected ids, joins, relates: none.
    f.i32(0).i32(0).i32(0).i32(0);

    LegacyStream in = stream(f.b);
    const kv::legacy::LegacyFeatureLayer layer = kv::legacy::readLegacyFeatureLayer(in, 4);
    EXPECT_EQ(in.remaining(), 0);
    ASSERT_TRUE(layer.renderer);
    const kv::legacy::LegacyRenderer& r = *layer.renderer;
    EXPECT_EQ(r.defaultLabel, QStringLiteral("Other"));
    EXPECT_EQ(r.defaultFlag, 1);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[1].label, QStringLiteral("High"));
    EXPECT_DOUBLE_EQ(r.entries[1].upper, 100);
    EXPECT_EQ(r.field, QStringLiteral("POP"));
    EXPECT_EQ(r.normalisationField, QStringLiteral("AREA"));
    EXPECT_EQ(r.option, 3);
    EXPECT_DOUBLE_EQ(r.optionValue, 2.5);
    ASSERT_TRUE(layer.placer);
    EXPECT_EQ(layer.placer->field, QStringLiteral("NAME"));
    EXPECT_EQ(layer.placer->textSymbol.faceName, QStringLiteral("Arial"));
    EXPECT_EQ(layer.placer->textSymbol.colour, 0x000080);
    EXPECT_EQ(layer.placer->placementMode, 2);
    EXPECT_EQ(layer.placer->placementOption, 4);
    EXPECT_EQ(layer.firstValue, 9);
    EXPECT_EQ(layer.firstDisplayText, QStringLiteral("NAME"));
    EXPECT_EQ(layer.secondDisplayText, QStringLiteral("alias"));
    EXPECT_EQ(layer.displayFlag, 0);

    // The whole layer as the import makes it: its third text is its
    // description, its first display text its display field, a flag of 0
    // its map tips; the second text and the field-display value are named.
    kv::legacy::LegacyProject project;
    kv::legacy::LegacyLayerNode node;
    node.code = 4;
    node.record.name = QStringLiteral("Parcels");
    node.record.path = QStringLiteral("/nowhere/parcels.shp");
    node.record.thirdText = QStringLiteral("Parcels of the county");
    node.record.fieldDisplay = 3;
    node.feature = layer;
    project.root.children.push_back(node);
    const kv::legacy::LegacyConversion conversion = kv::legacy::convertLegacyProject(project);
    ASSERT_EQ(conversion.layers.size(), 1u);
    const auto& imported = conversion.layers[0];
    EXPECT_EQ(imported.query<ILayerDescription>()->description(), "Parcels of the county");
    auto infos = imported.query<IFieldInfos>();
    ASSERT_TRUE(infos);
    EXPECT_EQ(infos->displayField(), "NAME");
    EXPECT_TRUE(infos->mapTips());
    EXPECT_EQ(conversion.leftOut,
              (QStringList{QStringLiteral("The data of the layer \"Parcels\" (/nowhere/parcels.shp) cannot be opened"),
                           QStringLiteral("The layer \"Parcels\": its renderer's classification option 3, option value 2.5 "
                                          "have no counterpart in the renderers of this program"),
                           QStringLiteral("The layer \"Parcels\": its label settings placement mode 2, negated flag 0, number "
                                          "1.5, option 4, short flag 1 have no counterpart in the labels of this program"),
                           QStringLiteral("The layer \"Parcels\": its second field-display text \"alias\" has no counterpart "
                                          "in the field settings of this program"),
                           QStringLiteral("The layer \"Parcels\": its field-display value 3 has no counterpart in the field "
                                          "settings of this program")}))
        << conversion.leftOut.join(QLatin1Char('\n')).toStdString();

    QStringList notes;
    auto renderer = kv::legacy::makeLegacyRenderer(r, nullptr, notes).query<IClassBreaksRenderer>();
    ASSERT_TRUE(renderer);
    ASSERT_EQ(renderer->breakCount(), 2);
    EXPECT_DOUBLE_EQ(renderer->breakValue(0), 10);
    EXPECT_EQ(renderer->breakLabel(1), "High");
    EXPECT_EQ(renderer->breakSymbol(0)->color(), 0x0000FFu);
    EXPECT_EQ(renderer->field(), "POP");
    EXPECT_EQ(renderer->normalizationField(), "AREA");
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0], QStringLiteral("its renderer's classification option 3, option value 2.5 have no counterpart in the "
                                       "renderers of this program"));
}

TEST(LegacyRecordBytes, APointLabelPlacerIsReadAndPlaced)
{
    Bytes p;
    // Common part (3003 on), then the point part: point mode, eight
    // position ranks, the value array (16-bit count, doubles), point text,
    // point option.
    p.i32(0).f64(0.00025).f64(0.0000025).i32(1).str("TOWN").str("").text(-10, "Verdana", 0);
    p.f64(0).i32(1).i32(0).i32(0).i32(0);
    p.i32(2);
    for (uint8_t rank : {3, 2, 1, 2, 3, 3, 3, 3}) p.u8(rank);
    p.u16(2).f64(1.5).f64(2.5);
    p.str("pt").i32(7);

    LegacyStream in = stream(p.b);
    const kv::legacy::LegacyLabelPlacer placer = kv::legacy::readLegacyLabelPlacer(in, kv::legacy::LegacyShapeKind::Point);
    EXPECT_EQ(in.remaining(), 0);
    EXPECT_EQ(placer.field, QStringLiteral("TOWN"));
    EXPECT_EQ(placer.pointMode, 2);
    EXPECT_EQ(placer.positions[2], 1);
    ASSERT_EQ(placer.values.size(), 2u);
    EXPECT_DOUBLE_EQ(placer.values[1], 2.5);
    EXPECT_EQ(placer.pointText, QStringLiteral("pt"));
    EXPECT_EQ(placer.pointOption, 7);

    QStringList notes;
    auto labels = kv::legacy::makeLegacyLabels(placer, &notes);
    ASSERT_TRUE(labels);
    auto props = labels->properties();
    EXPECT_EQ(props->fieldName(), "TOWN");
    EXPECT_DOUBLE_EQ(props->minimumScale(), 4000);
    EXPECT_DOUBLE_EQ(props->maximumScale(), 400000);
    // The position ranked 1 is the third, top left.
    auto placement = kv::com::query<IPointLabelPlacement>(props->placement().get());
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->position(), kPointLabelTopLeft);
    ASSERT_EQ(notes.size(), 1);
    EXPECT_EQ(notes[0], QStringLiteral("its label settings placement mode 0, point mode 2, point option 7, ranks top right "
                                       "3, top 2, left 2, bottom left 3, "
                                       "bottom 3, bottom right 3, right 3, values (1.5, 2.5), point text \"pt\" have no "
                                       "counterpart in the labels of this program"));
}

TEST(LegacyRecordBytes, APageWithAMapFrameALegendAndAScaleBar)
{
    Bytes page;
    page.u16(3);  // the list's count
    page.newClass("CDrawView").drawing("Frame", 10, 280, 200, 100);
    // V1 to V5, V6, two values; P1, P2; P3 to P10 (3007 on); P11 to P14.
    page.i32(1).i32(2).i32(3).i32(4).i32(5).i32(6).i32(0).i32(0);
    page.i32(11).f64(1.25);
    page.f64(2.5).i32(14).i32(15).i32(16).f64(3.75).i32(18).i32(19).f64(4.5);
    page.i32(21).i32(22).i32(23).i32(24);
    page.text(-14, "Times New Roman", 0x112233);  // frame text symbol
    page.i32(0).i32(0).i32(31).i32(32).i32(0).i32(0);  // two values, P15, P16, two values
    page.str("Main");                                  // frame name
    page.i32(1).i32(7).i32(8);                         // entries: count, then int32, int32 each
    page.i32(0).rect(0, 0, 1, 1);                      // value, old extent
    page.newClass("CDrawLegend").drawing("Key", 10, 90, 80, 20);
    // L1, title, L2 to L5, L6 to L11 (3004 on), title and item symbols, entries.
    page.i32(1).str("Counties").i32(1).i32(20).i32(10).i32(4);
    page.i32(106).i32(107).i32(108).i32(109).i32(1).i32(111);
    page.text(-16, "Arial", 0).text(-10, "Arial", 0);
    page.i32(1).i32(0).i32(0).i16(0);
    page.newClass("CDrawScale").drawing("Bar", 90, 40, 190, 25);
    // Style, S1, S2, S3, units, S4, flag, U, colour, B, A, frame name.
    page.i32(5).i32(4).i32(2).i32(2).i32(1).i32(0).i32(1).i32(9).i32(0x000088).i32(41).i32(42).str("Main");

    LegacyStream in = stream(page.b);
    std::vector<kv::legacy::LegacyDrawObject> drawings;
    kv::legacy::readLegacyDrawObjects(in, drawings);
    EXPECT_EQ(in.remaining(), 0);
    ASSERT_EQ(drawings.size(), 3u);
    const auto& frame = drawings[0];
    EXPECT_EQ(frame.kind, kv::legacy::LegacyDrawKind::View);
    EXPECT_EQ(frame.name, QStringLiteral("Frame"));
    EXPECT_DOUBLE_EQ(frame.rect.top, 280);
    EXPECT_EQ(frame.view.frameName, QStringLiteral("Main"));
    EXPECT_EQ(frame.view.frameSymbol.faceName, QStringLiteral("Times New Roman"));
    const auto& legend = drawings[1];
    EXPECT_EQ(legend.kind, kv::legacy::LegacyDrawKind::Legend);
    EXPECT_EQ(legend.legend.title, QStringLiteral("Counties"));
    EXPECT_EQ(legend.legend.values[5], 106);
    EXPECT_EQ(legend.legend.values[10], 111);
    const auto& bar = drawings[2];
    EXPECT_EQ(bar.kind, kv::legacy::LegacyDrawKind::Scale);
    EXPECT_EQ(bar.scale.style, 5);
    EXPECT_EQ(bar.scale.units, 1);
    EXPECT_EQ(bar.scale.valueB, 41);
    EXPECT_EQ(bar.scale.valueA, 42);
    EXPECT_EQ(bar.scale.frameName, QStringLiteral("Main"));

    // Converted: the three surrounds, and every value without a place here named.
    QStringList leftOut;
    auto frameElement = kv::legacy::makeLegacyElement(frame, {}, leftOut);
    auto legendElement = kv::legacy::makeLegacyElement(legend, {}, leftOut);
    auto barElement = kv::legacy::makeLegacyElement(bar, {}, leftOut);
    EXPECT_TRUE(frameElement.query<IMapFrameElement>());
    EXPECT_TRUE(legendElement.query<IMapSurround>());
    EXPECT_TRUE(barElement.query<IMapSurround>());
    EXPECT_EQ(leftOut,
              (QStringList{QStringLiteral("The map frame \"Main\" of the page: its options (V1 1, V2 2, V3 3, V4 4, V5 5), its "
                                          "properties (P1 11, P2 1.25, P3 2.5, P4 14, P5 15, P6 16, P7 3.75, P8 18, P9 19, "
                                          "P10 4.5, P11 21, P12 22, P13 23, P14 24, P15 31, P16 32) and its frame text "
                                          "(Times New Roman, height -14, colour 1122867) have no counterpart in a map frame "
                                          "of this program"),
                           QStringLiteral("The legend \"Key\" of the page: its values L6 106, L7 107, L8 108, L9 109, L11 111 "
                                          "have no counterpart in a legend of this program"),
                           QStringLiteral("The scale bar \"Bar\" of the page: its values U 9, A 42 have no counterpart in a "
                                          "scale bar of this program")}));
}
