#pragma once
// The automation face of the map view: map view or page shown, the map
// scale, refreshing, zooming to the full extent, the selection, copying,
// exporting and printing, the hosted map control's own properties, the
// identify message of plug-ins; its list of map frames (count, maps, frame
// objects, the active frame, adding and removing frames) and the map view's
// events. Bound to the view while it lives; afterwards its members fail with
// an error.
#include <map>

#include <QPointer>

#include "automation/AutomationInterfaces.h"
#include "automation/CKvMapFrameData.h"
#include "automation/EventPoint.h"

class CKestrava3View;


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
    CKestrava3View* view() const;

    int32_t mapFrameCount();
    // The frame's object, made on first request and kept while the frame is
    // listed; -99 is the active frame; none outside the list.
    kv::com::ComPtr<CKvMapFrameData> mapFrameData(int32_t index);

    // A positive scale the map can be drawn at (1e-10 to 1) is taken;
    // another is refused saying the range. 0 or less leaves the scale and,
    // while the page is shown, brings the page's map frame up to date.
    void setMapScale(double scale);
    // Bits 4 to 7 of mode refresh the attribute views and do not redraw the
    // map; without them the map is redrawn.
    void refresh(int32_t mode);
    // The identify message of plug-ins shows a feature in the identify pane: the last of the
    // count objects sent decides the layer (a null or non-feature layer
    // clears it). A count beyond what was sent is refused.
    void sysMessage(uint32_t messageId, const kv::com::Variant& objects, uint32_t count, const kv::com::Variant& param);

protected:
    void* queryExtra(REFIID riid) override;

private:
    CKestrava3View& bound() const;

    QPointer<CKestrava3View> view_;
    // The kind of the client's print job: the page (true) or the map view,
    // as the last StartPrint asked.
    bool printLayout_ = false;
    // By the frames' serials, which no later frame takes.
    std::map<uint64_t, kv::com::ComPtr<CKvMapFrameData>> frames_;
    EventPoint<_IDualMapViewEvents> events_;
};

}  // namespace kv::automation
