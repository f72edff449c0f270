/*
 * Checks how the values of the COM layer convert, compare, refer to outside storage and refuse bad
 * input. The conversion tests run over tables whose rows give a source value, a target type and
 * the wanted value or error code, so a new case is one more row. Success rows call changeType
 * directly, while failure rows go through a helper that turns a thrown ComError into its HRESULT.
 * The array and reader tests walk objects through a sequence of steps, so later expectations in
 * the reader test depend on the position left by earlier reads.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/com/ComObject.h"
#include "platform/com/Dispatch.h"
#include "platform/com/SafeArray.h"
#include "tests/support/TestLocales.h"

using namespace kv::com;

namespace {

// One row of the success table. The expected value carries its own type, so a row pins the
// resulting vt as well as the number or text.
struct Conversion {
    Variant from;
    VARTYPE to;
    Variant expected;
};

struct Failure {
    Variant from;
    VARTYPE to;
    HRESULT expected;
};

// Turns the outcome of changeType into a code that a table row can hold: S_OK when nothing is
// thrown, otherwise the result inside the ComError. The converted value is dropped, and an
// exception of an unrelated type passes through and fails the test.
HRESULT conversionError(const Variant& v, VARTYPE to)
{
    try {
        v.changeType(to);
    } catch (const ComError& e) {
        return e.result();
    }
    return S_OK;
}

}  // namespace

TEST(Variant, ConvertsBetweenTypesWithCLocaleText)
{
    // Currency counts ten-thousandths, so 12345 reads as 1.2345. Dates count days from 1899-12-30,
    // and the fraction is a time of day that runs forward even for negative values: -1.25 is one
    // day back plus a quarter day, 1899-12-29 06:00. Slashed dates put the month first, so
    // 1/2/2000 is day 36527. True becomes -1 as an integer because that is the value of
    // VARIANT_TRUE.
    const Conversion cases[] = {
        {Variant("12.5"), VT_R8, Variant(12.5)},
        {Variant("  -3 "), VT_I4, Variant(-3)},
        {Variant("+7"), VT_I2, Variant(short(7))},
        {Variant("1e3"), VT_I4, Variant(1000)},
        {Variant("2.5"), VT_I4, Variant(2)},  // half to even
        {Variant(3.5), VT_I4, Variant(4)},
        {Variant(-2.5), VT_I2, Variant(short(-2))},
        {Variant(255), VT_UI1, Variant(static_cast<unsigned char>(255))},
        {Variant(0.1), VT_BSTR, Variant("0.1")},
        {Variant(1234567.25), VT_BSTR, Variant("1234567.25")},
        {Variant(0.1f), VT_BSTR, Variant("0.1")},
        {Variant(-42), VT_BSTR, Variant("-42")},
        {Variant(true), VT_BSTR, Variant("True")},
        {Variant(false), VT_BSTR, Variant("False")},
        {Variant("true"), VT_BOOL, Variant(true)},
        {Variant("FALSE"), VT_BOOL, Variant(false)},
        {Variant("0"), VT_BOOL, Variant(false)},
        {Variant(2), VT_BOOL, Variant(true)},
        {Variant(true), VT_I4, Variant(-1)},
        {Variant(), VT_I4, Variant(0)},
        {Variant(), VT_BSTR, Variant("")},
        {Variant(Currency{12345}), VT_BSTR, Variant("1.2345")},
        {Variant(Currency{-5000}), VT_BSTR, Variant("-0.5")},
        {Variant(Currency{25000}), VT_I4, Variant(2)},  // 2.5 to even
        {Variant(Currency{35000}), VT_I4, Variant(4)},
        {Variant("1.5"), VT_CY, Variant(Currency{15000})},
        {Variant(4000000000u), VT_I8, Variant(4000000000LL)},
        {Variant(-1), VT_I8, Variant(-1L)},
        {Variant::fromDate(36526.5), VT_BSTR, Variant("2000-01-01 12:00:00")},
        {Variant::fromDate(0.0), VT_BSTR, Variant("1899-12-30")},
        {Variant::fromDate(-1.25), VT_BSTR, Variant("1899-12-29 06:00:00")},
        {Variant("2000-01-01 12:00"), VT_DATE, Variant::fromDate(36526.5)},
        {Variant("1/2/2000 6:00 PM"), VT_DATE, Variant::fromDate(36527.75)},
        {Variant("1899-12-29T06:00:00"), VT_DATE, Variant::fromDate(-1.25)},
        {Variant::intValue(5), VT_R8, Variant(5.0)},
        {Variant(12), VT_VARIANT, Variant(12)},
    };
    for (const Conversion& c : cases) {
        // stringValue throws for a value that holds no text, so the trace asks for it on VT_BSTR
        // rows alone and shows empty quotes for the rest.
        SCOPED_TRACE(varTypeName(c.from.vt()) + " \"" + (c.from.vt() == VT_BSTR ? c.from.stringValue() : "") + "\" to " +
                     varTypeName(c.to));
        Variant got = c.from.changeType(c.to);
        // The type is checked on its own, so the test does not rely on operator== to tell a VT_I2
        // seven from a VT_I4 seven.
        EXPECT_EQ(got.vt(), c.expected.vt());
        EXPECT_TRUE(got == c.expected) << got.toString() << " vs " << c.expected.toString();
    }
}

TEST(Variant, StoredNumbersIgnoreTheProcessLocale)
{
    // A locale with a decimal comma must not change stored text.
    kv::test::DecimalCommaLocale comma;
    // Without the locale the checks below would pass and prove nothing, so its absence is a
    // failure here and not a skip.
    ASSERT_TRUE(comma.active()) << "no German locale installed";
    EXPECT_EQ(Variant(1.25).toString(), "1.25");
    EXPECT_DOUBLE_EQ(Variant("1.25").toDouble(), 1.25);
    // A parser that followed the process locale would read this as 1.25.
    EXPECT_EQ(conversionError(Variant("1,25"), VT_R8), DISP_E_TYPEMISMATCH);
}

TEST(Variant, FailedConversionsRaise)
{
    // The codes separate two kinds of failure. Text that is no number, and sources such as null,
    // an error or an array, give a type mismatch; a number that was understood but does not fit
    // gives an overflow. So "12abc" mismatches while "99999999999" overflows, and the text "nan"
    // mismatches while a real NaN overflows. Null also differs from an empty Variant, which
    // converts to 0 or to empty text.
    const Failure cases[] = {
        {Variant("abc"), VT_I4, DISP_E_TYPEMISMATCH},
        {Variant("12abc"), VT_R8, DISP_E_TYPEMISMATCH},
        {Variant("1,5"), VT_R8, DISP_E_TYPEMISMATCH},
        {Variant(""), VT_I4, DISP_E_TYPEMISMATCH},
        {Variant("inf"), VT_R8, DISP_E_TYPEMISMATCH},
        {Variant("nan"), VT_I4, DISP_E_TYPEMISMATCH},
        {Variant("maybe"), VT_BOOL, DISP_E_TYPEMISMATCH},
        {Variant("2000-02-30"), VT_DATE, DISP_E_TYPEMISMATCH},
        {Variant("13/1/2000"), VT_DATE, DISP_E_TYPEMISMATCH},
        {Variant(256), VT_UI1, DISP_E_OVERFLOW},
        {Variant(-1), VT_UI4, DISP_E_OVERFLOW},
        {Variant(40000), VT_I2, DISP_E_OVERFLOW},
        {Variant(3e10), VT_I4, DISP_E_OVERFLOW},
        {Variant(1e300), VT_R4, DISP_E_OVERFLOW},
        {Variant(1e300), VT_CY, DISP_E_OVERFLOW},
        {Variant(1e9), VT_DATE, DISP_E_OVERFLOW},
        {Variant(std::nan("")), VT_I4, DISP_E_OVERFLOW},
        {Variant("99999999999"), VT_I4, DISP_E_OVERFLOW},
        {Variant::null(), VT_I4, DISP_E_TYPEMISMATCH},
        {Variant::null(), VT_BSTR, DISP_E_TYPEMISMATCH},
        {Variant::error(E_FAIL), VT_BSTR, DISP_E_TYPEMISMATCH},
        {Variant(SafeArray::ofBytes(std::vector<uint8_t>{1})), VT_BSTR, DISP_E_TYPEMISMATCH},
        {Variant(static_cast<IUnknown*>(nullptr)), VT_R8, DISP_E_TYPEMISMATCH},
        {Variant(7), VT_DECIMAL, DISP_E_BADVARTYPE},
    };
    for (const Failure& c : cases) {
        EXPECT_EQ(conversionError(c.from, c.to), c.expected)
            << varTypeName(c.from.vt()) << " to " << varTypeName(c.to);
    }
    // These accessors do not convert: asking for a type other than the stored one throws, even
    // where changeType would succeed, as from 1 to text.
    EXPECT_THROW(Variant(1).stringValue(), ComError);
    EXPECT_THROW(Variant("x").errorCode(), ComError);
    EXPECT_THROW(Variant(1.0).array(), ComError);
}

TEST(Variant, ByReferenceValuesReadAndWriteTheCallersStorage)
{
    VARIANT_BOOL cancel = VARIANT_FALSE;
    Variant ref = Variant::byRef(&cancel);
    EXPECT_EQ(ref.vt(), VT_BYREF | VT_BOOL);
    EXPECT_FALSE(ref.toBool());
    ref.setRefValue(Variant(true));
    EXPECT_EQ(cancel, VARIANT_TRUE);
    // A boolean is true when its low 16 bits are non-zero.
    VARIANT_BOOL raw = 1;
    EXPECT_TRUE(Variant::byRef(&raw).toBool());
    int16_t small = 0;
    // The new value is converted to the type of the referenced storage first, so the text "-7"
    // arrives as a 16-bit number.
    Variant::byRefShort(&small).setRefValue(Variant("-7"));
    EXPECT_EQ(small, -7);

    std::string text = "old";
    Variant::byRef(&text).setRefValue(Variant(2.5));
    EXPECT_EQ(text, "2.5");
    int32_t n = 0;
    Variant refN = Variant::byRef(&n);
    refN.setRefValue(Variant("17"));
    EXPECT_EQ(n, 17);
    EXPECT_EQ(refN.toString(), "17");
    // The conversion has to fail before anything is stored, so n keeps the 17 written above.
    EXPECT_THROW(refN.setRefValue(Variant("x")), ComError);
    EXPECT_EQ(n, 17);

    Variant inner(5);
    // A reference to a Variant takes over the new value together with its type: inner changes from
    // the integer 5 to text, where a typed reference would have converted.
    Variant::byRef(&inner).setRefValue(Variant("five"));
    EXPECT_EQ(inner.stringValue(), "five");

    const uint8_t bytes[] = {1, 2, 3};
    Variant refBytes = Variant::byRefBytes(bytes, sizeof bytes);
    EXPECT_EQ(refBytes.refBytes().size(), 3u);
    Variant copied = refBytes.changeType(VT_ARRAY | VT_UI1);
    EXPECT_EQ(copied.array().byteAt(2), 3);
    // A null pointer is refused when the reference is made, not at the first read. The cast
    // selects the overload for double.
    EXPECT_THROW(Variant::byRef(static_cast<double*>(nullptr)), ComError);
}

TEST(SafeArray, ReadsAreBoundsChecked)
{
    // With a lower bound of 1, the three bytes have the valid indexes 1 to 3.
    Variant v(SafeArray::ofBytes(std::vector<uint8_t>{10, 20, 30}, 1));
    EXPECT_EQ(v.vt(), VT_ARRAY | VT_UI1);
    const SafeArray& a = v.array();
    EXPECT_EQ(a.lowerBound(), 1);
    EXPECT_EQ(a.upperBound(), 3);
    EXPECT_EQ(a.byteAt(1), 10);
    EXPECT_EQ(a.byteAt(3), 30);
    // 0 and 4 lie just outside the bounds. The extreme values catch index arithmetic that wraps:
    // INT32_MIN minus the lower bound does not fit in 32 bits.
    for (int32_t bad : {0, 4, -1, INT32_MIN, INT32_MAX}) {
        try {
            a.byteAt(bad);
            ADD_FAILURE() << bad;
        } catch (const ComError& e) {
            EXPECT_EQ(e.result(), DISP_E_BADINDEX) << bad;
        }
    }
    // copyBytes takes an offset from the first byte and a count, whatever the lower bound is:
    // offset 1 skips the 10. Offset 2 with count 2 would need a fourth byte.
    EXPECT_EQ(a.copyBytes(1, 2), (std::vector<uint8_t>{20, 30}));
    EXPECT_THROW(a.copyBytes(2, 2), ComError);
    // SIZE_MAX + 2 wraps around to 1, so a check that merely added offset and count would let this
    // through.
    EXPECT_THROW(a.copyBytes(SIZE_MAX, 2), ComError);
    EXPECT_THROW(a.variantAt(1), ComError);

    // Copies are deep.
    Variant copy = v;
    copy.array().setByte(1, 99);
    EXPECT_EQ(v.array().byteAt(1), 10);

    SafeArray values = SafeArray::ofVariants({Variant(1), Variant("two")});
    Variant list(values);
    EXPECT_EQ(list.vt(), VT_ARRAY | VT_VARIANT);
    // No lower bound was given, so indexes start at 0 and 1 is the second element.
    EXPECT_EQ(list.array().variantAt(1).stringValue(), "two");
    EXPECT_THROW(list.array().bytes(), ComError);
    EXPECT_THROW(SafeArray(VT_R8, 2), ComError);
}

TEST(ByteReader, StopsAtTheEndOfTheData)
{
    const uint8_t data[] = {0x01, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F, 0xAA};
    ByteReader r(data);
    EXPECT_EQ(r.u8(), 1);
    // Reading starts out little-endian: the bytes 02 00 00 00 give 2.
    EXPECT_EQ(r.u32(), 2u);
    r.setLittleEndian(false);
    // The bytes FF FF FF 7F are now read with the highest first. Little-endian order would give
    // 0x7FFFFFFF instead.
    EXPECT_EQ(r.u32(), 0xFFFFFF7Fu);
    EXPECT_THROW(r.u16(), ComError);  // one byte left
    EXPECT_EQ(r.position(), 9u);      // a failed read leaves the position
    EXPECT_EQ(r.u8(), 0xAA);
    EXPECT_TRUE(r.atEnd());
    EXPECT_THROW(r.u8(), ComError);

    // A count from the data that the remaining bytes cannot hold is refused.
    const uint8_t counted[] = {0xFF, 0xFF, 0xFF, 0x0F, 1, 2, 3, 4};
    ByteReader c(counted);
    // The count reads as 0x0FFFFFFF, which at 16 bytes each would need 0xFFFFFFF0 bytes, while
    // four remain.
    EXPECT_THROW(c.count32(16), ComError);
    ByteReader ok(counted);
    ok.seek(4);
    EXPECT_EQ(ok.bytes(4).size(), 4u);
    // Four count bytes and four more make eight, so 9 is past the end.
    EXPECT_THROW(ok.seek(9), ComError);
}
