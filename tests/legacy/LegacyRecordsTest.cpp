// The records that layers carry: coordinate systems and their well-known text,
// symbols, and hyperlinks, joins and relates.
#include <gtest/gtest.h>

#include "app/ConstantTables.h"
#include "legacy/LegacyCoordSystem.h"
#include "legacy/LegacyLinks.h"
#include "legacy/LegacyStream.h"
#include "legacy/LegacySymbols.h"
#include "platform/storage/ArchiveError.h"
#include "tests/legacy/LegacyProjectWriter.h"

using kv::legacy::LegacyStream;
using kv::test::LegacyCoordSystemSpec;
using kv::test::LegacyProjectWriter;

namespace {

// Writes the spec as a record of the given format, reads it back under the same format number and
// turns it into text. The check on remaining bytes catches a reader that stops short of the
// record's end. An ArchiveError from reading or converting passes straight to the caller, which
// the refusal cases below rely on.
QString wktOf(const LegacyCoordSystemSpec& spec, int32_t format)
{
    LegacyProjectWriter w(format);
    w.coordSystem(spec);
    LegacyStream in(w.bytes(), 0, format, "CP1252");
    const QString wkt = kv::legacy::legacyCoordSystemWkt(kv::legacy::readLegacyCoordSystem(in));
    EXPECT_EQ(in.remaining(), 0);
    return wkt;
}

// Appends a line record in file order: two integers, the width, four integers, a flag byte, the
// name. Strings carry their own length, so one field too many or too few here shifts whatever is
// read afterwards.
void writeLine(LegacyProjectWriter& w, double width, const QByteArray& name)
{
    w.i32(1).i32(2).f64(width).i32(3).i32(4).i32(5).i32(6).u8(1).ansi(name);
}

// Appends a fill record. Its outline is a complete line record behind the fill's own name, so a
// reader has to go through both before it reaches the next field.
void writeFill(LegacyProjectWriter& w)
{
    w.i32(2).i32(7).i32(8).i32(9).u8(1).u8(0).ansi("fill");
    writeLine(w, 0.5, "outline");
}

}  // namespace

TEST(LegacyCoordSystems, WellKnownTextFollowsTheFormatAndTheProjection)
{
    LegacyCoordSystemSpec geographic;
    geographic.geographicName = "GCS_WGS_1984";
    const QString geographicWkt = QStringLiteral(
        "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.000000,298.257224]],"
        "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.017453292519943295]]");
    // Compared as std::string so that GoogleTest prints a mismatch as readable text. The name
    // starts with "GCS_", so at 3004 it makes a plain GEOGCS with no PROJCS around it.
    EXPECT_EQ(wktOf(geographic, 3004).toStdString(), geographicWkt.toStdString());

    // Before 3005 a name without "GCS_" is the projected one, around an unnamed geographic system.
    LegacyCoordSystemSpec projected;
    projected.projectedName = "UTM_Zone_25S";
    projected.projection = true;
    projected.projectionName = "Transverse_Mercator";
    projected.parameterNames = {"False_Easting", "Central_Meridian"};
    // The names decide how many parameters are written: two names take 500000 and -33, and 99
    // never reaches the text.
    projected.parameterValues = {500000, -33, 99};  // the extra value is ignored
    EXPECT_EQ(wktOf(projected, 3004).toStdString(),
              std::string("PROJCS[\"UTM_Zone_25S\",GEOGCS[\"\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\","
                          "6378137.000000,298.257224]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\","
                          "0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"False_Easting\","
                          "500000.000000],PARAMETER[\"Central_Meridian\",-33.000000],UNIT[\"Meter\",1]]"));

    // From 3005 both names and the meridian and unit indices are stored.
    LegacyCoordSystemSpec paris = projected;
    // The copy keeps the projection flag and projection name; the names, the indices and the
    // parameter lists change. With both lists cleared, UNIT must follow PROJECTION directly, which
    // the endsWith check below proves.
    paris.projectedName = "Lambert";
    paris.geographicName = "GCS_NTF";
    paris.primeMeridian = 10;
    paris.angularUnit = 2;
    paris.parameterNames.clear();
    paris.parameterValues.clear();
    const QString parisWkt = wktOf(paris, 3005);
    EXPECT_TRUE(parisWkt.startsWith(QStringLiteral("PROJCS[\"Lambert\",GEOGCS[\"GCS_NTF\","))) << parisWkt.toStdString();
    EXPECT_TRUE(parisWkt.contains(QStringLiteral("PRIMEM[\"Paris\",2.337229166666667],UNIT[\"Grad\",")));
    EXPECT_TRUE(parisWkt.endsWith(QStringLiteral("PROJECTION[\"Transverse_Mercator\"],UNIT[\"Meter\",1]]")));
    EXPECT_FALSE(parisWkt.contains(QStringLiteral("1.5")));  // datum values never reach the text

    // Every row is the program's own, as the coordinate-system pages show them.
    for (int row = 0; row < kPrimeMeridianRows; ++row) {
        LegacyCoordSystemSpec each = paris;
        each.primeMeridian = row;
        // The remainder keeps the unit index inside its table while the meridian index runs
        // through the longer or shorter one. Each unit row is met only if there are at least as
        // many meridian rows as unit rows.
        each.angularUnit = row % kAngularUnitRows;
        const wchar_t *meridian = nullptr, *meridianValue = nullptr, *unit = nullptr, *unitValue = nullptr;
        // ASSERT rather than EXPECT: a failed lookup ends the test here, before pointers that may
        // still be null reach fromWCharArray.
        ASSERT_TRUE(PrimeMeridianRow(row, &meridian, &meridianValue));
        ASSERT_TRUE(AngularUnitRow(row % kAngularUnitRows, &unit, &unitValue));
        // The four-argument form of arg fills the places in one pass, so a percent sign within a
        // table text cannot be taken for a later place.
        EXPECT_TRUE(wktOf(each, 3005).contains(QStringLiteral("PRIMEM[\"%1\",%2],UNIT[\"%3\",%4]]")
                                                   .arg(QString::fromWCharArray(meridian), QString::fromWCharArray(meridianValue),
                                                        QString::fromWCharArray(unit), QString::fromWCharArray(unitValue))))
            << row;
    }

    // Indices without a table entry, and a parameter without a value, are refused.
    LegacyCoordSystemSpec badMeridian = paris;
    badMeridian.primeMeridian = 14;
    LegacyCoordSystemSpec badUnit = paris;
    badUnit.angularUnit = -1;
    LegacyCoordSystemSpec missingValue = projected;
    // Two parameter names remain from the projected spec, so Central_Meridian has no value. Only
    // this direction is refused; the surplus value above was accepted.
    missingValue.parameterValues = {1};
    for (const auto& bad : {badMeridian, badUnit, missingValue})
        EXPECT_THROW(wktOf(bad, 3005), kv::storage::ArchiveError);
}

// Symbol records are checked in two ways: by the fields read back and by where the reader stops.
// The small conversions from stored numbers to usable values follow, including inputs they cannot
// represent.
TEST(LegacySymbols, RecordsReadWholeAndConvertTheirValues)
{
    // A character marker still reads its trailing fill and the fill's outline.
    for (int32_t style : {255, 3}) {
        LegacyProjectWriter w;
        w.i32(0).i32(style).f64(12).f64(45.9).f64(1).f64(2).ansi("marker").ansi("Wingdings").i32(65).i32(0xFF);
        writeFill(w);
        // A marker number directly behind the outline. Reading it back intact shows that the point
        // reader consumed exactly its own record, for style 255 and for style 3 alike.
        w.i32(0x12345678);
        LegacyStream in(w.bytes(), 0, 3008, "CP1252");
        const auto point = kv::legacy::readLegacyPointSymbol(in);
        EXPECT_EQ(point.characterMarker(), style == 255);
        EXPECT_EQ(point.fontName, QStringLiteral("Wingdings"));
        EXPECT_EQ(point.fill.name, QStringLiteral("fill"));
        EXPECT_EQ(point.fill.outline.name, QStringLiteral("outline"));
        EXPECT_EQ(in.int32(), 0x12345678) << style;
    }
    // Text records are 100 bytes; the face name may fill its 32 bytes.
    const struct {
        int32_t height;
        QByteArray face;
        int32_t points;
    } texts[] = {{-16, "Arial", 12}, {15, "Times New Roman", 11}, {0, QByteArray(32, 'F'), 0}};
    for (const auto& t : texts) {
        LegacyProjectWriter w;
        w.i32(3).i32(t.height).i32(0).i32(0).i32(0).i32(700);
        // The fourth of these eight bytes is the character set, read back below as 136.
        w.u8(1).u8(0).u8(1).u8(136).u8(0).u8(0).u8(0).u8(0);
        // Padded with zeros, or cut, to exactly 32 bytes. The face of 32 letters leaves no
        // terminating zero, so the reader must end the name at the field's edge.
        w.raw(t.face.leftJustified(32, '\0', true));
        w.i32(0xFF0000).i32(4).i32(5).i32(6).f64(1.5).i32(7).i32(8).i32(9);
        // Six integers and eight bytes make 32, the face name brings 64, four integers 80, the
        // double 88 and the last three integers 100.
        ASSERT_EQ(w.bytes().size(), 100);
        LegacyStream in(w.bytes(), 0, 3008, "CP1252");
        const auto text = kv::legacy::readLegacyTextSymbol(in);
        EXPECT_EQ(in.remaining(), 0);
        // The sign of the height does not matter and the result is three quarters of it in whole
        // points: -16 gives 12, and 15 gives 11.25, so 11.
        EXPECT_EQ(kv::legacy::legacyFontPoints(text.height), t.points) << t.height;
        EXPECT_EQ(text.faceName, QString::fromLatin1(t.face));
        EXPECT_EQ(text.weight, 700);
        EXPECT_EQ(text.charSet, 136);
        EXPECT_EQ(text.colour, 0xFF0000);
        // The switch is inverted: the non-zero value stored here gives 0, and a stored 0 gives 1
        // below.
        EXPECT_EQ(kv::legacy::legacyTextSwitch(text.switchValue), 0);
    }
    EXPECT_EQ(kv::legacy::legacyTextSwitch(0), 1);
    // The text record's raw double block needs its 8 bytes.
    LegacyProjectWriter cut;
    // The fields before the double fill 80 bytes and only seven follow, so the read fails inside
    // that block and not at an earlier field.
    cut.i32(3).raw(QByteArray(28, '\0')).raw(QByteArray(32, '\0')).i32(0).i32(0).i32(0).i32(0).raw("1234567");
    LegacyStream cutIn(cut.bytes(), 0, 3008, "CP1252");
    EXPECT_THROW(kv::legacy::readLegacyTextSymbol(cutIn), kv::storage::ArchiveError);

    // The fraction is dropped towards zero; rounding down would turn -45.9 into -46. A number
    // outside the 32-bit range, such as 3e10, or one that is not a number gives no value.
    EXPECT_EQ(kv::legacy::legacyMarkerWholeValue(45.9), 45);
    EXPECT_EQ(kv::legacy::legacyMarkerWholeValue(-45.9), -45);
    EXPECT_FALSE(kv::legacy::legacyMarkerWholeValue(3e10));
    EXPECT_FALSE(kv::legacy::legacyMarkerWholeValue(std::nan("")));
    EXPECT_EQ(kv::legacy::legacyLineWidth(0.5), 0.5f);
    EXPECT_EQ(kv::legacy::legacyLineWidth(0.1), 0.1f);
    // 1e300 is a valid double but far beyond the largest float, about 3.4e38, so there is no width
    // to return.
    EXPECT_FALSE(kv::legacy::legacyLineWidth(1e300));
}

// Five records of three kinds stand back to back without separators. A reader that takes one text
// too many or too few spoils the records after it, so the later expectations also check the
// earlier readers.
TEST(LegacyLinks, HyperlinkJoinAndRelateRecordsReadTheirTextsInOrder)
{
    LegacyProjectWriter w;
    w.i32(42).i32(0);                                // no links
    w.i32(7).i32(2).ansi("http://a").ansi("b.pdf");  // two links
    // The empty second text is the sheet name. It must still be read as a text of its own, or the
    // key fields would move up by one place.
    w.ansi("..\\tables\\towns.dbf").ansi("").ansi("CODE").ansi("towns_ID");
    w.ansi("r1").ansi("C:\\t\\book.xls").ansi("Sheet1").ansi("").ansi("r5");
    LegacyStream in(w.bytes(), 0, 3008, "CP1252");
    const auto none = kv::legacy::readLegacyHyperlink(in);
    EXPECT_EQ(none.featureId, 42);
    EXPECT_TRUE(none.links.isEmpty());
    const auto two = kv::legacy::readLegacyHyperlink(in);
    EXPECT_EQ(two.links, (QStringList{QStringLiteral("http://a"), QStringLiteral("b.pdf")}));
    const auto join = kv::legacy::readLegacyJoin(in);
    EXPECT_EQ(join.sheetName, QString());
    EXPECT_EQ(join.layerKeyField, QStringLiteral("CODE"));
    EXPECT_EQ(join.tableKeyField, QStringLiteral("towns_ID"));
    const auto relate = kv::legacy::readLegacyRelate(in);
    EXPECT_EQ(relate.tablePath, QStringLiteral("C:\\t\\book.xls"));
    EXPECT_EQ(relate.fourth, QString());
    EXPECT_EQ(relate.fifth, QStringLiteral("r5"));
    EXPECT_EQ(in.remaining(), 0);

    const auto towns = kv::legacy::legacyTableName(join.tablePath);
    EXPECT_EQ(towns.baseName, QStringLiteral("towns"));
    EXPECT_EQ(towns.extension, QStringLiteral("dbf"));
    // Only the last dot of the file name splits off the extension; the dot in the folder "a.b"
    // plays no part.
    EXPECT_EQ(kv::legacy::legacyTableName(QStringLiteral("/a.b/c.tar.gz")).baseName, QStringLiteral("c.tar"));

    // A negative link count, and a count far above the single text that follows, must both throw
    // instead of returning a shortened list.
    for (const int32_t n : {-1, 1000000}) {
        LegacyProjectWriter bad;
        bad.i32(1).i32(n).ansi("x");
        LegacyStream badIn(bad.bytes(), 0, 3008, "CP1252");
        EXPECT_THROW(kv::legacy::readLegacyHyperlink(badIn), kv::storage::ArchiveError) << n;
    }
}
