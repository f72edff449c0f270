#include "engine/editing/PathMeasure.h"

#include <algorithm>
#include <cmath>

namespace kv::engine {

namespace {

double pathSegmentLength(const WKSPoint& a, const WKSPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

double PathView::length() const
{
    double total = 0;
    for (uint32_t i = begin(); i + 1 < end(); ++i) total += pathSegmentLength(at(i), at(i + 1));
    return total;
}

bool PathView::closed() const
{
    if (end() - begin() < 4) return false;
    const WKSPoint a = at(begin()), b = at(end() - 1);
    return a.x == b.x && a.y == b.y;
}

double PathView::measureOf(uint32_t segment, const WKSPoint& on) const
{
    double total = 0;
    for (uint32_t i = begin(); i < segment && i + 1 < end(); ++i) total += pathSegmentLength(at(i), at(i + 1));
    return total + pathSegmentLength(at(segment), on);
}

WKSPoint PathView::pointAt(double measure) const
{
    double total = 0;
    for (uint32_t i = begin(); i + 1 < end(); ++i) {
        const WKSPoint a = at(i), b = at(i + 1);
        const double len = pathSegmentLength(a, b);
        if (measure <= total + len || i + 2 == end()) {
            const double f = len > 0 ? std::clamp((measure - total) / len, 0.0, 1.0) : 0.0;
            return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
        }
        total += len;
    }
    return at(begin());
}

double PathView::valueAt(double measure, const std::vector<double>& values) const
{
    double total = 0;
    for (uint32_t i = begin(); i + 1 < end(); ++i) {
        const double len = pathSegmentLength(at(i), at(i + 1));
        if (measure <= total + len || i + 2 == end()) {
            const double f = len > 0 ? std::clamp((measure - total) / len, 0.0, 1.0) : 0.0;
            return values[i] + f * (values[i + 1] - values[i]);
        }
        total += len;
    }
    return values.empty() ? 0.0 : values[begin()];
}

void PathView::piece(double from, double to, std::vector<WKSPoint>& out, std::vector<int64_t>* sources) const
{
    out.clear();
    if (sources) sources->clear();
    out.push_back(pointAt(from));
    if (sources) sources->push_back(-1);
    // Vertices strictly between the two positions, in the direction of travel.
    const double lo = std::min(from, to), hi = std::max(from, to);
    const size_t first = out.size();
    double total = 0;
    for (uint32_t i = begin(); i < end(); ++i) {
        if (i > begin()) total += pathSegmentLength(at(i - 1), at(i));
        if (total > lo && total < hi) {
            out.push_back(at(i));
            if (sources) sources->push_back(i);
        }
    }
    if (to < from) {
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        if (sources) std::reverse(sources->begin() + static_cast<std::ptrdiff_t>(first), sources->end());
    }
    out.push_back(pointAt(to));
    if (sources) sources->push_back(-1);
}

std::vector<double> PathView::crossings(const std::vector<std::pair<WKSPoint, WKSPoint>>& segments) const
{
    std::vector<double> out;
    double total = 0;
    for (uint32_t i = begin(); i + 1 < end(); ++i) {
        const WKSPoint a = at(i), b = at(i + 1);
        for (const auto& [c, d] : segments) {
            double t = 0, u = 0;
            if (CrossParameters(a, b.x - a.x, b.y - a.y, c, d, t, u) && t >= 0 && t <= 1 && u >= 0 && u <= 1)
                out.push_back(total + t * pathSegmentLength(a, b));
        }
        total += pathSegmentLength(a, b);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool CrossParameters(const WKSPoint& a, double dx, double dy, const WKSPoint& c, const WKSPoint& d, double& t,
                     double& u)
{
    const double ex = d.x - c.x, ey = d.y - c.y;
    const double den = dx * ey - dy * ex;
    if (den == 0) return false;
    t = ((c.x - a.x) * ey - (c.y - a.y) * ex) / den;
    u = ((c.x - a.x) * dy - (c.y - a.y) * dx) / den;
    return true;
}

}  // namespace kv::engine
