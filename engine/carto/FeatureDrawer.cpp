#include "engine/carto/FeatureDrawer.h"

#include <algorithm>
#include <cmath>

#include "engine/carto/SymbolBase.h"
#include "engine/data/SpatialFilter.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {
kv::com::ComPtr<ISpatialReference> classReference(IFeatureClass* fc)
{
    auto ds = kv::com::query<IVovDataset>(fc);
    return ds ? ds->spatialReference() : nullptr;
}
}  // namespace

kv::com::ComPtr<ICoordinateTransformer> transformerFor(IFeatureClass* fc, IDisplay* display)
{
    auto from = classReference(fc);
    auto to = display->transformation()->spatialReference();
    if (!from || !to || from->isSame(to.get())) return {};
    auto t = makeCoordinateTransformer();
    t->setSource(from.get());
    t->setTarget(to.get());
    return t;
}

kv::com::ComPtr<IFeatureFilter> viewFilter(IFeatureClass* fc, IDisplay* display, const std::string& where,
                                           const std::vector<int32_t>* ids, const std::string& subFields)
{
    auto filter = kv::com::make<SpatialFilter>();
    if (!where.empty()) filter->setWhereClause(where);
    if (!subFields.empty()) filter->setSubFields(subFields);
    if (ids)
        for (int32_t id : *ids) filter->addId(id);
    WKSEnvelope view = display->transformation()->visibleBounds();
    bool useBox = !view.isEmpty();
    if (useBox) {
        if (auto t = transformerFor(fc, display)) {
            // The view's outline, sampled along its edges, taken back into the class's system.
            double xy[2 * 36];
            int n = 0;
            for (int i = 0; i < 9; ++i) {
                const double f = i / 8.0;
                const double x = view.minx + f * (view.maxx - view.minx), y = view.miny + f * (view.maxy - view.miny);
                double pts[8] = {x, view.miny, x, view.maxy, view.minx, y, view.maxx, y};
                for (int k = 0; k < 8; ++k) xy[n * 2 + k] = pts[k];
                n += 4;
            }
            if (t->inverseTransform(n, xy) == 0) {
                WKSEnvelope b{xy[0], xy[1], xy[0], xy[1]};
                bool finite = true;
                for (int i = 0; i < n; ++i) {
                    if (!std::isfinite(xy[2 * i]) || !std::isfinite(xy[2 * i + 1])) finite = false;
                    b.minx = std::min(b.minx, xy[2 * i]);
                    b.maxx = std::max(b.maxx, xy[2 * i]);
                    b.miny = std::min(b.miny, xy[2 * i + 1]);
                    b.maxy = std::max(b.maxy, xy[2 * i + 1]);
                }
                const double mx = (b.maxx - b.minx) * 0.05, my = (b.maxy - b.miny) * 0.05;
                view = {b.minx - mx, b.miny - my, b.maxx + mx, b.maxy + my};
                useBox = finite;
            } else {
                useBox = false;  // the view does not map back: read everything
            }
        }
    }
    if (useBox) {
        filter->setGeometry(makeEnvelope(view.minx, view.miny, view.maxx, view.maxy).get());
        filter->setSpatialRelation(kRelationEnvelopeIntersects);
    }
    return kv::com::ComPtr<IFeatureFilter>(static_cast<IFeatureFilter*>(filter.get()));
}

void FeatureDrawer::toDevice(const GeometryBuffer& g, bool decimate)
{
    const double* xy = g.xy.data();
    points_.resize(0);
    counts_.clear();
    double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
    const size_t paths = g.pathCount();
    for (size_t p = 0; p < paths; ++p) {
        const uint32_t b = g.pathBegin(p), e = g.pathEnd(p);
        int32_t kept = 0;
        double lx = 0, ly = 0;
        for (uint32_t i = b; i < e; ++i) {
            const double x = xy[2 * i], y = xy[2 * i + 1];
            const double X = m11_ * x + m21_ * y + dx_;
            const double Y = m12_ * x + m22_ * y + dy_;
            if (decimate && kept > 0 && i + 1 < e && std::abs(X - lx) < 0.5 && std::abs(Y - ly) < 0.5) continue;
            points_.append(QPointF(X, Y));
            lx = X;
            ly = Y;
            ++kept;
            minx = std::min(minx, X);
            maxx = std::max(maxx, X);
            miny = std::min(miny, Y);
            maxy = std::max(maxy, Y);
        }
        counts_.push_back(kept);
    }
    bounds_ = QRectF(QPointF(minx, miny), QPointF(maxx, maxy));
}

int64_t FeatureDrawer::draw(const FeatureDrawRequest& r)
{
    if (!r.featureClass || !r.display || !r.display->painter()) return 0;
    QPainter* painter = r.display->painter();
    IDisplayTransformation* dt = r.display->transformation().get();
    const QTransform t = dt->mapToDeviceTransform();
    m11_ = t.m11();
    m12_ = t.m12();
    m21_ = t.m21();
    m22_ = t.m22();
    dx_ = t.dx();
    dy_ = t.dy();
    const QRect frame = dt->deviceFrame();

    std::string subFields;
    if (!r.symbol && r.renderer) {
        r.renderer->prepare(r.featureClass);
        subFields = r.renderer->requiredFields();
    }
    auto filter = viewFilter(r.featureClass, r.display, r.where, r.ids, subFields);
    auto transformer = transformerFor(r.featureClass, r.display);

    std::vector<kv::com::ComPtr<ISymbol>> symbols;
    if (r.symbol)
        symbols.emplace_back(r.symbol);
    else if (r.renderer)
        symbols = r.renderer->symbols();
    for (auto& s : symbols) s->setupDraw(r.display);
    struct Reset {
        std::vector<kv::com::ComPtr<ISymbol>>& s;
        ~Reset()
        {
            for (auto& x : s) x->resetDraw();
        }
    } reset{symbols};
    const bool oneSymbol = symbols.size() == 1;

    // One byte per device pixel: a point or a sub-pixel feature was drawn there.
    const int fw = std::max(frame.width(), 0), fh = std::max(frame.height(), 0);
    pixels_.assign(static_cast<size_t>(fw) * static_cast<size_t>(fh), 0);
    auto claimPixel = [&](double X, double Y) {
        const int px = static_cast<int>(std::floor(X)) - frame.left(), py = static_cast<int>(std::floor(Y)) - frame.top();
        if (px < 0 || py < 0 || px >= fw || py >= fh) return false;
        uint8_t& cell = pixels_[static_cast<size_t>(py) * fw + px];
        if (cell) return false;
        cell = 1;
        return true;
    };

    const int32_t kind = r.featureClass->geometryKind();
    auto cursor = r.featureClass->search(filter.get());
    if (!cursor) return 0;
    int64_t drawn = 0, seen = 0;
    while (auto f = cursor->next()) {
        if ((++seen & 127) == 0 && r.tracker && !r.tracker->continueDrawing()) break;
        ISymbol* sym = r.symbol ? r.symbol : (r.renderer ? r.renderer->symbolFor(f.get()) : nullptr);
        if (!sym) continue;
        bool have = false;
        if (auto sa = f.query<IFeatureShapeAccess>()) {
            have = sa->shapeBuffer(buffer_);
        } else if (auto g = f->geometry()) {
            have = geometryToBuffer(g.get(), buffer_);
        }
        if (!have || buffer_.isEmpty()) continue;
        if (transformer) {
            if (transformer->transform(static_cast<int32_t>(buffer_.vertexCount()), buffer_.xy.data()) != 0) continue;
        }
        const bool isPoint = kind == kGeometryPoint || buffer_.type == GeometryType::Point ||
                             buffer_.type == GeometryType::MultiPoint;
        toDevice(buffer_, !isPoint);
        if (points_.isEmpty()) continue;
        if (isPoint) {
            if (oneSymbol && buffer_.vertexCount() == 1) {
                if (!claimPixel(points_[0].x(), points_[0].y())) {
                    // A point on a pixel already drawn, or outside the frame.
                    const QPointF& p = points_[0];
                    if (p.x() >= frame.left() && p.y() >= frame.top() && p.x() < frame.right() + 1 &&
                        p.y() < frame.bottom() + 1)
                        continue;
                }
            }
        } else if (bounds_.width() < 1 && bounds_.height() < 1) {
            const uint32_t c = sym->color();
            if (c != kNoColor && claimPixel(bounds_.left(), bounds_.top())) {
                painter->fillRect(QRectF(std::floor(bounds_.left()), std::floor(bounds_.top()), 1, 1), qcolor(c));
                ++drawn;
            }
            continue;
        }
        sym->draw(points_.constData(), counts_.data(), static_cast<int32_t>(counts_.size()));
        ++drawn;
    }
    return drawn;
}

}  // namespace kv::engine
