/*
 * Lets automation clients save, query and change the open document. A call enters through the
 * dispatch table, whose entries convert the arguments and then use either a method here or the
 * document directly. Every member but Parent reaches the document through bound(), so once there
 * is none those calls fail with an error while Parent still answers. Failures are raised as
 * ComError with a text meant for the client, since a bool result from the document would otherwise
 * be lost.
 */
#include "automation/CKvDoc.h"

#include <QDir>
#include <QFileInfo>

#include "automation/ClientPaths.h"
#include "automation/ObjectFaces.h"
#include "common/layers/LayerFunctions.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/com/ComError.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::ComPtr;
using kv::com::DispatchArgs;
using kv::com::Variant;

namespace {
// An object argument: none for an empty or null value.
ComPtr<IUnknown> objectArgument(const Variant& value)
{
    // An argument may arrive by reference, so emptiness is tested on the value it refers to and
    // not on the reference itself.
    const Variant v = value.dereferenced();
    if (v.isEmpty() || v.isNull()) return {};
    return v.unknownValue();
}
}  // namespace

CKvDoc::CKvDoc(CKestrava3Doc* doc, IDispatch* parent)
    : doc_(doc), parent_(parent)
{
}

QString CKvDoc::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Document"); }

// Raises an error instead of returning a null pointer, so callers can use the reference without a
// test of their own. Call it before any other work that needs the document.
CKestrava3Doc& CKvDoc::bound() const
{
    if (!doc_) throw ComError(E_UNEXPECTED, IDualDocument::iid, "This document object belongs to no open document.");
    return *doc_;
}

QString CKvDoc::title() { return bound().GetTitle(); }

void CKvDoc::save()
{
    CKestrava3Doc& doc = bound();
    // Without a path the framework would ask for a name in a dialog nobody
    // at the other end of the bus can answer.
    if (doc.GetPathName().isEmpty())
        throw ComError(E_FAIL, IDualDocument::iid, "The document has no file yet: save it with SaveAs and a path.");
    if (!doc.OnSaveDocument(doc.GetPathName()))
        throw ComError(E_FAIL, IDualDocument::iid,
                       "The document could not be saved to \"" + doc.GetPathName().toStdString() + "\".");
}

void CKvDoc::saveAs(const QString& path)
{
    CKestrava3Doc& doc = bound();
    // The path returned by the check, not the one passed in, is both the file written and the name
    // in the error text.
    const QString target = checkedWritablePath(path);
    // Only a written file becomes the document's; scripted saves stay out of
    // the recent-file list.
    if (!doc.SaveDocumentTo(target, false))
        throw ComError(E_FAIL, IDualDocument::iid, "The document could not be saved to \"" + echoedText(target).toStdString() + "\".");
}

void CKvDoc::markModified(bool modified) { bound().SetModifiedFlag(modified); }

// All checks come before the single change at the end, so a refused call leaves the maps as they
// were. A null group means the top level of the active map.
void CKvDoc::addLayer(IUnknown* layerObject, IUnknown* groupObject)
{
    CKestrava3Doc& doc = bound();
    if (!layerObject) throw ComError(E_INVALIDARG, IDualDocument2::iid, "AddLayer was given no layer: nothing was added.");
    // A bus client may hand in a face instead of the layer itself; the engine object behind it is
    // the one to query and to add.
    ComPtr<IMapLayer> layer = engineObjectOf(layerObject).query<IMapLayer>();
    if (!layer) throw ComError(E_INVALIDARG, IDualDocument2::iid, "AddLayer was given an object that is no layer.");
    // A missing view leaves map null and ends in the error below, which is why the later loop can
    // use view without testing it again.
    CKestrava3View* view = doc.mapView();
    ComPtr<IMap> map = view ? view->GetActiveMap() : ComPtr<IMap>();
    if (!map) throw ComError(E_UNEXPECTED, IDualDocument2::iid, "The document has no active map to add the layer to.");
    ComPtr<ILayerGroup> into;
    if (groupObject) {
        // Only a group layer of the active map takes it.
        ComPtr<IUnknown> group = engineObjectOf(groupObject);
        // Both interfaces are required: the map itself is queried for ILayerGroup further down, so
        // that interface alone does not make an object a group layer.
        into = group.query<IMapLayer>() ? group.query<ILayerGroup>() : ComPtr<ILayerGroup>();
        if (!into || !FindLayerParent(map.get(), group.query<IMapLayer>().get(), true))
            throw ComError(E_INVALIDARG, IDualDocument2::iid, "AddLayer was given a group that is no group layer of the active map.");
    } else {
        into = map.query<ILayerGroup>();
    }
    // A layer shown twice would be drawn and edited twice.
    for (int i = 0; i < view->frameCount(); ++i)
        if (FindLayerParent(view->GetMapFrameMap(i).get(), layer.get(), true))
            throw ComError(E_INVALIDARG, IDualDocument2::iid, "The layer \"" + layer->name() + "\" is in a map already.");
    AddLayerToMap(layer.get(), into.get());
}

bool CKvDoc::isEditing()
{
    CKestrava3View* view = bound().mapView();
    if (!view || view->frameCount() == 0) return false;
    // The index is checked against the frame count before use: with two frames, only 0 and 1 pass,
    // and -1 or 2 answers false. A missing view, frame or frame data also means not editing, but a
    // missing document is an error.
    const int active = view->activeIndex();
    if (active < 0 || active >= view->frameCount()) return false;
    CMapFrameData* frame = view->GetMapFrame(active);
    return frame && frame->IsEditing;
}

const kv::com::DispatchTable<CKvDoc>& CKvDoc::dispatchTable()
{
    using Self = CKvDoc;
    // A readable and writable property has two entries with the same id, told apart by the get or
    // put flag: MapUnit is 6 in both. Keep the pair's ids equal when changing one.
    static const kv::com::DispatchTable<CKvDoc> table{
        {"Parent", 1, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(s.parent_); }, VT_DISPATCH},
        {"Title", 2, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(s.title().toStdString()); }, VT_BSTR},
        {"Save", 3, DISPATCH_METHOD, {},
         [](Self& s, DispatchArgs&) { s.save(); return Variant(); }, VT_EMPTY},
        {"SaveAs", 4, DISPATCH_METHOD, {VT_BSTR},
         [](Self& s, DispatchArgs& a) { s.saveAs(QString::fromStdString(a[0].stringValue())); return Variant(); },
         VT_EMPTY},
        {"SetModified", 5, DISPATCH_METHOD, {VT_VARIANT},
         [](Self& s, DispatchArgs& a) { s.markModified(flagArgument(a, 0)); return Variant(); }, VT_EMPTY},
        {"MapUnit", 6, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.bound().GetActiveMapUnit())); }, VT_I4},
        {"MapUnit", 6, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Self& s, DispatchArgs& a) { s.bound().SetActiveMapUnit(a[0].toInt32()); return Variant(); }, VT_EMPTY},
        {"DisplayUnit", 7, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(int(s.bound().GetActiveDisplayUnit())); }, VT_I4},
        {"DisplayUnit", 7, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Self& s, DispatchArgs& a) { s.bound().SetActiveDisplayUnit(a[0].toInt32()); return Variant(); },
         VT_EMPTY},
        {"ReferenceScale", 8, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(s.bound().GetActiveReferenceScale()); }, VT_R8},
        {"ReferenceScale", 8, DISPATCH_PROPERTYPUT, {VT_R8},
         [](Self& s, DispatchArgs& a) { s.bound().SetActiveReferenceScale(a[0].toDouble()); return Variant(); },
         VT_EMPTY},
        {"IsEditing", 9, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(s.isEditing()); }, VT_BOOL},
        {"EditTaskControl", 10, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(faceOf(s.bound().GetEditTaskControl().get())); }, VT_DISPATCH},
        {"DocumentPathName", 11, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(s.bound().GetDocumentPathName().toStdString()); }, VT_BSTR},
        {"AddLayer", 0x60030000, DISPATCH_METHOD, {VT_DISPATCH, VT_DISPATCH},
         [](Self& s, DispatchArgs& a) {
             // The temporary smart pointers live until the whole call expression ends, so the raw
             // pointers stay valid inside addLayer. An empty first argument is refused there, an
             // empty second one selects the map itself.
             s.addLayer(objectArgument(a[0]).get(), objectArgument(a[1]).get());
             return Variant();
         },
         VT_EMPTY},
    };
    return table;
}

}  // namespace kv::automation
