// The page in the document's "Layout" element, and the binding of the loaded
// map frames to the document's maps.
#include "common/persist/ObjectXml.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3View.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "layout/CLayoutView.h"
#include "layout/LayoutPageSetup.h"
#include "layout/PageElements.h"
#include "layout/PageLimits.h"
#include "layout/PaperSheetXml.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace {

void appendLayoutText(XmlNode parent, const char* name, const std::string& text)
{
    if (XmlNode e = AppendChildElement(parent, name)) SetXmlNodeText(e, text);
}

std::string childText(XmlNode parent, const char* name) { return GetXmlNodeTextString(parent.child(name)); }

// The area of an element's box (0 for none).
double boxArea(IMapElement* e)
{
    const WKSEnvelope b = e->bounds();
    return b.isEmpty() ? 0 : (b.maxx - b.minx) * (b.maxy - b.miny);
}

}  // namespace

// Handles both directions: saving appends the children to the element and returns early, and
// everything after that return is loading. Loading parses into locals first and assigns members
// afterwards, so new fields that can throw while being read belong in the first half.
void CLayoutView::SerializeLayoutXml(XmlNode element, bool loading)
{
    if (!element) return;
    kv::layout::LayoutPageSetup& setup = kv::layout::layoutPageSetup();
    if (!loading) {
        kv::layout::SerializeRulerXml(element, false, true, guides_.horizontal);
        kv::layout::SerializeRulerXml(element, false, false, guides_.vertical);
        XmlNode paper = AppendChildElement(element, "Paper");
        kv::layout::WritePaperSheet(paper, {landscape_, pageWidth_, pageHeight_});
        appendLayoutText(paper, "Size", IntToText(setup.Size));
        appendLayoutText(paper, "Unit", IntToText(setup.Unit));
        appendLayoutText(paper, "UseCustomPage", BoolToText(setup.UseCustomPage));
        appendLayoutText(paper, "ShowPrinterMargin", BoolToText(setup.ShowPrinterMargin));
        // An empty boundary is left out altogether; loading then finds no such element and assigns
        // a default-constructed envelope.
        if (!mapBoundary_.isEmpty())
            SaveObjectToXml(kv::engine::makeEnvelope(mapBoundary_.minx, mapBoundary_.miny, mapBoundary_.maxx,
                                                     mapBoundary_.maxy),
                            AppendChildElement(element, "MapBoundary"));
        appendLayoutText(element, "DraftMode", BoolToText(draftMode_));
        appendLayoutText(element, "RulerVisible", BoolToText(showRulers));
        // Loading uses this value only as a flag: anything but -1 makes the page be fitted to the
        // paper, and the stored zoom itself is not restored.
        appendLayoutText(element, "LayoutScale", StoredDoubleToText(mmPerPixel_, "The page's zoom"));
        // Frames name their maps by the identifiers the document gave its
        // map frames for this save.
        if (CKestrava3View* view = mapView())
            for (const auto& e : CollectMapFrameElements()) {
                auto f = e.query<IMapFrameElement>();
                auto map = f ? f->map().query<IMap>() : nullptr;
                // A frame whose map is not in the view gets index -1 and keeps the identifier it
                // had. This loop must run before the layer is written below, because the
                // identifiers are saved as part of the elements.
                const int index = map ? view->FindMapFrameIndex(map.get()) : -1;
                if (auto binding = e.query<IMapFrameBinding>(); binding && index >= 0)
                    binding->setMapId(view->GetMapFrame(index)->MapID);
            }
        // Surrounds take their frame's identifier again.
        for (const auto& e : CollectSurroundElements())
            if (auto s = e.query<IMapSurround>(); s && s->mapFrame()) s->setMapFrame(s->mapFrame().get());
        if (graphicsLayer_) SaveObjectToXml(graphicsLayer_, AppendChildElement(element, "GraphicsLayer"));
        return;
    }

    // The guides of a stored page (positions off the sheet go at the
    // rulers' next painting).
    kv::layout::PageGuides stored;
    kv::layout::SerializeRulerXml(element, true, true, stored.horizontal);
    kv::layout::SerializeRulerXml(element, true, false, stored.vertical);
    // Everything is read before the page changes, so a layout that cannot
    // be read leaves the page as the reset left it.
    XmlNode paper = element.child("Paper");
    // Called even when there is no Paper element; the values are then unused, since the
    // assignments further down depend on the same node.
    const kv::layout::PaperSheet sheet = kv::layout::ReadPaperSheet(paper);
    const bool landscape = sheet.landscape;
    const double width = sheet.width;
    const double height = sheet.height;
    WKSEnvelope boundary;
    // An element without attributes counts as absent and never reaches the strict loader, so an
    // empty tag does not stop the load.
    if (XmlNode b = element.child("MapBoundary"); b && b.first_attribute()) {
        auto envelope = kv::com::query<IEnvelope>(LoadObjectFromXmlStrict(b).get());
        if (envelope && !envelope->isEmpty()) boundary = envelope->extent2D();
    }
    const double scale = TextToDouble(childText(element, "LayoutScale"), -1);
    ComPtr<IGraphicsLayer> layer;
    if (XmlNode g = element.child("GraphicsLayer"); g && g.first_attribute()) {
        layer = kv::com::query<IGraphicsLayer>(LoadObjectFromXmlStrict(g).get());
        if (!layer)
            throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                    "The page's <GraphicsLayer> does not hold a graphics layer.");
        // The check belongs here, while the members are still untouched; after the assignments a
        // refused element would leave a half-loaded page.
        kv::layout::CheckStoredElements(layer.get());
    }

    // Without a Paper element the current sheet and page setup stay. With one, a width or height
    // that is not above zero falls back to 210 by 297.
    if (paper) {
        landscape_ = landscape;
        pageWidth_ = width > 0 ? width : 210.0;
        pageHeight_ = height > 0 ? height : 297.0;
        setup.Size = TextToInt(childText(paper, "Size"), 1);
        setup.Unit = TextToInt(childText(paper, "Unit"), 1);
        setup.UseCustomPage = TextToBool(childText(paper, "UseCustomPage"), false);
        setup.ShowPrinterMargin = TextToBool(childText(paper, "ShowPrinterMargin"), true);
        // The custom size follows the loaded sheet even when UseCustomPage is false.
        setup.customWidth = pageWidth_;
        setup.customHeight = pageHeight_;
    }
    mapBoundary_ = boundary;
    // Stored guides are appended, not assigned, so guides already on the page stay in front of
    // them. The caller has to clear the lists first if only the stored ones are wanted.
    for (bool h : {true, false})
        guides_.of(h).insert(guides_.of(h).end(), stored.of(h).begin(), stored.of(h).end());
    draftMode_ = TextToBool(childText(element, "DraftMode"), false);
    showRulers = TextToBool(childText(element, "RulerVisible"), true);
    if (scale != -1) FitPageToPaper();
    // A loaded layer replaces the page's layer. With none stored, an existing layer is kept and
    // OnInitialUpdate runs only if there is none.
    if (layer) {
        graphicsLayer_ = layer;
        kv::layout::UsePageReferenceScale(layer.get());
    } else if (!graphicsLayer_) {
        OnInitialUpdate();
    }
    followSelection();
    // Must come last: binding searches the new layer for frames and places added ones by the page
    // size set above.
    BindLayoutAfterLoad();
}

// First binds the frame elements to maps by stored identifier, then evens out the number of
// elements and maps, and binds the surrounds last, when the set of frames is final. An empty page
// or a missing map view leaves everything as loaded.
void CLayoutView::BindLayoutAfterLoad()
{
    if (!graphicsLayer_ || graphicsLayer_->count() == 0) return;
    CKestrava3View* view = mapView();
    if (!view) return;
    auto frames = CollectMapFrameElements();
    for (const auto& e : frames) {
        auto binding = e.query<IMapFrameBinding>();
        // An element without a binding is looked up as map 0. If no map is found the element stays
        // unbound here and may be removed below.
        CMapFrameData* frame = CKestrava3View::FindMapFrameById(view, binding ? binding->mapId() : 0);
        if (frame) bindFrameElement(e.get(), frame);
    }
    // Each map keeps one frame element, its largest; a map without one gets
    // a new frame beside the sheet; frames of maps that are gone go.
    if (view->frameCount() != static_cast<int>(frames.size())) {
        // On a 210 by 297 sheet the step is 14, so the first added frame spans 224 to 324 across
        // and 183 to 283 up. The next one is shifted by 14 to the right and 14 down, which keeps
        // the frames from covering each other fully.
        const double step = (pageWidth_ > 0 ? pageWidth_ : 210.0) / 15;
        double x = (pageWidth_ > 0 ? pageWidth_ : 210.0) + step;
        double y = (pageHeight_ > 0 ? pageHeight_ : 297.0) - step;
        for (int i = 0; i < view->frameCount(); ++i) {
            CMapFrameData* frame = view->GetMapFrame(i);
            if (!frame) continue;
            auto best = frames.end();
            double bestArea = 0;
            for (auto it = frames.begin(); it != frames.end(); ++it) {
                auto binding = it->query<IMapFrameBinding>();
                if (!binding || binding->mapId() != frame->MapID) continue;
                const double area = boxArea(it->get());
                // The strict comparison against a start of 0 means an element with an empty box is
                // not chosen, and of equal areas the first wins. A map whose only element has no
                // area therefore gets a new frame.
                if (area > bestArea) {
                    bestArea = area;
                    best = it;
                }
            }
            if (best != frames.end()) {
                // Taking the chosen element off the local list protects it: whatever is still
                // listed after the loop is a duplicate or belongs to no map, and is removed from
                // the page.
                frames.erase(best);
                continue;
            }
            auto element = newMapFrameElement({x, y - 100, x + 100, y});
            bindFrameElement(element.get(), frame);
            graphicsLayer_->add(element.get());
            x += step;
            y -= step;
        }
        for (const auto& e : frames) kv::layout::RemoveFromPage(graphicsLayer_.get(), e.get());
        RemoveEmptyGroupElements();
    }
    bindSurroundElements();
    watchFramePictures();
    // The stored frames go with the stored map view: showing the page does
    // not fit them to the map view again.
    if (CMapFrameData* f = view->GetMapFrame(-99)) noteMapViewPlace(f->DisplayTransformation.get());
}
