// The sheet's size from the printer defaults, the standard papers, and the
// page's size against A4.
#include <gtest/gtest.h>

#include "app/ConstantTables.h"
#include "layout/PaperSizes.h"

using kv::layout::PaperSizeOfCode;
using kv::layout::PrinterPaper;
using kv::layout::SheetForPrinter;

// A paper and its turned form have separate codes: 1 is 215.9 x 279.4 and 75 is the same sheet as
// 279.4 x 215.9, just as 9 and 77 are the two ways round of 210 x 297.
TEST(PaperSize, CodesGiveTheSizesTheyStandFor)
{
    struct Case {
        int code;
        double width, height;
    };
    const Case cases[] = {{1, 215.9, 279.4}, {5, 215.9, 355.6}, {8, 297, 420},      {9, 210, 297},
                          {11, 148, 210},    {13, 182, 257},    {66, 420, 594},     {75, 279.4, 215.9},
                          {77, 297, 210},    {118, 458, 324},   {39, 377.825, 279.4}};
    for (const Case& c : cases) {
        const auto size = PaperSizeOfCode(c.code);
        // Stops the test at an empty result, because the next lines read through the optional.
        ASSERT_TRUE(size.has_value()) << c.code;
        EXPECT_NEAR(size->width(), c.width, 1e-9) << c.code;
        EXPECT_NEAR(size->height(), c.height, 1e-9) << c.code;
    }
    // Codes without a size include two inside the table's range, 48 and 49, as well as those below
    // 1 and above 118.
    for (int code : {0, -1, 48, 49, 119, 256}) EXPECT_FALSE(PaperSizeOfCode(code).has_value()) << code;
}

TEST(PaperSize, SheetForEachKindOfPrinter)
{
    struct Case {
        const char* what;
        PrinterPaper printer;
        bool landscape;
        double width, height;
        bool known;
        int code;
    };
    // Landscape swaps the two sides whatever their shape, so code 75, already wide, comes out
    // upright as 215.9 x 279.4. The swap is left out when there is no printer or when the size
    // comes from the device.
    const Case cases[] = {
        {"no printer", {}, false, 210, 297, true, 0},
        {"no printer, landscape set: still portrait A4", {}, true, 210, 297, true, 0},
        {"A4 code", {true, 9, true, {210, 297}}, false, 210, 297, true, 9},
        {"A4 code in landscape: turned", {true, 9, true, {210, 297}}, true, 297, 210, true, 9},
        {"Letter rotated in landscape: turned back", {true, 75, true, {279.4, 215.9}}, true, 215.9, 279.4, true, 75},
        {"code without a size: the physical page, not turned", {true, 48, true, {300, 200}}, true, 300, 200, true, 48},
        {"unknown code and no device: unknown", {true, 256, false, {}}, false, 0, 0, false, 256},
    };
    for (const Case& c : cases) {
        const auto s = SheetForPrinter(c.printer, c.landscape);
        EXPECT_NEAR(s.width, c.width, 1e-9) << c.what;
        EXPECT_NEAR(s.height, c.height, 1e-9) << c.what;
        EXPECT_EQ(s.known, c.known) << c.what;
        EXPECT_EQ(s.code, c.code) << c.what;
    }
}

TEST(PaperSize, StandardPapersAreKeptInInches)
{
    // The names are the paper-name table's rows in order, then "Custom".
    for (int row = 0; row < kPaperNameRows; ++row)
        EXPECT_EQ(kv::layout::StandardPaperName(row), QString::fromWCharArray(g_PaperNameTable[row])) << row;
    EXPECT_EQ(kv::layout::StandardPaperName(4), QStringLiteral("A4"));
    EXPECT_EQ(kv::layout::StandardPaperName(9), QStringLiteral("Custom"));
    EXPECT_TRUE(kv::layout::StandardPaperName(10).isEmpty());
    const auto a4 = kv::layout::StandardPaperSize(4);
    ASSERT_TRUE(a4.has_value());
    // The millimetres come from rounded inches: 8.27 x 25.4 = 210.058 and 11.69 x 25.4 = 296.926,
    // not 210 and 297.
    EXPECT_NEAR(a4->width(), 210.058, 1e-9);
    EXPECT_NEAR(a4->height(), 296.926, 1e-9);
    const auto a0 = kv::layout::StandardPaperSize(0);
    EXPECT_NEAR(a0->height(), 1188.72, 1e-9);
    // Row 9, "Custom", has a name but no size; row 10 has neither.
    EXPECT_FALSE(kv::layout::StandardPaperSize(9).has_value());
    EXPECT_FALSE(kv::layout::StandardPaperSize(10).has_value());
}
