// Names, keywords and endings fold the same under every locale: ASCII letters
// only, as the C locale folds them, and every other byte as it is.
#include <gtest/gtest.h>

#include "platform/com/AsciiChars.h"
#include "tests/support/TestLocales.h"

using namespace kv::com;

TEST(AsciiChars, FoldAndClassifyAsciiAloneUnderEveryLocale)
{
    kv::test::TurkishLocale turkish;
    if (!turkish.active()) GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/setup.sh makes it)";
    EXPECT_TRUE(asciiEqualsNoCase("CONTINENT", "continent"));
    EXPECT_TRUE(asciiEqualsNoCase("GTiff", "GTIFF"));
    EXPECT_FALSE(asciiEqualsNoCase("in", "\xC4\xB0N"));                         // the dotted capital I is no ASCII I
    EXPECT_FALSE(asciiEqualsNoCase("\xC4\xB1n", "IN"));                         // nor the dotless small i
    EXPECT_FALSE(asciiEqualsNoCase("\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89"));  // nor any other letter
    EXPECT_TRUE(asciiStartsWithNoCase("Cities.SHP", "cities"));
    EXPECT_FALSE(asciiStartsWithNoCase("Cit", "cities"));
    EXPECT_TRUE(asciiEndsWithNoCase("map.TIF", ".tif"));
    EXPECT_EQ(asciiLowered("\xC4\xB0ST.TIF"), "\xC4\xB0st.tif");
    EXPECT_EQ(asciiUppered("izmir_\xC4\xB1.tif"), "IZMIR_\xC4\xB1.TIF");
    EXPECT_EQ(asciiTrimmed(" \t[name]\r\n"), "[name]");
    EXPECT_TRUE(asciiIsSpace('\v'));
    EXPECT_FALSE(asciiIsSpace('\xA0'));  // a byte inside a UTF-8 sequence
    EXPECT_FALSE(asciiIsAlpha('\xFD'));  // the dotless i of an 8-bit Turkish code page
    EXPECT_TRUE(asciiIsAlnum('Z') && asciiIsAlnum('0') && !asciiIsAlnum('_'));
}
