#pragma once
// The application's automation face: itself, its name and window caption,
// the document and map view objects, the status bar, legend, layout and
// default graphics style objects, new and opened documents, saving, exit
// (with the BeforeExit event), exporting and printing, and the making of
// label placers and system commands for clients. Reaches the running
// application at each call; without one (or without its window) its members
// answer empty or fail with an error.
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

    // Saves the current document when it is modified: to its path, or an
    // error when it has none or the save failed (the document then stays
    // modified, so that closing still asks). An unmodified document is left.
    void saveDocument();

private:
    AutomationObjects& objects() const;

    AutomationObjects* objects_;
    EventPoint<_IDualApplicationEvents> events_;
};

}  // namespace kv::automation
