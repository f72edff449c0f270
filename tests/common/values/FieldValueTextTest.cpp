/*
 * Pins down how a field's value becomes text in two ways, which field type codes count as numeric
 * or as text, and when a field is hidden. The text tests run under a German locale: the stored
 * form must keep the decimal point there, while the display form must switch to the comma. Field
 * types and hidden fields do not depend on the locale, so those tests use plain TEST. The hidden
 * check runs against small fakes of the two field interfaces.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <string>

#include "common/values/FieldHidden.h"
#include "common/values/FieldTypes.h"
#include "common/values/VariantText.h"
#include "platform/com/ComObject.h"
#include "tests/support/TestLocales.h"

using kv::com::Variant;

namespace {

// Runs a test under a German locale (decimal comma, point grouping) for both
// Qt and the C library, restoring both afterwards.
class DecimalCommaLocale : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each TEST_F, so this member's lifetime limits
    // the locale change to one test.
    kv::test::DecimalCommaLocale locale_;
};

// The return value tells whether the variant held a string, not whether formatting worked; the
// text itself comes back through the last argument.
TEST_F(DecimalCommaLocale, FieldValuesKeepThePointAndTheProgramsConventions)
{
    struct Case {
        QString format;
        Variant value;
        QString text;
        bool wasString;
    };
    // Zeros are trimmed even after an explicit format: 2.0 with "%.1f" becomes "2.0" and then "2".
    // Dates count days from 1899/12/30 and lose their time of day: 45000.75 is 18:00 on
    // 2023/03/15. In -1.25 only the whole part counts backwards, so it falls on 1899/12/29, not on
    // the 28th.
    const Case cases[] = {
        {"", Variant(true), "T", false},
        {"", Variant(false), "F", false},
        {"", Variant(2.5f), "2.5", false},
        {"", Variant(100.0), "100", false},
        {"", Variant(-0.125), "-0.125", false},
        {"%.2f", Variant(3.14159), "3.14", false},
        {"%.1f", Variant(2.0), "2", false},
        {"%s%s%n", Variant(3.5), "3.5", false},  // unusable format falls back to %f
        {"%f %f", Variant(3.5), "3.5", false},
        {"", Variant(std::string("Ösel")), "Ösel", true},
        {"", Variant(), "<NULL>", false},
        {"", Variant::null(), "<NULL>", false},
        {"", Variant::fromDate(45000.75), "2023/03/15", false},
        {"", Variant::fromDate(-1.25), "1899/12/29", false},
        {"", Variant(static_cast<IUnknown*>(nullptr)), "", false},
        {"", Variant(42), "42", false},
    };
    for (const auto& c : cases) {
        // Starting with a text shows that it is really replaced, also where the result is empty,
        // as for the null object pointer.
        QString text = "old";
        EXPECT_EQ(FormatFieldValue(c.format, c.value, text), c.wasString) << c.format.toStdString();
        EXPECT_EQ(text, c.text) << c.format.toStdString() << " vt " << c.value.vt();
    }
}

TEST_F(DecimalCommaLocale, DatesOutsideTheDateRangeLeaveTheTextAlone)
{
    // The first two are the ends of the OLE date range, 0100-01-01 and 9999-12-31. The ends
    // themselves are refused too, so the range is open on both sides.
    for (double d : {-657434.0, 2958465.0, 1e12}) {
        QString text = "unchanged";
        EXPECT_FALSE(FormatFieldValue("", Variant::fromDate(d), text));
        EXPECT_EQ(text, "unchanged") << d;
    }
}

TEST_F(DecimalCommaLocale, DisplayTextFollowsTheUserLocale)
{
    struct Case {
        Variant value;
        QString text;
    };
    // Currency is an integer scaled by 10000, so 12345000 is 1234.5 and shows as "1234,5". The
    // expected short date is built from the default QLocale, which the fixture has already made
    // German, so the test does not depend on how Qt spells that format.
    const Case cases[] = {
        {Variant(), "<NULL>"},
        {Variant::null(), "<NULL>"},
        {Variant(std::string("1.5")), "1.5"},  // text stays as it is
        {Variant(2.5), "2,5"},
        {Variant(1234567), "1234567"},  // no grouping
        {Variant(static_cast<IUnknown*>(nullptr)), ""},
        {Variant(kv::com::Currency{12345000}), "1234,5"},
        {Variant::fromDate(45000.0), QLocale().toString(QDate(2023, 3, 15), QLocale::ShortFormat)},
        {Variant::error(E_FAIL), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatVariantForDisplay(c.value), c.text) << c.value.vt();
}

TEST(FieldTypes, NumericAndTextCodesWithTheFlag)
{
    for (int code : {2, 3, 4, 5, 6, 14, 16, 17, 18, 19, 20, 21, 131}) {
        EXPECT_TRUE(IsNumericFieldType(code)) << code;
        // The flag 0x10000 may be set on top of a type code and must not change the answer.
        EXPECT_TRUE(IsNumericFieldType(code | 0x10000)) << code;
        EXPECT_FALSE(IsTextFieldType(code)) << code;
    }
    for (int code : {8, 129, 130, 200, 201, 202, 203}) {
        EXPECT_TRUE(IsTextFieldType(code | 0x10000)) << code;
        EXPECT_FALSE(IsNumericFieldType(code)) << code;
    }
    // The flag alone leaves code 0, which is neither numeric nor text.
    for (int code : {0, 7, 11, 128, 204, 0x10000}) {
        EXPECT_FALSE(IsNumericFieldType(code)) << code;
        EXPECT_FALSE(IsTextFieldType(code)) << code;
    }
}

// Only the hidden state matters here; the other methods give empty answers because the interface
// requires them.
class FakeFieldInfo : public kv::com::ComObject<IFieldInfo> {
public:
    explicit FakeFieldInfo(bool hidden) : hidden_(hidden) {}
    bool hidden() override { return hidden_; }
    void setHidden(bool h) override { hidden_ = h; }
    std::string alias() override { return {}; }
    void setAlias(const std::string&) override {}
    kv::com::ComPtr<IUnknown> formatter() override { return {}; }
    void setFormatter(IUnknown*) override {}

private:
    bool hidden_;
};

class FakeFieldInfos : public kv::com::ComObject<IFieldInfos> {
public:
    std::string displayField() override { return {}; }
    void setDisplayField(const std::string&) override {}
    bool mapTips() override { return false; }
    void setMapTips(bool) override {}
    kv::com::ComPtr<IUnknown> fieldCollection() override { return {}; }
    kv::com::ComPtr<IFieldInfo> entry(int32_t index) override
    {
        // Index 0 is visible, 1 is hidden and the rest have no entry. A new object is made per
        // call, so setHidden on a returned entry does not last.
        if (index == 0) return kv::com::make<FakeFieldInfo>(false);
        if (index == 1) return kv::com::make<FakeFieldInfo>(true);
        return {};
    }
    kv::com::ComPtr<IFieldInfo> entryByName(const std::string&) override { return {}; }
};

TEST(FieldHidden, HiddenOnlyWhenTheEntrySaysSo)
{
    auto infos = kv::com::make<FakeFieldInfos>();
    EXPECT_FALSE(IsFieldHidden(infos.get(), 0));
    EXPECT_TRUE(IsFieldHidden(infos.get(), 1));
    // Without an entry, or without field infos at all, a field counts as visible.
    EXPECT_FALSE(IsFieldHidden(infos.get(), 7));
    EXPECT_FALSE(IsFieldHidden(nullptr, 1));
}

}  // namespace
