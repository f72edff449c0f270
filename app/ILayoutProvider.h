#pragma once
// What the page-layout module gives the application: the views of the page
// layout's place in the frame (the page and its two rulers), the page's print
// setup behind the map view's Print Setup, and printing and exporting a
// document file that is not opened (the command line's jobs). The module
// implements it and installs it when the program starts; a program put
// together without the page layout installs WithoutLayout, which keeps the
// placeholders in the frame and refuses the jobs naming the file.
#include <QString>

#include "platform/framework/InstalledInterface.h"

class QPrinter;
class QWidget;
namespace kv::framework {
class View;
}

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

class ILayoutProvider {
public:
    virtual ~ILayoutProvider() = default;

    // The page-layout view and a ruler of it, made in the frame's layout
    // template (the frame owns them through parent).
    virtual kv::framework::View* makeLayoutView(QWidget* parent) = 0;
    virtual kv::framework::View* makeRulerView(QWidget* parent) = 0;
    // The page's print setup (modal), so the map view's Print Setup edits the
    // same printer and page set-up as the page; false when there is no page
    // to set up (the caller then edits the printer's paper alone).
    virtual bool printSetup() = 0;
    // Prints a document file's page layout on the printer, or exports its
    // page or map as what says, without showing it. Each returns false with
    // the reason, naming the file, in *error when the document could not be
    // read whole or nothing was written.
    virtual bool printDocumentFile(const QString& path, QPrinter& printer, QString* error) = 0;
    virtual bool exportDocumentFile(const QString& path, const DocumentFileExport& what, QString* error) = 0;
};

// Where the implementation is installed, and the installed one (a fault that
// stops the program while none is).
kv::framework::InstalledInterface<ILayoutProvider>& layoutProviderSlot();
ILayoutProvider& layoutProvider();
