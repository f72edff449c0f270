#include <gtest/gtest.h>

#include <string>

#include "platform/files/EscapedText.h"

using namespace kv::files;

// One text to a line: what breaks a line or reads as an escape is escaped,
// everything else (blanks, UTF-8) stays as it is.
TEST(EscapedText, KeepsEveryByteOnOneLine)
{
    const struct {
        std::string plain;
        std::string stored;
    } cases[] = {
        {"roads.shp", "roads.shp"},
        {"two words", "two words"},
        {"a\nb\r\tc", "a%0Ab%0D%09c"},
        {"100%", "100%25"},
        {std::string("nul\0", 4), "nul%00"},
        {"\x7f", "%7F"},
        {"Straße\xC3\xA7", "Straße\xC3\xA7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(escaped(c.plain), c.stored);
        EXPECT_EQ(unescaped(c.stored), c.plain);
    }
    // Lower-case hex digits are read as well.
    EXPECT_EQ(unescaped("a%0ab"), "a\nb");
}

TEST(EscapedText, RefusesABrokenEscape)
{
    for (const char* stored : {"%", "a%4", "%G0", "%0G", "%%"}) EXPECT_EQ(unescaped(stored), std::nullopt) << stored;
}
