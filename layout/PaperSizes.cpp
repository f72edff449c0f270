#include "layout/PaperSizes.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <array>

#include "app/ConstantTables.h"

namespace kv::layout {

namespace {

constexpr double kInch = 25.4;

struct PaperRow {
    double width;
    double height;
    bool inches;
};

// Printer paper codes 1..118 in the order of their numbers: the sizes the
// codes stand for, in the unit they are defined in. Width 0: no size.
constexpr std::array<PaperRow, 118> kPaperRows{{
    {8.5, 11, true},       // 1 Letter
    {8.5, 11, true},       // 2 Letter small
    {11, 17, true},        // 3 Tabloid
    {17, 11, true},        // 4 Ledger
    {8.5, 14, true},       // 5 Legal
    {5.5, 8.5, true},      // 6 Statement
    {7.25, 10.5, true},    // 7 Executive
    {297, 420, false},     // 8 A3
    {210, 297, false},     // 9 A4
    {210, 297, false},     // 10 A4 small
    {148, 210, false},     // 11 A5
    {250, 354, false},     // 12 B4 (JIS)
    {182, 257, false},     // 13 B5 (JIS)
    {8.5, 13, true},       // 14 Folio
    {215, 275, false},     // 15 Quarto
    {10, 14, true},        // 16 10x14
    {11, 17, true},        // 17 11x17
    {8.5, 11, true},       // 18 Note
    {3.875, 8.875, true},  // 19 Envelope #9
    {4.125, 9.5, true},    // 20 Envelope #10
    {4.5, 10.375, true},   // 21 Envelope #11
    {4.75, 11, true},      // 22 Envelope #12
    {5, 11.5, true},       // 23 Envelope #14
    {17, 22, true},        // 24 C size sheet
    {22, 34, true},        // 25 D size sheet
    {34, 44, true},        // 26 E size sheet
    {110, 220, false},     // 27 Envelope DL
    {162, 229, false},     // 28 Envelope C5
    {324, 458, false},     // 29 Envelope C3
    {229, 324, false},     // 30 Envelope C4
    {114, 162, false},     // 31 Envelope C6
    {114, 229, false},     // 32 Envelope C65
    {250, 353, false},     // 33 Envelope B4
    {176, 250, false},     // 34 Envelope B5
    {176, 125, false},     // 35 Envelope B6
    {110, 230, false},     // 36 Envelope Italy
    {3.875, 7.5, true},    // 37 Envelope Monarch
    {3.625, 6.5, true},    // 38 6 3/4 Envelope
    {14.875, 11, true},    // 39 US standard fanfold
    {8.5, 12, true},       // 40 German standard fanfold
    {8.5, 13, true},       // 41 German legal fanfold
    {250, 353, false},     // 42 B4 (ISO)
    {100, 148, false},     // 43 Japanese postcard
    {9, 11, true},         // 44 9x11
    {10, 11, true},        // 45 10x11
    {15, 11, true},        // 46 15x11
    {220, 220, false},     // 47 Envelope invite
    {0, 0, false},         // 48 reserved
    {0, 0, false},         // 49 reserved
    {9.5, 12, true},       // 50 Letter extra
    {9.5, 15, true},       // 51 Legal extra
    {11.69, 18, true},     // 52 Tabloid extra
    {9.27, 12.69, true},   // 53 A4 extra
    {8.5, 11, true},       // 54 Letter transverse
    {210, 297, false},     // 55 A4 transverse
    {9.5, 12, true},       // 56 Letter extra transverse
    {227, 356, false},     // 57 Super A
    {305, 487, false},     // 58 Super B
    {8.5, 12.69, true},    // 59 Letter plus
    {210, 330, false},     // 60 A4 plus
    {148, 210, false},     // 61 A5 transverse
    {182, 257, false},     // 62 B5 (JIS) transverse
    {322, 445, false},     // 63 A3 extra
    {174, 235, false},     // 64 A5 extra
    {201, 276, false},     // 65 B5 (ISO) extra
    {420, 594, false},     // 66 A2
    {297, 420, false},     // 67 A3 transverse
    {322, 445, false},     // 68 A3 extra transverse
    {200, 148, false},     // 69 Japanese double postcard
    {105, 148, false},     // 70 A6
    {240, 332, false},     // 71 Japanese envelope Kaku #2
    {216, 277, false},     // 72 Japanese envelope Kaku #3
    {120, 235, false},     // 73 Japanese envelope Chou #3
    {90, 205, false},      // 74 Japanese envelope Chou #4
    {11, 8.5, true},       // 75 Letter rotated
    {420, 297, false},     // 76 A3 rotated
    {297, 210, false},     // 77 A4 rotated
    {210, 148, false},     // 78 A5 rotated
    {364, 257, false},     // 79 B4 (JIS) rotated
    {257, 182, false},     // 80 B5 (JIS) rotated
    {148, 100, false},     // 81 Japanese postcard rotated
    {148, 200, false},     // 82 Double Japanese postcard rotated
    {148, 105, false},     // 83 A6 rotated
    {332, 240, false},     // 84 Japanese envelope Kaku #2 rotated
    {277, 216, false},     // 85 Japanese envelope Kaku #3 rotated
    {235, 120, false},     // 86 Japanese envelope Chou #3 rotated
    {205, 90, false},      // 87 Japanese envelope Chou #4 rotated
    {128, 182, false},     // 88 B6 (JIS)
    {182, 128, false},     // 89 B6 (JIS) rotated
    {12, 11, true},        // 90 12x11
    {105, 235, false},     // 91 Japanese envelope You #4
    {235, 105, false},     // 92 Japanese envelope You #4 rotated
    {146, 215, false},     // 93 PRC 16K
    {97, 151, false},      // 94 PRC 32K
    {97, 151, false},      // 95 PRC 32K big
    {102, 165, false},     // 96 PRC envelope #1
    {102, 176, false},     // 97 PRC envelope #2
    {125, 176, false},     // 98 PRC envelope #3
    {110, 208, false},     // 99 PRC envelope #4
    {110, 220, false},     // 100 PRC envelope #5
    {120, 230, false},     // 101 PRC envelope #6
    {160, 230, false},     // 102 PRC envelope #7
    {120, 309, false},     // 103 PRC envelope #8
    {229, 324, false},     // 104 PRC envelope #9
    {324, 458, false},     // 105 PRC envelope #10
    {215, 146, false},     // 106 PRC 16K rotated
    {151, 97, false},      // 107 PRC 32K rotated
    {151, 97, false},      // 108 PRC 32K big rotated
    {165, 102, false},     // 109 PRC envelope #1 rotated
    {176, 102, false},     // 110 PRC envelope #2 rotated
    {176, 125, false},     // 111 PRC envelope #3 rotated
    {208, 110, false},     // 112 PRC envelope #4 rotated
    {220, 110, false},     // 113 PRC envelope #5 rotated
    {230, 120, false},     // 114 PRC envelope #6 rotated
    {230, 160, false},     // 115 PRC envelope #7 rotated
    {309, 120, false},     // 116 PRC envelope #8 rotated
    {324, 229, false},     // 117 PRC envelope #9 rotated
    {458, 324, false},     // 118 PRC envelope #10 rotated
}};

// The sheets of the paper-name table, row for row, in inches; the last
// position is "Custom", which has no size of its own.
struct StandardPaper {
    double widthInches;
    double heightInches;
};
static_assert(kStandardPaperCount == kPaperNameRows + 1);
constexpr std::array<StandardPaper, kStandardPaperCount> kStandardPapers{{
    {33.11, 46.8},   // A0
    {23.39, 33.11},  // A1
    {16.54, 23.39},  // A2
    {11.69, 16.54},  // A3
    {8.27, 11.69},   // A4
    {5.83, 8.27},    // A5
    {8.5, 14},       // Legal
    {8.5, 11},       // Letter
    {11, 17},        // Tabloid
    {0, 0},          // Custom
}};

}  // namespace

std::optional<QSizeF> PaperSizeOfCode(int code)
{
    if (code < 1 || code > static_cast<int>(kPaperRows.size())) return std::nullopt;
    const PaperRow& r = kPaperRows[static_cast<size_t>(code - 1)];
    if (r.width <= 0) return std::nullopt;
    const double f = r.inches ? kInch : 1.0;
    return QSizeF(r.width * f, r.height * f);
}

QString StandardPaperName(int index)
{
    if (index < 0 || index >= kStandardPaperCount) return {};
    if (index == kPaperNameRows) return QStringLiteral("Custom");
    return QString::fromWCharArray(g_PaperNameTable[index]);
}

std::optional<QSizeF> StandardPaperSize(int index)
{
    if (index < 0 || index >= kStandardPaperCount) return std::nullopt;
    const StandardPaper& p = kStandardPapers[static_cast<size_t>(index)];
    if (p.widthInches <= 0) return std::nullopt;
    return QSizeF(p.widthInches * kInch, p.heightInches * kInch);
}

PrinterPaper ReadPrinterPaper(const QPrinter* printer)
{
    PrinterPaper p;
    if (!printer) return p;
    p.hasPrinter = true;
    const QPageLayout layout = printer->pageLayout();
    p.code = layout.pageSize().windowsId();
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    p.deviceAvailable = printer->isValid() && !full.isEmpty();
    p.physicalMm = full.size();
    return p;
}

SheetSize SheetForPrinter(const PrinterPaper& printer, bool landscape)
{
    SheetSize s;
    if (!printer.hasPrinter) {
        s.width = 210;
        s.height = 297;
        s.known = true;
        return s;
    }
    s.code = printer.code;
    if (const auto size = PaperSizeOfCode(printer.code)) {
        s.width = size->width();
        s.height = size->height();
        if (landscape) std::swap(s.width, s.height);
        s.known = true;
        return s;
    }
    if (!printer.deviceAvailable) return s;
    // The physical page follows the printer's orientation already.
    s.width = printer.physicalMm.width();
    s.height = printer.physicalMm.height();
    s.known = s.width > 0 && s.height > 0;
    return s;
}

}  // namespace kv::layout
