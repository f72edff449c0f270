/*
 * Checks how a number format turns field values into text and how its settings survive being
 * stored as XML. Both tests build formats through one helper and compare the results with literal
 * text. The first runs a single table of cases under the C locale and again under a decimal-comma
 * locale, restoring Qt's default locale at the end; the second saves, loads and copies a format,
 * then offers it values it must refuse.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <pugixml.hpp>

#include "engine/data/NumberFormat.h"
#include "platform/com/ComError.h"
#include "tests/support/TestLocales.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// The cases fill this by position, so the order of the members matters.
struct Settings {
    int32_t decimals;
    bool thousands;
    int32_t alignment;
    int32_t width;
};

ComPtr<NumberFormat> formatWith(const Settings& s)
{
    auto f = kv::com::make<NumberFormat>();
    f->setDecimals(s.decimals);
    f->setThousandsSeparators(s.thousands);
    f->setAlignment(s.alignment);
    f->setWidth(s.width);
    return f;
}

}  // namespace

TEST(NumberFormat, FormatsValuesByItsSettings)
{
    QLocale previous;
    QLocale::setDefault(QLocale::c());
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so whole numbers must not pass
    // through one. With one decimal, -0.04 rounds to zero and loses its minus sign, while -0.06
    // gives -0.1.
    struct Case {
        Settings settings;
        FieldValue value;
        const char* c;       // in the C locale
        const char* german;  // in a decimal-comma locale
    } cases[] = {
        {{2, false, kNumberAlignRight, 0}, 1234567.891, "1234567.89", "1234567,89"},
        {{2, true, kNumberAlignRight, 0}, 1234567.891, "1,234,567.89", "1.234.567,89"},
        {{0, true, kNumberAlignRight, 0}, int64_t(25000), "25,000", "25.000"},
        {{0, false, kNumberAlignRight, 0}, int64_t(9007199254740993), "9007199254740993", "9007199254740993"},
        {{3, false, kNumberAlignRight, 0}, int64_t(7), "7.000", "7,000"},
        {{1, false, kNumberAlignRight, 0}, -0.04, "0.0", "0,0"},
        {{1, false, kNumberAlignRight, 0}, -0.06, "-0.1", "-0,1"},
        {{2, false, kNumberAlignRight, 8}, 3.14159, "    3.14", "    3,14"},
        {{2, false, kNumberAlignLeft, 8}, 3.14159, "3.14    ", "3,14    "},
        {{2, false, kNumberAlignRight, 2}, 3.14159, "3.14", "3,14"},
        {{1, false, kNumberAlignRight, 0}, std::string("12.25"), "12.3", "12,3"},
        {{1, false, kNumberAlignRight, 0}, std::string("Paris"), "Paris", "Paris"},
        {{1, false, kNumberAlignRight, 6}, FieldValue{}, "", ""},
    };
    // Width only pads: 3.14 gets four spaces at width 8 and is not cut at width 2, and NULL stays
    // empty even at width 6. Text that reads as a number is formatted, "12.25" giving 12.3; other
    // text passes unchanged.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(formatWith(c.settings)->format(c.value), c.c);
    }
    kv::test::DecimalCommaLocale comma;
    // Where no such locale can be set, the second column is skipped and does not fail.
    if (comma.active())
        for (const auto& c : cases) {
            SCOPED_TRACE(c.german);
            EXPECT_EQ(formatWith(c.settings)->format(c.value), c.german);
        }
    QLocale::setDefault(previous);
}

TEST(NumberFormat, StoredTheSameInEveryLocaleAndCheckedWhenRead)
{
    // Set before saving and loading, so a locale's separators would show up in the stored text.
    kv::test::DecimalCommaLocale comma;
    auto f = formatWith({4, true, kNumberAlignLeft, 12});
    EXPECT_EQ(f->IsDirty(), S_OK);
    pugi::xml_document doc;
    auto node = doc.append_child("NumberFormat");
    f->Save(node);
    EXPECT_EQ(f->IsDirty(), S_FALSE);
    EXPECT_STREQ(node.attribute("decimals").value(), "4");
    EXPECT_STREQ(node.attribute("width").value(), "12");
    // Loaded into a fresh format, so the settings checked below must come from the node.
    auto back = kv::com::make<NumberFormat>();
    back->Load(node);
    EXPECT_EQ(back->decimals(), 4);
    EXPECT_TRUE(back->thousandsSeparators());
    EXPECT_EQ(back->alignment(), kNumberAlignLeft);
    EXPECT_EQ(back->width(), 12);
    EXPECT_EQ(back->name(), "4 decimal places, thousands separated, left in 12 characters");
    auto copy = kv::com::query<INumberFormat>(back->Copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->width(), 12);

    // Each element has one bad attribute. Load must throw, not fall back to a default, and must
    // leave the target's decimals at 3.
    for (const char* bad : {"decimals=\"16\"", "decimals=\"2.0\"", "width=\"-1\"", "thousands=\"yes\"",
                            "alignment=\"centre\"", "decimals=\"\""}) {
        SCOPED_TRACE(bad);
        pugi::xml_document d;
        ASSERT_TRUE(d.load_string((std::string("<NumberFormat ") + bad + "/>").c_str()));
        auto target = formatWith({3, false, kNumberAlignRight, 0});
        EXPECT_THROW(target->Load(d.first_child()), kv::com::ComError);
        EXPECT_EQ(target->decimals(), 3);  // unchanged
    }
    // The setters refuse what Load refuses, such as 16 decimals.
    EXPECT_THROW(f->setDecimals(16), kv::com::ComError);
    EXPECT_THROW(f->setWidth(65), kv::com::ComError);
    EXPECT_THROW(f->setAlignment(2), kv::com::ComError);
}
