/*
 * Pins Base64 conversion at three levels: the string and vector functions in kv::xml, the
 * functions that fill a caller's buffer and return a count, and the ones that read or make
 * streams. Decoding and validity are checked side by side, because malformed text still decodes to
 * a defined result while isValidBase64 rejects it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/xml/Base64.h"
#include "platform/com/MemoryStream.h"

namespace {

std::vector<uint8_t> bytesOf(std::string_view s)
{
    return {s.begin(), s.end()};
}

TEST(Base64, MatchesTheStandardVectors)
{
    // The test vectors of the Base64 standard.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, coded] : cases) {
        EXPECT_EQ(kv::xml::base64Encode(plain, std::strlen(plain)), coded);
        EXPECT_EQ(kv::xml::base64Decode(coded), bytesOf(plain)) << coded;
        EXPECT_TRUE(kv::xml::isValidBase64(coded));
    }
    // These bytes split into the six-bit values 62, 63, 62, 63, the last two letters of the
    // alphabet, which none of the texts above produce.
    const uint8_t high[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(kv::xml::base64Encode(high, 3), "+/+/");
}

TEST(Base64, CountsAndBufferSizes)
{
    const uint8_t bytes[] = {1, 2, 3, 4};
    EXPECT_EQ(Base64Encode(bytes, 4, nullptr, 0), 8u);
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(Base64Encode(bytes, 4, small, sizeof small), 8u);
    EXPECT_EQ(small[0], 'x') << "a buffer that is too small is not written";

    EXPECT_EQ(Base64Decode("AQIDBA==", 8, nullptr, 0), 4u);
    // The text holds 4 bytes, one more than fits, so the full count comes back while the marker 9
    // must stay.
    uint8_t out[3] = {9, 9, 9};
    EXPECT_EQ(Base64Decode("AQIDBA==", 8, out, sizeof out), 4u);
    EXPECT_EQ(out[0], 9);
}

TEST(Base64, TruncatedAndForeignCharactersNeverOverrun)
{
    // A foreign character still takes up six bits: "Zm=v" is read as 25, 38, 0, 47, which packs to
    // 66 60 2F.
    struct Case {
        const char* text;
        std::vector<uint8_t> expected;
        bool valid;
    } cases[] = {
        {"Zg", {'f'}, false},               // padding missing: still one byte
        {"Zm9", {'f', 'o'}, false},         // two bytes
        {"Z", {}, false},                   // a lone character carries no byte
        {"Zm9vY", {'f', 'o', 'o'}, false},  // cut-off group
        {"====", {}, false},
        {"Zm=v", {0x66, 0x60, 0x2F}, false},   // "=" inside counts as the value 0
        {"Z\nm9", {0x64, 0x09, 0xBD}, false},  // a line break counts as the value 0
        {"!!!!", {0, 0, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kv::xml::base64Decode(c.text), c.expected) << c.text;
        EXPECT_EQ(kv::xml::isValidBase64(c.text), c.valid) << c.text;
    }
}

TEST(Base64, StreamsCarryTheWholeBlockWhateverThePosition)
{
    for (const std::string& content : {std::string("A"), std::string("AB"), std::string("ABC"), std::string()}) {
        auto stream = DecodeBase64ToStream(kv::xml::base64Encode(content.data(), content.size()));
        ASSERT_TRUE(stream);
        EXPECT_EQ(kv::com::streamContent(stream.get()), bytesOf(content));
        uint64_t position = 99;
        stream->Seek(0, STREAM_SEEK_CUR, &position);
        EXPECT_EQ(position, 0u) << "a decoded stream starts at its beginning";
    }
    auto stream = kv::com::createMemoryStream(bytesOf("hello"));
    // With the position at the end, encoding from there would give nothing, so the whole text in
    // the result shows that the position is ignored.
    stream->Seek(0, STREAM_SEEK_END, nullptr);
    EXPECT_EQ(EncodeStreamBase64(stream.get()), "aGVsbG8=");
    EXPECT_EQ(EncodeStreamBase64(nullptr), "");
}

}  // namespace
