#pragma once
// One late-bound object on the bus, described by its dispatch table: methods
// and indexed properties become methods, other properties D-Bus properties,
// the object's events signals; calls go through IDispatch::Invoke. Object
// results travel as object paths that the server exports on demand.
#include <functional>
#include <vector>

#include <QDBusVirtualObject>

#include "automation/AutomationEvents.h"
#include "automation/AutomationInterfaces.h"

namespace kv::automation {

class BusServer;

class DispatchBusObject : public QDBusVirtualObject {
public:
    // resolve gives the object at each call (none: its members fail).
    DispatchBusObject(BusServer& server, std::function<kv::com::ComPtr<IDispatch>()> resolve,
                      const kv::com::DispatchTableBase& table, QString interfaceName,
                      std::vector<const EventInfo*> events = {});

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    const QString& interfaceName() const { return interface_; }
    kv::com::ComPtr<IDispatch> object() const { return resolve_(); }
    // Extra methods of this path (registration of event callbacks); true
    // when the handler answered.
    std::function<bool(const QDBusMessage&, const QDBusConnection&)> extraMethods;
    QString extraIntrospection;
    // Whether the caller may reach this object at all (its own objects, not
    // gone with their document): an error reply when not, else an invalid
    // message.
    std::function<QDBusMessage(const QDBusMessage&)> refusal;

private:
    QDBusMessage call(const QDBusMessage& message, const kv::com::DispatchTableBase::RawMember& member,
                      const QVariantList& in);
    QDBusMessage properties(const QDBusMessage& message);
    bool isProperty(const kv::com::DispatchTableBase::RawMember& m) const;
    // Whether the call only reads (introspection, property reads, members
    // that get): those are served while a window waits for the user.
    bool onlyReads(const QDBusMessage& message) const;

    BusServer& server_;
    std::function<kv::com::ComPtr<IDispatch>()> resolve_;
    const kv::com::DispatchTableBase& table_;
    QString interface_;
    std::vector<const EventInfo*> events_;
};

// The D-Bus type of a declared VARTYPE ("" for nothing).
QString busSignatureOf(VARTYPE vt);
// The error a failed result becomes on the bus.
QString busErrorName(HRESULT hr);

}  // namespace kv::automation
