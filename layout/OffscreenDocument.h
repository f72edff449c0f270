#pragma once
// A document file read into objects of its own that no view shows, so that
// its page can be printed or its map or page exported without opening it:
// a page target with a page display and the main map, the page's graphics
// layer bound to the document's maps, the map frames (the main map's first,
// then the others in file order) and the sheet; a page never laid out is
// the default page the page view shows first. The open document is not
// changed; its map view only lends its window size to the frames (unless
// the stored sizes are asked for).
#include <memory>
#include <vector>

#include <QString>

#include "document/CMapFrameData.h"
#include "engine/elements/IGraphicsLayer.h"
#include "layout/CLayoutTarget.h"

class CKestrava3View;
class DocumentNetworkAccess;
class QPrinter;

namespace kv::layout {

struct OffscreenDocument {
    // What of the document's data may be read over the network, while the
    // document is used (first in, last out).
    std::shared_ptr<DocumentNetworkAccess> network;
    kv::com::ComPtr<CLayoutTarget> target;
    kv::com::ComPtr<IGraphicsLayer> graphicsLayer;
    std::vector<std::unique_ptr<CMapFrameData>> frames;
    double paperWidth = 210;
    double paperHeight = 297;
    double mmPerPixel = -1;
};

// The size in pixels the document's maps are shown at: the map view's
// window now (Shown), or the window the document was saved from, as its
// stored displays hold it (Stored; a display that holds no size takes the
// map view's).
enum class MapWindowSize { Shown, Stored };

// Reads the document file into doc (emptied first). False, with the reason
// naming the file in *error, when the file cannot be read as a document, its
// page is larger than a page may be, or a map frame in it has no map:
// whatever was read is then not to be used.
bool LoadDocumentOffscreen(CKestrava3View& view, const QString& path, OffscreenDocument& doc, QString* error,
                           MapWindowSize size = MapWindowSize::Shown);

// The first frame whose map id is id; when none has it, the first frame;
// null for no frames.
CMapFrameData* FindMapFrameById(const std::vector<std::unique_ptr<CMapFrameData>>& frames, int32_t id);

// Prints the page of a document file that is not open on the printer, one
// sheet of the page's size. False, with the reason naming the file in
// *error, when the document could not be read, holds no map or could not be
// printed.
bool PrintDocumentFile(CKestrava3View& view, const QString& path, QPrinter& printer, QString* error);

// Prints the map of the frame of mapId (else the first) of a document file
// that is not open, alone on a page of the printer's paper, showing what the
// frame showed. False, with the reason naming the file in *error, when the
// document could not be read, holds no map or could not be printed.
bool PrintDocumentFileMap(CKestrava3View& view, const QString& path, int32_t mapId, QPrinter& printer, QString* error);

// Exports the page (layout) or a map (the frame of mapId, else the first)
// of a document file that is not open to outputPath at dpi, 24 bits, no
// world file. False, with the reason naming the file in *error, when the
// document could not be read, holds no map or nothing was written.
bool ExportDocumentFile(CKestrava3View& view, const QString& path, bool layout, const QString& outputPath, int dpi,
                        bool grayscale, int32_t mapId, QString* error, MapWindowSize size = MapWindowSize::Shown);

}  // namespace kv::layout
