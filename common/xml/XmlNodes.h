#pragma once
// Elements, attributes, selection and namespaces. A name is a local name or a
// "/"-separated path of element names with an optional namespace URI; the URI
// is bound to a prefix only through the declarations on the document element.
// Functions given a null node return null, 0, false or an empty text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/xml/XmlTypes.h"

// A new element of the given tag name, not yet in the tree: it is placed with
// AppendXmlElement. Null for a null document.
XmlNode CreateXmlElement(std::string_view qualifiedName, const XmlDocumentPtr& document);
// Moves an element made by CreateXmlElement under the parent (last child) and
// returns it at its new place; null when either is null.
XmlNode AppendXmlElement(XmlNode parent, XmlNode element);
// A new element appended as the last child of the parent.
XmlNode AppendChildElement(XmlNode parent, std::string_view name, std::string_view namespaceUri = {});

void SetXmlAttribute(XmlNode element, std::string_view name, const char* value, std::string_view namespaceUri = {});
void SetXmlAttribute(XmlNode element, std::string_view name, std::string_view value,
                     std::string_view namespaceUri = {});
// The attribute's text, or nullopt when the element has no such attribute.
std::optional<std::string> GetXmlAttribute(XmlNode element, std::string_view name, std::string_view namespaceUri = {});
// As GetXmlAttribute, empty when absent.
std::string GetXmlAttributeText(XmlNode element, std::string_view name, std::string_view namespaceUri = {});

// The first node the path selects under the context, when it is an element.
XmlNode SelectSingleElement(XmlNode context, std::string_view path, std::string_view namespaceUri = {});
// Every node the path selects under the context; null for a null context or a
// malformed path.
XmlNodeList SelectXmlNodes(XmlNode context, std::string_view path, std::string_view namespaceUri = {});
size_t GetNodeListLength(const XmlNodeList& list);
// The element at the index; null past the end or for a node that is not an element.
XmlNode GetNodeListItem(const XmlNodeList& list, size_t index);
// Every child node (elements, text, comments ...); null for a null node.
XmlNodeList GetChildNodes(XmlNode node);

// The name without prefix; nullopt for a null node.
std::optional<std::string> GetXmlNodeBaseName(XmlNode node);
// The text of all descendant text nodes; nullopt for a null node.
std::optional<std::string> GetXmlNodeText(XmlNode node);
std::string GetXmlNodeTextString(XmlNode node);
// Replaces the node's content by the text; nothing for a null node or text.
void SetXmlNodeText(XmlNode node, const char* text);
void SetXmlNodeText(XmlNode node, std::string_view text);

// The prefix bound to the URI on the document element ("" for the default
// namespace), or nullopt. With create set, an unbound URI gets a prefix made
// from the text after its last "/" (none when that is not a valid name).
std::optional<std::string> FindNamespacePrefix(XmlNode document, std::string_view namespaceUri, bool create);
// prefix + ":" + name, or the plain name when there is no prefix.
std::string QualifyXmlName(XmlNode document, std::string_view namespaceUri, std::string_view localName, bool create);
