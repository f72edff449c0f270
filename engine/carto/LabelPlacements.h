#pragma once
// Placement objects of labels, one per geometry kind: where a label goes
// around a point, along a line, inside an area.
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/ILabels.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::engine {

// Shared by the three: the class id and the XML element's version.
template <const CLSID& Clsid, class Iface>
class LabelPlacementBase : public kv::com::ComObject<Iface, IPersist, IPersistXML> {
public:
    HRESULT GetClassID(CLSID* out) override
    {
        if (!out) return E_POINTER;
        *out = Clsid;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_OK; }
};

// A placement with a position (0..Last) and an offset in points; values out
// of range raise E_INVALIDARG (and fail a load).
template <const CLSID& Clsid, class Iface, int32_t Last>
class PositionedPlacement : public LabelPlacementBase<Clsid, Iface> {
public:
    explicit PositionedPlacement(int32_t position, double offset) : position_(position), offset_(offset) {}
    int32_t position() override { return position_; }
    void setPosition(int32_t position) override;
    double offset() override { return offset_; }
    void setOffset(double points) override;
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

protected:
    int32_t position_;
    double offset_;
};

class PointLabelPlacement
    : public PositionedPlacement<CLSID_PointLabelPlacement, IPointLabelPlacement, kPointLabelBottomRight> {
public:
    PointLabelPlacement() : PositionedPlacement(kPointLabelTopRight, 2) {}
};

class LineLabelPlacement : public PositionedPlacement<CLSID_LineLabelPlacement, ILineLabelPlacement, kLineLabelBelow> {
public:
    LineLabelPlacement() : PositionedPlacement(kLineLabelAbove, 1) {}
    bool alongLine() override { return along_; }
    void setAlongLine(bool on) override { along_ = on; }
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    bool along_ = true;
};

class PolygonLabelPlacement : public LabelPlacementBase<CLSID_PolygonLabelPlacement, IPolygonLabelPlacement> {
public:
    bool alwaysInside() override { return inside_; }
    void setAlwaysInside(bool on) override { inside_ = on; }
    void Load(pugi::xml_node e) override;
    void Save(pugi::xml_node e) override;

private:
    bool inside_ = false;
};

// A new placement object for a geometry kind (1 point, 2 line, 3 polygon);
// none for any other kind.
kv::com::ComPtr<IUnknown> makeLabelPlacement(int32_t geometryKind);

}  // namespace kv::engine
