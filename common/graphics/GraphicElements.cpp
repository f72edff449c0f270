/*
 * Finds the graphics and tracking layers of a map, hit-tests elements, runs and enables the
 * arrange commands, and carries elements over the clipboard as XML. Copying writes the selection
 * to text, reads that text back as a test, and only then hands it to the clipboard; pasting runs
 * the same reader on what the clipboard holds. Pasted elements are returned in a list, and putting
 * them into a layer is left to the caller. The arrange commands act through the layer's
 * IElementSelection, so a layer without one does nothing and has its commands disabled.
 */
#include "common/graphics/GraphicElements.h"
#include "common/graphics/GraphicsClipboardText.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "common/persist/ObjectXml.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "platform/com/ComError.h"
#include "engine/carto/IMapLayer.h"
#include "engine/elements/ElementBase.h"
#include "engine/elements/ElementClassIds.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

// Copy and paste both fall back on this name when given an empty format, so a copy made under
// another name is found only by a paste that passes that name too.
const char* kMimeType = "application/x-kestrava-drawing-objects";

template <class I>
bool offers(IUnknown* o)
{
    return o && kv::com::query<I>(o);
}

}  // namespace

QString RegisterDrawingObjectsFormat() { return QString::fromLatin1(kMimeType); }

// The first layer in index order that answers to IGraphicsLayer wins; null when none does.
kv::com::ComPtr<IGraphicsLayer> FindGraphicsLayer(IMapElements* elements)
{
    if (!elements) return {};
    for (int32_t i = 0; i < elements->layerCount(); ++i)
        if (auto g = elements->layerAt(i).query<IGraphicsLayer>()) return g;
    return {};
}

// Takes any object: one that is null or does not answer to IMapElements gives null.
kv::com::ComPtr<IGraphicsLayer> MapGraphicsLayer(IUnknown* map)
{
    auto elements = kv::com::query<IMapElements>(map);
    return elements ? FindGraphicsLayer(elements.get()) : kv::com::ComPtr<IGraphicsLayer>();
}

kv::com::ComPtr<ITrackingLayer> FindTrackingLayer(IMapElements* elements)
{
    if (!elements) return {};
    for (int32_t i = 0; i < elements->layerCount(); ++i)
        if (auto t = elements->layerAt(i).query<ITrackingLayer>()) return t;
    return {};
}

// Has three outcomes: hit false with null for a miss, hit true with an element for an unselected
// one, and hit true with null when a selected element was struck. Callers must therefore read hit
// before they take null for empty ground.
kv::com::ComPtr<IMapElement> HitTestElements(IGraphicsLayer* layer, double x, double y, bool& hit, double tolerance)
{
    hit = false;
    if (!layer) return {};
    auto selection = kv::com::query<IElementSelection>(layer);
    kv::com::ComPtr<IMapElement> result;
    // Walks from the end of the drawing order to the start, and goes on after the first hit
    // because a selected element further down still takes precedence. If unselected element 5 and
    // selected element 2 are both struck, the result is null with hit true.
    for (int32_t i = layer->count() - 1; i >= 0; --i) {
        auto e = layer->element(i);
        const bool selected = selection && selection->isSelected(e.get());
        if (e->hitTest(x, y, tolerance, selected) <= 0) continue;
        hit = true;
        if (selected) return {};  // the click is on the selection
        if (!result) result = e;
    }
    return result;
}

std::span<const int> ArrangeGraphicsCommands()
{
    // Static, so that the returned span stays valid after the call.
    static constexpr int kCommands[] = {
        ID_ARRANGE_GROUP, ID_ARRANGE_UNGROUP, ID_FLIP_HORIZONTAL, ID_FLIP_VERTICAL, ID_ROTATE_RIGHT,  ID_ROTATE_LEFT,
        ID_ALIGN_LEFT,    ID_ALIGN_CENTER,    ID_ALIGN_RIGHT,     ID_ALIGN_TOP,     ID_ALIGN_VCENTER, ID_ALIGN_BOTTOM,
        ID_SPACE_ACROSS,  ID_SPACE_DOWN,      ID_SAME_WIDTH,      ID_SAME_HEIGHT,   ID_SAME_SIZE,     ID_MOVE_FORWARD,
        ID_MOVE_BACKWARD, ID_BRING_TO_FRONT,  ID_SEND_TO_BACK,    ID_CONVERT_TO_GRAPHICS,
    };
    return kCommands;
}

// Returns what the selection reports for the command; false for an unknown command or a layer that
// has no selection interface.
bool ArrangeGraphics(int command, IGraphicsLayer* layer)
{
    auto sel = kv::com::query<IElementSelection>(layer);
    if (!sel) return false;
    switch (command) {
    case ID_ARRANGE_GROUP: return sel->group();
    case ID_ARRANGE_UNGROUP: return sel->ungroup();
    case ID_ALIGN_LEFT:
    case ID_ALIGN_CENTER:
    case ID_ALIGN_RIGHT:
    case ID_ALIGN_TOP:
    case ID_ALIGN_VCENTER:
    // The difference becomes the number align takes: 0 for left and, with consecutive ids, 5 for
    // bottom. The ids must stay consecutive and in align's order; the same holds for sameSize and
    // order below.
    case ID_ALIGN_BOTTOM: return sel->align(command - ID_ALIGN_LEFT);
    case ID_SPACE_ACROSS: return sel->distribute(0);
    case ID_SPACE_DOWN: return sel->distribute(1);
    case ID_SAME_WIDTH:
    case ID_SAME_HEIGHT:
    case ID_SAME_SIZE: return sel->sameSize(command - ID_SAME_WIDTH);
    case ID_FLIP_HORIZONTAL: return sel->flip(0);
    case ID_FLIP_VERTICAL: return sel->flip(1);
    // The angles run counterclockwise, so a quarter turn to the right is 270.
    case ID_ROTATE_RIGHT: return sel->rotate(270);
    case ID_ROTATE_LEFT: return sel->rotate(90);
    case ID_MOVE_FORWARD:
    case ID_MOVE_BACKWARD:
    case ID_BRING_TO_FRONT:
    case ID_SEND_TO_BACK: return sel->order(command - ID_MOVE_FORWARD);
    case ID_CONVERT_TO_GRAPHICS: {
        bool ok = false;
        std::vector<kv::com::ComPtr<IMapElement>> selected;
        // The selected elements are listed before any is converted, since inserting and removing
        // in the layer could alter the selection while it is being walked.
        for (int32_t i = 0; i < sel->selectedCount(); ++i) selected.push_back(sel->selected(i));
        for (auto& e : selected) {
            auto conv = e.query<IConvertToGraphics>();
            if (!conv) continue;
            auto made = conv->convertToGraphics();
            ok = made != nullptr;
            if (!ok) continue;
            // The new element takes the converted one's place in the drawing order.
            const int32_t at = layer->indexOf(e.get());
            // Inserted before the old one is removed, while its index still holds: with the old
            // element at 2, the new one goes in at 2, the old moves to 3 and is then taken out. An
            // element not found in the layer has its replacement put at the end.
            layer->insert(at < 0 ? layer->count() : at, made.get());
            layer->remove(e.get());
        }
        return ok;
    }
    default: return false;
    }
}

namespace {

// Map frames, legends, north arrows, scale bars, scale texts, tables and
// embedded documents are drawn upright in their boxes: they cannot turn.
bool staysUpright(IMapElement* e)
{
    if (offers<IMapFrameElement>(e) || offers<IMapSurround>(e) || offers<ITableElement>(e)) return true;
    CLSID clsid{};
    // Embedded documents are told by their class id; an element that cannot give one counts as
    // able to turn.
    auto persist = kv::com::query<IPersist>(e);
    return persist && SUCCEEDED(persist->GetClassID(&clsid)) && clsid == kv::engine::CLSID_EmbeddedObjectElement;
}

}  // namespace

// Sets only the enabled state, from the number and the kinds of the selected elements.
void UpdateArrangeGraphicsUI(IGraphicsLayer* layer, kv::framework::CmdUI& ui)
{
    auto sel = kv::com::query<IElementSelection>(layer);
    const int32_t n = sel ? sel->selectedCount() : 0;
    if (n == 0) {
        ui.Enable(false);
        return;
    }
    // One fitting element is enough, so a mixed selection keeps the command enabled.
    auto any = [&](auto pred) {
        for (int32_t i = 0; i < n; ++i)
            if (pred(sel->selected(i).get())) return true;
        return false;
    };
    // The range test from ID_ALIGN_LEFT to ID_SAME_SIZE is meant for commands that need two
    // elements, so an id numbered in between falls under that rule too.
    const int id = ui.id();
    if (id == ID_ARRANGE_PROPERTIES)
        ui.Enable(any([](IMapElement* e) { return offers<ISpecifyPropertyPages>(e); }));
    else if ((id >= ID_ALIGN_LEFT && id <= ID_SAME_SIZE) || id == ID_ARRANGE_GROUP)
        ui.Enable(n >= 2);
    else if (id == ID_ARRANGE_UNGROUP)
        ui.Enable(any([](IMapElement* e) { return offers<IMapGroupElement>(e); }));
    else if (id == ID_CONVERT_TO_GRAPHICS)
        ui.Enable(any([](IMapElement* e) { return offers<IConvertToGraphics>(e); }));
    else if (id == ID_FLIP_HORIZONTAL || id == ID_FLIP_VERTICAL || id == ID_ROTATE_RIGHT || id == ID_ROTATE_LEFT)
        // Turning a selection of only upright elements would squash them.
        ui.Enable(any([](IMapElement* e) { return !staysUpright(e); }));
    else
        ui.Enable(true);
}

// Writes root, Doc, Elements and then one Element per object, the path ElementsFromClipboardXml
// follows. An element that fails to store itself may throw ComError, which CopyElementsToClipboard
// catches.
std::string ElementsToClipboardXml(IGraphicsLayer* layer)
{
    auto sel = kv::com::query<IElementSelection>(layer);
    if (!sel || sel->selectedCount() == 0) return {};
    XmlDocumentPtr doc = CreateXmlDocumentWithRoot("root");
    XmlNode elements = AppendChildElement(AppendChildElement(GetDocumentElement(doc), "Doc"), "Elements");
    int written = 0;
    for (int32_t i = 0; i < sel->selectedCount(); ++i) {
        auto e = sel->selected(i);
        // Map frames are left out, so a selection of nothing but map frames gives empty text, and
        // the copy fails.
        if (e.query<IMapFrameElement>()) continue;
        SaveObjectToXml(e, AppendChildElement(elements, "Element"), true);
        ++written;
    }
    return written ? SaveXmlDocumentToText(doc, true) : std::string();
}

// False when the elements did not get there whole: one that cannot store
// itself or would not read back, a clipboard that refused them.
bool CopyElementsToClipboard(IGraphicsLayer* layer, const QString& format)
{
    std::string xml;
    try {
        xml = ElementsToClipboardXml(layer);
    } catch (const kv::com::ComError&) {
        return false;  // an element that could not write itself
    }
    if (xml.empty()) return false;
    // A copy that would not paste every element back is no copy: Cut deletes
    // what it copied, and an element written without its class (one that
    // cannot store itself) would be lost.
    std::vector<kv::com::ComPtr<IMapElement>> back;
    const XmlDocumentPtr written = CreateXmlDocument();
    if (!LoadXmlText(written, xml)) return false;
    size_t count = 0;
    // Counts the nodes written, not the elements selected, because map frames were skipped on
    // purpose. With three nodes of which one does not read back, back holds two and the copy is
    // refused before the clipboard is touched.
    for ([[maybe_unused]] XmlNode node : GetDocumentElement(written).child("Doc").child("Elements").children("Element"))
        ++count;
    if (!ElementsFromClipboardXml(xml, back, {}, nullptr) || back.size() != count) return false;
    const QString f = format.isEmpty() ? RegisterDrawingObjectsFormat() : format;
    // Kept after the hand-over, to be compared with what the clipboard gives back.
    const QByteArray bytes = QByteArray::fromStdString(xml);
    auto* mime = new QMimeData;
    mime->setData(f, bytes);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime);  // the clipboard takes it over
    // The system's clipboard may refuse it (another program keeps the
    // selection): the copy is there only when the clipboard gives it back.
    const QMimeData* now = clipboard->mimeData();
    return now && now->data(f) == bytes;
}

QString GraphicsNotCopiedText(bool cut)
{
    return cut ? QStringLiteral("The selected graphics could not be put on the clipboard whole, so they were not cut: "
                                "they stay where they are.")
               : QStringLiteral("The selected graphics could not be put on the clipboard whole; the clipboard holds "
                                "what it held before.");
}

// Appends to pasted without clearing it, and returns true when at least one element was read.
// Unreadable nodes do not fail the call, which is why CopyElementsToClipboard compares the counts
// itself.
bool ElementsFromClipboardXml(const std::string& xml, std::vector<kv::com::ComPtr<IMapElement>>& pasted,
                              const std::vector<kv::com::ComPtr<IMapElement>>& sources, IGraphicsLayer* layer)
{
    XmlDocumentPtr doc = CreateXmlDocument();
    if (!LoadXmlText(doc, xml)) return false;
    XmlNode list = GetDocumentElement(doc).child("Doc").child("Elements");
    if (!list) return false;
    size_t n = 0;
    for (XmlNode node : list.children("Element")) {
        // Only element classes are made from the clipboard, so that pasting
        // cannot open layers or data sources; what is no readable element is
        // left out.
        kv::com::ComPtr<IMapElement> e;
        try {
            e = kv::engine::elements::loadElementNode(node);
        } catch (const std::exception&) {
            continue;
        }
        if (!e || e.query<IMapFrameElement>()) continue;
        // Without sources an element is its own source, which changes nothing in it. Otherwise
        // sources are matched by position among the elements kept, not among the nodes: if the
        // second of three nodes is unreadable, the third is paired with sources[1]. Elements past
        // the end of the list get no source.
        IMapElement* source = sources.empty() ? e.get() : (n < sources.size() ? sources[n].get() : nullptr);
        if (source) CopyElementProperties(source, e.get(), layer);
        pasted.push_back(e);
        ++n;
    }
    return n > 0;
}

bool PasteElementsFromClipboard(const QString& format, std::vector<kv::com::ComPtr<IMapElement>>& pasted,
                                const std::vector<kv::com::ComPtr<IMapElement>>& sources, IGraphicsLayer* layer)
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString f = format.isEmpty() ? RegisterDrawingObjectsFormat() : format;
    // A clipboard without this format is an ordinary case and leaves pasted untouched.
    if (!mime || !mime->hasFormat(f)) return false;
    return ElementsFromClipboardXml(mime->data(f).toStdString(), pasted, sources, layer);
}

// An empty face name or a size of 0 keeps the present one, but the four flags are always written:
// here false means off, not unchanged as a 0 does in ApplyFontToTextSymbol.
void SetTextElementFont(IMapElement* element, const ElementFontRecord& rec)
{
    auto ef = kv::com::query<IElementFont>(element);
    if (!ef) return;
    TextFont f = ef->font();
    if (!rec.faceName.empty()) f.name = rec.faceName;
    if (rec.size > 0) f.size = rec.size;
    f.weight = rec.bold ? 700 : 400;
    f.italic = rec.italic;
    f.underline = rec.underline;
    f.strikethrough = rec.strikethrough;
    ef->setFont(f);
}

void CopyElementProperties(IMapElement* source, IMapElement* target, IGraphicsLayer* layer)
{
    if (!source || !target) return;
    // Groups: member by member; the core element classes keep every setting in
    // their XML, so nothing else needs carrying over for them.
    auto sg = kv::com::query<IMapGroupElement>(source);
    auto tg = kv::com::query<IMapGroupElement>(target);
    if (sg && tg) {
        // Members are paired by index up to the shorter group; any beyond that keep what they
        // have.
        const int32_t n = std::min(sg->memberCount(), tg->memberCount());
        for (int32_t i = 0; i < n; ++i) CopyElementProperties(sg->member(i).get(), tg->member(i).get(), layer);
    }
    // A copied map frame refers to the same map.
    auto sf = kv::com::query<IMapFrameElement>(source);
    auto tf = kv::com::query<IMapFrameElement>(target);
    // Skipped when source and target are the same frame, as in a paste without sources. A paste
    // drops frames that stand alone, so from there only frames inside groups get this far.
    if (sf && tf && sf.get() != tf.get()) tf->setMap(sf->map().get());
}

// Goes down through groups at every depth and hands the same finder to each element that takes
// one. An element that is itself a link ends the descent, and one that is neither a link nor a
// group is left alone.
void LinkMapFrameElements(IMapElement* element, IUnknown* finder)
{
    if (!element) return;
    if (auto link = kv::com::query<IMapFrameLink>(element)) {
        link->setFrameFinder(finder);
        return;
    }
    auto group = kv::com::query<IMapGroupElement>(element);
    if (!group) return;
    for (int32_t i = 0; i < group->memberCount(); ++i) LinkMapFrameElements(group->member(i).get(), finder);
}
