#pragma once
// The application's automation face: the document and map view objects,
// opening a document, whether the main window is visible, and the
// BeforeExit event. Reaches the running application at each call; without
// one (or without its window) its members answer empty or fail with an error.
#include "automation/AutomationInterfaces.h"
#include "automation/EventPoint.h"

namespace kv::automation {

class AutomationObjects;

class ApplicationObject
    : public kv::com::DispatchObject<ApplicationObject, IDualApplicationDispatch, IConnectionPointContainer,
                                     IBusExportable> {
public:
    explicit ApplicationObject(AutomationObjects* objects) : objects_(objects) {}
    static const kv::com::DispatchTable<ApplicationObject>& dispatchTable();

    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override { return EventPoint<_IDualApplicationEvents>::enumerate(ppEnum); }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override { return events_.find(riid, ppCP); }
    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/Application"); }

    kv::com::ConnectionPoint<_IDualApplicationEvents>& events() { return *events_; }
    // The program is going away: members fail from now on.
    void detach() { objects_ = nullptr; }

    // Fires BeforeExit to every sink in connection order with one Cancel
    // they all see; true when the last value is not zero.
    bool fireBeforeExit();

private:
    AutomationObjects& objects() const;

    AutomationObjects* objects_;
    EventPoint<_IDualApplicationEvents> events_;
};

}  // namespace kv::automation
