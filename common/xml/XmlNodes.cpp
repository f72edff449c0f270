/*
 * Creates, places, selects and edits pugixml nodes, and adds the namespace handling that pugixml
 * lacks. A name given with a URI becomes a prefixed name through FindNamespacePrefix, which reads
 * the xmlns attributes of the top element; functions that create or set may add a declaration
 * there, lookups never do. New elements from CreateXmlElement wait in the document's scratch area
 * until AppendXmlElement copies them into the tree, after which only the returned handle may be
 * used.
 */
#include "common/xml/XmlNodes.h"

#include <QtGlobal>
#include <cstring>

namespace {

// The document whose root declarations name prefixes for this node; none when
// the node is itself a document or is null.
XmlNode ownerDocument(XmlNode node)
{
    if (!node || node.type() == pugi::node_document) return {};
    return node.root();
}

bool isNameStart(char c)
{
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are all accepted. The cast
    // matters where char is signed, since those bytes would be negative there.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A prefix must be an XML name without a colon.
bool isValidPrefix(std::string_view p)
{
    if (p.empty() || !isNameStart(p.front())) return false;
    for (char c : p)
        if (!isNameChar(c)) return false;
    return true;
}

// Qualifies the first step of a selection path only.
std::string qualifyPath(XmlNode context, std::string_view path, std::string_view namespaceUri)
{
    // With the URI bound to "m", "layer/name" becomes "m:layer/name"; later steps must carry their
    // own prefix. The path stays as given when the URI is unbound, is the default namespace, or
    // the context is the document node.
    if (namespaceUri.empty()) return std::string(path);
    const XmlNode document = ownerDocument(context);
    if (!document) return std::string(path);
    const auto prefix = FindNamespacePrefix(document, namespaceUri, false);
    if (!prefix || prefix->empty()) return std::string(path);
    return *prefix + ":" + std::string(path);
}

// A selection path that is no XPath selects nothing; the log says what is wrong with it.
void warnBadPath(std::string_view path, const pugi::xpath_exception& e)
{
    // A string_view need not end in a zero byte, so its length is passed as the precision.
    qWarning("XML selection \"%.*s\" is not a valid path: %s", int(path.size()), path.data(), e.what());
}

// May append an xmlns attribute to the top element, so even setting one attribute can change the
// root.
std::string qualifyForCreation(XmlNode node, std::string_view name, std::string_view namespaceUri)
{
    const XmlNode document = ownerDocument(node);
    if (!document || namespaceUri.empty()) return std::string(name);
    return QualifyXmlName(document, namespaceUri, name, true);
}

// Never declares a prefix, so reading leaves the document unchanged; an unbound URI falls back to
// the plain name.
std::string qualifyForLookup(XmlNode node, std::string_view name, std::string_view namespaceUri)
{
    const XmlNode document = ownerDocument(node);
    if (!document || namespaceUri.empty()) return std::string(name);
    return QualifyXmlName(document, namespaceUri, name, false);
}

XmlNode documentElementOf(XmlNode node)
{
    for (XmlNode child = node.root().first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element) return child;
    return {};
}

// Collects in document order and skips comments and processing instructions: "<a>x<b>y</b>z</a>"
// gives "xyz". It recurses once per element level, which the depth limit on loading bounds for
// loaded trees.
void appendText(XmlNode node, std::string& out)
{
    for (XmlNode child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
            out += child.value();
        } else if (child.type() == pugi::node_element) {
            appendText(child, out);
        }
    }
}

}  // namespace

XmlNode CreateXmlElement(std::string_view qualifiedName, const XmlDocumentPtr& document)
{
    if (!document || qualifiedName.empty()) return {};
    // The scratch area belongs to the document and owns the element, so one that is never placed
    // lives as long as the document.
    return document->scratch().append_child(std::string(qualifiedName).c_str());
}

XmlNode AppendXmlElement(XmlNode parent, XmlNode element)
{
    if (!parent || !element || element.type() != pugi::node_element) return {};
    for (XmlNode up = parent; up; up = up.parent())
        if (up == element) return {};  // never into its own subtree
    // The scratch area is a separate pugixml document, and pugixml moves nodes only within one
    // document, hence copy and remove. The original goes only after the copy succeeded; if the
    // parent cannot take it, the element stays where it was.
    XmlNode placed = parent.append_copy(element);
    if (placed && element.parent()) element.parent().remove_child(element);
    return placed;
}

XmlNode AppendChildElement(XmlNode parent, std::string_view name, std::string_view namespaceUri)
{
    if (!parent || name.empty()) return {};
    return parent.append_child(qualifyForCreation(parent, name, namespaceUri).c_str());
}

void SetXmlAttribute(XmlNode element, std::string_view name, const char* value, std::string_view namespaceUri)
{
    SetXmlAttribute(element, name, std::string_view(value ? value : ""), namespaceUri);
}

void SetXmlAttribute(XmlNode element, std::string_view name, std::string_view value, std::string_view namespaceUri)
{
    if (!element || element.type() != pugi::node_element || name.empty()) return;
    const std::string qualified = qualifyForCreation(element, name, namespaceUri);
    pugi::xml_attribute attr = element.attribute(qualified.c_str());
    // An existing attribute is overwritten, because a second one of the same name would make the
    // XML malformed.
    if (!attr) attr = element.append_attribute(qualified.c_str());
    attr.set_value(std::string(value).c_str());
}

std::optional<std::string> GetXmlAttribute(XmlNode element, std::string_view name, std::string_view namespaceUri)
{
    if (!element || element.type() != pugi::node_element) return std::nullopt;
    const pugi::xml_attribute attr = element.attribute(qualifyForLookup(element, name, namespaceUri).c_str());
    // An absent attribute gives nullopt, one present but empty gives an empty text;
    // GetXmlAttributeText no longer tells them apart.
    if (!attr) return std::nullopt;
    return std::string(attr.value());
}

std::string GetXmlAttributeText(XmlNode element, std::string_view name, std::string_view namespaceUri)
{
    return GetXmlAttribute(element, name, namespaceUri).value_or(std::string());
}

XmlNode SelectSingleElement(XmlNode context, std::string_view path, std::string_view namespaceUri)
{
    if (!context || path.empty()) return {};
    try {
        const pugi::xpath_node found = context.select_node(qualifyPath(context, path, namespaceUri).c_str());
        const XmlNode node = found.node();
        // Only the first match is looked at: when it is an attribute or a text node the result is
        // null, even if an element matches later.
        if (found.attribute() || !node || node.type() != pugi::node_element) return {};
        return node;
    } catch (const pugi::xpath_exception& e) {
        warnBadPath(path, e);
        return {};
    }
}

XmlNodeList SelectXmlNodes(XmlNode context, std::string_view path, std::string_view namespaceUri)
{
    if (!context || path.empty()) return nullptr;
    try {
        const pugi::xpath_node_set found = context.select_nodes(qualifyPath(context, path, namespaceUri).c_str());
        auto list = std::make_shared<std::vector<pugi::xml_node>>();
        list->reserve(found.size());
        // Attribute matches are stored as null nodes, so the length still equals the number of
        // matches; GetNodeListItem returns null for them. A path without matches gives an empty
        // list, not a null one.
        for (const pugi::xpath_node& n : found) list->push_back(n.attribute() ? XmlNode() : n.node());
        return list;
    } catch (const pugi::xpath_exception& e) {
        warnBadPath(path, e);
        return nullptr;
    }
}

size_t GetNodeListLength(const XmlNodeList& list)
{
    return list ? list->size() : 0;
}

XmlNode GetNodeListItem(const XmlNodeList& list, size_t index)
{
    if (!list || index >= list->size()) return {};
    const XmlNode node = (*list)[index];
    return node.type() == pugi::node_element ? node : XmlNode();
}

XmlNodeList GetChildNodes(XmlNode node)
{
    if (!node) return nullptr;
    // The list is a snapshot of handles: children added later do not appear in it.
    auto list = std::make_shared<std::vector<pugi::xml_node>>();
    for (XmlNode child = node.first_child(); child; child = child.next_sibling()) list->push_back(child);
    return list;
}

std::optional<std::string> GetXmlNodeBaseName(XmlNode node)
{
    if (!node) return std::nullopt;
    const char* name = node.name();
    // "m:layer" gives "layer". Text and comment nodes have no name and give an empty text.
    const char* colon = std::strchr(name, ':');
    return std::string(colon ? colon + 1 : name);
}

std::optional<std::string> GetXmlNodeText(XmlNode node)
{
    if (!node) return std::nullopt;
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) return std::string(node.value());
    std::string text;
    appendText(node, text);
    return text;
}

std::string GetXmlNodeTextString(XmlNode node)
{
    return GetXmlNodeText(node).value_or(std::string());
}

void SetXmlNodeText(XmlNode node, const char* text)
{
    // A null text leaves the node as it is, while an empty one clears its content.
    if (text) SetXmlNodeText(node, std::string_view(text));
}

void SetXmlNodeText(XmlNode node, std::string_view text)
{
    if (!node) return;
    // Copied before anything is removed, since the text may point into the very children deleted
    // below.
    const std::string value(text);
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
        node.set_value(value.c_str());
        return;
    }
    while (node.first_child()) node.remove_child(node.first_child());
    // All children are gone by now, elements and comments included, while attributes stay. An
    // empty text adds no text node.
    if (!value.empty()) node.append_child(pugi::node_pcdata).set_value(value.c_str());
}

std::optional<std::string> FindNamespacePrefix(XmlNode document, std::string_view namespaceUri, bool create)
{
    if (!document || namespaceUri.empty()) return std::nullopt;
    XmlNode root = documentElementOf(document);
    if (!root) return std::nullopt;
    const pugi::xml_attribute defaultNs = root.attribute("xmlns");
    // The default namespace is tried first, so a URI bound both ways gives the empty prefix and
    // plain names.
    if (defaultNs && namespaceUri == defaultNs.value()) return std::string();
    // Compared attribute by attribute: the URI never becomes part of a query text.
    for (pugi::xml_attribute attr = root.first_attribute(); attr; attr = attr.next_attribute()) {
        const std::string_view name = attr.name();
        if (name.size() > 6 && name.substr(0, 6) == "xmlns:" && namespaceUri == attr.value())
            return std::string(name.substr(6));
    }
    if (!create) return std::nullopt;
    const auto slash = namespaceUri.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string base(namespaceUri.substr(slash + 1));
    // XML reserves names that begin with "xml". A URI ending in "/" leaves an empty base and is
    // refused here too.
    if (!isValidPrefix(base) || base.rfind("xml", 0) == 0) return std::nullopt;
    std::string prefix = base;
    // A prefix already declared belongs to another URI, as a match would have returned above. With
    // "map" taken, "map2" is tried, then "map3", until one is free.
    for (int n = 2; root.attribute(("xmlns:" + prefix).c_str()); ++n) prefix = base + std::to_string(n);
    root.append_attribute(("xmlns:" + prefix).c_str()) = std::string(namespaceUri).c_str();
    return prefix;
}

std::string QualifyXmlName(XmlNode document, std::string_view namespaceUri, std::string_view localName, bool create)
{
    const auto prefix = FindNamespacePrefix(document, namespaceUri, create);
    if (!prefix || prefix->empty()) return std::string(localName);
    return *prefix + ":" + std::string(localName);
}
