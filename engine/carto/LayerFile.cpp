/*
 * Writes layers to an XML file and reads them back into a group. Saving from a group gathers its
 * layers and passes them to the list version, which builds the document and writes it. Loading
 * turns the elements into layers first and touches the target group only afterwards.
 */
#include "engine/carto/LayerFile.h"

#include <pugixml.hpp>

#include "engine/carto/CartoXml.h"
#include "engine/carto/CartoXmlFile.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {
constexpr const char* kRoot = "LayerFile";
const std::string kWhat = "layer file";
}  // namespace

void saveLayerFile(const std::string& path, ILayerGroup* source)
{
    if (!source) cartoxml::failFile(E_POINTER, kWhat, path, "has no layers to write.");
    std::vector<kv::com::ComPtr<IMapLayer>> layers;
    for (int32_t i = 0; i < source->count(); ++i) layers.push_back(source->layer(i));
    saveLayerFile(path, layers);
}

void saveLayerFile(const std::string& path, const std::vector<kv::com::ComPtr<IMapLayer>>& layers)
{
    pugi::xml_document doc;
    pugi::xml_node list = doc.append_child(kRoot).append_child("Layers");
    {
        // Covers just the saving of layers, which is when data paths are turned into their stored
        // form relative to this file.
        kv::persist::StoredPathScope scope(path);
        for (const auto& layer : layers) cartoxml::saveChild(list, "Layer", layer.get());
    }
    cartoxml::declareXml(doc);
    cartoxml::writeXmlFile(doc, kWhat, path);
}

void loadLayerFile(const std::string& path, ILayerGroup* target)
{
    if (!target) cartoxml::failFile(E_POINTER, kWhat, path, "has no place to add its layers.");
    pugi::xml_document doc;
    cartoxml::readXmlFile(doc, kWhat, path, kRoot);
    std::vector<kv::com::ComPtr<IMapLayer>> layers;
    try {
        // The same file path as when saving, so that relative data paths resolve against the
        // file's folder.
        kv::persist::StoredPathScope scope(path);
        for (pugi::xml_node n : doc.document_element().child("Layers").children("Layer"))
            if (auto layer = cartoxml::loadElementAs<IMapLayer>(n)) layers.push_back(layer);
    } catch (const kv::com::ComError& e) {
        // Raised again with the file's name, since the inner error knows only the element that
        // failed.
        cartoxml::failFile(E_INVALIDARG, kWhat, path, "could not be read: " + kv::com::errorText(e));
    }
    // Adding inserts at the top of the contents, so add the bottom layer first.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) target->add(it->get());
}

}  // namespace kv::engine
