#pragma once
// Map <-> device maths of a display: a device frame in pixels, a visible map
// extent fitted to the frame's aspect, a resolution and a rotation.
//
// The scale is a ratio: device metres per map unit, where a map unit counts in
// metres when the spatial reference says so (1 / denominator on a metre map,
// 0.001 = 100 % on a millimetre page without a spatial reference).
#include <cstdint>

#include <QPointF>
#include <QRect>
#include <QTransform>

#include "engine/geometry/IGeometry.h"
#include "engine/geometry/ISpatialReference.h"
#include "platform/com/ComPtr.h"

struct IDisplayTransformation : IUnknown {
    static constexpr IID iid = kv::com::guid("{40297531-B0B7-4498-9EB7-4A6A7A0B5B4D}");
    using Base = IUnknown;

    // Device frame (left, top, right, bottom) in pixels, right/bottom exclusive.
    virtual QRect deviceFrame() = 0;
    virtual void setDeviceFrame(const QRect& frame) = 0;
    // A new envelope of what the frame shows (the fitted extent, not the one put).
    virtual kv::com::ComPtr<IEnvelope> visibleExtent() = 0;
    virtual WKSEnvelope visibleBounds() = 0;
    // Fits the extent into the frame, keeping its centre; E_INVALIDARG when empty.
    virtual void setVisibleExtent(IEnvelope* extent) = 0;
    virtual void setVisibleBounds(const WKSEnvelope& extent) = 0;
    // The scale ratio (see above); putting one keeps the centre.
    virtual double scaleRatio() = 0;
    virtual void setScaleRatio(double ratio) = 0;
    // Settings copied with the transformation whose meaning the caller gives.
    virtual double extraReal() = 0;
    virtual void setExtraReal(double v) = 0;
    virtual int32_t extraInt() = 0;
    virtual void setExtraInt(int32_t v) = 0;
    // Layers in another system are projected into this one while drawing;
    // none is allowed.
    virtual kv::com::ComPtr<ISpatialReference> spatialReference() = 0;
    virtual void setSpatialReference(ISpatialReference* sr) = 0;
    // Dots per inch of the device.
    virtual double resolution() = 0;
    virtual void setResolution(double dpi) = 0;
    virtual kv::com::ComPtr<IPoint> toMapPoint(int32_t x, int32_t y) = 0;
    virtual WKSPoint deviceToMap(double x, double y) = 0;
    virtual QPointF mapToDevice(double x, double y) = 0;
    virtual WKSPoint centre() = 0;
    virtual void setCentre(double x, double y) = 0;
    // Degrees counter-clockwise about the centre.
    virtual double rotation() = 0;
    virtual void setRotation(double degrees) = 0;
    // The map -> device transform for bulk drawing.
    virtual QTransform mapToDeviceTransform() = 0;
    // Map units per device pixel.
    virtual double mapUnitsPerPixel() = 0;
    // Metres per map unit used by the scale (1 without a spatial reference).
    virtual double metresPerMapUnit() = 0;
};

// Symbols drawn at a reference scale grow and shrink with the map scale.
struct IReferenceScale : IUnknown {
    static constexpr IID iid = kv::com::guid("{600DAB16-5F69-427A-BF8A-CB97833408E8}");
    using Base = IUnknown;

    // A ratio like the scale; 0 = none.
    virtual double referenceScale() = 0;
    virtual void setReferenceScale(double ratio) = 0;
};

// Told after the visible extent, scale, frame, centre or rotation changed.
struct ITransformationEvents : IUnknown {
    static constexpr IID iid = kv::com::guid("{7A32281E-830B-45BB-8EDE-86CEC7B36A0E}");
    using Base = IUnknown;

    virtual void visibleBoundsUpdated(IDisplayTransformation* source, bool sizeChanged) = 0;
};
