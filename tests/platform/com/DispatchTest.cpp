/*
 * Drives an object through IDispatch, by raw Invoke calls and by the client helpers that work by
 * member name. Account describes its members in a static table, and DispatchObject uses that table
 * to find a member, convert the arguments and run the matching lambda. Failures are followed along
 * the same path, as return codes, as the index of the bad argument, as EXCEPINFO contents, and as
 * the ComError that the helpers raise from them. The call function takes arguments in natural
 * order and reverses them, which matters when reading the expected indexes.
 */
#include <gtest/gtest.h>

#include "platform/com/DispatchTable.h"
#include "platform/com/EchoedValue.h"

using namespace kv::com;

namespace {

struct IAccount : IDispatch {
    static constexpr IID iid = guid("{C8D9E0F1-0003-4000-8000-00000000D001}");
    using Base = IDispatch;
};

// The state is public so that tests can cast the interface pointer back to Account and look at
// what a call really changed.
class Account : public DispatchObject<Account, IAccount> {
public:
    static const DispatchTable<Account>& dispatchTable()
    {
        // Built once and shared by all accounts, which is why the lambdas capture nothing and
        // receive their object as a parameter. A row gives name, DISPID, kind of call, declared
        // parameter types and handler. Owner has two rows under DISPID 3, and the flags of the
        // call choose between get and put.
        static const DispatchTable<Account> table{
            {"Deposit", 1, DISPATCH_METHOD, {VT_R8, VT_BSTR}, [](Account& a, DispatchArgs& args) {
                 // Checked before either field is written, so a refused deposit leaves balance and
                 // memo as they were.
                 if (args[0].toDouble() < 0) throw ComError(E_INVALIDARG, IAccount::iid, "Negative amount");
                 a.balance += args[0].toDouble();
                 a.memo = args[1].stringValue();
                 return Variant(a.balance);
             }},
            {"Balance", 2, DISPATCH_PROPERTYGET, {}, [](Account& a, DispatchArgs&) { return Variant(a.balance); }},
            {"Owner", 3, DISPATCH_PROPERTYGET, {}, [](Account& a, DispatchArgs&) { return Variant(a.owner); }},
            {"Owner", 3, DISPATCH_PROPERTYPUT, {VT_BSTR}, [](Account& a, DispatchArgs& args) {
                 a.owner = args[0].stringValue();
                 return Variant();
             }},
            {"BeforeClose", 4, DISPATCH_METHOD, {VT_BYREF | VT_BOOL}, [](Account&, DispatchArgs& args) {
                 // Writes through the reference into the caller's own variable. The declared
                 // VT_BYREF makes a plain boolean a type mismatch before this runs.
                 args[0].setRefValue(Variant(true));
                 return Variant();
             }},
            {"Echo", 5, DISPATCH_METHOD, {VT_VARIANT}, [](Account&, DispatchArgs& args) { return args[0]; }},
            {"Repeat", 6, DISPATCH_METHOD, {VT_VARIANT}, [](Account&, DispatchArgs& args) {
                 // VT_VARIANT lets any value in, so the member converts it itself. Index 0 is
                 // reported as Argument 1, and the words given here end up in the message after
                 // "takes".
                 return Variant(args.converted(0, "a count (int32)", [](const Variant& v) { return v.toInt32(); }));
             }},
        };
        return table;
    }
    double balance = 0;
    std::string owner;
    std::string memo;
};

// Calls by DISPID with arguments given in natural order.
HRESULT call(IDispatch* d, DISPID id, uint16_t flags, std::vector<Variant> natural, Variant* result = nullptr,
             uint32_t* argErr = nullptr, EXCEPINFO* excep = nullptr)
{
    // Invoke expects the last argument first. A deposit of {10.5, "rent"} is passed as {"rent",
    // 10.5}, which puts the amount at index 1. The copy must live until Invoke returns, because
    // params only points into it.
    std::vector<Variant> reversed(natural.rbegin(), natural.rend());
    // No named arguments are passed, so a property put that should succeed has to build its own
    // DISPPARAMS, as BadCallsGiveTheirCodes does.
    DISPPARAMS params{reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
    return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excep, argErr);
}

}  // namespace

TEST(Dispatch, FindsMembersByNameAndCallsThemByDispid)
{
    ComPtr<IAccount> account = make<Account>();
    ComPtr<IDispatch> d = account.query<IDispatch>();
    ASSERT_TRUE(d);

    // Lower case on purpose: the table says Deposit, and names match without regard to case.
    const std::string names[] = {"deposit"};
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    EXPECT_EQ(id, 1);
    const std::string unknown[] = {"Withdraw"};
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    // Parameter names are not known to the table, so the call as a whole fails, yet the member's
    // own DISPID is still filled in.
    const std::string withArgName[] = {"Deposit", "amount"};
    DISPID ids[2];
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, withArgName, 2, LOCALE_USER_DEFAULT, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 1);

    // Arguments arrive last first: the amount is the first natural argument.
    Variant result;
    // The amount is given as text and must be converted to the declared VT_R8 before the handler
    // sees it.
    ASSERT_EQ(call(d.get(), 1, DISPATCH_METHOD, {Variant("10.5"), Variant("rent")}, &result), S_OK);
    EXPECT_DOUBLE_EQ(result.toDouble(), 10.5);
    EXPECT_EQ(static_cast<Account*>(account.get())->memo, "rent");
    // A property get may be asked for as method or property.
    ASSERT_EQ(call(d.get(), 2, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &result), S_OK);
    EXPECT_DOUBLE_EQ(result.toDouble(), 10.5);

    // Client helpers by name.
    putProperty(d.get(), "Owner", Variant("Ann"));
    EXPECT_EQ(getProperty(d.get(), "owner").stringValue(), "Ann");
    // The balance was 10.5, and the integer 1 is converted to a double, giving 11.5.
    EXPECT_DOUBLE_EQ(callMethod(d.get(), "Deposit", {Variant(1), Variant("x")}).toDouble(), 11.5);
    // A VT_VARIANT parameter is passed on unconverted, so a null goes in and comes back as
    // VT_NULL.
    EXPECT_EQ(callMethod(d.get(), "Echo", {Variant::null()}).vt(), VT_NULL);
}

TEST(Dispatch, BadCallsGiveTheirCodes)
{
    ComPtr<IAccount> account = make<Account>();
    IDispatch* d = account.get();
    uint32_t argErr = 99;
    struct Case {
        DISPID id;
        uint16_t flags;
        std::vector<Variant> args;
        HRESULT expected;
        uint32_t argErr;  // rgvarg index of the bad argument, 99 when none
    };
    // With two arguments the first sits at index 1 and the second at 0. The text "lots" in first
    // place is therefore reported as 1, and the null in second place as 0.
    const Case cases[] = {
        {77, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 99},
        {2, DISPATCH_PROPERTYPUT, {Variant(1.0)}, DISP_E_MEMBERNOTFOUND, 99},  // read-only
        {1, DISPATCH_PROPERTYGET, {}, DISP_E_BADPARAMCOUNT, 99},               // a method read as property
        {1, DISPATCH_METHOD, {Variant(1.0)}, DISP_E_BADPARAMCOUNT, 99},
        {1, DISPATCH_METHOD, {Variant(1.0), Variant("a"), Variant(3)}, DISP_E_BADPARAMCOUNT, 99},
        {1, DISPATCH_METHOD, {Variant("lots"), Variant("a")}, DISP_E_TYPEMISMATCH, 1},
        {1, DISPATCH_METHOD, {Variant(1.0), Variant::null()}, DISP_E_TYPEMISMATCH, 0},
        {4, DISPATCH_METHOD, {Variant(true)}, DISP_E_TYPEMISMATCH, 0},  // must be by reference
    };
    for (const Case& c : cases) {
        // Set again for each case, so that a leftover 99 means Invoke did not touch it.
        argErr = 99;
        EXPECT_EQ(call(d, c.id, c.flags, c.args, nullptr, &argErr), c.expected) << "DISPID " << c.id;
        EXPECT_EQ(argErr, c.argErr) << "DISPID " << c.id;
    }
    // None of the refused calls may have reached the Deposit handler.
    EXPECT_DOUBLE_EQ(static_cast<Account*>(account.get())->balance, 0);

    // Named arguments other than the value of a put are refused.
    Variant value("Bob");
    // Any DISPID other than DISPID_PROPERTYPUT serves here. The same parameters go through once
    // the name is changed to that one.
    DISPID named = 5;
    DISPPARAMS params{&value, &named, 1, 1};
    EXPECT_EQ(d->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), DISP_E_NONAMEDARGS);
    named = DISPID_PROPERTYPUT;
    EXPECT_EQ(d->Invoke(3, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(static_cast<Account*>(account.get())->owner, "Bob");

    // A member that raises: DISP_E_EXCEPTION with its code and text.
    EXCEPINFO excep;
    // Both arguments convert, so the handler itself runs and throws. Its ComError must not cross
    // Invoke but come back as a code plus EXCEPINFO.
    EXPECT_EQ(call(d, 1, DISPATCH_METHOD, {Variant(-1), Variant("a")}, nullptr, nullptr, &excep), DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, E_INVALIDARG);
    EXPECT_EQ(excep.bstrDescription, "Negative amount");
    try {
        callMethod(d, "Deposit", {Variant(-1), Variant("a")});
        FAIL() << "no error raised";
    } catch (const ComError& e) {
        // The helper unwraps the exception: the caller sees the member's own code, not
        // DISP_E_EXCEPTION.
        EXPECT_EQ(e.result(), E_INVALIDARG);
        EXPECT_EQ(e.text(), "Negative amount");
    }
    try {
        callMethod(d, "Deposit", {Variant(1), Variant::null()});
        FAIL() << "no error raised";
    } catch (const ComError& e) {
        EXPECT_EQ(e.result(), DISP_E_TYPEMISMATCH);
        // The text counts arguments from 1 in natural order, unlike the reversed index that Invoke
        // reports.
        EXPECT_NE(e.text().find("Argument 2"), std::string::npos) << e.text();
    }
    EXPECT_THROW(callMethod(d, "NoSuchThing"), ComError);
}

TEST(Dispatch, ByReferenceArgumentsWriteBack)
{
    ComPtr<IAccount> account = make<Account>();
    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(call(account.get(), 4, DISPATCH_METHOD, {Variant::byRef(&cancel)}), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
}

TEST(Dispatch, AnArgumentOfTheWrongKindIsNamedWithWhatItTakes)
{
    ComPtr<IAccount> account = make<Account>();
    IDispatch* d = account.get();
    const std::string long_(5000, 'x');
    // The beginning and end of a message are compared apart, because the overflow case has a
    // formatted number between them whose exact form is left open. An empty end matches any
    // message.
    struct Case {
        DISPID id;
        std::vector<Variant> args;
        HRESULT expected;
        std::string starts;  // the words' beginning
        std::string ends;
    };
    const Case cases[] = {
        // Declared types, converted for every member alike.
        {1, {Variant("lots"), Variant("a")}, DISP_E_TYPEMISMATCH,
         "Argument 1 of Deposit takes a number (double), not the text \"lots\".", ""},
        {1, {Variant(1.0), Variant::null()}, DISP_E_TYPEMISMATCH, "Argument 2 of Deposit takes a text (string), not nothing.",
         ""},
        // Any value, converted by the member with the same words.
        {6, {Variant("many")}, DISP_E_TYPEMISMATCH, "Argument 1 of Repeat takes a count (int32), not the text \"many\".",
         ""},
        {6, {Variant(1e20)}, DISP_E_OVERFLOW, "Argument 1 of Repeat takes a count (int32): the number ", " is out of its range."},
        // A long text is repeated only in part.
        {1, {Variant(long_), Variant("a")}, DISP_E_TYPEMISMATCH,
         "Argument 1 of Deposit takes a number (double), not the text \"" + long_.substr(0, kEchoedChars) + "\xE2\x80\xA6\".", ""},
    };
    for (const Case& c : cases) {
        EXCEPINFO excep;
        const HRESULT hr = call(d, c.id, DISPATCH_METHOD, c.args, nullptr, nullptr, &excep);
        const std::string& words = excep.bstrDescription;
        // A refusal may come straight from Invoke or as an exception carrying the code. Both are
        // accepted, since the words are what this test is about.
        EXPECT_TRUE(hr == c.expected || (hr == DISP_E_EXCEPTION && excep.scode == c.expected)) << c.starts;
        EXPECT_EQ(words.substr(0, c.starts.size()), c.starts) << words.substr(0, 400);
        EXPECT_TRUE(words.size() >= c.ends.size() && words.compare(words.size() - c.ends.size(), c.ends.size(), c.ends) == 0)
            << words.substr(0, 400);
        // The bound matters for the 5000-character argument, which would exceed it tenfold if
        // repeated whole.
        EXPECT_LT(words.size(), 500u);
    }
    // The client helpers raise with the same words.
    try {
        callMethod(d, "Deposit", {Variant("lots"), Variant("a")});
        FAIL() << "no error raised";
    } catch (const ComError& e) {
        EXPECT_EQ(e.text(), "Argument 1 of Deposit takes a number (double), not the text \"lots\".");
    }
}
