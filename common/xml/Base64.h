#pragma once
// Base64 with the standard alphabet, "=" padding and no line breaks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComPtr.h"

struct IStream;

// Returns the number of characters (4 per started group of 3 bytes); writes them
// only when out is given and holds at least that many.
size_t Base64Encode(const uint8_t* bytes, size_t count, char* out, size_t outSize);
// Returns the number of bytes: trailing "=" are left out, then count * 3 / 4.
// Characters outside the alphabet count as 0. Writes only when out is large enough.
size_t Base64Decode(const char* chars, size_t count, uint8_t* out, size_t outSize);

namespace kv::xml {
std::string base64Encode(const void* bytes, size_t count);
std::vector<uint8_t> base64Decode(std::string_view text);
// True when the text is canonical Base64: alphabet only, a length that is a
// multiple of 4, at most two "=" at the end (empty text is valid).
bool isValidBase64(std::string_view text);
}  // namespace kv::xml

// The Base64 text of the whole memory block behind a memory stream, whatever
// its position; empty for a null stream.
std::string EncodeStreamBase64(IStream* stream);
// A new memory stream with the decoded bytes, positioned at its start.
kv::com::ComPtr<IStream> DecodeBase64ToStream(std::string_view text);
