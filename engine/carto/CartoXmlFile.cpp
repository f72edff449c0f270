/*
 * Writes and reads whole XML files for the map module and turns each failure into an error that
 * names the kind of file and its path. Writing goes through memory and an atomic file; reading
 * checks the file, the XML and the root element in that order.
 */
#include "engine/carto/CartoXmlFile.h"

#include <filesystem>
#include <sstream>

#include <QString>

#include "engine/carto/IMapLayer.h"
#include "platform/com/ComError.h"
#include "platform/files/AtomicFile.h"

namespace kv::engine::cartoxml {

void failFile(HRESULT hr, const std::string& what, const std::string& path, const std::string& reason)
{
    throw kv::com::ComError(hr, ILayerGroup::iid, "The " + what + " " + path + " " + reason);
}

void declareXml(pugi::xml_document& doc)
{
    // Prepended because XML allows the declaration only at the very start, whatever the document
    // already holds.
    auto decl = doc.prepend_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
}

void writeXmlFile(const pugi::xml_document& doc, const std::string& what, const std::string& path)
{
    std::ostringstream text;
    doc.save(text, "  ", pugi::format_indent, pugi::encoding_utf8);
    const std::string bytes = text.str();
    kv::files::AtomicFile file(QString::fromStdString(path));
    // The steps stop at the first failure, so commit runs only after a complete write.
    if (!file.open() || !file.write(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))) ||
        !file.commit())
        failFile(E_FAIL, what, path, "could not be written: " + file.errorString().toStdString() + ".");
}

void readXmlFile(pugi::xml_document& doc, const std::string& what, const std::string& path, const char* rootName)
{
    // With an error code the check returns false instead of throwing, so a path that cannot be
    // examined is also reported as not found.
    std::error_code ec;
    // A pipe or a device would never end.
    if (!std::filesystem::is_regular_file(path, ec)) failFile(E_INVALIDARG, what, path, "was not found.");
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) failFile(E_INVALIDARG, what, path, std::string("is not readable XML: ") + parsed.description() + ".");
    // document_element skips the declaration and comments and gives the root element.
    if (std::string_view(doc.document_element().name()) != rootName)
        failFile(E_INVALIDARG, what, path, "is not a " + what + ".");
}

}  // namespace kv::engine::cartoxml
