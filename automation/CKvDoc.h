#pragma once
// The automation face of the program's document: its title, path and saving,
// the units and reference scale of the active map frame, the editing state,
// adding layers, and the document's events. Made by the automation server for the open
// document; an object that is not bound to a document fails every member
// with an error rather than reach a document that is not there.
#include <QPointer>

#include "automation/AutomationInterfaces.h"
#include "automation/EventPoint.h"

#include "document/CKestrava3Doc.h"

namespace kv::automation {

class CKvDoc : public kv::com::DispatchObject<CKvDoc, IDualDocument2, IConnectionPointContainer, IBusExportable> {
public:
    CKvDoc(CKestrava3Doc* doc, IDispatch* parent);
    static const kv::com::DispatchTable<CKvDoc>& dispatchTable();

    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override { return EventPoint<_IDualDocumentEvents>::enumerate(ppEnum); }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override { return events_.find(riid, ppCP); }
    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/Document"); }

    kv::com::ConnectionPoint<_IDualDocumentEvents>& events() { return *events_; }
    CKestrava3Doc* document() const { return doc_.data(); }
    // The document dropped its object: members fail from now on.
    void unbind() { doc_.clear(); }

    QString title();
    void save();
    void saveAs(const QString& path);
    void markModified(bool modified);
    bool isEditing();
    // Adds a layer to the active map (into the group layer when one is
    // given), in drawing order; a layer already in a map is refused.
    void addLayer(IUnknown* layer, IUnknown* group);

private:
    CKestrava3Doc& bound() const;

    QPointer<CKestrava3Doc> doc_;
    kv::com::ComPtr<IDispatch> parent_;
    EventPoint<_IDualDocumentEvents> events_;
};

}  // namespace kv::automation
