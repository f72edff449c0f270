/*
 * Reads a document file into maps, page elements and a sheet of its own, then prints or exports
 * from them. Each of the three output functions fills a fresh OffscreenDocument through
 * LoadDocumentOffscreen and stops when that returns false. Loading has a fixed order: the map
 * frames with their transformations, the display target, the sheet, the graphics layer, and last
 * the binding of page elements to frames, which needs both. A standard exception thrown while
 * reading or drawing is caught here and becomes a message that names the file.
 */
#include "layout/OffscreenDocument.h"

#include <QFileInfo>
#include <QPrinter>

#include "common/persist/ObjectXml.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3View.h"
#include "document/DocumentContent.h"
#include "document/DocumentNetworkAccess.h"
#include "engine/display/Display.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "engine/mapexport/PictureSources.h"
#include "engine/persist/StoredPaths.h"
#include "layout/DefaultPage.h"
#include "layout/PageElements.h"
#include "layout/PageLimits.h"
#include "layout/PaperSheetXml.h"
#include "layout/PrintLayoutPage.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace kv::layout {

namespace {

std::string childText(XmlNode parent, const char* name) { return GetXmlNodeTextString(parent.child(name)); }

// The message shows the file name without its folder: a path "plans/town.doc" with the reason "is
// empty." gives "town.doc": is empty. Both parts go into one arg call, so a file name that itself
// contains %2 is not expanded.
QString named(const QString& path, const QString& reason)
{
    return QStringLiteral("\"%1\": %2").arg(QFileInfo(path).fileName(), reason);
}

// Gives a map's loaded transformation the window it is shown in: the map
// view's, or the stored one when that is asked for and holds a size.
void sizeWindow(CKestrava3View& view, IDisplayTransformation* t, MapWindowSize size)
{
    if (size == MapWindowSize::Stored && !t->deviceFrame().isEmpty()) return;
    // When the view has no display to ask, the transformation keeps the frame it was loaded with,
    // even an empty one.
    if (auto shown = view.controlDisplay() ? view.controlDisplay()->transformation() : nullptr)
        t->setDeviceFrame(shown->deviceFrame());
}

// A map's transformation that shows it at the window size asked for.
ComPtr<IDisplayTransformation> frameTransformation(CKestrava3View& view, XmlNode stored, MapWindowSize size)
{
    auto shown = view.controlDisplay() ? view.controlDisplay()->transformation() : nullptr;
    // An empty result is an error to the caller: LoadDocumentOffscreen then refuses the whole
    // document.
    if (!shown || !stored) return {};
    // The stored state is loaded into a clone, so the transformation the open view draws with
    // stays as it is.
    auto t = kv::com::query<IDisplayTransformation>(CloneObject(shown).get());
    auto persist = t ? QueryPersistXml(t.get()) : nullptr;
    if (!persist) return {};
    persist->Load(stored);
    // Has to follow Load, because the Stored choice looks at the device frame that Load has just
    // brought in.
    sizeWindow(view, t.get(), size);
    return t;
}

// Page elements take the maps of the frames their map ids name; surrounds
// of maps the document does not hold go.
void bindPage(IGraphicsLayer* layer, const std::vector<std::unique_ptr<CMapFrameData>>& frames)
{
    // Both lists are gathered before anything changes: RemoveFromPage below takes elements out of
    // the layer, which would shift the indexes under a running walk.
    std::vector<ComPtr<IMapElement>> frameElements, surrounds;
    for (int32_t i = 0; i < layer->count(); ++i) {
        CollectFrameElements(layer->element(i).get(), frameElements);
        CollectSurroundElements(layer->element(i).get(), surrounds);
    }
    for (const auto& e : frameElements) {
        auto binding = e.query<IMapFrameBinding>();
        // An element without a binding asks for id 0. An id that no frame has gives the first
        // frame, so the result is null only when the document has no frames at all.
        CMapFrameData* frame = FindMapFrameById(frames, binding ? binding->mapId() : 0);
        auto f = e.query<IMapFrameElement>();
        if (!f || !frame) continue;
        f->setMap(frame->Map.get());
        // Writes back the id of the frame really used. With frames 1 and 2, an element stored with
        // id 7 now shows map 1 and carries id 1. The surrounds below are matched against these
        // ids, so this loop must run first.
        if (binding) binding->setMapId(frame->MapID);
    }
    for (const auto& e : surrounds) {
        auto surround = e.query<IMapSurround>();
        auto binding = e.query<IMapFrameBinding>();
        if (!surround || !binding) continue;
        bool known = false;
        // An exact match, without the fallback of FindMapFrameById: a surround stored with id 7 in
        // a document of maps 1 and 2 is taken off the page, not moved to map 1.
        for (const auto& f : frames) known = known || f->MapID == binding->mapId();
        if (!known) {
            RemoveFromPage(layer, e.get());
            continue;
        }
        for (const auto& f : frameElements)
            if (auto fb = f.query<IMapFrameBinding>(); fb && fb->mapId() == binding->mapId()) {
                // The first frame element with the same id wins. When the map is known but no
                // element on the page shows it, the surround stays and is given no frame here.
                surround->setMapFrame(f.get());
                break;
            }
    }
}

// The default page of the document's sheet: the main frame shows the stored
// page's map extent, else the main map's as its window shows it.
void layDefaultPage(XmlNode layout, OffscreenDocument& doc)
{
    DefaultPageMaps maps;
    // Needs at least one frame; the caller tests for that before it calls.
    maps.main = doc.frames.front().get();
    if (XmlNode b = layout.child("MapBoundary"); b && b.first_attribute())
        if (auto envelope = kv::com::query<IEnvelope>(LoadObjectFromXmlStrict(b).get()); envelope && !envelope->isEmpty())
            maps.mainExtent = envelope->extent2D();
    // Reached with an empty extent when the stored boundary is missing, has no attributes, is no
    // envelope or is an empty one.
    if (maps.mainExtent.isEmpty() && maps.main->DisplayTransformation)
        maps.mainExtent = maps.main->DisplayTransformation->visibleBounds();
    for (const auto& f : doc.frames) maps.others.push_back(f.get());
    // LayDefaultPage gets this function to tie an element to its map. The id set here lets
    // bindPage, which runs later, find the same frame again.
    LayDefaultPage(doc.graphicsLayer.get(), doc.paperWidth, doc.paperHeight, maps, [](IMapElement* e, CMapFrameData* f) {
        if (auto frame = kv::com::query<IMapFrameElement>(e)) frame->setMap(f->Map.get());
        if (auto binding = kv::com::query<IMapFrameBinding>(e)) binding->setMapId(f->MapID);
    });
}

}  // namespace

// Because of the fallback, a result that is not null does not prove that the id exists; code that
// must know compares MapID itself, as bindPage does. The vector keeps ownership, so the pointer is
// good only as long as the frame stays in it.
CMapFrameData* FindMapFrameById(const std::vector<std::unique_ptr<CMapFrameData>>& frames, int32_t id)
{
    for (const auto& f : frames)
        if (f->MapID == id) return f.get();
    return frames.empty() ? nullptr : frames.front().get();
}

bool LoadDocumentOffscreen(CKestrava3View& view, const QString& path, OffscreenDocument& doc, QString* error,
                           MapWindowSize size)
{
    // Besides dropping an earlier load, this brings back the defaults, a sheet of 210 by 297 and a
    // scale of -1, which the steps below leave in place when the file holds no values.
    doc = OffscreenDocument();
    // Each failure below leaves through this function, so a refused document keeps no frames and
    // no layer, even when reading stopped halfway. The caller may pass a null error.
    auto fail = [&](const QString& reason) {
        if (error) *error = named(path, reason);
        doc.frames.clear();
        doc.graphicsLayer = nullptr;
        return false;
    };
    if (!QFileInfo(path).isFile()) return fail(QStringLiteral("the document file does not exist."));
    try {
        // Made before the content is read, since the reader takes it, and kept in doc so that it
        // lives on after this function for the later drawing.
        doc.network = std::make_shared<DocumentNetworkAccess>(&view);
        DocumentContent c = ReadDocumentContent(path, view, *doc.network);
        if (!c.accepted) return fail(QStringLiteral("the file is not a Kestrava document."));
        if (!c.doc) return fail(QStringLiteral("the document is of a version that holds no maps to print."));
        XmlNode d = c.doc;
        // A map frame without its map would leave the page without the map
        // it shows: such a document is not printed or exported at all.
        if (XmlNode maps = d.child("Maps"))
            for (XmlNode e = maps.child("MapFrame"); e; e = e.next_sibling("MapFrame"))
                if (!e.child("Map")) return fail(QStringLiteral("a map frame of the document has no map."));
        if (c.map) {
            auto main = std::make_unique<CMapFrameData>(c.map.get());
            main->MapID = c.mapId;
            main->DisplayTransformation = frameTransformation(view, c.transformation, size);
            if (!main->DisplayTransformation)
                return fail(QStringLiteral("the document's map has no stored display."));
            main->GetDisplay();
            // The main map goes in first: the active map, the default page and the fallback of
            // FindMapFrameById all take the front entry.
            doc.frames.push_back(std::move(main));
        }
        for (auto& f : c.frames) {
            if (!f->DisplayTransformation)
                return fail(QStringLiteral("a map frame of the document has no stored display."));
            sizeWindow(view, f->DisplayTransformation.get(), size);
            // The frame now belongs to doc and not to a view, so the link is cleared before its
            // display is asked for.
            f->OwnerView = nullptr;
            f->GetDisplay();
            doc.frames.push_back(std::move(f));
        }
        doc.target = kv::com::make<CLayoutTarget>();
        auto display = kv::com::make<kv::engine::Display>();
        display->setBackgroundColor(0xFFFFFF);
        doc.target->setDisplay(display.get());
        // A document without maps still loads; the print and export functions turn it down
        // themselves.
        if (!doc.frames.empty()) doc.target->setActiveMap(doc.frames.front()->Map.get());

        XmlNode layout = d.child("Layout");
        if (XmlNode paper = layout.child("Paper")) {
            const kv::layout::PaperSheet sheet = kv::layout::ReadPaperSheet(paper);
            const bool landscape = sheet.landscape;
            const double w = sheet.width;
            const double h = sheet.height;
            // A stored size is used as it stands, whatever the landscape flag says. The flag
            // counts only when no usable size is stored: the default 210 by 297 then becomes 297
            // by 210.
            if (w > 0 && h > 0) {
                doc.paperWidth = w;
                doc.paperHeight = h;
            } else if (landscape) {
                std::swap(doc.paperWidth, doc.paperHeight);
            }
        }
        // The fallback of -1 is the mark of a page never laid out, and the test for the default
        // page below compares with exactly this value.
        doc.mmPerPixel = TextToDouble(childText(layout, "LayoutScale"), -1);
        if (XmlNode g = layout.child("GraphicsLayer"); g && g.first_attribute()) {
            const XmlNode root = d.parent();
            // Stays in force to the end of this block, so it covers both the loading of the
            // elements and the check after it.
            const kv::persist::StoredPathScope paths(GetXmlAttributeText(root, "CurrentPath"),
                                                     GetXmlAttributeText(root, "DocumentPath"));
            doc.graphicsLayer = kv::com::query<IGraphicsLayer>(LoadObjectFromXmlStrict(g).get());
            if (!doc.graphicsLayer) return fail(QStringLiteral("the page of the document holds no graphics layer."));
            // No result is looked at here: a refusal has to come as an exception, which the catch
            // below turns into the message.
            CheckStoredElements(doc.graphicsLayer.get());
        } else {
            // An empty layer stands in for a missing one, so the steps below and the callers can
            // use graphicsLayer without testing for null.
            auto layer = kv::com::make<kv::engine::GraphicsLayer>();
            doc.graphicsLayer = ComPtr<IGraphicsLayer>(static_cast<IGraphicsLayer*>(layer.get()));
        }
        // A page never shown has no scale: it is the default page the page
        // view would build when first shown.
        if (doc.mmPerPixel == -1 && !doc.frames.empty()) layDefaultPage(layout, doc);
        kv::layout::UsePageReferenceScale(doc.graphicsLayer.get());
        // Comes after the default page is laid, so that stored and default elements are bound in
        // the same way.
        bindPage(doc.graphicsLayer.get(), doc.frames);
    } catch (const std::exception& e) {
        return fail(QString::fromStdString(kv::com::errorText(e)));
    }
    return true;
}

bool PrintDocumentFile(CKestrava3View& view, const QString& path, QPrinter& printer, QString* error)
{
    OffscreenDocument doc;
    // The load has already set the message, so none is added here.
    if (!LoadDocumentOffscreen(view, path, doc, error)) return false;
    if (doc.frames.empty()) {
        if (error) *error = named(path, QStringLiteral("the document holds no map; nothing was printed."));
        return false;
    }
    // A page emptied of every element would come out as blank paper.
    if (doc.graphicsLayer->count() == 0) {
        if (error) *error = named(path, QStringLiteral("its page layout is empty; nothing was printed."));
        return false;
    }
    bool printed = false;
    try {
        printed = PrintSheet(printer, doc.graphicsLayer.get(), doc.paperWidth, doc.paperHeight);
    } catch (const std::exception& e) {
        if (error) *error = named(path, QString::fromStdString(kv::com::errorText(e)));
        return false;
    }
    if (!printed && error) *error = named(path, QStringLiteral("the printer could not be started; nothing was printed."));
    // The members of doc are destroyed in reverse order, the frames before the layer. Emptying the
    // layer here lets its elements go while the frames still hold their maps.
    doc.graphicsLayer->removeAll();
    return printed;
}

bool PrintDocumentFileMap(CKestrava3View& view, const QString& path, int32_t mapId, QPrinter& printer, QString* error)
{
    OffscreenDocument doc;
    if (!LoadDocumentOffscreen(view, path, doc, error)) return false;
    CMapFrameData* frame = FindMapFrameById(doc.frames, mapId);
    if (!frame || !frame->Map) {
        if (error) *error = named(path, QStringLiteral("the document holds no map; nothing was printed."));
        return false;
    }
    // The map alone on the printer's paper, a centimetre in from its edges.
    const QSizeF paper = printer.pageLayout().fullRect(QPageLayout::Millimeter).size();
    constexpr double kMarginMm = 10;
    // Exactly 20 mm is refused too, as it would leave no width for the map. Paper of 210 by 297
    // gives a frame from 10,10 to 200,287, which is 190 by 277 mm. The negated form also refuses a
    // size that is not a number.
    if (!(paper.width() > 2 * kMarginMm) || !(paper.height() > 2 * kMarginMm)) {
        if (error) *error = named(path, QStringLiteral("the printer's paper is too small for a map; nothing was printed."));
        return false;
    }
    auto page = kv::com::make<kv::engine::GraphicsLayer>();
    auto element = kv::com::createInstance<IMapElement>(kv::engine::CLSID_MapFrameElement);
    element->setGeometry(kv::engine::makeEnvelope(kMarginMm, kMarginMm, paper.width() - kMarginMm,
                                                  paper.height() - kMarginMm)
                             .query<IGeometry>()
                             .get());
    auto mapFrame = element.query<IMapFrameElement>();
    mapFrame->setMap(frame->Map.get());
    mapFrame->setDraftMode(false);
    if (frame->DisplayTransformation) mapFrame->setMapExtent(frame->DisplayTransformation->visibleBounds());
    page->add(element.get());
    bool printed = false;
    try {
        printed = PrintSheet(printer, page.get(), paper.width(), paper.height());
    } catch (const std::exception& e) {
        if (error) *error = named(path, QString::fromStdString(kv::com::errorText(e)));
        page->removeAll();
        return false;
    }
    page->removeAll();
    if (!printed && error) *error = named(path, QStringLiteral("the printer could not be started; nothing was printed."));
    return printed;
}

bool ExportDocumentFile(CKestrava3View& view, const QString& path, bool layout, const QString& outputPath, int dpi,
                        bool grayscale, int32_t mapId, QString* error, MapWindowSize size)
{
    OffscreenDocument doc;
    if (!LoadDocumentOffscreen(view, path, doc, error, size)) return false;
    if (doc.frames.empty()) {
        if (error) *error = named(path, QStringLiteral("the document holds no map; nothing was exported."));
        return false;
    }
    // A page emptied of every element would come out as blank paper.
    if (layout && doc.graphicsLayer->count() == 0) {
        if (error) *error = named(path, QStringLiteral("its page layout is empty; nothing was exported."));
        return false;
    }
    kv::engine::PictureRequest request;
    request.path = outputPath.toStdString();
    // Zero or a negative dpi becomes 1. The picture sources below are given this corrected value
    // and not the parameter, so drawing and request agree.
    request.dpi = std::max(dpi, 1);
    request.bitsPerPixel = 24;
    request.compression = 0;
    request.quality = 90;
    request.grayscale = grayscale;
    kv::engine::PictureResult result;
    try {
        if (layout) {
            result = kv::engine::ExportPicture(
                request, kv::engine::PagePictureSource(doc.graphicsLayer.get(), doc.paperWidth, doc.paperHeight, request.dpi));
        } else {
            // Cannot be null here, since a document without frames was turned down above; an
            // unknown mapId exports the first frame.
            CMapFrameData* frame = FindMapFrameById(doc.frames, mapId);
            result = kv::engine::ExportPicture(
                request, kv::engine::MapPictureSource(frame->Map.get(), frame->DisplayTransformation.get(), {}, request.dpi));
        }
    } catch (const std::exception& e) {
        if (error) *error = named(path, QString::fromStdString(kv::com::errorText(e)));
        return false;
    }
    doc.graphicsLayer->removeAll();
    // Failure without an exception arrives as written being false; an empty message from the
    // exporter is replaced by a general one.
    if (!result.written && error)
        *error = named(path, result.message.empty() ? QStringLiteral("nothing was exported.")
                                                    : QString::fromStdString(result.message));
    return result.written;
}

}  // namespace kv::layout
