/*
 * Packs a version text of up to four parts into one 32-bit number and back, and puts that step
 * before an object's exchange function on saving and loading. One callback serves both directions
 * and tells them apart by its last argument.
 */
#include "filegdb/component/XmlPersistence.h"

#include <charconv>

namespace kv::filegdb {

uint32_t parseFormatVersion(const std::string& text)
{
    uint32_t version = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    for (int part = 0; part < 4; ++part) {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
        // std::from_chars accepts a minus sign but no plus, so the plus is skipped by hand.
        if (p < end && *p == '+') ++p;
        long long value = 0;
        const auto [next, ec] = std::from_chars(p, end, value);
        if (ec != std::errc()) break;
        // The first part goes into the top byte: "2.1" gives 0x02010000.
        version |= (static_cast<uint32_t>(value) & 0xFFu) << (24 - 8 * part);
        p = next;
        if (p >= end || *p != '.') break;
        ++p;
    }
    return version;
}

std::string formatVersionText(uint32_t v)
{
    return std::to_string(v >> 24) + "." + std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) +
           "." + std::to_string(v & 0xFF);
}

void XmlPersistence::save(pugi::xml_node element, const Exchange& exchange) const
{
    if (!element) return;
    if (version_ != 0) {
        pugi::xml_attribute a = element.attribute("version");
        if (!a) a = element.prepend_attribute("version");
        a.set_value(formatVersionText(version_).c_str());
    }
    exchange(version_, element, false);
}

void XmlPersistence::load(pugi::xml_node element, const Exchange& exchange)
{
    if (!element) return;
    // A missing attribute reads as empty text and gives version 0, after which save leaves the
    // attribute alone.
    version_ = parseFormatVersion(element.attribute("version").as_string());
    exchange(version_, element, true);
}

}  // namespace kv::filegdb
