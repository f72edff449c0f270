#include "automation/CKvDoc.h"

#include <QDir>
#include <QFileInfo>

#include "automation/ClientPaths.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/com/ComError.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::DispatchArgs;
using kv::com::Variant;

CKvDoc::CKvDoc(CKestrava3Doc* doc, IDispatch* parent)
    : doc_(doc), parent_(parent)
{
}

QString CKvDoc::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("Document"); }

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
    const QString target = checkedWritablePath(path);
    if (!doc.OnSaveDocument(target))
        throw ComError(E_FAIL, IDualDocument::iid, "The document could not be saved to \"" + target.toStdString() + "\".");
    // Only a written file becomes the document's; scripted saves stay out of
    // the recent-file list.
    doc.SetPathName(target, false);
}

void CKvDoc::setModified(bool modified) { bound().SetModifiedFlag(modified); }

bool CKvDoc::isEditing()
{
    CKestrava3View* view = bound().mapView();
    if (!view || view->frameCount() == 0) return false;
    const int active = view->activeIndex();
    if (active < 0 || active >= view->frameCount()) return false;
    CMapFrameData* frame = view->GetMapFrame(active);
    return frame && frame->IsEditing;
}

const kv::com::DispatchTable<CKvDoc>& CKvDoc::dispatchTable()
{
    using Self = CKvDoc;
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
         [](Self& s, DispatchArgs& a) { s.setModified(lowWordTrue(a[0])); return Variant(); }, VT_EMPTY},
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
         [](Self& s, DispatchArgs&) { return Variant(s.bound().GetEditTaskControl()); }, VT_DISPATCH},
        {"DocumentPathName", 11, DISPATCH_PROPERTYGET, {},
         [](Self& s, DispatchArgs&) { return Variant(s.bound().GetDocumentPathName().toStdString()); }, VT_BSTR},
    };
    return table;
}

}  // namespace kv::automation
