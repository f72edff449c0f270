// The status bar's coordinate texts: degrees as DD, DMM and DMS with their
// hemisphere letters, lengths with their unit, paper positions in the page unit.
#include <gtest/gtest.h>

#include <QLocale>
#include <limits>

#include "common/values/CoordinateText.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

TEST(CoordinateText, PairsInEachDisplayUnit)
{
    struct Case {
        int unit;
        double x, y;
        int decimals;
        const char* text;
    } cases[] = {
        // Decimal degrees: always eight decimals, W and S for negative values.
        {11, -73.5, 40.25, 3, "73.50000000°W, 40.25000000°N"},
        {11, 0.0, 0.0, 3, "0.00000000°E, 0.00000000°N"},
        {11, 12.5, -33.000000004, 0, "12.50000000°E, 33.00000000°S"},
        // A value that rounds to zero is no western or southern one.
        {11, -0.000000001, -0.0, 3, "0.00000000°E, 0.00000000°N"},
        // Degrees and decimal minutes keep their decimals.
        {12, 121.5, 25.034, 3, "121°30.000'E, 25°2.040'N"},
        {12, -0.5, -89.9999, 2, "0°30.00'W, 89°59.99'S"},
        {12, -0.5, -89.999999, 2, "0°30.00'W, 90°0.00'S"},
        // Minutes that round up to 60 carry into the degrees.
        {12, 10.9999999, -10.9999999, 3, "11°0.000'E, 11°0.000'S"},
        {12, 5.25, 1.0, 0, "5°15'E, 1°0'N"},
        // Degrees, minutes and seconds: the seconds lose trailing zeros.
        {13, 121.5, 25.034, 3, "121°30'0\"E, 25°2'2.4\"N"},
        {13, -122.4194, -33.8568, 3, "122°25'9.84\"W, 33°51'24.48\"S"},
        {13, 0.0, 0.0, 3, "0°0'0\"E, 0°0'0\"N"},
        // Seconds that round up to 60 carry into the minutes and the degrees.
        {13, 10.99999999, 45.5166666666, 3, "11°0'0\"E, 45°31'0\"N"},
        {13, 2.0 / 3.0, -2.0 / 3.0, 1, "0°40'0\"E, 0°40'0\"S"},
        {13, 30.000138, 60.000277778, 0, "30°0'0\"E, 60°0'1\"N"},
        // Lengths: the decimals asked for and the unit's name.
        {4, 1234.5678, 987.6, 3, "1234.568, 987.600 Meters"},
        {7, -1.005, 2.5, 1, "-1.0, 2.5 Feet"},
        {4, -12.5, 0.0, 0, "-13, 0 Meters"},
        {0, 1.5, 2.5, 2, "1.50, 2.50 Unknown Units"},
        // Decimals are held to 0..8.
        {4, 1.23456789123, 2.0, 12, "1.23456789, 2.00000000 Meters"},
        {4, 1.5, 2.5, -3, "2, 3 Meters"},
        // No number: no pair.
        {13, kNaN, 10.0, 3, ""},
        {4, 1.0, std::numeric_limits<double>::infinity(), 3, ""},
        // Far beyond the globe, minutes and seconds give way to degrees.
        {13, 1e12, 1.0, 3, "1000000000000.00000000°E, 1.00000000°N"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCoordinatePair(c.unit, c.x, c.y, c.decimals).toStdString(), c.text)
            << "unit " << c.unit << " " << c.x << ", " << c.y << " with " << c.decimals << " decimals";
}

TEST(CoordinateText, ScreenAndMapOrPaperTexts)
{
    EXPECT_EQ(FormatMapCursorText(12, 34, 11, -73.5, 40.25, 3).toStdString(),
              "Screen: 12, 34  Map: 73.50000000°W, 40.25000000°N");
    EXPECT_EQ(FormatMapCursorText(-3, 7, 4, kNaN, 1.0, 3).toStdString(), "Screen: -3, 7  Map: ");

    struct Case {
        int pageUnit;
        double x, y;
        const char* text;
    } paper[] = {
        {0, 25.4, 50.8, "Screen: 5, 6  Paper: 1.00 Inches, 2.00 Inches"},
        {1, 25.4, -3.0, "Screen: 5, 6  Paper: 2.54 Centimeters, -0.30 Centimeters"},
        {2, 210.004, 296.996, "Screen: 5, 6  Paper: 210.00 Millimeters, 297.00 Millimeters"},
        {7, 1.0, 2.0, "Screen: 5, 6  Paper: 1.00 Millimeters, 2.00 Millimeters"},
        {2, kNaN, 2.0, "Screen: 5, 6  Paper:  Millimeters, 2.00 Millimeters"},
    };
    for (const auto& c : paper) EXPECT_EQ(FormatPaperCursorText(5, 6, c.x, c.y, c.pageUnit).toStdString(), c.text);
}

TEST(CoordinateText, AUserLocaleWithADecimalCommaChangesNothing)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(FormatCoordinatePair(4, 1234.5678, 987.6, 2).toStdString(), "1234.57, 987.60 Meters");
    EXPECT_EQ(FormatCoordinatePair(13, 121.505, 1.0, 2).toStdString(), "121°30'18\"E, 1°0'0\"N");
    EXPECT_EQ(FormatPaperCursorText(1, 2, 25.4, 50.8, 0).toStdString(), "Screen: 1, 2  Paper: 1.00 Inches, 2.00 Inches");
    QLocale::setDefault(before);
}
