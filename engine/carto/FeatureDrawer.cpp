#include "engine/carto/FeatureDrawer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "engine/carto/ShapeReadAside.h"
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

// Device pixels around the frame where paths still count as in view (thick
// outlines of shapes just outside reach in).
constexpr double kKeepMargin = 32;

// The colour a shape under a pixel shows: its outline's when it has one, else
// its fill's; none for an invisible symbol.
QColor dotColourOf(ISymbol* sym)
{
    auto fill = kv::com::query<IFillSymbol>(sym);
    if (fill) {
        if (auto line = fill->outline()) {
            auto simple = line.query<ISimpleLineSymbol>();
            const bool visible = line->color() != kNoColor && (!simple || simple->style() != kLineNone);
            if (visible) return qcolor(line->color());
        }
        auto simple = fill.query<ISimpleFillSymbol>();
        if (simple && simple->style() == kFillHollow) return {};
    }
    const uint32_t c = sym->color();
    return c == kNoColor ? QColor() : qcolor(c);
}
}  // namespace

ViewBinding bindView(IFeatureClass* fc, IDisplayTransformation* dt, bool ownSystems)
{
    ViewBinding out;
    auto from = classReference(fc);
    auto to = dt->spatialReference();
    if (from && to && !from->isSame(to.get())) {
        out.transformer = makeCoordinateTransformer();
        out.transformer->setSource(from.get());
        out.transformer->setTarget(to.get());
    }
    WKSEnvelope view = dt->visibleBounds();
    out.useBox = !view.isEmpty();
    if (out.useBox && out.transformer) {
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
        if (out.transformer->inverseTransform(n, xy) == 0) {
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
            out.useBox = finite;
        } else {
            out.useBox = false;  // the view does not map back: read everything
        }
    }
    out.box = view;
    if (ownSystems && out.transformer) {
        // Systems of the transformer's own: the other thread shares no object with this one.
        auto t = makeCoordinateTransformer();
        t->setSource(spatialReferenceFromText(from->wkt()).get());
        t->setTarget(spatialReferenceFromText(to->wkt()).get());
        out.transformer = t;
    }
    return out;
}

kv::com::ComPtr<IFeatureFilter> viewFilter(const ViewBinding& binding, const std::string& where,
                                           const std::vector<int32_t>* ids, const std::string& subFields)
{
    auto filter = kv::com::make<SpatialFilter>();
    if (!where.empty()) filter->setWhereClause(where);
    if (!subFields.empty()) filter->setSubFields(subFields);
    if (ids)
        for (int32_t id : *ids) filter->addId(id);
    if (binding.useBox) {
        const WKSEnvelope& b = binding.box;
        filter->setGeometry(makeEnvelope(b.minx, b.miny, b.maxx, b.maxy).get());
        filter->setSpatialRelation(kRelationEnvelopeIntersects);
    }
    return kv::com::ComPtr<IFeatureFilter>(static_cast<IFeatureFilter*>(filter.get()));
}

void FeatureDrawer::pointsToDevice(const GeometryBuffer& g)
{
    const double* xy = g.xy.data();
    points_.resize(0);
    counts_.clear();
    const size_t n = g.vertexCount();
    for (size_t i = 0; i < n; ++i) {
        const double x = xy[2 * i], y = xy[2 * i + 1];
        points_.append(QPointF(m11_ * x + m21_ * y + dx_, m12_ * x + m22_ * y + dy_));
    }
    counts_.push_back(static_cast<int32_t>(n));
}

bool FeatureDrawer::checkpoint(int64_t work)
{
    if (stopped_) return false;
    work_ += work;
    if (work_ < kCheckWork) return true;
    return ask();
}

bool FeatureDrawer::ask()
{
    work_ = 0;
    stopped_ = stopped_ || (tracker_ && !tracker_->continueDrawing());
    return !stopped_;
}

bool FeatureDrawer::askAfter(size_t vertices) { return vertices < kPartedVertices ? !stopped_ : ask(); }

void FeatureDrawer::drawDot(ISymbol* sym, double x, double y, double size)
{
    if (sym != dotSymbol_) {
        dotSymbol_ = sym;
        dotColour_ = dotColourOf(sym);
    }
    if (!dotColour_.isValid() || !claimPixel(x, y)) return;
    // Antialiased, a shape shows as much as it covers of its pixel (with its
    // outline, a fair share even when tiny); without, it is drawn or not.
    const double cover = painter_->testRenderHint(QPainter::Antialiasing) ? std::clamp(0.25 + size, 0.0, 1.0) : 1.0;
    dots_.push_back({QPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))),
                     static_cast<uint8_t>(std::lround(cover * dotColour_.alpha()))});
}

void FeatureDrawer::paintDots()
{
    if (dots_.empty()) return;
    // Whole pixels: painted without antialiasing, which would only cost time.
    const bool aa = painter_->testRenderHint(QPainter::Antialiasing);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    QColor c = dotColour_;
    for (const auto& [at, alpha] : dots_) {
        c.setAlpha(alpha);
        painter_->fillRect(QRect(at, QSize(1, 1)), c);
    }
    painter_->setRenderHint(QPainter::Antialiasing, aa);
    dots_.clear();
}


void FeatureDrawer::clipRing(qsizetype start)
{
    // Sutherland-Hodgman against each side of the kept rectangle: inside it
    // the clipped ring covers what the ring covers; its new edges run along
    // the rectangle, in the margin outside the frame.
    const double x0 = keep_.left(), x1 = keep_.right(), y0 = keep_.top(), y1 = keep_.bottom();
    for (int side = 0; side < 4; ++side) {
        auto inside = [&](const QPointF& p) {
            switch (side) {
            case 0: return p.x() >= x0;
            case 1: return p.x() <= x1;
            case 2: return p.y() >= y0;
            default: return p.y() <= y1;
            }
        };
        auto cross = [&](const QPointF& a, const QPointF& b) {
            const double edge = side == 0 ? x0 : side == 1 ? x1
                                             : side == 2   ? y0
                                                           : y1;
            if (side < 2) {
                const double t = (edge - a.x()) / (b.x() - a.x());
                return QPointF(edge, a.y() + t * (b.y() - a.y()));
            }
            const double t = (edge - a.y()) / (b.y() - a.y());
            return QPointF(a.x() + t * (b.x() - a.x()), edge);
        };
        clipped_.resize(0);
        const qsizetype n = points_.size() - start;
        if (n == 0) return;
        const QPointF* ring = points_.constData() + start;
        QPointF prev = ring[n - 1];
        bool prevIn = inside(prev);
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF cur = ring[i];
            const bool curIn = inside(cur);
            if (curIn != prevIn) clipped_.append(cross(prev, cur));
            if (curIn) clipped_.append(cur);
            prev = cur;
            prevIn = curIn;
        }
        points_.resize(start);
        points_.append(clipped_);
    }
}

bool FeatureDrawer::drawPaths(ISymbol* sym)
{
    const GeometryBuffer& g = buffer_;
    const double* xy = g.xy.data();
    points_.resize(0);
    counts_.clear();
    dots_.clear();
    QRectF chunkBox;
    const size_t parts = g.partCount();
    for (size_t part = 0; part < parts; ++part) {
        const bool area = g.partType[part] == GeometryType::Polygon;
        const uint32_t firstPath = g.partBegin(part), endPath = g.partEnd(part);
        const qsizetype partPoints = points_.size();
        const size_t partRings = counts_.size();
        double pminx = 1e300, pminy = 1e300, pmaxx = -1e300, pmaxy = -1e300;
        for (uint32_t path = firstPath; path < endPath; ++path) {
            const uint32_t b = g.pathBegin(path), e = g.pathEnd(path);
            const qsizetype start = points_.size();
            double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
            double lx = 0, ly = 0;
            for (uint32_t i = b; i < e; ++i) {
                const double x = xy[2 * i], y = xy[2 * i + 1];
                const double X = m11_ * x + m21_ * y + dx_;
                const double Y = m12_ * x + m22_ * y + dy_;
                minx = std::min(minx, X);
                maxx = std::max(maxx, X);
                miny = std::min(miny, Y);
                maxy = std::max(maxy, Y);
                // The last vertex is kept: it closes a ring.
                if (i > b && i + 1 < e && std::abs(X - lx) < 0.5 && std::abs(Y - ly) < 0.5) continue;
                points_.append(QPointF(X, Y));
                lx = X;
                ly = Y;
            }
            if (!checkpoint(e - b)) return false;
            if (points_.size() == start) continue;
            if (maxx < keep_.left() || minx > keep_.right() || maxy < keep_.top() || miny > keep_.bottom()) {
                points_.resize(start);  // out of view
                continue;
            }
            if (maxx - minx < 1 && maxy - miny < 1) {
                // Under a pixel: an island or a line shows as one pixel, a hole not at all.
                points_.resize(start);
                if (!area || path == firstPath)
                    drawDot(sym, (minx + maxx) / 2, (miny + maxy) / 2, std::max(maxx - minx, maxy - miny));
                continue;
            }
            if (area && (minx < keep_.left() || maxx > keep_.right() || miny < keep_.top() || maxy > keep_.bottom())) {
                // A ring reaching far out of view: only its part near the view is filled.
                clipRing(start);
                if (points_.size() - start < 3) {
                    points_.resize(start);
                    continue;
                }
            }
            counts_.push_back(static_cast<int32_t>(points_.size() - start));
            pminx = std::min(pminx, minx);
            pminy = std::min(pminy, miny);
            pmaxx = std::max(pmaxx, maxx);
            pmaxy = std::max(pmaxy, maxy);
        }
        if (counts_.size() == partRings) continue;
        // Parts go to the symbol together while they lie close together (an
        // antialiased fill costs by the size of the area it spans) and are
        // not too many vertices; a polygon's holes always go with it.
        const QRectF partBox(QPointF(pminx, pminy), QPointF(pmaxx, pmaxy));
        if (partRings == 0) {
            chunkBox = partBox;
            continue;
        }
        const QRectF joined = chunkBox | partBox;
        if (joined.width() <= kChunkExtent && joined.height() <= kChunkExtent && points_.size() <= kChunkVertices) {
            chunkBox = joined;
            continue;
        }
        if (!flushFirst(sym, partRings, partPoints)) return false;
        chunkBox = partBox;
    }
    return flushFirst(sym, counts_.size(), points_.size());
}

bool FeatureDrawer::flushFirst(ISymbol* sym, size_t rings, qsizetype points)
{
    if (rings > 0 && !drawChunk(sym, static_cast<int32_t>(rings), points)) {
        stopped_ = true;
        return false;
    }
    points_.remove(0, points);
    counts_.erase(counts_.begin(), counts_.begin() + static_cast<std::ptrdiff_t>(rings));
    paintDots();
    return checkpoint(4 * points);
}

bool FeatureDrawer::drawChunk(ISymbol* sym, int32_t rings, qsizetype points)
{
    if (points >= kPartedVertices && tracker_) {
        if (sym != partedSymbol_) {
            partedSymbol_ = sym;
            parted_ = kv::com::query<ISymbolInParts>(sym);
        }
        if (parted_) return parted_->drawInParts(points_.constData(), counts_.data(), rings, tracker_);
    }
    sym->draw(points_.constData(), counts_.data(), rings);
    return true;
}

void FeatureDrawer::beginPixels(const QRect& frame)
{
    const size_t w = static_cast<size_t>(std::max(frame.width(), 0)), h = static_cast<size_t>(std::max(frame.height(), 0));
    const size_t words = (w + 63) / 64;
    if (frame.size() != frame_.size() || rowStamp_.size() != h) {
        rowWords_ = words;
        pixelBits_.assign(words * h, 0);
        rowStamp_.assign(h, 0);
        stamp_ = 0;
    }
    frame_ = frame;
    if (++stamp_ == 0) {
        std::fill(rowStamp_.begin(), rowStamp_.end(), 0u);
        stamp_ = 1;
    }
}

bool FeatureDrawer::claimPixel(double X, double Y)
{
    const double fx = std::floor(X) - frame_.left(), fy = std::floor(Y) - frame_.top();
    if (!(fx >= 0 && fy >= 0 && fx < frame_.width() && fy < frame_.height())) return false;  // also NaN
    const int64_t px = static_cast<int64_t>(fx), py = static_cast<int64_t>(fy);
    const size_t row = static_cast<size_t>(py);
    uint64_t* bits = pixelBits_.data() + row * rowWords_;
    if (rowStamp_[row] != stamp_) {
        std::fill(bits, bits + rowWords_, uint64_t{0});
        rowStamp_[row] = stamp_;
    }
    uint64_t& word = bits[static_cast<size_t>(px) >> 6];
    const uint64_t bit = uint64_t{1} << (px & 63);
    if (word & bit) return false;
    word |= bit;
    return true;
}

int64_t FeatureDrawer::draw(const FeatureDrawRequest& r)
{
    if (!r.featureClass || !r.display || !r.display->painter()) return 0;
    QPainter* painter = r.display->painter();
    painter_ = painter;
    tracker_ = r.tracker;
    work_ = 0;
    stopped_ = false;
    dotSymbol_ = nullptr;
    partedSymbol_ = nullptr;
    parted_ = nullptr;
    IDisplayTransformation* dt = r.display->transformation().get();
    const QTransform t = dt->mapToDeviceTransform();
    m11_ = t.m11();
    m12_ = t.m12();
    m21_ = t.m21();
    m22_ = t.m22();
    dx_ = t.dx();
    dy_ = t.dy();
    const QRect frame = dt->deviceFrame();
    keep_ = QRectF(frame).adjusted(-kKeepMargin, -kKeepMargin, kKeepMargin, kKeepMargin);

    // Only the shape and the renderer's fields are read (the cursor adds the
    // fields of the definition query).
    std::string rendererFields;
    if (!r.symbol && r.renderer) {
        r.renderer->prepare(r.featureClass);
        rendererFields = r.renderer->requiredFields();
    }
    const std::string subFields = rendererFields.empty() ? kShapeField : kShapeField + ("," + rendererFields);
    const ViewBinding binding = r.binding ? *r.binding : bindView(r.featureClass, dt);
    auto filter = viewFilter(binding, r.where, r.ids, subFields);
    ICoordinateTransformer* transformer = binding.transformer.get();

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
    beginPixels(frame);
    const double frameRight = frame.right() + 1, frameBottom = frame.bottom() + 1;
    auto insideFrame = [&](const QPointF& p) {
        return p.x() >= frame.left() && p.y() >= frame.top() && p.x() < frameRight && p.y() < frameBottom;
    };

    // Opening the data and its cursor may take long (a copy for reading is
    // opened on first use): waited for while the tracker is asked.
    struct Opening {
        kv::com::ComPtr<IFeatureClass> featureClass;
        kv::com::ComPtr<IFeatureFilter> filter;
        int32_t kind = 0;
        kv::com::ComPtr<IFeatureCursor> cursor;
        std::exception_ptr error;
    };
    auto opening = std::make_shared<Opening>();
    opening->featureClass = r.featureClass;
    opening->filter = filter;
    auto open = [opening] {
        try {
            opening->kind = opening->featureClass->geometryKind();
            opening->cursor = opening->featureClass->search(opening->filter.get());
        } catch (...) {
            opening->error = std::current_exception();
        }
    };
    if (!tracker_) {
        open();
    } else if (!waitAside(open, tracker_)) {
        stopped_ = true;
        return 0;
    }
    if (opening->error) std::rethrow_exception(opening->error);
    const int32_t kind = opening->kind;
    auto cursor = opening->cursor;
    opening.reset();
    if (!cursor) return 0;
    int64_t drawn = 0;

    // Draws the shape held in buffer_ with sym.
    auto drawBuffer = [&](ISymbol* sym) {
        if (buffer_.isEmpty()) return;
        if (transformer) {
            if (transformer->transform(static_cast<int32_t>(buffer_.vertexCount()), buffer_.xy.data()) != 0) return;
        }
        const bool isPoint = kind == kGeometryPoint || buffer_.type == GeometryType::Point ||
                             buffer_.type == GeometryType::MultiPoint;
        if (!isPoint) {
            drawPaths(sym);
            ++drawn;
            return;
        }
        pointsToDevice(buffer_);
        if (points_.isEmpty()) return;
        // A single point on a pixel already drawn is left out.
        if (oneSymbol && buffer_.vertexCount() == 1 && !claimPixel(points_[0].x(), points_[0].y()) &&
            insideFrame(points_[0]))
            return;
        sym->draw(points_.constData(), counts_.data(), static_cast<int32_t>(counts_.size()));
        ++drawn;
    };

    if (auto stream = cursor.query<IFeatureStream>()) {
        // Streamed features: no feature object per feature, the shape read
        // straight into the reused buffer, and a single point sent to the
        // device directly. The filter above is the engine's own, so the
        // cursor applies all of it.
        const bool perFeature = !r.symbol && r.renderer && !rendererFields.empty();
        ISymbol* fixed = r.symbol;
        bool fixedKnown = r.symbol || !r.renderer;
        const int32_t one = 1;
        // A read that may take long (the first, which starts the stream, and
        // those after a large feature, whose batch holds few) is waited for
        // while the tracker is asked.
        const kv::com::ComPtr<IUnknown> keep(cursor.get());
        bool longRead = tracker_ != nullptr;
        for (;;) {
            IFeature* f = nullptr;
            if (longRead) {
                bool stop = false;
                f = nextShapeAside(stream.get(), keep, buffer_, tracker_, stop);
                if (stop) {
                    stopped_ = true;
                    break;
                }
            } else {
                f = stream->nextShape(buffer_);
            }
            if (!f) break;
            longRead = tracker_ && buffer_.vertexCount() >= kAsideVertices;
            if (!checkpoint(64)) break;
            if (buffer_.isEmpty()) continue;
            ISymbol* sym = fixed;
            if (perFeature) {
                sym = r.renderer->symbolFor(f);
            } else if (!fixedKnown) {
                fixed = sym = r.renderer->symbolFor(f);
                fixedKnown = true;
            }
            if (!sym) continue;
            if (buffer_.type == GeometryType::Point && buffer_.vertexCount() == 1) {
                double xy[2] = {buffer_.xy[0], buffer_.xy[1]};
                if (transformer && transformer->transform(1, xy) != 0) continue;
                const QPointF p(m11_ * xy[0] + m21_ * xy[1] + dx_, m12_ * xy[0] + m22_ * xy[1] + dy_);
                if (oneSymbol && !claimPixel(p.x(), p.y()) && insideFrame(p)) continue;
                sym->draw(&p, &one, 1);
                ++drawn;
                continue;
            }
            drawBuffer(sym);
            // Before the next read, which may take a batch: a cancel that
            // came while a large feature was drawn stops here.
            if (!askAfter(buffer_.vertexCount())) break;
        }
        return drawn;
    }

    while (auto f = cursor->next()) {
        if (!checkpoint(64)) break;
        ISymbol* sym = r.symbol ? r.symbol : (r.renderer ? r.renderer->symbolFor(f.get()) : nullptr);
        if (!sym) continue;
        bool have = false;
        if (auto sa = f.query<IFeatureShapeAccess>()) {
            have = sa->shapeBuffer(buffer_);
        } else if (auto g = f->geometry()) {
            have = geometryToBuffer(g.get(), buffer_);
        }
        if (!have) continue;
        drawBuffer(sym);
        if (!askAfter(buffer_.vertexCount())) break;
    }
    return drawn;
}

}  // namespace kv::engine
