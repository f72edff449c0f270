#include "engine/mapexport/WorldFile.h"

#include <charconv>

namespace kv::engine {

namespace {

void appendLine(std::string& out, double value, int decimals)
{
    char buffer[128];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    out.append(buffer, r.ptr);
    out += '\n';
}

}  // namespace

std::string WorldFileText(const std::array<double, 6>& g)
{
    // The steps with every digit that matters at any map scale; the centre
    // of the first pixel to well below a millimetre in any unit.
    std::string out;
    appendLine(out, g[1], 20);
    appendLine(out, g[4], 20);
    appendLine(out, g[2], 20);
    appendLine(out, g[5], 20);
    appendLine(out, g[0] + 0.5 * g[1] + 0.5 * g[2], 12);
    appendLine(out, g[3] + 0.5 * g[4] + 0.5 * g[5], 12);
    return out;
}

}  // namespace kv::engine
