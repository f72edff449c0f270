/*
 * Checks GUID text conversion, interface queries on a counted object, and the turning of failure
 * codes into ComError. Square implements two separate branches, ISquare over IShape and INamed, so
 * a query can climb one branch or cross to the other, while IMissing is there to be refused. Its
 * destructor bumps a counter shared by the whole file, which the object test resets first and
 * reads after its pointers have gone.
 */
#include <gtest/gtest.h>

#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

using namespace kv::com;

namespace {

struct IShape : IUnknown {
    static constexpr IID iid = guid("{0B7E3A10-1111-4E6F-9A00-000000000001}");
    using Base = IUnknown;
    virtual HRESULT get_Area(double* area) = 0;
};
struct ISquare : IShape {
    static constexpr IID iid = guid("{0B7E3A10-1111-4E6F-9A00-000000000002}");
    using Base = IShape;
    virtual HRESULT put_Side(double side) = 0;
};
struct INamed : IUnknown {
    static constexpr IID iid = guid("{0B7E3A10-1111-4E6F-9A00-000000000003}");
    using Base = IUnknown;
    virtual const char* name() = 0;
};
struct IMissing : IUnknown {
    static constexpr IID iid = guid("{0B7E3A10-1111-4E6F-9A00-000000000004}");
    using Base = IUnknown;
};

int destroyed = 0;

class Square : public ComObject<ISquare, INamed> {
public:
    ~Square() override { ++destroyed; }
    HRESULT get_Area(double* area) override
    {
        if (!area) return E_POINTER;
        *area = side_ * side_;
        return S_OK;
    }
    HRESULT put_Side(double side) override
    {
        // Refused before the store, so a failed call leaves the old side in place. Zero is
        // accepted.
        if (side < 0) return E_INVALIDARG;
        side_ = side;
        return S_OK;
    }
    const char* name() override { return "square"; }

private:
    double side_ = 1;
};

}  // namespace

TEST(Guid, ParsesAndFormatsRegistryForm)
{
    constexpr GUID g = guid("{6a124031-fe38-11d0-bece-00805f7c4268}");
    EXPECT_EQ(toString(g), "{6A124031-FE38-11D0-BECE-00805F7C4268}");
    EXPECT_EQ(parseGuid(toString(g)), g);
    EXPECT_EQ(parseGuid("6A124031-FE38-11D0-BECE-00805F7C4268"), g);
    // Apart from the two empty forms, each text breaks one rule: a last group of 11 digits, a plus
    // for a hyphen, a G among the hex digits, square brackets.
    for (const char* bad : {"", "{}", "{6A124031-FE38-11D0-BECE-00805F7C426}", "{6A124031+FE38-11D0-BECE-00805F7C4268}",
                            "{6A124031-FE38-11D0-BECE-00805F7C42G8}", "[6A124031-FE38-11D0-BECE-00805F7C4268]"})
        EXPECT_FALSE(parseGuid(bad).has_value()) << bad;
    EXPECT_NE(newGuid(), newGuid());
}

TEST(ComObject, QueriesUpTheChainAndKeepsIdentity)
{
    destroyed = 0;
    {
        ComPtr<ISquare> sq = make<Square>();
        ComPtr<IShape> shape = sq.query<IShape>();
        ASSERT_TRUE(shape);
        ComPtr<INamed> named = shape.query<INamed>();
        ASSERT_TRUE(named);
        EXPECT_STREQ(named->name(), "square");
        EXPECT_FALSE(sq.query<IMissing>());
        EXPECT_TRUE(sameObject(shape, named));
        ComPtr<ISquare> other = make<Square>();
        EXPECT_FALSE(sameObject(other, named));

        // Starts non-null so that the null seen below proves the failed query cleared it.
        void* raw = reinterpret_cast<void*>(1);
        EXPECT_EQ(sq->QueryInterface(IMissing::iid, &raw), E_NOINTERFACE);
        EXPECT_EQ(raw, nullptr);
        EXPECT_EQ(sq->QueryInterface(IShape::iid, nullptr), E_POINTER);
    }
    // The inner block has released every pointer by now, so both squares, sq and other, must be
    // gone.
    EXPECT_EQ(destroyed, 2);
}

TEST(ComError, CheckRaisesWithCodeAndInterface)
{
    ComPtr<ISquare> sq = make<Square>();
    EXPECT_NO_THROW(check<ISquare>(sq->put_Side(3)));
    try {
        check<ISquare>(sq->put_Side(-1));
        FAIL() << "no error raised";
    } catch (const ComError& e) {
        EXPECT_EQ(e.result(), E_INVALIDARG);
        EXPECT_EQ(e.interfaceId(), ISquare::iid);
        EXPECT_NE(std::string(e.what()).find("Invalid argument"), std::string::npos);
    }
    // S_FALSE is a success code, so check hands it back instead of throwing.
    EXPECT_EQ(check<ISquare>(S_FALSE), S_FALSE);
    IShape* none = nullptr;
    EXPECT_THROW(checkPointer<IShape>(none), ComError);
}
