/*
 * A group keeps no shape of its own: its box is worked out from its members on each request, and
 * moves, refits, drawing, hit tests and scale changes are handed on to them. Setting a geometry
 * becomes one transform that every member receives. Members may be groups too, so these calls run
 * down a tree, and adding a member first rules out a cycle.
 */
#include "engine/elements/GroupElement.h"

#include "engine/geometry/Geometries.h"

namespace kv::engine {

kv::com::ComPtr<IGeometry> GroupElement::geometry()
{
    const WKSEnvelope b = bounds();
    if (b.isEmpty()) return makeEnvelope();
    return makeEnvelope(b.minx, b.miny, b.maxx, b.maxy);
}

void GroupElement::setGeometry(IGeometry* g)
{
    if (!g || g->isEmpty()) throw kv::com::ComError(E_INVALIDARG, IMapElement::iid, "An element needs a geometry.");
    const WKSEnvelope target = g->extent2D();
    const WKSEnvelope b = bounds();
    // An empty box has nothing to scale or shift from, so nothing changes.
    if (b.isEmpty()) return;
    // A point moves the group without resizing it, bringing the centre of its box there: a box of
    // 0..10 by 0..4 sent to (20, 10) shifts by 15 and 8.
    if (kv::com::query<IPoint>(g)) {
        applyTransform(QTransform::fromTranslate(target.minx - (b.minx + b.maxx) / 2, target.miny - (b.miny + b.maxy) / 2));
    } else {
        applyTransform(elements::boxToBox(b, target));
    }
}

WKSEnvelope GroupElement::bounds()
{
    WKSEnvelope b;
    for (auto& m : members_) elements::unite(b, m->bounds());
    return b;
}

void GroupElement::draw(IDisplay* display, ICancelTracker* tracker)
{
    for (auto& m : members_) {
        if (tracker && !tracker->continueDrawing()) return;
        m->draw(display, tracker);
    }
}

void GroupElement::applyTransform(const QTransform& t)
{
    for (auto& m : members_) m->applyTransform(t);
    dirty_ = true;
}

void GroupElement::setDisplayScale(double mapUnitsPerPixel, double pointsToPixels)
{
    for (auto& m : members_)
        if (auto scaled = m.query<IElementDisplayScale>()) scaled->setDisplayScale(mapUnitsPerPixel, pointsToPixels);
}

kv::com::ComPtr<IMapElement> GroupElement::member(int32_t index)
{
    if (index < 0 || index >= memberCount())
        throw kv::com::ComError(E_INVALIDARG, IMapGroupElement::iid, "No group member at that index.");
    return members_[index];
}

void GroupElement::addMember(IMapElement* element)
{
    if (!element) throw kv::com::ComError(E_POINTER, IMapGroupElement::iid);
    // A group cannot hold itself, directly or through a member.
    std::vector<IMapElement*> stack{element};
    // Walks the candidate and its nested members with a stack; a cycle would make bounds() and
    // draw() recurse without end.
    while (!stack.empty()) {
        IMapElement* e = stack.back();
        stack.pop_back();
        if (kv::com::sameObject(kv::com::ComPtr<IMapElement>(e), kv::com::ComPtr<IMapElement>(this)))
            throw kv::com::ComError(E_INVALIDARG, IMapGroupElement::iid, "A group cannot contain itself.");
        if (auto g = kv::com::query<IMapGroupElement>(e))
            for (int32_t i = 0; i < g->memberCount(); ++i) stack.push_back(g->member(i).get());
    }
    members_.emplace_back(element);
    dirty_ = true;
}

void GroupElement::deleteMember(int32_t index)
{
    if (index < 0 || index >= memberCount())
        throw kv::com::ComError(E_INVALIDARG, IMapGroupElement::iid, "No group member at that index.");
    members_.erase(members_.begin() + index);
    dirty_ = true;
}

bool GroupElement::hitShape(double x, double y, double tol)
{
    // Passing false for selected keeps handle answers out, and a miss is -1, so a value above 0
    // means a member's body was hit.
    for (auto& m : members_)
        if (m->hitTest(x, y, tol, false) > 0) return true;
    return false;
}

void GroupElement::saveProps(pugi::xml_node e)
{
    auto list = e.append_child("Members");
    for (auto& m : members_) cartoxml::saveChild(list, "Element", m.get());
}

void GroupElement::loadProps(pugi::xml_node e)
{
    std::vector<kv::com::ComPtr<IMapElement>> members;
    // Read into a local list first, so an element that throws leaves the present members as they
    // were.
    for (auto child : e.child("Members").children("Element")) {
        members.push_back(elements::loadElementNode(child));
    }
    members_ = std::move(members);
}

}  // namespace kv::engine
