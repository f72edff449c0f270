#pragma once
// Everything the XML of a ".kvd" holds, read into new objects. Reading touches
// neither the document nor its view, so a file that cannot be read whole leaves
// the open document as it was; the document takes the content over only once
// all of it was read.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/xml/XmlTypes.h"
#include "document/CBookmark.h"
#include "document/CMapFrameData.h"
#include "engine/carto/IMap.h"
#include "engine/carto/ISymbol.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComError.h"

class CKestrava3View;
class DocumentNetworkAccess;

// Why a document could not be read: the reason in words (text()), and the
// result code and interface of the failed call for the details (empty when no
// call failed).
class DocumentReadError : public kv::com::ComError {
public:
    explicit DocumentReadError(const std::string& words) : ComError(STG_E_DOCFILECORRUPT, IID_NULL, words, {}) {}
    DocumentReadError(const std::string& words, const kv::com::ComError& cause)
        : ComError(cause.result(), cause.interfaceId(), words, cause.details())
    {
    }
};

struct DocumentContent {
    // The whole file stays in memory: the transformation and the subsystems'
    // parts ("MapContent", "Layout", ...) are read from it when taken over.
    XmlDocumentPtr xml;
    // False when the root is not "root" or has no "Doc": refused without a word.
    bool accepted = false;
    // "Doc" of a document of version 3.1 or later; null for older ones, which
    // open as empty documents.
    XmlNode doc;

    bool hasGeneral = false;
    QString title, author, category, comment, storedLock;
    bool hasSelection = false;
    int selectionMode = 0;

    bool hasView = false;
    bool showLayoutFirst = false;
    // "View"/"Display" and its "Transformation", checked by a trial read.
    XmlNode display, transformation;
    int32_t mapUnit = 0, displayUnit = 0;
    double referenceScale = 0.0;
    std::vector<std::unique_ptr<CBookmark>> bookmarks;

    bool hasOverview = false;
    uint32_t overviewBackground = 0xFFFFFF;
    kv::com::ComPtr<IFillSymbol> extentSymbol;

    // The map of "Map", read into a new map (null without "Map").
    kv::com::ComPtr<IMap> map;
    int32_t mapId = 0;
    std::vector<int32_t> snapTypes;
    // Each type's tolerance; NaN where the document kept none.
    std::vector<double> snapTolerances;
    // "MapDisplayProp" read into a frame of its own.
    std::unique_ptr<CMapFrameData> displayProps;
    // "Maps": the active frame's "Active" and the other frames.
    int activeFrame = 0;
    std::vector<std::unique_ptr<CMapFrameData>> frames;

    std::vector<kv::com::ComPtr<IGeographicTransform>> transformations;
};

// Reads the XML of the document file. Raises DocumentReadError (a file that is
// not XML, a value, object or coordinate system that cannot be read, objects
// nested too deeply) with the reason in words. The view lends the display to
// try the stored transformation on and owns the frames read. Data on the
// network is read as `network` decides (asking the user first); the caller
// keeps it while the content is used.
DocumentContent ReadDocumentContent(const QString& path, CKestrava3View& view, DocumentNetworkAccess& network);
