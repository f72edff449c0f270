/*
 * Builds synthetic country outlines from a seed and writes them as GeoPackage layers. The file
 * writers make one multipolygon per seed through coastlineCountry and hand them all to
 * writePolygonLayer. Inside a country the mainland comes first, then the large islands, then the
 * small ones, which are placed by looking at the large islands already chosen. One random
 * generator runs through all these steps, so adding, dropping or moving a single draw changes
 * every shape drawn after it.
 */
#include "tests/support/RealisticPolygons.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

namespace kv::test {

namespace {

constexpr LonLatBox kBox{-141, 41, -52, 84};
// The mainland's outline before refinement: an uneven oval in the south of the box.
constexpr double kCentreX = -98, kCentreY = 55, kRadiusX = 36, kRadiusY = 10;

struct Pt {
    double x, y;
};

// A closed fractal outline: the base polygon refined by midpoint displacement
// until it has at least `target` vertices.
std::vector<Pt> fractalRing(std::vector<Pt> base, size_t target, double roughness, std::mt19937& rng)
{
    // Each pass doubles the vertices, so the result has the base count times a power of two: 8
    // points with a target of 500 give 512. The base must not be empty, since doubling nothing
    // would not reach the target.
    std::uniform_real_distribution<double> u(-roughness, roughness);
    std::vector<Pt> next;
    while (base.size() < target) {
        next.clear();
        next.reserve(base.size() * 2);
        for (size_t i = 0; i < base.size(); ++i) {
            // The remainder wraps the last point back to the first, so the closing segment is
            // refined too.
            const Pt a = base[i], b = base[(i + 1) % base.size()];
            const double dx = b.x - a.x, dy = b.y - a.y;
            // The offset (-dy, dx) is as long as the segment, so d is a share of that length: from
            // (0, 0) to (4, 0) with d = 0.1 the new point is (2, 0.4). Detail shrinks with the
            // segments, pass by pass.
            const double d = u(rng);
            next.push_back(a);
            // Displaced along the normal by a share of the segment's length.
            next.push_back({(a.x + b.x) / 2 - dy * d, (a.y + b.y) / 2 + dx * d});
        }
        base.swap(next);
    }
    return base;
}

// Points at even angles around an ellipse, counterclockwise. One factor k scales both axes, so
// jitter moves a point only along its ray from the centre; with a jitter below 1 the angular order
// holds and the outline does not cross itself.
std::vector<Pt> blob(double cx, double cy, double rx, double ry, int n, double jitter, std::mt19937& rng)
{
    std::uniform_real_distribution<double> f(1 - jitter, 1 + jitter);
    std::vector<Pt> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, k = f(rng);
        out.push_back({cx + rx * k * std::cos(a), cy + ry * k * std::sin(a)});
    }
    return out;
}

// Returns a new ring that the caller must hand on, here to addRingDirectly, which takes ownership.
// The input is an open list of points; reverse turns a counterclockwise list into the clockwise
// order used for holes.
OGRLinearRing* toRing(const std::vector<Pt>& pts, bool reverse)
{
    auto* ring = new OGRLinearRing;
    const int n = static_cast<int>(pts.size());
    ring->setNumPoints(n + 1, FALSE);
    for (int i = 0; i < n; ++i) {
        const Pt& p = pts[reverse ? n - 1 - i : i];
        ring->setPoint(i, p.x, p.y);
    }
    // The closing point is copied from the ring, not from pts, so it matches the start in either
    // direction.
    ring->setPoint(n, ring->getX(0), ring->getY(0));
    return ring;
}

// Inside the mainland's base oval scaled by k about its centre.
bool insideOval(double x, double y, double k)
{
    // Offsets are divided by the scaled radii, which turns the oval into a unit circle.
    const double dx = (x - kCentreX) / (kRadiusX * k), dy = (y - kCentreY) / (kRadiusY * k);
    return dx * dx + dy * dy < 1;
}

// Adds to c without clearing it, so totals build up over calls. Each ring's repeated closing point
// counts as a vertex: a square adds 5.
void count(const OGRPolygon& p, PolygonCounts& c)
{
    ++c.polygons;
    c.rings += 1 + p.getNumInteriorRings();
    c.holes += p.getNumInteriorRings();
    c.vertices += p.getExteriorRing()->getNumPoints();
    for (int i = 0; i < p.getNumInteriorRings(); ++i) c.vertices += p.getInteriorRing(i)->getNumPoints();
}

// Small round holes spread over the cells of a grid that fall inside `inside`.
template <class Inside>
void addLakes(OGRPolygon& poly, int wanted, double pitch, const LonLatBox& box, Inside inside, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Pt> cells;
    for (double y = box.miny + pitch / 2; y < box.maxy; y += pitch)
        for (double x = box.minx + pitch / 2; x < box.maxx; x += pitch)
            if (inside(x, y)) cells.push_back({x, y});
    // Shuffling before cutting the list picks a random subset instead of the southernmost rows.
    // When fewer cells qualify than wanted, there are simply fewer lakes.
    std::shuffle(cells.begin(), cells.end(), rng);
    if (static_cast<int>(cells.size()) > wanted) cells.resize(static_cast<size_t>(wanted));
    for (const Pt& c : cells) {
        // The radius runs from 0.06 to just under 0.40 of the pitch, and the product of two draws
        // favours small lakes. With the jitter of 0.25 the reach stays below 0.40 * 1.25 = 0.5 of
        // the pitch, so a lake keeps to its own cell and cannot touch its neighbours.
        const double r = pitch * (0.06 + 0.34 * u(rng) * u(rng));
        const int n = 8 + static_cast<int>(16 * u(rng));
        poly.addRingDirectly(toRing(blob(c.x, c.y, r, r, n, 0.25, rng), true));
    }
}

}  // namespace

LonLatBox coastlineBox() { return kBox; }

CoastlineSpec tenCoastlinesSpec()
{
    CoastlineSpec spec;
    spec.mainlandVertices = 560000;
    spec.islands = 40000;
    return spec;
}

LonLatBox coastlineZoomBox()
{
    // The northern archipelago, above the mainland's middle.
    const double w = (kBox.maxx - kBox.minx) / 20, h = (kBox.maxy - kBox.miny) / 20;
    // At 71.5 the centre lies 16.5 degrees north of the mainland's, 1.65 times kRadiusY, and so
    // beyond the 1.3 oval that is kept free of small islands.
    const double cx = kCentreX + 4, cy = 71.5;
    return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

LonLatBox fittedTo(const LonLatBox& b, int width, int height)
{
    const double cx = (b.minx + b.maxx) / 2, cy = (b.miny + b.maxy) / 2;
    double w = b.maxx - b.minx, h = b.maxy - b.miny;
    // Only the side that is too short grows, so the given box stays wholly in view. A 2 x 2 box
    // for a 400 x 200 picture becomes 4 x 2.
    if (w / h < double(width) / height) w = h * width / height;
    else
        h = w * height / width;
    return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}

std::unique_ptr<OGRMultiPolygon> coastlineCountry(const CoastlineSpec& spec, PolygonCounts* counts)
{
    std::mt19937 rng(spec.seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<std::unique_ptr<OGRPolygon>> parts;

    // The mainland and its lakes.
    {
        // Splits the wanted count into a small base and a number of doublings, so that refinement
        // ends close to it instead of overshooting by up to double. For 140000: 13 levels, a base
        // of 17, and 17 * 8192 = 139264 vertices.
        const size_t levels = static_cast<size_t>(std::max(0.0, std::ceil(std::log2(spec.mainlandVertices / 20.0))));
        const size_t base = static_cast<size_t>(std::max(3.0, std::round(spec.mainlandVertices / std::pow(2.0, levels))));
        auto coast = fractalRing(blob(kCentreX, kCentreY, kRadiusX, kRadiusY, static_cast<int>(base), 0.15, rng),
                                 base << levels, 0.22, rng);
        auto mainland = std::make_unique<OGRPolygon>();
        mainland->addRingDirectly(toRing(coast, false));
        // Lake centres stay within 0.7 of the base oval, because the jitter alone can pull the
        // coast in to 0.85 of it and the refinement can cut deeper.
        addLakes(
            *mainland, spec.lakes, 0.35, kBox, [](double x, double y) { return insideOval(x, y, 0.7); }, rng);
        parts.push_back(std::move(mainland));
    }

    // Large islands with detailed coasts (and a few lakes), kept apart.
    std::vector<std::pair<Pt, double>> big;
    // The cap on tries ends the search when the sea is too crowded; the country then has fewer
    // large islands than asked for.
    for (int tries = 0; static_cast<int>(big.size()) < spec.bigIslands && tries < spec.bigIslands * 200; ++tries) {
        const double r = 0.4 + 1.6 * u(rng) * u(rng);
        const Pt c{kBox.minx + r + u(rng) * (kBox.maxx - kBox.minx - 2 * r),
                   kBox.miny + r + u(rng) * (kBox.maxy - kBox.miny - 2 * r)};
        // The oval to avoid grows with the island: a radius of 2 needs a centre outside 1.55 times
        // the mainland's oval.
        if (insideOval(c.x, c.y, 1.35 + r / kRadiusY)) continue;
        bool clear = true;
        for (const auto& [o, ro] : big)
            if (std::hypot(o.x - c.x, o.y - c.y) < 1.6 * (r + ro)) clear = false;
        if (!clear) continue;
        big.push_back({c, r});
        // From 500 to 2999 as a target; starting from 8 points, the coast ends up with 512, 1024,
        // 2048 or 4096 vertices.
        const size_t n = 500 + static_cast<size_t>(2500 * u(rng));
        auto island = std::make_unique<OGRPolygon>();
        island->addRingDirectly(toRing(fractalRing(blob(c.x, c.y, r * 1.4, r, 8, 0.2, rng), n, 0.2, rng), false));
        const LonLatBox around{c.x - r, c.y - r, c.x + r, c.y + r};
        // Of the 6 x 6 cells in this box, eight have centres that pass the test, which is enough
        // for the 1 to 6 lakes drawn.
        addLakes(
            *island, 1 + static_cast<int>(6 * u(rng)), r / 3, around,
            [&](double x, double y) { return std::hypot((x - c.x) / 1.4, y - c.y) < r * 0.45; }, rng);
        parts.push_back(std::move(island));
    }

    // The archipelago: small islands on the cells of a grid over the sea,
    // crowded along the coasts and thinning out away from them, most of them
    // well under a pixel when the whole country is in view. They are listed
    // row by row, as digitised data lists its parts near one another.
    auto clearOfBig = [&](double x, double y) {
        for (const auto& [c, r] : big)
            if (std::abs(x - c.x) < r * 2.2 && std::abs(y - c.y) < r * 1.6) return false;
        return true;
    };
    auto crowding = [&](double x, double y) {
        const double dx = (x - kCentreX) / kRadiusX, dy = (y - kCentreY) / kRadiusY;
        // The weight is 1 up to 1.3 times the mainland's oval and falls by a factor of e for each
        // further 0.3, so at 1.6 it is about 0.37. Large islands raise it around themselves in the
        // same way, measured in their own radii.
        double w = std::exp(-(std::sqrt(dx * dx + dy * dy) - 1.3) / 0.3);
        for (const auto& [c, r] : big) w = std::max(w, std::exp(-(std::hypot(x - c.x, y - c.y) / r - 1.6) / 1.5));
        return std::min(w, 1.0);
    };
    // Looks for a pitch at which the cell weights add up to at least the wanted number of islands.
    double pitch = 0.1;
    std::vector<std::pair<Pt, double>> cells;
    double expected = 0;
    for (int attempt = 0; attempt < 12; ++attempt) {
        cells.clear();
        expected = 0;
        for (double y = kBox.miny + pitch / 2; y < kBox.maxy; y += pitch)
            for (double x = kBox.minx + pitch / 2; x < kBox.maxx; x += pitch)
                if (!insideOval(x, y, 1.3) && clearOfBig(x, y)) {
                    const double w = crowding(x, y);
                    cells.push_back({{x, y}, w});
                    expected += w;
                }
        if (expected >= spec.islands) break;
        // The number of cells grows with the inverse square of the pitch, hence the root: with a
        // quarter of the wanted sum the pitch is halved. The extra 0.97 aims slightly past the
        // goal, so the next attempt is likely to reach it.
        pitch *= std::sqrt(expected / spec.islands) * 0.97;
    }
    // Scales the weights so that the chances add up to spec.islands. The number of islands made is
    // therefore near that figure, not exactly it.
    const double keep = expected > 0 ? spec.islands / expected : 0;
    for (const auto& [c, weight] : cells) {
        if (u(rng) >= weight * keep) continue;
        const double size = u(rng);
        // The power makes most islands tiny: a size of 0.5 gives a radius of about 0.08 of the
        // pitch, against a limit of 0.45. Larger ones also get more corners, from 4 up to 6.
        const double r = pitch * 0.45 * std::pow(size, 2.5);
        const int n = 4 + static_cast<int>(3 * size * size);
        auto island = std::make_unique<OGRPolygon>();
        island->addRingDirectly(toRing(blob(c.x, c.y, r, r * 0.8, n, 0.3, rng), false));
        parts.push_back(std::move(island));
    }

    // Made from its well-known binary, the multipolygon lists its parts at
    // once: added one by one, the list was copied over and over (minutes
    // where every reallocation moves, as under the address sanitizer).
    std::vector<unsigned char> wkb{1};  // little-endian
    // Writes the low byte first by shifting, so the bytes match the little-endian mark on any
    // machine.
    auto putU32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) wkb.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    putU32(wkbMultiPolygon);
    putU32(static_cast<uint32_t>(parts.size()));
    for (const auto& p : parts) {
        const size_t at = wkb.size();
        wkb.resize(at + p->WkbSize());
        // The address is taken after the resize, which may have moved the buffer.
        p->exportToWkb(wkbNDR, wkb.data() + at);
    }
    // Frees the separate polygons before the parser builds its own copies, which keeps the peak
    // memory down.
    parts.clear();
    OGRGeometry* made = nullptr;
    if (OGRGeometryFactory::createFromWkb(wkb.data(), nullptr, &made, wkb.size()) != OGRERR_NONE || !made)
        throw std::runtime_error("the coastline country could not be assembled");
    // toMultiPolygon only casts, so the pointer takes over the object that createFromWkb
    // allocated.
    std::unique_ptr<OGRMultiPolygon> country(made->toMultiPolygon());

    if (counts) {
        *counts = {};
        for (const OGRPolygon* p : *country) count(*p, *counts);
    }
    return country;
}

std::unique_ptr<OGRMultiPolygon> islandGrid(int cols, int rows, double side, double pitch, double x0, double y0)
{
    auto out = std::make_unique<OGRMultiPolygon>();
    for (int row = 0; row < rows; ++row) {
        for (int col = 0; col < cols; ++col) {
            const double x = x0 + col * pitch, y = y0 + row * pitch, q = side / 4;
            OGRPolygon island;
            island.addRingDirectly(toRing({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, false));
            island.addRingDirectly(
                toRing({{x + q, y + q}, {x + 3 * q, y + q}, {x + 3 * q, y + 3 * q}, {x + q, y + 3 * q}}, true));
            // addGeometry stores a copy, so the local island may go out of scope.
            out->addGeometry(&island);
        }
    }
    return out;
}

void writePolygonLayer(const std::string& path, const OGRMultiPolygon* const* geometries, int count)
{
    GDALAllRegister();
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GPKG");
    if (!drv) throw std::runtime_error("GDAL has no GeoPackage driver");
    std::unique_ptr<GDALDataset> ds(drv->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!ds) throw std::runtime_error("cannot create " + path);
    OGRSpatialReference wgs84;
    wgs84.SetWellKnownGeogCS("WGS84");
    // Keeps x as longitude and y as latitude, the order in which the shapes are built.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    OGRLayer* layer = ds->CreateLayer("country", &wgs84, wkbMultiPolygon, nullptr);
    if (!layer) throw std::runtime_error("cannot create the layer of " + path);
    const std::pair<const char*, OGRFieldType> fields[] = {{"name", OFTString}, {"iso_a3", OFTString}, {"continent", OFTString}, {"population", OFTInteger64}, {"area_km2", OFTReal}, {"gdp_md", OFTReal}, {"founded", OFTDate}, {"description", OFTString}};
    for (const auto& [name, type] : fields) {
        OGRFieldDefn fd(name, type);
        if (layer->CreateField(&fd) != OGRERR_NONE) throw std::runtime_error("cannot add field " + std::string(name));
    }
    // One transaction around all features spares a commit to disk for each.
    ds->StartTransaction();
    for (int i = 0; i < count; ++i) {
        OGRFeature f(layer->GetLayerDefn());
        f.SetField("name", ("Country " + std::to_string(i + 1)).c_str());
        f.SetField("iso_a3", "KVC");
        f.SetField("continent", "North");
        f.SetField("population", static_cast<GIntBig>(38000000 + i));
        f.SetField("area_km2", 9984670.0);
        f.SetField("gdp_md", 1736425.0);
        f.SetField("founded", 1867, 7, 1);
        f.SetField("description", std::string(240, 'c').c_str());
        // SetGeometry clones the shape; the caller keeps its own.
        f.SetGeometry(geometries[i]);
        if (layer->CreateFeature(&f) != OGRERR_NONE) throw std::runtime_error("cannot write a feature to " + path);
    }
    if (ds->CommitTransaction() != OGRERR_NONE) throw std::runtime_error("cannot write " + path);
}

std::string coastlineFile(const std::string& path, const CoastlineSpec& spec) { return coastlinesFile(path, 1, spec); }

std::string coastlinesFile(const std::string& path, int count, const CoastlineSpec& spec)
{
    std::error_code ec;
    // An existing file is returned whatever its contents, so after a change to the spec or the
    // generator the path must change or the file be deleted.
    if (std::filesystem::exists(path, ec)) return path;
    // Written under another name in the same folder and renamed once complete, so an interrupted
    // run leaves nothing at path that a later run would take for a finished file.
    const std::string partial = path + ".partial.gpkg";
    std::filesystem::remove(partial, ec);
    std::vector<std::unique_ptr<OGRMultiPolygon>> countries;
    std::vector<const OGRMultiPolygon*> all;
    for (int i = 0; i < count; ++i) {
        CoastlineSpec one = spec;
        one.seed = spec.seed + uint32_t(i);
        countries.push_back(coastlineCountry(one));
        // These pointers stay valid as countries grows, since only the owning pointers move, not
        // the shapes.
        all.push_back(countries.back().get());
    }
    writePolygonLayer(partial, all.data(), count);
    std::filesystem::rename(partial, path);
    return path;
}

}  // namespace kv::test
