/*
 * Tests sheet sides and element boxes against the two limits, then reports, bounds or throws.
 * elementWithinLimits decides for an element and its members, ElementBeyondLimits puts a refusal
 * into words, and the checks for stored elements throw those words as a ComError. An empty text
 * means that nothing was found beyond the limits.
 */
#include "layout/PageLimits.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "engine/elements/IElements.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComError.h"

namespace kv::layout {

namespace {

// Six significant digits print the limit in full as "100000 mm"; from a million on the exponent
// form appears.
std::string millimetres(double v) { return QString::number(v, 'g', 6).toStdString() + " mm"; }

// Also false for a coordinate that is no number or infinite.
bool withinReach(double v) { return std::abs(v) <= kMaxElementReachMm; }

// Reach alone does not bound the size: a box from -150000 to 150000 is within reach on both sides
// but 300000 wide. Coordinates that are not finite fail the reach test before any subtraction.
bool boxWithinLimits(const WKSEnvelope& b)
{
    return withinReach(b.minx) && withinReach(b.maxx) && withinReach(b.miny) && withinReach(b.maxy) &&
           b.maxx - b.minx <= kMaxPageSideMm && b.maxy - b.miny <= kMaxPageSideMm;
}

bool elementWithinLimits(IMapElement* e)
{
    if (auto group = kv::com::query<IMapGroupElement>(e)) {
        const int32_t n = group->memberCount();
        for (int32_t i = 0; i < n; ++i)
            if (!elementWithinLimits(group->member(i).get())) return false;
        // Members without anything to show leave the group without a box.
        const WKSEnvelope b = e->bounds();
        // Only a box with all four values NaN counts as nothing to show; a partly NaN box goes on
        // to the limits and fails. The group's own box matters because members that each pass can
        // lie too far apart, say at -90000 and 90000.
        const bool nothing = std::isnan(b.minx) && std::isnan(b.miny) && std::isnan(b.maxx) && std::isnan(b.maxy);
        return nothing || boxWithinLimits(b);
    }
    return boxWithinLimits(e->bounds());
}

}  // namespace

void CheckStoredSheetSide(const char* name, double v)
{
    // NaN needs its own test, since every comparison with it is false.
    if (std::isnan(v) || v > kMaxPageSideMm)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                std::string("the page's ") + name + " of " + millimetres(v) +
                                    " is larger than a page may be (at most " + millimetres(kMaxPageSideMm) + ")");
}

double BoundedSheetSide(double v)
{
    // std::min would hand a NaN back unchanged. Zero and negative sides pass through as they are.
    if (std::isnan(v)) return -1;
    return std::min(v, kMaxPageSideMm);
}

std::string ElementBeyondLimits(IMapElement* e)
{
    if (!e || elementWithinLimits(e)) return {};
    return "an element of the page" + (e->name().empty() ? std::string() : " (\"" + e->name() + "\")") +
           " is larger than a page may be, lies too far off it or has no size or place in numbers (a side of at "
           "most " +
           millimetres(kMaxPageSideMm) + ", at most " + millimetres(kMaxElementReachMm) + " from the sheet's corner)";
}

std::string ElementsBeyondLimits(IGraphicsLayer* layer)
{
    // A null layer ends the loop at once and gives the empty text.
    for (int32_t i = 0; layer && i < layer->count(); ++i)
        if (std::string why = ElementBeyondLimits(layer->element(i).get()); !why.empty()) return why;
    return {};
}

void CheckStoredElement(IMapElement* e)
{
    if (const std::string why = ElementBeyondLimits(e); !why.empty())
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid, why);
}

void CheckStoredElements(IGraphicsLayer* layer)
{
    if (const std::string why = ElementsBeyondLimits(layer); !why.empty())
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid, why);
}

}  // namespace kv::layout
