#pragma once
// The map module's own XML files (layer and symbology files): written whole
// through the atomic writer or not at all, read only from regular files, and
// every failure raised as ComError naming the file.
#include <string>

#include <pugixml.hpp>

#include "platform/com/HResult.h"

namespace kv::engine::cartoxml {

// what: the kind of file in words ("layer file"), for the messages.
[[noreturn]] void failFile(HRESULT hr, const std::string& what, const std::string& path, const std::string& reason);
// Adds the XML declaration (version 1.0, UTF-8) ahead of the content.
void declareXml(pugi::xml_document& doc);
// Saves the document indented; on failure the old file stays byte for byte.
void writeXmlFile(const pugi::xml_document& doc, const std::string& what, const std::string& path);
// Loads the file and checks its document element's name.
void readXmlFile(pugi::xml_document& doc, const std::string& what, const std::string& path, const char* rootName);

}  // namespace kv::engine::cartoxml
