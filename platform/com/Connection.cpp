/*
 * Ties a sink's advise to the life of an object: the constructor advises and keeps the point with
 * its cookie, a move hands both over, and disconnect ends the advise.
 */
#include "platform/com/ConnectionPoint.h"

namespace kv::com {

Connection::Connection(const ComPtr<IConnectionPoint>& point, IUnknown* sink)
{
    if (!point) throw ComError(E_POINTER, IConnectionPoint::iid, "No connection point");
    uint32_t cookie = 0;
    check<IConnectionPoint>(point->Advise(sink, &cookie));
    point_ = point;
    cookie_ = cookie;
}

Connection Connection::to(IUnknown* source, REFIID eventsIid, IUnknown* sink)
{
    ComPtr<IConnectionPointContainer> container = query<IConnectionPointContainer>(source);
    if (!container)
        throw ComError(CONNECT_E_NOCONNECTION, IConnectionPointContainer::iid, "The object fires no events");
    ComPtr<IConnectionPoint> point;
    check<IConnectionPointContainer>(container->FindConnectionPoint(eventsIid, point.put()));
    return Connection(point, sink);
}

Connection::Connection(Connection&& o) noexcept
    : point_(std::move(o.point_)), cookie_(std::exchange(o.cookie_, 0))
{
}

Connection& Connection::operator=(Connection&& o) noexcept
{
    if (this != &o) {
        // The advise held so far must end before its cookie is overwritten, or that sink would
        // stay connected with nothing left to name it.
        disconnect();
        point_ = std::move(o.point_);
        cookie_ = std::exchange(o.cookie_, 0);
    }
    return *this;
}

void Connection::disconnect() noexcept
{
    // The result is ignored; clearing both fields afterwards makes a second call do nothing.
    if (point_ && cookie_) point_->Unadvise(cookie_);
    cookie_ = 0;
    point_ = nullptr;
}

}  // namespace kv::com
