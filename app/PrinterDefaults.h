#pragma once
// The application's printer defaults: the printer settings kept for the whole
// program that print dialogs start from. There are none until the printing
// code makes them; the page setup writes its paper into them.
#include <memory>

class QPrinter;

// The defaults, or null when the program has none yet.
QPrinter* GetAppPrinterDefaults();
// Makes (or with null, drops) the defaults; the program owns them.
void SetAppPrinterDefaults(std::unique_ptr<QPrinter> printer);

// Writes a paper size (a Windows paper code, for instance 9 for A4) and an
// orientation (1 portrait, 2 landscape) into the application's printer
// defaults; without defaults nothing happens.
void SetPrinterPaperDefaults(short paperSize, short orientation);
// The same for a given printer. A paper code or orientation that is not known
// leaves that setting as it was; false when either was refused.
bool SetPrinterPaperDefaults(QPrinter& printer, short paperSize, short orientation);
