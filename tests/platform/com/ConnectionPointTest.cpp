#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/com/ConnectionPoint.h"

using namespace kv::com;

namespace {

struct IEvents : IUnknown {
    static constexpr IID iid = guid("{B7C1D2E3-0002-4000-8000-00000000E001}");
    using Base = IUnknown;
    virtual HRESULT changed(int what) = 0;
};
struct IOther : IUnknown {
    static constexpr IID iid = guid("{B7C1D2E3-0002-4000-8000-00000000E002}");
    using Base = IUnknown;
};

// Records its calls into a shared log; may run an action when called.
class Sink : public ComObject<IEvents> {
public:
    Sink(std::string name, std::string& log) : name_(std::move(name)), log_(log) {}
    HRESULT changed(int what) override
    {
        log_ += name_ + std::to_string(what) + " ";
        if (action) action();
        return result;
    }
    std::function<void()> action;
    HRESULT result = S_OK;

private:
    std::string name_;
    std::string& log_;
};

class NotASink : public ComObject<IOther> {};

// A source with one point, reachable through IConnectionPointContainer.
class Source : public ComObject<IConnectionPointContainer> {
public:
    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override
    {
        if (ppEnum) *ppEnum = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override
    {
        if (!ppCP) return E_POINTER;
        *ppCP = nullptr;
        if (riid != IEvents::iid) return CONNECT_E_NOCONNECTION;
        return copyOut(ComPtr<IConnectionPoint>(point.get()), ppCP);
    }
    ComPtr<ConnectionPoint<IEvents>> point = make<ConnectionPoint<IEvents>>();
};

HRESULT fireChanged(ConnectionPoint<IEvents>& point, int what)
{
    return point.fire([what](IEvents* s) { return s->changed(what); });
}

}  // namespace

TEST(ConnectionPoint, FreedSlotsAreReusedAndDeliveryFollowsSlotOrder)
{
    std::string log;
    auto point = make<ConnectionPoint<IEvents>>();
    auto a = make<Sink>("a", log), b = make<Sink>("b", log), c = make<Sink>("c", log), d = make<Sink>("d", log);
    const uint32_t ca = point->advise(a), cb = point->advise(b), cc = point->advise(c);
    EXPECT_EQ(ca, 1u);
    EXPECT_EQ(cb, 2u);
    EXPECT_EQ(cc, 3u);
    ASSERT_EQ(point->Unadvise(ca), S_OK);
    // The later sink takes the first free slot and is called first.
    EXPECT_EQ(point->advise(d), 1u);
    fireChanged(*point, 1);
    EXPECT_EQ(log, "d1 b1 c1 ");

    // The last sink's result is what fire returns.
    c->result = S_FALSE;
    EXPECT_EQ(fireChanged(*point, 2), S_FALSE);
    EXPECT_EQ(point->connectionCount(), 3u);
}

TEST(ConnectionPoint, CookiesThatNameNoSinkAreRefused)
{
    std::string log;
    auto point = make<ConnectionPoint<IEvents>>();
    auto a = make<Sink>("a", log);
    const uint32_t cookie = point->advise(a);
    for (uint32_t bad : {0u, cookie + 1, 0xFEFEFEFEu}) EXPECT_EQ(point->Unadvise(bad), CONNECT_E_NOCONNECTION) << bad;
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);  // twice

    uint32_t c = 99;
    auto other = make<NotASink>();
    EXPECT_EQ(point->Advise(other.get(), &c), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(point->Advise(nullptr, &c), E_POINTER);
    EXPECT_EQ(point->Advise(a.get(), nullptr), E_POINTER);

    auto single = make<ConnectionPoint<IEvents>>(1);
    EXPECT_EQ(single->Advise(a.get(), &c), S_OK);
    uint32_t second = 0;
    EXPECT_EQ(single->Advise(a.get(), &second), CONNECT_E_ADVISELIMIT);
}

TEST(ConnectionPoint, SinksMayUnadviseAndAdviseDuringDelivery)
{
    std::string log;
    auto point = make<ConnectionPoint<IEvents>>();
    auto a = make<Sink>("a", log), b = make<Sink>("b", log), c = make<Sink>("c", log);
    auto x = make<Sink>("x", log), y = make<Sink>("y", log), z = make<Sink>("z", log);
    const uint32_t ca = point->advise(a);
    const uint32_t cb = point->advise(b);
    const uint32_t cc = point->advise(c);

    // a removes b (not yet called) and itself, then adds three sinks: x takes
    // a's slot (already passed), y takes b's (still ahead), z goes past the count
    // that delivery read at its start.
    a->action = [&] {
        point->Unadvise(cb);
        point->Unadvise(ca);
        point->advise(x);
        point->advise(y);
        point->advise(z);
        a->action = nullptr;
    };
    fireChanged(*point, 1);
    EXPECT_EQ(log, "a1 y1 c1 ");
    log.clear();
    fireChanged(*point, 2);
    EXPECT_EQ(log, "x2 y2 c2 z2 ");
    point->Unadvise(2);
    point->Unadvise(4);

    // A sink that fires again from inside its call: nested delivery is complete.
    log.clear();
    c->action = [&] {
        c->action = nullptr;
        fireChanged(*point, 9);
    };
    fireChanged(*point, 3);
    EXPECT_EQ(log, "x3 c3 x9 c9 ");

    // The last reference to a sink may go during its own call.
    log.clear();
    Sink* raw = c.get();
    c = nullptr;
    raw->action = [&] { point->Unadvise(cc); };
    fireChanged(*point, 4);
    EXPECT_EQ(log, "x4 c4 ");
    EXPECT_EQ(point->connectionCount(), 1u);
}

TEST(ConnectionPoint, ConnectionAdvisesForItsLifetimeAndMayOutliveTheSource)
{
    std::string log;
    auto sink = make<Sink>("s", log);
    ComPtr<Source> source = make<Source>();
    ComPtr<ConnectionPoint<IEvents>> point = source->point;
    {
        Connection connection = Connection::to(source.get(), IEvents::iid, sink.get());
        EXPECT_TRUE(connection.connected());
        fireChanged(*point, 1);
        Connection moved = std::move(connection);
        EXPECT_FALSE(connection.connected());
        fireChanged(*point, 2);
        source = nullptr;  // the point lives on with the connection
    }
    fireChanged(*point, 3);
    EXPECT_EQ(log, "s1 s2 ");
    EXPECT_EQ(point->connectionCount(), 0u);

    source = make<Source>();
    try {
        Connection::to(source.get(), IOther::iid, sink.get());
        FAIL() << "connected to a missing point";
    } catch (const ComError& e) {
        EXPECT_EQ(e.result(), CONNECT_E_NOCONNECTION);
    }
    auto other = make<NotASink>();
    EXPECT_THROW(Connection::to(other.get(), IEvents::iid, sink.get()), ComError);
}
