/*
 * Parses a domain's XML definition into a view for display: a description, a list of named
 * properties and the coded values. Properties keep a fixed order: the domain type, then the field
 * type and policies that have text, then the remaining root children in document order. Child
 * elements are matched without namespace prefix or case. A definition that does not parse returns
 * the view as it was constructed.
 */
#include "filegdb/layer/GdbDomainView.h"

#include <pugixml.hpp>

#include "platform/com/AsciiChars.h"

namespace kv::filegdb {

namespace {

// Every occurrence of `part` taken out of text.
std::string withoutPart(std::string text, const std::string& part)
{
    // The search resumes at the cut. `part` must not be empty: it would be found at the same place
    // forever.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
    return text;
}

// The element's name without its namespace prefix.
std::string domainBaseName(const pugi::xml_node& n)
{
    const std::string name = n.name();
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The first match wins. Without one the result is a null node, whose text is empty, so callers
// need no check of their own.
pugi::xml_node domainChild(const pugi::xml_node& parent, const char* base)
{
    for (pugi::xml_node n : parent.children())
        if (n.type() == pugi::node_element && kv::com::asciiEqualsNoCase(domainBaseName(n), base)) return n;
    return {};
}

std::string domainText(const pugi::xml_node& n) { return n.child_value(); }

}  // namespace

GdbDomainView describeGdbDomain(const std::string& definition)
{
    GdbDomainView view;
    pugi::xml_document doc;
    if (!doc.load_string(definition.c_str())) return view;
    const pugi::xml_node root = doc.document_element();
    if (!root) return view;
    view.loaded = true;
    view.description = domainText(domainChild(root, "Description"));
    // The kind is in "type" or, in the other dialect, in "xsi:type"; both
    // carry a schema prefix that says nothing to the user.
    std::string kind = root.attribute("type").value();
    if (kind.empty()) kind = root.attribute("xsi:type").value();
    // The type is listed even when both attributes are missing, with an empty value, unlike the
    // entries below.
    view.properties.emplace_back("DomainType", withoutPart(withoutPart(kind, "esri:"), "typens:"));
    const std::pair<const char*, const char*> policies[] = {
        {"FieldType", "esriFieldType"}, {"MergePolicy", "esriMPT"}, {"SplitPolicy", "esriSPT"}};
    for (const auto& [name, prefix] : policies)
        if (const std::string text = domainText(domainChild(root, name)); !text.empty())
            view.properties.emplace_back(name, withoutPart(text, prefix));
    // These are handled by name or left out; any other element, even one without text, appears
    // under its own name.
    static const char* const shownElsewhere[] = {"DomainName", "Description", "CodedValues",
                                                 "FieldType",  "MergePolicy", "SplitPolicy"};
    for (pugi::xml_node n : root.children()) {
        if (n.type() != pugi::node_element) continue;
        const std::string base = domainBaseName(n);
        bool skip = base.empty();
        for (const char* s : shownElsewhere) skip = skip || kv::com::asciiEqualsNoCase(base, s);
        if (!skip) view.properties.emplace_back(base, n.text().as_string());
    }
    for (pugi::xml_node v : domainChild(root, "CodedValues").children()) {
        if (v.type() != pugi::node_element || !kv::com::asciiEqualsNoCase(domainBaseName(v), "CodedValue")) continue;
        const std::string code = domainText(domainChild(v, "Code"));
        // An entry without a code is dropped; one without a name is kept with an empty name.
        if (!code.empty()) view.codedValues.emplace_back(code, domainText(domainChild(v, "Name")));
    }
    return view;
}

}  // namespace kv::filegdb
