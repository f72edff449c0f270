#pragma once
// The handles the XML functions pass around. A node is a pugixml handle: empty
// (null) when a function has nothing to give; it stays valid while its document
// lives. A document is shared so every holder keeps it alive.
#include <memory>
#include <vector>

#include <pugixml.hpp>

namespace kv::xml {

// A document together with a scratch area for elements made by
// CreateXmlElement that are not yet placed in the tree.
class XmlDocument : public pugi::xml_document {
public:
    pugi::xml_node scratch() { return scratch_; }

private:
    pugi::xml_document holder_;
    pugi::xml_node scratch_ = holder_.append_child("scratch");
};

using XmlDocumentPtr = std::shared_ptr<XmlDocument>;
using XmlNode = pugi::xml_node;
// Null for "no list" (a null context); otherwise possibly empty.
using XmlNodeList = std::shared_ptr<const std::vector<pugi::xml_node>>;

}  // namespace kv::xml

using kv::xml::XmlDocumentPtr;
using kv::xml::XmlNode;
using kv::xml::XmlNodeList;
