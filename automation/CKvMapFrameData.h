#pragma once
// The automation face of one map frame: units, scales, fixed extents, the
// mask and the list of fixed scales, with every index and count a client
// sends checked. It reaches its frame only while the map view still lists
// it; afterwards (or when made without a frame) its members fail with an
// error.
#include <QPointer>

#include "automation/AutomationInterfaces.h"

class CKestrava3View;
class CMapFrameData;

namespace kv::automation {

class CKvMapFrameData : public kv::com::DispatchObject<CKvMapFrameData, IMapFrameData, IBusExportable> {
public:
    CKvMapFrameData(CKestrava3View* view, CMapFrameData* frame);
    static const kv::com::DispatchTable<CKvMapFrameData>& dispatchTable();

    const kv::com::DispatchTableBase& busTable() override { return dispatchTable(); }
    QString busInterface() override;
    QString busPath() override { return QStringLiteral("/MapFrames/"); }

    CMapFrameData* frame() const { return frame_; }
    uint64_t frameSerial() const { return serial_; }

    int32_t maskPointsCount(int32_t index);
    // x and y of mask point index; false (outputs untouched) outside the list.
    bool maskPoint(int32_t index, double& x, double& y);
    double fixedScale(int32_t index);
    // The first count values of scales (count 0 or less empties the list);
    // a count beyond the values sent is refused.
    void setFixedScales(int32_t count, const std::vector<double>& scales);
    int32_t displayUnit();

private:
    CMapFrameData& bound() const;

    QPointer<CKestrava3View> view_;
    CMapFrameData* frame_;
    // The frame's serial: another frame made where this one was is not it.
    uint64_t serial_;
};

}  // namespace kv::automation
