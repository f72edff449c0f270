#pragma once
// The drawing loop of feature layers: streams the features in view, converts
// their coordinates in bulk into reused device arrays and hands them to the
// symbols. Vertices closer than half a pixel are dropped; rings and lines
// wholly outside the view are left out, those smaller than a pixel become one
// pixel (drawn once per pixel, holes none); points of one symbol on the same
// pixel are drawn once. A shape with very many vertices goes to its symbol in
// chunks of whole polygons, and the tracker is asked between chunks and every
// few thousand vertices, so a drawing stops soon inside a long feature too; a
// chunk of very many vertices goes to a symbol that can draw it in parts
// (a fill band by band) with the tracker, and the tracker is asked before
// the next feature is read after a large one; that read, and the first one,
// which starts the stream, are waited for while the tracker is asked.
// Rings reaching far out of view are cut to the view and a margin around it.
#include <string>
#include <vector>

#include <QColor>
#include <QPolygonF>

#include "engine/carto/IFeatureRenderer.h"
#include "engine/display/IDisplay.h"
#include "engine/geometry/GeometryBuffer.h"
#include "engine/geometry/ICoordinateTransformer.h"

namespace kv::engine {

// Where a class's features meet a view: the view's box in the class's system
// (read everything when there is none) and the transformer from the class's
// system into the view's (none when they are the same).
struct ViewBinding {
    bool useBox = false;
    WKSEnvelope box;
    kv::com::ComPtr<ICoordinateTransformer> transformer;
};

struct FeatureDrawRequest {
    IFeatureClass* featureClass = nullptr;
    IFeatureRenderer* renderer = nullptr;       // used when symbol is none
    ISymbol* symbol = nullptr;                  // one symbol for every feature (selections)
    std::string where;                          // definition query
    const std::vector<int32_t>* ids = nullptr;  // only these features
    IDisplay* display = nullptr;
    ICancelTracker* tracker = nullptr;
    const ViewBinding* binding = nullptr;  // worked out from the display when none
};

class FeatureDrawer {
public:
    // Returns the number of features drawn. Raises ComError for a bad query or
    // renderer field.
    int64_t draw(const FeatureDrawRequest& request);

    // Vertices (device points) of one chunk handed to a symbol at most, and the
    // work (about one unit per vertex) between two questions to the tracker.
    static constexpr qsizetype kChunkVertices = 32768;
    // Device pixels a chunk may span (wide and high) before it is drawn.
    static constexpr double kChunkExtent = 128;
    static constexpr int64_t kCheckWork = 32768;
    // Vertices from which a chunk goes to a symbol that can draw it a part at
    // a time (a huge area filled band by band), asking the tracker between parts.
    static constexpr qsizetype kPartedVertices = 4096;
    // Vertices of a streamed feature after which the next read is waited for
    // on another thread (see nextShapeAside).
    static constexpr size_t kAsideVertices = 16384;

private:
    // The vertices of a point or multipoint shape as device points, one part.
    void pointsToDevice(const kv::engine::GeometryBuffer& g);
    // Draws the lines or areas held in buffer_ (display system) with sym;
    // false when the tracker stopped the drawing.
    bool drawPaths(ISymbol* sym);
    // Cuts the ring that starts at points_[start] (the last one) to the kept
    // rectangle.
    void clipRing(qsizetype start);
    // Hands the first `rings` collected paths (`points` vertices) to sym and
    // forgets them; false when the tracker stops the drawing.
    bool flushFirst(ISymbol* sym, size_t rings, qsizetype points);
    // Hands the first `rings` paths (`points` vertices) to sym, in parts when
    // it is large and sym can; false when the tracker stopped it inside.
    bool drawChunk(ISymbol* sym, int32_t rings, qsizetype points);
    // Counts work done; asks the tracker once enough was done since the last
    // question. False when the drawing is to stop.
    bool checkpoint(int64_t work);
    // Asks the tracker now; false when the drawing is to stop.
    bool ask();
    // After a feature of `vertices`: asks the tracker when it was large.
    bool askAfter(size_t vertices);
    // One pixel standing for a ring or line of `size` (under a pixel) in
    // sym's colour (collected, then painted by paintDots).
    void drawDot(ISymbol* sym, double x, double y, double size);
    void paintDots();
    // Forgets the pixels claimed by the previous drawing (rows are cleared
    // lazily, on first use, so a small view costs nothing here).
    void beginPixels(const QRect& frame);
    // True when the device pixel under (X, Y) is inside the frame and was not
    // claimed yet in this drawing; claims it.
    bool claimPixel(double X, double Y);

    QPolygonF points_;
    QPolygonF clipped_;
    std::vector<int32_t> counts_;
    QPainter* painter_ = nullptr;
    ICancelTracker* tracker_ = nullptr;
    int64_t work_ = 0;
    bool stopped_ = false;
    QRectF keep_;  // the device frame widened by a margin: paths outside are left out
    ISymbol* dotSymbol_ = nullptr;
    ISymbol* partedSymbol_ = nullptr;  // the last symbol asked whether it draws in parts
    kv::com::ComPtr<ISymbolInParts> parted_;
    QColor dotColour_;
    std::vector<std::pair<QPoint, uint8_t>> dots_;  // pixel, alpha
    std::vector<double> projected_;
    // One bit per device pixel; a row is valid when its stamp is the drawing's.
    std::vector<uint64_t> pixelBits_;
    std::vector<uint32_t> rowStamp_;
    uint32_t stamp_ = 0;
    size_t rowWords_ = 0;
    QRect frame_;
    kv::engine::GeometryBuffer buffer_;
    // map -> device affine
    double m11_ = 1, m12_ = 0, m21_ = 0, m22_ = 1, dx_ = 0, dy_ = 0;
};

// The sub-field name that asks a cursor for the shape.
inline constexpr const char* kShapeField = "SHAPE";

// The binding of a class to a view. With ownSystems the transformer works on
// systems of its own, for drawing on another thread.
ViewBinding bindView(IFeatureClass* featureClass, IDisplayTransformation* view, bool ownSystems = false);
// A filter for the features of a class that fall in the bound view (and
// match where, and ids when given), reading only subFields (comma-separated;
// the shape is read only when named).
kv::com::ComPtr<IFeatureFilter> viewFilter(const ViewBinding& binding, const std::string& where,
                                           const std::vector<int32_t>* ids, const std::string& subFields);

}  // namespace kv::engine
