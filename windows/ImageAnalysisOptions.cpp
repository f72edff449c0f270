/*
 * Carries the image analysis options between memory and the current user's registry key. Load
 * starts from the struct's defaults and replaces each field whose value can be read; Store writes
 * the same eight names back. Integers travel as DWORDs and weights as decimal text with 12 places,
 * so the number format does not depend on the system locale.
 */
#include "windows/ImageAnalysisOptions.h"

#include <charconv>
#include <string>

#include "platform/com/AsciiChars.h"
#include "platform/registry/RegistryKey.h"

using kv::registry::HKEY_CURRENT_USER;
using kv::registry::Key;

namespace {

// The leading number of a stored text, C locale; 0 when it starts with none.
double leadingNumber(const std::string& text)
{
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over
    // first; "  +0.5" gives 0.5.
    size_t i = 0;
    while (i < text.size() && kv::com::asciiIsSpace(text[i])) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    (void)end;
    return ec == std::errc() ? value : 0.0;
}

void readDword(const Key& key, const char* name, int32_t& field)
{
    if (auto v = key.getDword(name)) field = static_cast<int32_t>(*v);
}

void readWeight(const Key& key, const char* name, double& field)
{
    auto v = key.getString(name);
    // An empty text keeps the default, while a text without a leading number sets the weight to 0.
    if (v && !v->empty()) field = leadingNumber(v->substr(0, 255));
}

// "%.12f" in the C locale.
std::string fixed12(double value)
{
    // Holds up to 50 whole digits besides sign, point and decimals; a longer value makes to_chars
    // fail and is written as zero.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 12);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0.000000000000");
}

}  // namespace

ImageAnalysisOptions ImageAnalysisOptions::Load()
{
    ImageAnalysisOptions o;
    const Key key = Key::open(HKEY_CURRENT_USER, kImageAnalysisOptionsKey);
    if (!key) return o;
    readDword(key, "IMA RedBandi", o.redBand);
    readDword(key, "IMA InfBandi", o.infraredBand);
    readDword(key, "IMA PanSharpenMode", o.panSharpenMode);
    readDword(key, "IMA StackBandMethod", o.stackBandMethod);
    readWeight(key, "IMA RWeight", o.weightR);
    readWeight(key, "IMA GWeight", o.weightG);
    readWeight(key, "IMA BWeight", o.weightB);
    readWeight(key, "IMA IWeight", o.weightI);
    return o;
}

bool ImageAnalysisOptions::Store() const
{
    Key key = Key::open(HKEY_CURRENT_USER, kImageAnalysisOptionsKey, kv::registry::KEY_ALL_ACCESS);
    if (!key) key = Key::create(HKEY_CURRENT_USER, kImageAnalysisOptionsKey);
    if (!key) return false;
    bool ok = key.setDword("IMA RedBandi", static_cast<uint32_t>(redBand));
    // The write stands left of && so that it is tried even when an earlier one failed.
    ok = key.setDword("IMA InfBandi", static_cast<uint32_t>(infraredBand)) && ok;
    ok = key.setDword("IMA PanSharpenMode", static_cast<uint32_t>(panSharpenMode)) && ok;
    ok = key.setDword("IMA StackBandMethod", static_cast<uint32_t>(stackBandMethod)) && ok;
    ok = key.setString("IMA RWeight", fixed12(weightR)) && ok;
    ok = key.setString("IMA GWeight", fixed12(weightG)) && ok;
    ok = key.setString("IMA BWeight", fixed12(weightB)) && ok;
    ok = key.setString("IMA IWeight", fixed12(weightI)) && ok;
    return ok;
}
