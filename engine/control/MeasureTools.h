#pragma once
// The three measure tools of the map: a line and an area measured click by
// click (a double click ends them) and a feature measured by clicking it.
// Lengths and areas come out in metres (square metres) when the map has a
// coordinate system, measured on the ellipsoid for a geographic one, and in
// map units otherwise; the tools hand them to whoever listens.
#include <vector>

#include "engine/control/NavigationTools.h"
#include "engine/geometry/MapMeasure.h"

// The listener of the measure tools.
struct IMeasureResults : IUnknown {
    static constexpr IID iid = kv::com::guid("{4E6B1D83-2A95-4C07-B8F3-61D2E9A7C540}");
    using Base = IUnknown;

    // While a line is drawn (finished false): the segment to the cursor and
    // the length up to it; once it ends: its last segment and its length.
    virtual void lineMeasured(double segment, double total, bool finished) = 0;
    // The same for an area, with the perimeter and the area of the ring closed
    // at the cursor (at the last point once it ends).
    virtual void areaMeasured(double segment, double perimeter, double area, bool finished) = 0;
    // The shape of the feature clicked, in its own system.
    virtual void featureMeasured(IGeometry* shape) = 0;
};

// The options every measure tool has.
struct IMeasureTool : IUnknown {
    static constexpr IID iid = kv::com::guid("{B7A2C94E-0D3F-4E18-9A56-2F8C1B7E3D09}");
    using Base = IUnknown;

    virtual void setResults(IMeasureResults* results) = 0;
    // Clicks snap to the nearest vertex of a shown feature within the tolerance.
    virtual bool snapToFeatures() = 0;
    virtual void setSnapToFeatures(bool on) = 0;
    // In pixels.
    virtual double snapTolerance() = 0;
    virtual void setSnapTolerance(double pixels) = 0;
};

namespace kv::engine {

inline constexpr CLSID CLSID_MeasureLineTool = kv::com::guid("{6A0E3B27-91C4-4D5E-8F20-C3B7A1D95E84}");
inline constexpr CLSID CLSID_MeasureAreaTool = kv::com::guid("{D3C85F12-7B40-4A96-B1E7-2E9F06A4C831}");
inline constexpr CLSID CLSID_MeasureFeatureTool = kv::com::guid("{91F4A6D0-3E28-47BC-A5D9-8C1E72B3F046}");

class MeasureTool : public NavigationCommand, public IMeasureTool {
public:
    using NavigationCommand::NavigationCommand;

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return NavigationCommand::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return NavigationCommand::AddRef(); }
    uint32_t Release() override { return NavigationCommand::Release(); }

    void setResults(IMeasureResults* results) override { results_ = results; }
    bool snapToFeatures() override { return snap_; }
    void setSnapToFeatures(bool on) override { snap_ = on; }
    double snapTolerance() override { return tolerance_; }
    void setSnapTolerance(double pixels) override { tolerance_ = pixels; }
    std::string category() override { return "Measure"; }

    // The map point under a device point, snapped when snapping is on and a
    // vertex lies within the tolerance.
    WKSPoint pointAt(int32_t x, int32_t y);

protected:
    void* queryExtra(REFIID riid) override { return riid == IMeasureTool::iid ? static_cast<IMeasureTool*>(this) : nullptr; }

    kv::com::ComPtr<IMeasureResults> results_;
    bool snap_ = false;
    double tolerance_ = 8;
};

// Clicks add points, the cursor draws the next segment, a double click ends
// the line (and reports it finished); the next click starts a new one.
class MeasurePathTool : public MeasureTool {
public:
    MeasurePathTool(std::string caption, std::string tooltip, bool area)
        : MeasureTool(std::move(caption), std::move(tooltip)), area_(area)
    {
    }

    bool deactivate() override;
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void mouseMove(int32_t button, int32_t shift, int32_t x, int32_t y) override;
    void doubleClick() override;

    bool measuring() const { return measuring_; }
    const std::vector<WKSPoint>& points() const { return points_; }

private:
    // Measures the points with the cursor point after them and reports it.
    void report(const WKSPoint* cursor, bool finished);
    void showOverlay(const WKSPoint* cursor);

    bool area_;
    bool measuring_ = false;
    std::vector<WKSPoint> points_;
    std::vector<WKSPoint> scratch_;
};

class MeasureLineTool : public MeasurePathTool {
public:
    MeasureLineTool() : MeasurePathTool("Line Measurement", "Measures a line on the map", false) {}
};

class MeasureAreaTool : public MeasurePathTool {
public:
    MeasureAreaTool() : MeasurePathTool("Area Measurement", "Measures an area on the map", true) {}
};

// A click measures the topmost shown feature under it (within the tolerance).
class MeasureFeatureTool : public MeasureTool {
public:
    MeasureFeatureTool() : MeasureTool("Feature Measurement", "Measures a feature on the map") {}
    bool deactivate() override;
    void mouseDown(int32_t button, int32_t shift, int32_t x, int32_t y) override;
};

// The shape of the topmost shown feature of the map whose shape meets the
// box of the tolerance around a map point (map system); none when none does.
kv::com::ComPtr<IGeometry> FeatureShapeNear(IMap* map, ISpatialReference* mapSr, const WKSPoint& point,
                                            double tolerance);

void registerMeasureTools();

}  // namespace kv::engine
