/*
 * Loads pugixml documents from files or memory and saves them as UTF-8 text or files. Both loaders
 * parse with the same options and end in reportLoad, which adds checks of its own to the parser's
 * and empties a document it refuses. Saving to a file goes through SaveXmlDocumentToText, so the
 * text is complete before the file is opened. Saving also changes the document in memory, because
 * the declaration is set on the tree itself.
 */
#include "common/xml/XmlDocument.h"

#include <QString>
#include <sstream>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/storage/StorageError.h"
#include "platform/files/AtomicFile.h"

namespace {

// Comments and processing instructions are kept, so a re-saved file keeps them.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi;

// Walks the tree without recursion and stops at the first element deeper
// than the limit.
class DepthProbe : public pugi::xml_tree_walker {
public:
    bool tooDeep = false;
    bool for_each(pugi::xml_node&) override
    {
        // depth() is 0 for the document's own children, so depths 0 to 1023 are the 1024 levels
        // that pass and a node at 1024 ends the walk. Text and comments are visited too and count
        // as a level.
        tooDeep = depth() >= kMaxXmlDepth;
        return !tooDeep;
    }
};

bool reportLoad(const XmlDocumentPtr& document, const pugi::xml_parse_result& result, const std::string& source,
                std::string* error)
{
    if (result) {
        DepthProbe probe;
        document->traverse(probe);
        if (probe.tooDeep) {
            document->reset();
            if (error) *error = source + ": elements are nested more than " + std::to_string(kMaxXmlDepth) + " levels deep";
            return false;
        }
        // pugixml accepts several top-level elements, so they are counted here: "<a/><b/>" gives 2
        // and is refused. Comments, processing instructions and the declaration beside the root do
        // not count.
        int roots = 0;
        bool strayText = false;
        for (pugi::xml_node n = document->first_child(); n; n = n.next_sibling()) {
            roots += n.type() == pugi::node_element;
            strayText = strayText || n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
        }
        if (roots == 1 && !strayText) return true;
        document->reset();
        if (error) *error = source + (roots == 0 ? ": no root element" : ": not one root element");
        return false;
    }
    // After a parse error pugixml keeps the part of the tree it had built, so it is dropped here.
    document->reset();
    if (error) {
        std::ostringstream text;
        text << source << ": " << result.description() << " at byte " << result.offset;
        *error = text.str();
    }
    return false;
}

// The whole of a regular file. A pipe or a device is refused without waiting
// on it (opened without blocking, then examined).
bool readRegularFile(const std::string& path, std::string& bytes, std::string& why)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = errno == ENOENT ? "File was not found" : std::strerror(errno);
        return false;
    }
    // Examining the open descriptor instead of the path makes sure that the file checked is the
    // file read.
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        ok = false;
    }
    if (ok) {
        // The size is only a first guess; the end is where read returns 0. A 100-byte file fills
        // the buffer, which grows to 65636, reads 0 and is cut back to 100. Growing a full buffer
        // first also keeps an empty file from asking for 0 bytes, which would look like the end.
        bytes.resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        for (;;) {
            if (done == bytes.size()) bytes.resize(bytes.size() + 65536);  // the file may have grown
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = std::strerror(errno);
                ok = false;
                break;
            }
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return ok;
}

// The declaration every saved document carries: UTF-8, since that is what we write.
void ensureDeclaration(pugi::xml_document& document)
{
    pugi::xml_node decl;
    for (pugi::xml_node n = document.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_declaration) {
            decl = n;
            break;
        }
    }
    // An existing declaration is reused with its other attributes; a new one goes in front, as XML
    // allows it nowhere else.
    if (!decl) decl = document.prepend_child(pugi::node_declaration);
    if (!decl.attribute("version")) decl.append_attribute("version") = "1.0";
    pugi::xml_attribute encoding = decl.attribute("encoding");
    if (!encoding) encoding = decl.append_attribute("encoding");
    encoding = "UTF-8";
}

class StringWriter : public pugi::xml_writer {
public:
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

unsigned saveFlags(bool reindent)
{
    // Raw output has no line breaks between elements, not even those of a loaded file, since the
    // parse options drop text that is only white space.
    return reindent ? pugi::format_indent : pugi::format_raw;
}

}  // namespace

XmlDocumentPtr CreateXmlDocument()
{
    return std::make_shared<kv::xml::XmlDocument>();
}

XmlDocumentPtr CreateXmlDocumentWithRoot(std::string_view rootName, std::string_view namespaceUri)
{
    if (rootName.empty()) return nullptr;
    auto document = CreateXmlDocument();
    ensureDeclaration(*document);
    const std::string name(rootName);
    pugi::xml_node root = document->append_child(name.c_str());
    if (!namespaceUri.empty()) {
        const auto colon = name.find(':');
        // Root "a:map" declares its URI as "xmlns:a", root "map" as "xmlns".
        const std::string attr = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
        root.append_attribute(attr.c_str()) = std::string(namespaceUri).c_str();
    }
    return document;
}

XmlNode GetDocumentElement(const XmlDocumentPtr& document)
{
    return document ? document->document_element() : XmlNode();
}

bool LoadXmlFile(const XmlDocumentPtr& document, const std::string& path, std::string* error)
{
    if (!document) {
        if (error) *error = "no document";
        return false;
    }
    std::string bytes, why;
    if (!readRegularFile(path, bytes, why)) {
        document->reset();
        if (error) *error = path + ": " + why;
        return false;
    }
    // load_buffer parses a copy, so the tree does not depend on the local bytes afterwards.
    const pugi::xml_parse_result result = document->load_buffer(bytes.data(), bytes.size(), kParseOptions);
    return reportLoad(document, result, path, error);
}

bool LoadXmlText(const XmlDocumentPtr& document, std::string_view text, std::string* error)
{
    if (!document) {
        if (error) *error = "no document";
        return false;
    }
    const pugi::xml_parse_result result = document->load_buffer(text.data(), text.size(), kParseOptions);
    return reportLoad(document, result, "XML text", error);
}

std::string SaveXmlDocumentToText(const XmlDocumentPtr& document, bool reindent)
{
    if (!document) return {};
    ensureDeclaration(*document);
    StringWriter writer;
    document->save(writer, "  ", saveFlags(reindent), pugi::encoding_utf8);
    return std::move(writer.text);
}

HRESULT SaveXmlDocument(const XmlDocumentPtr& document, const std::string& path, bool reindent, std::string* error)
{
    if (!document) return E_POINTER;
    const std::string text = SaveXmlDocumentToText(document, reindent);
    kv::files::AtomicFile file(QString::fromStdString(path));
    // The steps stop at the first failure, and only commit puts the new file in place; the same
    // object then supplies both the reason and the code.
    if (file.open() && file.write(text) && file.commit()) return S_OK;
    if (error) *error = file.errorString().toStdString();
    return kv::storage::storageErrorFor(file.error());
}
