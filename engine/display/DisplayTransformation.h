#pragma once
// The display transformation: centre, map units per pixel and rotation fitted
// to a device frame. A requested extent is kept so that a frame resize keeps
// the same part of the map in view.
#include <vector>

#include "engine/display/IDisplayTransformation.h"
#include "engine/persist/ObjectCopy.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComObject.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Persist.h"

namespace kv::engine {

class DisplayTransformation
    : public kv::com::ComObject<IDisplayTransformation, IReferenceScale, IPersist, IPersistXML, IObjectCopy,
                                IConnectionPointContainer> {
public:
    DisplayTransformation() = default;
    ~DisplayTransformation() override { events_->clear(); }

    QRect deviceFrame() override { return frame_; }
    void setDeviceFrame(const QRect& frame) override;
    kv::com::ComPtr<IEnvelope> visibleExtent() override;
    WKSEnvelope visibleBounds() override;
    void setVisibleExtent(IEnvelope* extent) override;
    void setVisibleBounds(const WKSEnvelope& extent) override;
    double scaleRatio() override;
    void setScaleRatio(double ratio) override;
    double extraReal() override { return extraReal_; }
    void setExtraReal(double v) override { extraReal_ = v; }
    int32_t extraInt() override { return extraInt_; }
    void setExtraInt(int32_t v) override { extraInt_ = v; }
    kv::com::ComPtr<ISpatialReference> spatialReference() override { return sr_; }
    void setSpatialReference(ISpatialReference* sr) override;
    double resolution() override { return dpi_; }
    void setResolution(double dpi) override;
    kv::com::ComPtr<IPoint> toMapPoint(int32_t x, int32_t y) override;
    WKSPoint deviceToMap(double x, double y) override;
    QPointF mapToDevice(double x, double y) override;
    WKSPoint centre() override { return {cx_, cy_}; }
    void setCentre(double x, double y) override;
    double rotation() override { return rotation_; }
    void setRotation(double degrees) override;
    QTransform mapToDeviceTransform() override;
    double mapUnitsPerPixel() override { return upp_; }
    double metresPerMapUnit() override { return metresPerUnit_; }

    double referenceScale() override { return referenceScale_; }
    void setReferenceScale(double ratio) override;

    HRESULT GetClassID(CLSID* out) override;
    HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
    void Load(pugi::xml_node element) override;
    void Save(pugi::xml_node element) override;
    kv::com::ComPtr<IUnknown> Copy() override;

    // IConnectionPointContainer: ITransformationEvents.
    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override;
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

private:
    void fit(const WKSEnvelope& e);
    void changed(bool sizeChanged);

    QRect frame_;
    double cx_ = 0, cy_ = 0;
    double upp_ = 1;  // map units per pixel
    double rotation_ = 0;
    double dpi_ = 96;
    double metresPerUnit_ = 1;
    double referenceScale_ = 0;
    double extraReal_ = 0;
    int32_t extraInt_ = 0;
    WKSEnvelope requested_;
    kv::com::ComPtr<ISpatialReference> sr_;
    kv::com::ComPtr<kv::com::ConnectionPoint<ITransformationEvents>> events_ =
        kv::com::make<kv::com::ConnectionPoint<ITransformationEvents>>();
    bool dirty_ = false;
};

// Metres per unit of a spatial reference: its linear unit, or the length of a
// degree on the equator of a geographic system; 1 for none.
double metresPerUnitOf(ISpatialReference* sr);

}  // namespace kv::engine
