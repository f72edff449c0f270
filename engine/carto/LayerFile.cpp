#include "engine/carto/LayerFile.h"

#include <filesystem>
#include <sstream>
#include <vector>

#include <QString>
#include <pugixml.hpp>

#include "engine/carto/CartoXml.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/ComError.h"
#include "platform/files/AtomicFile.h"

namespace kv::engine {

namespace {
constexpr const char* kRoot = "LayerFile";

[[noreturn]] void failFile(HRESULT hr, const std::string& path, const std::string& reason)
{
    throw kv::com::ComError(hr, ILayerGroup::iid, "The layer file " + path + " " + reason);
}
}  // namespace

void saveLayerFile(const std::string& path, ILayerGroup* source)
{
    if (!source) failFile(E_POINTER, path, "has no layers to write.");
    std::vector<kv::com::ComPtr<IMapLayer>> layers;
    for (int32_t i = 0; i < source->count(); ++i) layers.push_back(source->layer(i));
    saveLayerFile(path, layers);
}

void saveLayerFile(const std::string& path, const std::vector<kv::com::ComPtr<IMapLayer>>& layers)
{
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node list = doc.append_child(kRoot).append_child("Layers");
    {
        kv::persist::StoredPathScope scope(path);
        for (const auto& layer : layers) cartoxml::saveChild(list, "Layer", layer.get());
    }
    std::ostringstream text;
    doc.save(text, "  ", pugi::format_indent, pugi::encoding_utf8);
    const std::string bytes = text.str();
    kv::files::AtomicFile file(QString::fromStdString(path));
    if (!file.open() || !file.write(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size()))) ||
        !file.commit())
        failFile(E_FAIL, path, "could not be written: " + file.errorString().toStdString() + ".");
}

void loadLayerFile(const std::string& path, ILayerGroup* target)
{
    if (!target) failFile(E_POINTER, path, "has no place to add its layers.");
    std::error_code ec;
    // A pipe or a device would never end.
    if (!std::filesystem::is_regular_file(path, ec)) failFile(E_INVALIDARG, path, "was not found.");
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
    if (!parsed) failFile(E_INVALIDARG, path, std::string("is not readable XML: ") + parsed.description() + ".");
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != kRoot) failFile(E_INVALIDARG, path, "is not a layer file.");

    std::vector<kv::com::ComPtr<IMapLayer>> layers;
    try {
        kv::persist::StoredPathScope scope(path);
        for (pugi::xml_node n : root.child("Layers").children("Layer"))
            if (auto layer = cartoxml::loadElementAs<IMapLayer>(n)) layers.push_back(layer);
    } catch (const kv::com::ComError& e) {
        failFile(E_INVALIDARG, path, "could not be read: " + kv::com::errorText(e));
    }
    // Adding inserts at the top of the contents, so add the bottom layer first.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) target->add(it->get());
}

}  // namespace kv::engine
