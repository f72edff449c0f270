// The map frame's XML element: attributes, then "Map", "LabelPlacer",
// "Transformation", units, "Bookmarks" and "MapDisplayProp".
#include <cstdlib>

#include "common/persist/ObjectXml.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "engine/geometry/GeometryClassIds.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/com/NumberChars.h"

using kv::com::ComPtr;

namespace {

// Appends a new element on each call, so repeated calls with one name build a list, as for
// MaskPointCount. The text is skipped when no element could be made.
void appendText(XmlNode parent, const char* name, const std::string& text)
{
    XmlNode e = AppendChildElement(parent, name);
    if (e) SetXmlNodeText(e, text);
}

// Null when the parent or the child is missing, or when the loaded object does not answer I, so a
// caller cannot tell these cases apart.
template <class I>
ComPtr<I> loadChild(XmlNode parent, const char* name)
{
    XmlNode e = parent ? parent.child(name) : XmlNode();
    if (!e) return {};
    return kv::com::query<I>(LoadObjectFromXmlStrict(e).get());
}

// Units are plain decimal text: leading digits only, as the C library reads them.
int32_t unitText(XmlNode parent, const char* name)
{
    // A missing element gives 0, the same as a stored 0.
    XmlNode e = parent.child(name);
    if (!e) return 0;
    return kv::com::leadingIntFromChars(GetXmlNodeTextString(e));
}

}  // namespace

// Accepts two forms: an element with clsid goes through the general object loader, one with only
// bounds is loaded into a new Envelope. Anything else gives null. The reason is filled only when
// loading the bounds-only form throws; the clsid form runs outside the try, so an exception from
// it passes to the caller.
kv::com::ComPtr<IEnvelope> LoadEnvelopeElement(XmlNode element, QString* reason)
{
    if (!element) return {};
    if (element.attribute("clsid")) return kv::com::query<IEnvelope>(LoadObjectFromXmlStrict(element).get());
    // Files written before envelopes stored themselves hold only the bounds.
    if (!element.attribute("xmin")) return {};
    auto envelope = kv::com::tryCreateInstance<IEnvelope>(kv::engine::clsid::Envelope);
    auto persist = envelope ? QueryPersistXml(envelope.get()) : kv::com::ComPtr<IPersistXML>();
    if (!persist) return {};
    try {
        persist->Load(element);
    } catch (const kv::com::ComError& e) {
        if (reason) *reason = QString::fromStdString(e.text());
        return {};
    }
    return envelope;
}

// Tells the document only when a reason came back; an element that is absent or holds no envelope
// gives null without a message.
kv::com::ComPtr<IEnvelope> LoadEnvelopeElement(XmlNode element, CKestrava3Doc* doc, const QString& what)
{
    QString reason;
    auto envelope = LoadEnvelopeElement(element, &reason);
    if (!reason.isEmpty() && doc)
        doc->noteLoadProblem(QStringLiteral("%1 cannot be read and was left out: %2").arg(what, reason));
    return envelope;
}

// Points are written as one flat list and the counts split it into rings by order: counts 4 and 3
// make points 0 to 3 the first ring and 4 to 6 the second. ReadMaskXml relies on both orders.
void WriteMaskXml(XmlNode prop, bool mask, const std::vector<MaskPoint>& points, const std::vector<int32_t>& counts,
                  double fixedScale, IEnvelope* fixedEnvelope, IEnvelope* definedFull)
{
    appendText(prop, "Mask", BoolToText(mask));
    for (const MaskPoint& p : points) {
        XmlNode e = AppendChildElement(prop, "MaskPoint");
        SetXmlAttribute(e, "x", StoredDoubleToText(p.x, "A point of the map's mask"));
        SetXmlAttribute(e, "y", StoredDoubleToText(p.y, "A point of the map's mask"));
    }
    for (int32_t c : counts) appendText(prop, "MaskPointCount", IntToText(c));
    appendText(prop, "FixedScale", StoredDoubleToText(fixedScale, "The map's fixed scale"));
    // The element is appended for a null envelope too; when reading, an element with neither clsid
    // nor xmin counts as no envelope.
    SaveObjectToXml(fixedEnvelope, AppendChildElement(prop, "FixedEnvelope"));
    SaveObjectToXml(definedFull, AppendChildElement(prop, "DefineFull"));
}

// Sets every mask, scale and extent field even when prop is null, so nothing of the frame's
// earlier state survives a load.
void ReadMaskXml(XmlNode prop, CMapFrameData& f)
{
    f.Mask = prop ? TextToBool(GetXmlNodeTextString(prop.child("Mask")), false) : false;
    f.MaskPoints.clear();
    f.MaskPointCounts.clear();
    if (prop) {
        for (XmlNode e = prop.child("MaskPoint"); e; e = e.next_sibling("MaskPoint"))
            f.MaskPoints.push_back({TextToDouble(GetXmlAttributeText(e, "x"), 0.0),
                                    TextToDouble(GetXmlAttributeText(e, "y"), 0.0)});
        // Only positive counts are added, because a negative one cast to size_t would become huge.
        // With 7 points, counts 4 and 3 match, while 4 and 4 give 8 and drop the mask. Points
        // without any counts are accepted.
        size_t total = 0;
        for (XmlNode e = prop.child("MaskPointCount"); e; e = e.next_sibling("MaskPointCount")) {
            const int32_t n = TextToInt(GetXmlNodeTextString(e), 0);
            f.MaskPointCounts.push_back(n);
            total += n > 0 ? static_cast<size_t>(n) : 0;
        }
        // Rings that claim more points than stored (or a negative count) would
        // send the mask drawing past its points: such a mask is dropped.
        bool bad = total != f.MaskPoints.size() && !f.MaskPointCounts.empty();
        // The sum alone misses negative counts: 5 and -1 with 5 points total 5, so each count is
        // checked as well.
        for (int32_t n : f.MaskPointCounts) bad = bad || n < 0;
        if (bad) {
            if (f.OwnerView && f.OwnerView->document())
                f.OwnerView->document()->noteLoadProblem(QStringLiteral(
                    "The clipping mask of a map frame does not match its point counts; the mask was left out."));
            // The flag and both lists are cleared together, so the flag is never left on for a
            // mask that was dropped.
            f.Mask = false;
            f.MaskPoints.clear();
            f.MaskPointCounts.clear();
        }
    }
    f.FixedScale = prop ? TextToDouble(GetXmlNodeTextString(prop.child("FixedScale")), 0.0) : 0.0;
    // Without a view or document the values are corrected just the same, only no problem is noted.
    CKestrava3Doc* doc = f.OwnerView ? f.OwnerView->document() : nullptr;
    if (!CMapFrameData::IsFixedScaleValue(f.FixedScale)) {
        if (doc)
            doc->noteLoadProblem(QStringLiteral("A map frame kept the fixed scale %1, which is no scale; the map zooms freely.")
                                     .arg(QString::fromStdString(DoubleToText(f.FixedScale))));
        f.FixedScale = 0;
    }
    // An extent that is absent stays null, and for the bounds-only form a failed load does too, so
    // the rest of the frame is still read.
    f.FixedEnvelope = prop ? LoadEnvelopeElement(prop.child("FixedEnvelope"), doc,
                                                 QStringLiteral("The fixed extent of a map frame"))
                           : nullptr;
    f.UserDefinedFullExtent =
        prop ? LoadEnvelopeElement(prop.child("DefineFull"), doc, QStringLiteral("The full extent of a map frame"))
             : nullptr;
}

// The name is read first because the extent's problem text quotes it. A bookmark is returned even
// when its extent is null, so code using the extent must allow for that.
std::unique_ptr<CBookmark> LoadBookmarkElement(XmlNode element, CKestrava3Doc* doc)
{
    const QString name = QString::fromStdString(GetXmlNodeTextString(element.child("Name")));
    return std::make_unique<CBookmark>(
        name, LoadEnvelopeElement(element.child("Extent"), doc, QStringLiteral("The extent of the bookmark \"%1\"").arg(name)));
}

// Returns 1 when the frame was written or read, and 0 for a null element or, when loading, one
// without a Map child. A Map child that yields no map throws instead.
int CMapFrameData::SerializeXml(XmlNode element, bool loading)
{
    if (!element) return 0;
    if (!loading) {
        SetXmlAttribute(element, "BkColor", ColorToText(BkColor));
        SetXmlAttribute(element, "ROP2", IntToText(ROP2));
        if (XmlNode map = AppendChildElement(element, "Map")) {
            SaveObjectToXml(Map, map);
            SetXmlAttribute(map, "MapID", IntToText(MapID, 16));
        }
        SaveObjectToXml(LabelPlacer, AppendChildElement(element, "LabelPlacer"));
        SaveObjectToXml(DisplayTransformation, AppendChildElement(element, "Transformation"));
        appendText(element, "MapUnit", IntToText(MapUnit));
        appendText(element, "DisplayUnit", IntToText(DisplayUnit));
        appendText(element, "ReferenceScale", StoredDoubleToText(ReferenceScale, "The reference scale of a map frame"));
        XmlNode marks = AppendChildElement(element, "Bookmarks");
        for (const auto& b : Bookmarks) {
            XmlNode e = AppendChildElement(marks, "Bookmark");
            appendText(e, "Name", b->name.toStdString());
            SaveObjectToXml(b->extent, AppendChildElement(e, "Extent"));
        }
        XmlNode prop = AppendChildElement(element, "MapDisplayProp");
        WriteMaskXml(prop, Mask, MaskPoints, MaskPointCounts, FixedScale, FixedEnvelope.get(),
                     UserDefinedFullExtent.get());
        return 1;
    }
    // A missing colour attribute gives white. These two fields are already replaced when a missing
    // Map child ends the load below.
    BkColor = TextToColor(GetXmlAttributeText(element, "BkColor"), 0xFFFFFF);
    ROP2 = TextToInt(GetXmlAttributeText(element, "ROP2"), 0);
    XmlNode mapElement = element.child("Map");
    if (!mapElement) return 0;
    MapID = TextToInt(GetXmlAttributeText(mapElement, "MapID"), 0);
    // The sinks are disconnected while the frame still holds its old map; once Map is assigned,
    // that object can no longer be reached through it.
    DisconnectMapEvents();
    DisconnectLayerSinks();
    Map = kv::com::query<IMap>(LoadObjectFromXmlStrict(mapElement).get());
    // Stops the load before ConnectAllEvents could run with a null map. The label placer and the
    // transformation have no such check and may be null afterwards.
    if (!Map) throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid, "<Map> of a map frame holds no map.");
    LabelPlacer = loadChild<ILabelPlacer>(element, "LabelPlacer");
    DisplayTransformation = loadChild<IDisplayTransformation>(element, "Transformation");
    // Connecting waits until the map, label placer and transformation have all been replaced, so
    // it works on the loaded objects.
    ConnectAllEvents();
    ConnectEvents(0);
    // Loading appends to the list, so the old bookmarks must go first or a second load would keep
    // both sets.
    DeleteBookmarks();
    MapUnit = unitText(element, "MapUnit");
    DisplayUnit = unitText(element, "DisplayUnit");
    ReferenceScale = TextToDouble(GetXmlNodeTextString(element.child("ReferenceScale")), 0.0);
    if (XmlNode marks = element.child("Bookmarks"))
        for (XmlNode e = marks.child("Bookmark"); e; e = e.next_sibling("Bookmark"))
            Bookmarks.push_back(LoadBookmarkElement(e, OwnerView ? OwnerView->document() : nullptr));
    // Called even without a MapDisplayProp element, since the null node is what resets the mask,
    // fixed scale and extents.
    ReadMaskXml(element.child("MapDisplayProp"), *this);
    return 1;
}
