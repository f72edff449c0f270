#pragma once
// The drawing loop of feature layers: streams the features in view, converts
// their coordinates in bulk into reused device arrays and hands them to the
// symbols. Vertices closer than half a pixel are dropped, features smaller
// than a pixel become one pixel (drawn once per pixel), and points of one
// symbol on the same pixel are drawn once.
#include <string>
#include <vector>

#include <QPolygonF>

#include "engine/carto/IFeatureRenderer.h"
#include "engine/display/IDisplay.h"
#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/ICoordinateTransformer.h"

namespace kv::engine {

struct FeatureDrawRequest {
    IFeatureClass* featureClass = nullptr;
    IFeatureRenderer* renderer = nullptr;  // used when symbol is none
    ISymbol* symbol = nullptr;             // one symbol for every feature (selections)
    std::string where;                     // definition query
    const std::vector<int32_t>* ids = nullptr;  // only these features
    IDisplay* display = nullptr;
    ICancelTracker* tracker = nullptr;
};

class FeatureDrawer {
public:
    // Returns the number of features drawn. Raises ComError for a bad query or
    // renderer field.
    int64_t draw(const FeatureDrawRequest& request);

private:
    void toDevice(const kv::engine::GeometryBuffer& g, bool decimate);
    // Forgets the pixels claimed by the previous drawing (rows are cleared
    // lazily, on first use, so a small view costs nothing here).
    void beginPixels(const QRect& frame);
    // True when the device pixel under (X, Y) is inside the frame and was not
    // claimed yet in this drawing; claims it.
    bool claimPixel(double X, double Y);

    QPolygonF points_;
    std::vector<int32_t> counts_;
    std::vector<double> projected_;
    // One bit per device pixel; a row is valid when its stamp is the drawing's.
    std::vector<uint64_t> pixelBits_;
    std::vector<uint32_t> rowStamp_;
    uint32_t stamp_ = 0;
    size_t rowWords_ = 0;
    QRect frame_;
    kv::engine::GeometryBuffer buffer_;
    QRectF bounds_;
    // map -> device affine
    double m11_ = 1, m12_ = 0, m21_ = 0, m22_ = 1, dx_ = 0, dy_ = 0;
};

// A filter for the features of a class that fall in the display's view, in
// the class's own system (and matching where, and ids when given).
kv::com::ComPtr<IFeatureFilter> viewFilter(IFeatureClass* featureClass, IDisplay* display, const std::string& where,
                                           const std::vector<int32_t>* ids, const std::string& subFields);
// A transformer from the class's system to the display's; none when either is
// missing or they are the same.
kv::com::ComPtr<ICoordinateTransformer> transformerFor(IFeatureClass* featureClass, IDisplay* display);

}  // namespace kv::engine
