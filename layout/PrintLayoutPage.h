#pragma once
// Printing a page: the whole sheet, from its corner at the paper's origin,
// drawn at the printer's own resolution in bands (PrintBands.h).
#include <QSize>

#include "engine/elements/IGraphicsLayer.h"

class QPainter;
class QPrinter;

namespace kv::layout {

// Draws the page elements of layer, a sheet of width x height millimetres,
// onto a printer painter whose physical page is `physical` pixels at dpi.
// The painter's origin must be the paper's corner (a full-page printer).
void PrintLayoutPage(QPainter& painter, const QSize& physical, int dpi, IGraphicsLayer* layer, double width,
                     double height);

// Makes a printer that writes files (PDF) take the sheet as its paper, with
// no margins; a printer of the system keeps its paper. Both print on the
// whole paper.
void FitPrinterToSheet(QPrinter& printer, double width, double height);

// Prints one sheet as one job on the printer; false when the printer could
// not be started.
bool PrintSheet(QPrinter& printer, IGraphicsLayer* layer, double width, double height);

}  // namespace kv::layout
