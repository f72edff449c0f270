#pragma once
// The page set-up of the program: one set of values for the process, edited
// by print setup, stored with the document's page and partly set by
// templates. All zero or false when the program starts.

namespace kv::layout {

struct LayoutPageSetup {
    bool UseCustomPage = false;
    // Index of the standard paper (StandardPaperName): 0 A0 ... 9 Custom.
    int Size = 0;
    double customWidth = 0;   // millimetres
    double customHeight = 0;  // millimetres
    // Page unit: 0 inches, 1 centimetres, 2 millimetres.
    int Unit = 0;
    // 0 portrait, 1 landscape.
    int customOrientation = 0;
    bool ShowPrinterMargin = false;
};

LayoutPageSetup& layoutPageSetup();

}  // namespace kv::layout
