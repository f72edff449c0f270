#pragma once
// Creating, loading and saving XML documents. Saving always writes UTF-8 with the
// declaration <?xml version="1.0" encoding="UTF-8"?>; a file is written to a
// temporary file first and renamed over the target only when complete.
#include <string>
#include <string_view>

#include "common/xml/XmlTypes.h"
#include "platform/com/HResult.h"

struct IStream;

// A new empty document.
XmlDocumentPtr CreateXmlDocument();
// A new document with the XML declaration and a root element of the given name
// (kept as given, a prefix included); a non-empty namespace URI is declared on
// the root ("xmlns" or "xmlns:" plus the root's prefix).
XmlDocumentPtr CreateXmlDocumentWithRoot(std::string_view rootName, std::string_view namespaceUri = {});
// The root element, or null.
XmlNode GetDocumentElement(const XmlDocumentPtr& document);

// Elements nested deeper than this are refused when a document is loaded: the
// readers of the tree walk it by recursion, and no file the program writes
// comes near it.
inline constexpr int kMaxXmlDepth = 1024;

// Replace the document's content with the file's (path in UTF-8) or the stream's
// content from its current position. False (and the reason in *error) when the
// document is null or the source is missing, not a regular file (a pipe would
// never end), not well-formed XML or nested more
// than kMaxXmlDepth levels deep; the document is then left empty.
bool LoadXmlFile(const XmlDocumentPtr& document, const std::string& path, std::string* error = nullptr);
bool LoadXmlFile(const XmlDocumentPtr& document, IStream* stream, std::string* error = nullptr);
// From XML text held in memory (a byte array of narrow XML text).
bool LoadXmlText(const XmlDocumentPtr& document, std::string_view text, std::string* error = nullptr);

// Saves the document; with reindent one element a line, indented by two blanks.
// Returns S_OK, E_POINTER for a null document or stream, or a failure code
// (STG_E_MEDIUMFULL on a full disk, STG_E_ACCESSDENIED where the file or folder
// may not be written, STG_E_WRITEFAULT otherwise) with the reason in words in
// *error; the old file is then left byte for byte as it was.
HRESULT SaveXmlDocument(const XmlDocumentPtr& document, const std::string& path, bool reindent = true,
                        std::string* error = nullptr);
// Writes at the stream's current position.
HRESULT SaveXmlDocument(const XmlDocumentPtr& document, IStream* stream, bool reindent = true);
// The saved form as text.
std::string SaveXmlDocumentToText(const XmlDocumentPtr& document, bool reindent = true);
