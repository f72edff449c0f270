#pragma once
// Export and printing of what the program shows, for automation clients:
// the page layout or the map view, without dialogs. Failures raise ComError
// with the reason in words; nothing is reported as done that was not.
#include <QString>

namespace kv::automation {

// Writes the page (layout) or the map view's picture to path (a checked
// client path) at dpi: 24 bits, no world file, JPEG quality 90.
void exportCurrentView(bool layout, const QString& path, int dpi, bool grayscale);
// Prints the page or the map view on the application's printer with target
// as the job's name; a target ending ".pdf" is a PDF file printed into
// (checked as a client path) instead.
void printCurrentView(bool layout, const QString& target);

// The print job of clients on the page (layout) or the map view, held open
// from one start to the next: a target ending ".pdf" is a PDF file printed
// into (checked as a client path), any other the job's name on the
// application's printer, with its paper and orientation. Refused with the
// reason when the job cannot start.
void startPrintJob(bool layout, const QString& target);
// The job's next sheet: what the page or the map view shows; nothing
// without a job of that kind.
void printJobPage(bool layout);
// Ends the job of that kind: what was printed goes to the printer.
void endPrintJob(bool layout);
// Prints the map stored under mapId in the document file source (a checked
// client path) without opening it, through a page of its own; target as in
// printCurrentView.
void printDocumentFileMap(const QString& source, const QString& target, int mapId);
// The page's print setup (modal): true when the user confirmed it.
bool runPrintSetup();

}  // namespace kv::automation
