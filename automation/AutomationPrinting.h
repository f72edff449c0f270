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

}  // namespace kv::automation
