/*
 * Turns coordinates into text and back for stored elements, makes an element from its XML node,
 * and words a node's description for messages. Coordinates are a flat run of x y pairs. An element
 * is made from the node's clsid first and then fills itself from the same node.
 */
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/elements/ElementBase.h"
#include "engine/persist/ClassText.h"
#include "engine/persist/LoadNesting.h"
#include "platform/com/NumberChars.h"

namespace kv::engine::elements {

// Reads 2 * n doubles from xy; zero points give an empty string.
std::string pointsToText(const double* xy, size_t n)
{
    std::string s;
    s.reserve(n * 24);
    for (size_t i = 0; i < 2 * n; ++i) {
        if (i) s += ' ';
        s += kv::com::doubleToChars(xy[i]);
    }
    return s;
}

// Spaces, line breaks, tabs and commas all separate, so "1,2 3 4" gives two points. The text must
// not be null.
std::vector<double> pointsFromText(const char* text)
{
    std::vector<double> out;
    const char* p = text;
    const char* end = text + std::strlen(text);
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r' || *p == ',')) ++p;
        if (p >= end) break;
        double v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        // Also refuses "inf" and "nan", which from_chars accepts as numbers.
        if (ec != std::errc() || !std::isfinite(v)) cartoxml::fail("Element coordinates are not numbers.");
        out.push_back(v);
        p = next;
    }
    if (out.size() % 2) cartoxml::fail("Element coordinates come in x y pairs.");
    return out;
}

kv::com::ComPtr<IMapElement> loadElementNode(pugi::xml_node node)
{
    // Held until the return, so it spans the Load below.
    const kv::persist::LoadNesting level;
    std::string message;
    auto obj = kv::persist::createStoredObject(node.attribute("clsid").value(), &message);
    if (!obj) cartoxml::fail("An element could not be made: " + message);
    auto element = obj.query<IMapElement>();
    auto xml = obj.query<IPersistXML>();
    if (!element || !xml) cartoxml::fail(std::string("The stored object is no element (") + node.attribute("clsid").value() + ").");
    xml->Load(node);
    return element;
}

std::string describeStoredElement(pugi::xml_node node, size_t position)
{
    // The class text is a ProgID ("Kestrava.GeometryElement") or a class id.
    std::string kind = node.attribute("clsid").value();
    // Cuts a dotted name to its last part; a class id in braces stays whole.
    if (const size_t dot = kind.rfind('.'); dot != std::string::npos && kind.front() != '{') kind.erase(0, dot + 1);
    std::string text = "Element " + std::to_string(position) + " (";
    text += kind.empty() ? std::string("of no class") : "a " + kind;
    if (const char* name = node.attribute("name").value(); *name) text += std::string(" named \"") + name + "\"";
    return text + ")";
}

}  // namespace kv::engine::elements
