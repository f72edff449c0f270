#include "tools/TextFieldLimit.h"

namespace kv::tools {

bool FitOutputText(std::string& text)
{
    if (text.size() <= kOutputTextBytes) return false;
    std::size_t end = kOutputTextBytes;
    // Back over continuation bytes (10xxxxxx) so that no character is split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return true;
}

}  // namespace kv::tools
