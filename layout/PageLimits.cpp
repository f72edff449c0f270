#include "layout/PageLimits.h"

#include <QString>
#include <cmath>

#include "platform/com/ComError.h"
#include "engine/persist/PersistXML.h"

namespace kv::layout {

namespace {

std::string millimetres(double v) { return QString::number(v, 'g', 6).toStdString() + " mm"; }

bool withinReach(double v) { return std::abs(v) <= kMaxElementReachMm; }

}  // namespace

void CheckStoredSheetSide(const char* name, double v)
{
    if (std::isnan(v) || v > kMaxPageSideMm)
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                std::string("the page's ") + name + " of " + millimetres(v) +
                                    " is larger than a page may be (at most " + millimetres(kMaxPageSideMm) + ")");
}

void CheckStoredElement(IMapElement* e)
{
    if (!e) return;
    const WKSEnvelope b = e->bounds();
    if (b.isEmpty()) return;
    if (withinReach(b.minx) && withinReach(b.maxx) && withinReach(b.miny) && withinReach(b.maxy) &&
        b.maxx - b.minx <= kMaxPageSideMm && b.maxy - b.miny <= kMaxPageSideMm)
        return;
    throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                            "an element of the page" + (e->name().empty() ? std::string() : " (\"" + e->name() + "\")") +
                                " is larger than a page may be or lies too far off it (a side of at most " +
                                millimetres(kMaxPageSideMm) + ", at most " + millimetres(kMaxElementReachMm) +
                                " from the sheet's corner)");
}

void CheckStoredElements(IGraphicsLayer* layer)
{
    for (int32_t i = 0; layer && i < layer->count(); ++i) CheckStoredElement(layer->element(i).get());
}

}  // namespace kv::layout
