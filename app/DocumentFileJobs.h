#pragma once
// Printing and exporting a document file that is not open, without showing
// it; installed by the page-layout module (empty while none is linked).
// Each returns false with the reason, naming the file, in *error when the
// document could not be read whole or nothing was written.
#include <functional>

#include <QString>

class QPrinter;

// Prints the document's page layout on the printer.
std::function<bool(const QString& path, QPrinter& printer, QString* error)>& DocumentFilePrinter();

// What an export of a document file writes: its page or its map (the map of
// mapId, else the document's main map) at dpi into outputPath, in the format
// the path's ending names.
struct DocumentFileExport {
    QString outputPath;
    bool layout = true;
    int dpi = 96;
    bool grayscale = false;
    int mapId = 0;
    // The map comes out at the size of the map window the document was saved
    // from (its stored display), not at the size of this program's window:
    // for a program that shows no window.
    bool storedWindowSize = false;
};
std::function<bool(const QString& path, const DocumentFileExport& what, QString* error)>& DocumentFileExporter();
