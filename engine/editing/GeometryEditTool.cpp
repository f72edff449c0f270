/*
 * Holds a sketch as parts made of plain vertices, converts it from and to geometries, and keeps
 * the earlier states that undo and redo return to. A vertex edit records the whole sketch before
 * changing it and then tells the listeners on the event connection point; undo and redo swap a
 * recorded state with the present one. Callers can bracket several edits with openStep and
 * closeStep to have them undone together. Loading a geometry or starting a new sketch drops all
 * recorded states. Hit tests only read the parts and report positions that the edit calls accept.
 */
#include "engine/editing/GeometryEditTool.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

#include "engine/carto/LayerList.h"
#include "engine/editing/VertexStretch.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "engine/geometry/PartAssembly.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {

using kv::com::ComError;
using kv::com::ComPtr;

constexpr int32_t kMultiPointFlag = 256;

// The three arrays run in parallel and must keep the same length, since one index reads all of
// them. Insert and erase therefore touch all three.
struct Part {
    GeometryType type = GeometryType::Point;
    std::vector<WKSPoint> xy;
    std::vector<double> z;  // one per vertex, 0 where the sketch has no Z
    std::vector<double> m;

    size_t size() const { return xy.size(); }
    void insertVertex(size_t at, const SketchVertex& v)
    {
        xy.insert(xy.begin() + static_cast<std::ptrdiff_t>(at), WKSPoint{v.x, v.y});
        z.insert(z.begin() + static_cast<std::ptrdiff_t>(at), v.z);
        m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), v.m);
    }
    void eraseVertex(size_t at)
    {
        xy.erase(xy.begin() + static_cast<std::ptrdiff_t>(at));
        z.erase(z.begin() + static_cast<std::ptrdiff_t>(at));
        m.erase(m.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void setVertex(size_t at, const SketchVertex& v)
    {
        xy[at] = {v.x, v.y};
        z[at] = v.z;
        m[at] = v.m;
    }
};

GeometryType partTypeOfKind(int32_t kind)
{
    // The low byte carries the base kind, so 257 gives 1 and falls to the default with the other
    // point codes. A kind of 0 also yields points.
    switch (kind & 0xFF) {
    case 2: return GeometryType::LineString;
    case 3: return GeometryType::Polygon;
    default: return GeometryType::Point;
    }
}

// The kind code of a geometry type: 1 point, 2 line, 3 polygon, 257 multipoint;
// a collection takes its highest-dimension member's.
int32_t kindOfType(GeometryType t, const std::vector<LoosePath>& paths)
{
    switch (t) {
    case GeometryType::Point: return 1;
    case GeometryType::MultiPoint: return 1 + kMultiPointFlag;
    case GeometryType::LineString:
    case GeometryType::MultiLineString: return 2;
    case GeometryType::Polygon:
    case GeometryType::MultiPolygon: return 3;
    default: break;
    }
    int32_t kind = 0;
    // Relies on the enumeration values of the path types being the kind codes. A collection of a
    // point and a polygon gives 3, one without paths gives 0.
    for (const LoosePath& p : paths) kind = std::max(kind, static_cast<int32_t>(p.type));
    return kind;
}

double squaredDistanceToSegment(double x, double y, const WKSPoint& a, const WKSPoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // A segment of zero length would divide by zero, so its start is used. Otherwise t is held to
    // the segment: from (0, 0) to (10, 0), the point (13, 4) gives t = 1.3, cut to 1, and a
    // squared distance of 9 + 16 = 25.
    double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double px = a.x + t * dx - x, py = a.y + t * dy - y;
    return px * px + py * py;
}

class GeometryEditTool final : public kv::com::ComObject<IGeometryEditTool, ISketchSteps, IConnectionPointContainer> {
public:
    int32_t partCount() override { return static_cast<int32_t>(parts_.size()); }
    int32_t vertexCount(int32_t part) override { return static_cast<int32_t>(partAt(part).size()); }
    SketchVertex vertex(int32_t part, int32_t index) override
    {
        const Part& p = partAt(part);
        const size_t i = vertexIndex(p, index, false);
        return {p.xy[i].x, p.xy[i].y, p.z[i], p.m[i]};
    }

    void setGeometry(IGeometry* geometry) override
    {
        // Read first: a geometry that cannot be read leaves the sketch as it was.
        GeometryBuffer b;
        if (geometry && !geometryToBuffer(geometry, b)) readForeign(geometry, b);
        forgetSteps();
        parts_.clear();
        newPartPending_ = false;
        multi_ = false;
        // Null empties the sketch, while its kind, Z and M flags and coordinate system stay as
        // they were.
        if (!geometry) {
            state_ = false;
            modified();
            return;
        }
        const std::vector<LoosePath> paths = loosePaths(b);
        kind_ = kindOfType(b.type, paths);
        // A multi geometry of one member is given back as a multi geometry.
        multi_ = b.type == GeometryType::MultiLineString || b.type == GeometryType::MultiPolygon;
        hasZ_ = b.hasZ;
        hasM_ = b.hasM;
        sr_ = geometry->spatialReference();
        for (const LoosePath& path : paths) {
            // A multipoint is one part of all its points.
            if (path.type == GeometryType::Point && !parts_.empty() && parts_.back().type == GeometryType::Point &&
                b.type == GeometryType::MultiPoint) {
                appendPath(parts_.back(), b, path);
                continue;
            }
            parts_.push_back({path.type, {}, {}, {}});
            appendPath(parts_.back(), b, path);
        }
        state_ = true;
        modified();
    }

    ComPtr<IGeometry> geometry() override
    {
        std::vector<LoosePart> loose;
        bool any = false;
        for (const Part& p : parts_) {
            // The Z and M pointers lead into parts_, which must not change until assembleParts has
            // read them.
            loose.push_back({p.type, p.xy, p.z.data(), p.m.data()});
            any = any || !p.xy.empty();
        }
        // A sketch whose parts are all empty counts as no geometry, even if parts exist.
        if (!any) return nullptr;
        GeometryBuffer b;
        // Two marks ask for a multi geometry: multi_ for lines and rings, the flag within the kind
        // for points.
        assembleParts(loose, hasZ_, hasM_, multi_ || (kind_ & kMultiPointFlag) != 0, partTypeOfKind(kind_), b);
        return makeGeometry(std::move(b), sr_.get());
    }

    void startSketch(int32_t kind, bool hasZ, bool hasM, ISpatialReference* sr) override
    {
        forgetSteps();
        parts_.clear();
        kind_ = kind;
        multi_ = false;
        hasZ_ = hasZ;
        hasM_ = hasM;
        sr_ = sr;
        newPartPending_ = false;
        state_ = false;
        modified();
    }
    int32_t geometryKind() override { return kind_; }

    void finishPart() override
    {
        // Finishing twice, or with nothing drawn in the last part, does nothing and leaves no step
        // behind.
        if (parts_.empty() || parts_.back().size() == 0 || newPartPending_) return;
        // The pending mark belongs to the recorded state, so finishing a part can be undone by
        // itself. No event is fired, as no vertex changes.
        record();
        newPartPending_ = true;
    }

    void insertVertex(int32_t part, int32_t index, const SketchVertex& v) override
    {
        // A named part and its index are checked before recording, so a refused call adds no step
        // and keeps the redo steps. An index of -1 means the end and is checked as 0, a position
        // any part accepts.
        if (part != -1) vertexIndex(partAt(part), index == -1 ? 0 : index, true);
        record();
        if (part == -1) {
            // The part is opened only when its first vertex arrives, so a finished part with
            // nothing after it leaves no empty part in the sketch.
            if (parts_.empty() || newPartPending_) parts_.push_back({partTypeOfKind(kind_), {}, {}, {}});
            newPartPending_ = false;
            part = partCount() - 1;
        }
        Part& p = partAt(part);
        // A single point sketch holds one point: a new one takes its place.
        if (kind_ == 1 && p.type == GeometryType::Point && p.size() == 1) {
            p.setVertex(0, v);
        } else {
            p.insertVertex(index == -1 ? p.size() : vertexIndex(p, index, true), v);
        }
        state_ = true;
        modified();
    }
    void moveVertex(int32_t part, int32_t index, const SketchVertex& v) override
    {
        Part& p = partAt(part);
        // Checked ahead of record, so that a bad index leaves the steps alone.
        const size_t at = vertexIndex(p, index, false);
        record();
        // Stretching applies to lines of three or more vertices; otherwise just the one vertex
        // moves.
        if (!stretchWhenVertexMoves() || p.type != GeometryType::LineString || p.size() < 3) {
            p.setVertex(at, v);
            modified();
            return;
        }
        // Moves of the same vertex one after another (a drag) stretch the
        // line as it was before the first of them, so the result depends
        // only on where the vertex ends up.
        if (stretchPart_ != part || stretchVertex_ != at || stretchFrom_.size() != p.size()) {
            stretchPart_ = part;
            stretchVertex_ = at;
            stretchFrom_ = p.xy;
        }
        // Reads the line kept from before the run and writes the result over the part's positions,
        // so moves do not build on each other. Z and M change at the moved vertex alone.
        stretchPathToVertex(stretchFrom_.data(), p.size(), at, WKSPoint{v.x, v.y}, p.xy.data());
        p.z[at] = v.z;
        p.m[at] = v.m;
        // Calling modified() here would forget the kept line, and the next move of the drag would
        // start from the stretched one.
        fireModified();
    }
    void removeVertex(int32_t part, int32_t index) override
    {
        Part& p = partAt(part);
        const size_t at = vertexIndex(p, index, false);
        record();
        p.eraseVertex(at);
        modified();
    }
    void removeVertices(int32_t part, const int32_t* indices, int32_t count) override
    {
        Part& p = partAt(part);
        if (count < 0 || (count > 0 && !indices)) throw ComError(E_INVALIDARG, IGeometryEditTool::iid);
        std::vector<size_t> order;
        // Every index is checked before the first erase, so one bad index leaves the part whole.
        for (int32_t k = 0; k < count; ++k) order.push_back(vertexIndex(p, indices[k], false));
        std::sort(order.begin(), order.end());
        // A repeated index would otherwise erase a neighbour as well. Indices 3, 1, 3 become 1, 3.
        order.erase(std::unique(order.begin(), order.end()), order.end());
        if (!order.empty()) record();
        // Erasing from the back keeps the remaining indices valid: after vertex 3 goes, vertex 1
        // is still vertex 1.
        for (auto it = order.rbegin(); it != order.rend(); ++it) p.eraseVertex(*it);
        modified();
    }
    void removePart(int32_t part) override
    {
        // Called for its range check alone, which must throw before anything is recorded.
        partAt(part);
        record();
        parts_.erase(parts_.begin() + part);
        // With no part left the sketch is back in its unstarted state, and there is no finished
        // part to follow.
        if (parts_.empty()) {
            state_ = false;
            newPartPending_ = false;
        }
        modified();
    }
    void replaceVertices(int32_t part, const SketchVertex* vertices, int32_t count) override
    {
        Part& p = partAt(part);
        if (count < 0 || (count > 0 && !vertices)) throw ComError(E_INVALIDARG, IGeometryEditTool::iid);
        record();
        // Existing vertices are overwritten and the surplus appended: five vertices given to a
        // part of three change three and add two.
        for (int32_t i = 0; i < count; ++i) {
            if (static_cast<size_t>(i) < p.size()) {
                p.setVertex(static_cast<size_t>(i), vertices[i]);
            } else {
                p.insertVertex(p.size(), vertices[i]);
            }
        }
        modified();
    }

    void hitTestVertex(double x, double y, double tolerance, int32_t& part, int32_t& vertex) override
    {
        part = vertex = -1;
        // Distances are compared squared, which saves the root; a negative tolerance sets no
        // limit.
        double best = tolerance < 0 ? std::numeric_limits<double>::infinity() : tolerance * tolerance;
        for (size_t i = 0; i < parts_.size(); ++i) {
            const Part& p = parts_[i];
            for (size_t k = 0; k < p.size(); ++k) {
                const double dx = p.xy[k].x - x, dy = p.xy[k].y - y;
                const double d = dx * dx + dy * dy;
                // The first hit may lie exactly on the limit, later ones must be strictly nearer.
                // With a tolerance of 5, a vertex 3 across and 4 up gives 25 and is taken; another
                // at 25 does not replace it.
                if (d <= best && (part < 0 || d < best)) {
                    best = d;
                    part = static_cast<int32_t>(i);
                    vertex = static_cast<int32_t>(k);
                }
            }
        }
    }
    void hitTestSegment(double x, double y, double tolerance, int32_t& part, int32_t& vertex) override
    {
        part = vertex = -1;
        double best = tolerance < 0 ? std::numeric_limits<double>::infinity() : tolerance * tolerance;
        for (size_t i = 0; i < parts_.size(); ++i) {
            const Part& p = parts_[i];
            if (p.type == GeometryType::Point || p.size() < 2) continue;
            // A ring of three or more vertices has one more segment, from its last vertex back to
            // its first, which the remainder below wraps round. Four vertices give four segments
            // in a ring and three in a line. The segment is reported by its starting vertex.
            const size_t segments = p.type == GeometryType::Polygon && p.size() > 2 ? p.size() : p.size() - 1;
            for (size_t k = 0; k < segments; ++k) {
                const double d = squaredDistanceToSegment(x, y, p.xy[k], p.xy[(k + 1) % p.size()]);
                if (d <= best && (part < 0 || d < best)) {
                    best = d;
                    part = static_cast<int32_t>(i);
                    vertex = static_cast<int32_t>(k);
                }
            }
        }
    }
    bool hasZ() override { return hasZ_; }
    bool hasM() override { return hasM_; }
    bool sketchState() override { return state_; }
    int32_t sketchSnapMask() override { return sketchSnapMask_; }
    // Only the bits worth 2 and 4 are kept, so a mask of 7 is stored as 6.
    void setSketchSnapMask(int32_t mask) override { sketchSnapMask_ = mask & 6; }
    bool snapTips() override { return snapTips_; }
    void setSnapTips(bool on) override { snapTips_ = on; }

    // ISketchSteps.
    int32_t undoCount() override { return static_cast<int32_t>(undo_.shapes.size()); }
    int32_t redoCount() override { return static_cast<int32_t>(redo_.shapes.size()); }
    bool undoStep() override { return step(undo_, redo_); }
    bool redoStep() override { return step(redo_, undo_); }
    // Steps nest by depth: an inner open joins the step already running, and only the outermost
    // one starts afresh.
    void openStep() override
    {
        // A change after the outermost open starts a new step.
        if (stepDepth_++ == 0) stepRecorded_ = false;
    }
    void closeStep() override
    {
        // A close without an open is ignored, as a negative depth would make the next open miss
        // its start.
        if (stepDepth_ > 0) --stepDepth_;
    }

    // IConnectionPointContainer: _IGeometryModifiedEvents.
    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override
    {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override
    {
        if (!ppCP) return E_POINTER;
        *ppCP = nullptr;
        // The result is cleared before this test, so a caller asking for another event interface
        // gets null with the error.
        if (riid != _IGeometryModifiedEvents::iid) return CONNECT_E_NOCONNECTION;
        *ppCP = static_cast<IConnectionPoint*>(events_.copy());
        return S_OK;
    }

private:
    Part& partAt(int32_t part)
    {
        if (part < 0 || part >= partCount()) throw ComError(E_INVALIDARG, IGeometryEditTool::iid, "no such part");
        return parts_[static_cast<size_t>(part)];
    }
    // A vertex index checked against the part; `end` allows the position after the last.
    static size_t vertexIndex(const Part& p, int32_t index, bool end)
    {
        // In a part of four vertices, 0 to 3 are accepted, and 4 only where a position for
        // inserting is wanted.
        if (index < 0 || static_cast<size_t>(index) > p.size() || (!end && static_cast<size_t>(index) == p.size()))
            throw ComError(E_INVALIDARG, IGeometryEditTool::iid, "no such vertex");
        return static_cast<size_t>(index);
    }
    static void appendPath(Part& p, const GeometryBuffer& b, const LoosePath& path)
    {
        // Path bounds count vertices while xy holds two numbers for each, so vertex 5 lies at 10
        // and 11. Missing Z or M is filled with 0 to keep the arrays equally long.
        for (uint32_t i = path.begin; i < path.end; ++i) {
            p.xy.push_back({b.xy[2 * i], b.xy[2 * i + 1]});
            p.z.push_back(b.hasZ ? b.z[i] : 0.0);
            p.m.push_back(b.hasM ? b.m[i] : 0.0);
        }
    }
    // A geometry of another module, through its well-known binary.
    static void readForeign(IGeometry* geometry, GeometryBuffer& b)
    {
        auto wks = kv::com::query<IWks>(geometry);
        if (!wks) throw ComError(E_NOINTERFACE, IGeometryEditTool::iid, "the geometry offers no well-known binary");
        const std::vector<uint8_t> wkb = wks->exportToWkb();
        std::string error;
        if (!readWkb(wkb.data(), wkb.size(), b, &error)) throw ComError(E_INVALIDARG, IGeometryEditTool::iid, error);
    }
    void modified()
    {
        // Any change other than a stretching move ends the run, so the next move starts from the
        // line as it then is.
        stretchPart_ = -1;
        fireModified();
    }

    // What one step gives back (Z, M and the coordinate system change only
    // with a new sketch, which forgets the steps).
    struct Shape {
        std::vector<Part> parts;
        int32_t kind = 0;
        bool multi = false;
        bool newPartPending = false;
        bool state = false;
        // What the shape holds, for the bound on what the steps keep.
        size_t weight() const
        {
            // Starting at 1 gives even an empty shape some weight, so steps without vertices count
            // towards the bound too.
            size_t n = 1;
            for (const Part& p : parts) n += p.size();
            return n;
        }
    };
    // Steps last first, with the vertices they keep counted.
    struct Steps {
        std::deque<Shape> shapes;
        size_t weight = 0;
        void push(Shape s)
        {
            // Weighed before the move, which may leave s without its parts.
            weight += s.weight();
            shapes.push_back(std::move(s));
        }
        Shape pop()
        {
            Shape s = std::move(shapes.back());
            shapes.pop_back();
            weight -= s.weight();
            return s;
        }
        // The newest step sits at the back, where push and pop work; the oldest leaves from the
        // front.
        void dropOldest()
        {
            weight -= shapes.front().weight();
            shapes.pop_front();
        }
        void clear()
        {
            shapes.clear();
            weight = 0;
        }
    };
    Shape shape() const { return {parts_, kind_, multi_, newPartPending_, state_}; }
    // The sketch as it is, kept before a change: the change becomes a step,
    // unless it belongs to the open step that has one already.
    void record()
    {
        // The first change inside an open step records the state that undo returns to; later ones
        // add nothing, so a whole drag can be undone at once.
        if (stepDepth_ > 0 && stepRecorded_) return;
        if (stepDepth_ > 0) stepRecorded_ = true;
        // The redo steps lead on from the state now being left, so a new change makes them
        // meaningless.
        redo_.clear();
        undo_.push(shape());
        // A long run of steps of a large shape keeps its newest steps only.
        while (undo_.shapes.size() > 1 && undo_.weight > kMaxKeptVertices) undo_.dropOldest();
    }
    bool step(Steps& from, Steps& to)
    {
        if (from.shapes.empty()) return false;
        // The present sketch goes to the other list before it is overwritten, which is what lets
        // redo bring back an undone state and undo take it away again.
        to.push(shape());
        Shape back = from.pop();
        parts_ = std::move(back.parts);
        kind_ = back.kind;
        multi_ = back.multi;
        newPartPending_ = back.newPartPending;
        state_ = back.state;
        // If a step is still open, the next change must record again, because the state it had
        // recorded may just have been taken off the list.
        stepRecorded_ = false;
        modified();
        return true;
    }
    void forgetSteps()
    {
        undo_.clear();
        redo_.clear();
        stepRecorded_ = false;
    }
    // Counted as vertices plus one for each step. A sketch that stays at 1000 vertices weighs 1001
    // a step, so 1998 steps fit; the newest is kept even when it alone exceeds the bound.
    static constexpr size_t kMaxKeptVertices = 2'000'000;
    void fireModified() { fireDispatch(*events_, kDispIdSketchModified, nullptr); }

    std::vector<Part> parts_;
    int32_t kind_ = 0;
    bool hasZ_ = false;
    bool hasM_ = false;
    bool multi_ = false;  // lines or rings given back as a multi geometry
    bool newPartPending_ = false;
    bool state_ = false;
    int32_t sketchSnapMask_ = 0;
    // The line a run of moves of one vertex stretches (part -1: none).
    int32_t stretchPart_ = -1;
    // Meaningful only while stretchPart_ is not -1; the kept line must have as many vertices as
    // the part, or it is taken anew.
    size_t stretchVertex_ = 0;
    std::vector<WKSPoint> stretchFrom_;
    bool snapTips_ = false;
    ComPtr<ISpatialReference> sr_;
    Steps undo_, redo_;
    int32_t stepDepth_ = 0;
    bool stepRecorded_ = false;
    ComPtr<kv::com::ConnectionPoint<_IGeometryModifiedEvents>> events_ =
        kv::com::make<kv::com::ConnectionPoint<_IGeometryModifiedEvents>>();
};

}  // namespace

ComPtr<IGeometryEditTool> makeGeometryEditTool()
{
    return ComPtr<IGeometryEditTool>(kv::com::make<GeometryEditTool>().get());
}

void registerGeometryEditTool()
{
    kv::com::ClassInfo info;
    info.clsid = clsid::GeometryEditTool;
    info.progId = "KvGeometryEdit.GeometryEditTool";
    // Objects created through the registry come from the same function that direct callers use, a
    // new one for each request.
    info.factory = kv::com::classFactory([] { return makeGeometryEditTool().query<IUnknown>(); });
    kv::com::ClassRegistry::instance().registerClass(std::move(info));
}

}  // namespace kv::engine
