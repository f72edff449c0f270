#pragma once
// Sheet sizes: the printer paper codes (the numbering printers report for
// their paper, 1 Letter ... 118) and the standard papers of the page set-up.
#include <optional>

#include <QSizeF>
#include <QString>

class QPrinter;

namespace kv::layout {

// Width and height in millimetres of a printer paper code, width first as
// the code defines it (77, A4 rotated, is 297 x 210); none for codes without
// a size (48, 49 and anything outside 1..118).
std::optional<QSizeF> PaperSizeOfCode(int code);

// The standard papers of the page set-up: the rows of the paper-name table
// (0 "A0" ... 8 "Tabloid") and 9 "Custom".
inline constexpr int kStandardPaperCount = 10;
QString StandardPaperName(int index);
// Millimetres (sizes kept in inches); none for "Custom" and unknown indexes.
std::optional<QSizeF> StandardPaperSize(int index);

// What the page needs to know of the default printer.
struct PrinterPaper {
    bool hasPrinter = false;
    int code = 0;                 // the paper code of its settings
    bool deviceAvailable = false;  // its physical page can be asked for
    QSizeF physicalMm;             // the physical page, in its orientation
};
PrinterPaper ReadPrinterPaper(const QPrinter* printer);

struct SheetSize {
    double width = 0;
    double height = 0;
    bool known = false;  // false: the printer could tell no size
    int code = 0;        // the printer's paper code, 0 without a printer
};
// The sheet for a printer: A4 portrait without one (whatever the
// orientation); the code's size, turned for landscape; else the printer's
// physical page as it is; else unknown (0 x 0).
SheetSize SheetForPrinter(const PrinterPaper& printer, bool landscape);

}  // namespace kv::layout
