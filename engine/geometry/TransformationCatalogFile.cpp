/*
 * Finds the datum transformation an XML catalogue lists between two named coordinate systems. The
 * file variant loads the whole text within a size limit and hands it to the text variant, which
 * first resolves both names to codes and then searches the transformations for that ordered pair
 * of codes. Each early return hands back the result as filled so far, so codes already found
 * survive a failed search.
 */
#include "engine/geometry/TransformationCatalogFile.h"

#include <fstream>
#include <pugixml.hpp>

#include "platform/com/AsciiChars.h"
#include "platform/com/NumberChars.h"

namespace kv::engine {

namespace {

// A catalogue code: the whole number at the start, -1 when absent.
int32_t catalogCode(const pugi::xml_attribute& a)
{
    if (!a) return -1;
    const std::string_view text = a.value();
    return text.empty() ? -1 : kv::com::leadingIntFromChars(text);
}

// A catalogue number: the text as a number, 0 when absent or not one.
double catalogNumber(std::string_view text) { return kv::com::doubleFromChars(text).value_or(0.0); }

// A rotation: arc seconds when the text ends in "sec" (any case), else radians.
double catalogRotation(std::string_view text)
{
    // For example, "1.5sec" loses its last three characters and becomes 1.5 * 4.8481368111e-06,
    // about 7.27e-06 radians, while "1.5" stays 1.5 radians.
    if (text.size() >= 3 && kv::com::asciiEqualsNoCase(text.substr(text.size() - 3), "sec"))
        return catalogNumber(text.substr(0, text.size() - 3)) * kCatalogRadiansPerArcSecond;
    return catalogNumber(text);
}

}  // namespace

CatalogTransformation LookupCatalogTransformation(std::string_view xml, std::string_view sourceName,
                                                  std::string_view targetName)
{
    CatalogTransformation out;
    if (kv::com::asciiEqualsNoCase(sourceName, targetName)) return out;
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto)) return out;
    const pugi::xml_node root = doc.document_element();
    // The root is known by its base name, whatever namespace prefix it carries.
    std::string_view rootName = root.name();
    // A root named "a:KvSFCOMs" is cut to "KvSFCOMs". Only the root is treated this way; the
    // elements below it must carry no prefix.
    if (const size_t colon = rootName.rfind(':'); colon != std::string_view::npos) rootName.remove_prefix(colon + 1);
    if (rootName != "KvSFCOMs") return out;
    const pugi::xml_node systems = root.child("SRGCSInfos");
    if (!systems) return out;
    // The loop has no early exit, so a later entry of the same name overwrites the code, even with
    // -1 if it has none.
    for (pugi::xml_node s = systems.child("SRGCS"); s; s = s.next_sibling("SRGCS")) {
        const std::string_view name = s.attribute("Name").value();
        if (kv::com::asciiEqualsNoCase(name, sourceName)) out.sourceCode = catalogCode(s.attribute("Code"));
        if (kv::com::asciiEqualsNoCase(name, targetName)) out.targetCode = catalogCode(s.attribute("Code"));
    }
    // -1 doubles as the mark for a missing code, so it must not reach the comparison below, where
    // absent attributes also read as -1.
    if (out.sourceCode == -1 || out.targetCode == -1) return out;
    const pugi::xml_node transformations = root.child("SRGTInfos");
    if (!transformations) return out;
    for (pugi::xml_node t = transformations.child("SRGT"); t; t = t.next_sibling("SRGT")) {
        if (!t.attribute("SRGCSS")) continue;
        if (catalogCode(t.attribute("SRGCSS")) != out.sourceCode || catalogCode(t.attribute("SRGCSD")) != out.targetCode)
            continue;
        out.values = {catalogNumber(t.attribute("DX").value()),   catalogNumber(t.attribute("DY").value()),
                      catalogNumber(t.attribute("DZ").value()),   catalogRotation(t.attribute("RX").value()),
                      catalogRotation(t.attribute("RY").value()), catalogRotation(t.attribute("RZ").value()),
                      catalogNumber(t.attribute("SF").value())};
        out.found = true;
        // Unlike names, where the last entry wins, the first transformation matching both codes is
        // taken.
        break;
    }
    return out;
}

CatalogTransformation LookupCatalogTransformationFile(const std::string& path, std::string_view sourceName,
                                                      std::string_view targetName)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text;
    char block[65536];
    // The last, shorter block makes read() fail but still leaves a count, so the second condition
    // keeps those bytes; the next read yields zero and ends the loop.
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        text.append(block, size_t(in.gcount()));
        // Checked after each block, so memory use passes the limit by at most one block; a file of
        // exactly the limit is accepted.
        if (text.size() > kMaxTransformationCatalogBytes) return {};
    }
    return LookupCatalogTransformation(text, sourceName, targetName);
}

}  // namespace kv::engine
