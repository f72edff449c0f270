// A caller's value repeated in a message: whole when short, else its first
// characters and an ellipsis, never a character cut in two.
#include <gtest/gtest.h>

#include "platform/com/EchoedValue.h"

using namespace kv::com;

TEST(EchoedValue, ALongValueIsCutAtAWholeCharacterAndAMessageKeepsItsWords)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string umlauts = [] {
        std::string s;
        for (size_t i = 0; i < kEchoedChars + 5; ++i) s += "\xC3\xA4";  // two bytes each
        return s;
    }();
    struct Case {
        const char* what;
        std::string value;
        std::string echoed;
    };
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "/home/me/world.kvd", "/home/me/world.kvd"},
        {"exactly as long as kept", std::string(kEchoedChars, 'x'), std::string(kEchoedChars, 'x')},
        {"one more", std::string(kEchoedChars + 1, 'x'), std::string(kEchoedChars, 'x') + ellipsis},
        {"10 MB", std::string(10 << 20, 'x'), std::string(kEchoedChars, 'x') + ellipsis},
        {"two-byte characters", umlauts, umlauts.substr(0, 2 * kEchoedChars) + ellipsis},
    };
    for (const Case& c : cases) EXPECT_EQ(echoedValue(c.value), c.echoed) << c.what;

    // A whole message: its words stay, the long run in it is cut where it is.
    const std::string path = "/" + std::string(1 << 20, 'y');
    EXPECT_EQ(messageWithEchoesCut("The document could not be saved to \"" + path + "\".\nFile name too long"),
              "The document could not be saved to \"/" + std::string(kEchoedChars - 2, 'y') + ellipsis +
                  "\nFile name too long");
    // Many short words add up to no more than the message's limit.
    std::string words;
    for (int i = 0; i < 100000; ++i) words += "word ";
    const std::string kept = messageWithEchoesCut(words);
    EXPECT_EQ(kept.size(), kMessageChars + ellipsis.size());
    EXPECT_EQ(kept.substr(kept.size() - ellipsis.size()), ellipsis);
}
