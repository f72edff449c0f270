#pragma once
// The automation face of the map view: its list of map frames (count, maps,
// frame objects, the active index) and the map view's events. Bound to the
// view while it lives; afterwards its members fail with an error.
#include <map>

#include <QPointer>

#include "automation/AutomationInterfaces.h"
#include "automation/CKvMapFrameData.h"
#include "automation/EventPoint.h"

#include "document/CKestrava3View.h"

namespace kv::automation {

class CKvMap : public kv::com::DispatchObject<CKvMap, IDualMapView, IConnectionPointContainer, IBusExportable> {
public:
    explicit CKvMap(CKestrava3View* view);
    static const kv::com::DispatchTable<CKvMap>& dispatchTable();

    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override { return EventPoint<_IDualMapViewEvents>::enumerate(ppEnum); }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override { return events_.find(riid, ppCP); }
    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/MapView"); }

    kv::com::ConnectionPoint<_IDualMapViewEvents>& events() { return *events_; }
    CKestrava3View* view() const { return view_.data(); }

    int32_t mapFrameCount();
    // The frame's object, made on first request and kept while the frame is
    // listed; -99 is the active frame; none outside the list.
    kv::com::ComPtr<CKvMapFrameData> mapFrameData(int32_t index);

protected:
    void* queryExtra(REFIID riid) override;

private:
    CKestrava3View& bound() const;

    QPointer<CKestrava3View> view_;
    std::map<CMapFrameData*, kv::com::ComPtr<CKvMapFrameData>> frames_;
    EventPoint<_IDualMapViewEvents> events_;
};

}  // namespace kv::automation
