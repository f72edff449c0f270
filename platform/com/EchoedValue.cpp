/*
 * Shortens caller-supplied text for messages by counting the bytes that start a UTF-8 character,
 * so a cut falls between characters. The message pass hands each run without blanks to the value
 * pass, then limits the total.
 */
#include "platform/com/EchoedValue.h"

#include <algorithm>

namespace kv::com {

std::string echoedValue(std::string_view value)
{
    size_t chars = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        // Continuation bytes (10xxxxxx) belong to the character before.
        if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
        // The count is compared before it rises, so the 301st character triggers the cut at its
        // first byte and 300 stay; a value of exactly 300 is returned whole.
        if (chars++ == kEchoedChars) return std::string(value.substr(0, i)) + "\xE2\x80\xA6";
    }
    return std::string(value);
}

std::string messageWithEchoesCut(std::string_view message)
{
    std::string out;
    out.reserve(std::min(message.size(), kMessageChars * 4));
    size_t chars = 0;
    for (size_t i = 0; i < message.size();) {
        size_t end = i;
        const bool blank = message[i] == ' ' || message[i] == '\n' || message[i] == '\t' || message[i] == '\r';
        while (end < message.size() && (message[end] == ' ' || message[end] == '\n' || message[end] == '\t' ||
                                        message[end] == '\r') == blank)
            ++end;
        const std::string run = blank ? std::string(message.substr(i, end - i)) : echoedValue(message.substr(i, end - i));
        for (size_t k = 0; k < run.size(); ++k) {
            if ((static_cast<unsigned char>(run[k]) & 0xC0) != 0x80 && chars++ == kMessageChars)
                return out + "\xE2\x80\xA6";
            out += run[k];
        }
        i = end;
    }
    return out;
}

}  // namespace kv::com
