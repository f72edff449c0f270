/*
 * Keeps the link texts of features in a map from feature id to a list, where a link is known by
 * its position, and carries them to and from the layer's XML. Both ways in refuse an empty text:
 * add raises an error and load fails, so save has none to write. Removing a feature drops its
 * whole list at once.
 */
#include "engine/carto/FeatureHyperlinks.h"

#include "engine/carto/CartoXml.h"
#include "engine/carto/ILayerExtras.h"
#include "platform/com/ComError.h"

namespace kv::engine {

void FeatureHyperlinks::add(int32_t featureId, const std::string& link)
{
    if (link.empty()) throw kv::com::ComError(E_INVALIDARG, ILayerHyperlinks::iid, "A hyperlink needs a text.");
    links_[featureId].push_back(link);
}

int32_t FeatureHyperlinks::count(int32_t featureId) const
{
    // Looked up with find, because operator[] would insert an empty list for the id and empty()
    // would no longer hold.
    auto it = links_.find(featureId);
    return it == links_.end() ? 0 : static_cast<int32_t>(it->second.size());
}

const std::string& FeatureHyperlinks::item(int32_t featureId, int32_t index) const
{
    auto it = links_.find(featureId);
    // Valid positions run from 0 to count - 1: with two links, 0 and 1 pass while 2 and -1 are
    // refused.
    if (it == links_.end() || index < 0 || static_cast<size_t>(index) >= it->second.size())
        throw kv::com::ComError(E_INVALIDARG, ILayerHyperlinks::iid,
                                "Feature " + std::to_string(featureId) + " has no hyperlink " + std::to_string(index) + ".");
    return it->second[static_cast<size_t>(index)];
}

void FeatureHyperlinks::save(pugi::xml_node e) const
{
    if (links_.empty()) return;
    pugi::xml_node list = e.append_child("Hyperlinks");
    // Ids come out ascending and each feature's texts in the order they were added, so load
    // rebuilds the same positions.
    for (const auto& [id, texts] : links_)
        for (const std::string& text : texts) {
            pugi::xml_node link = list.append_child("Link");
            link.append_attribute("feature") = std::to_string(id).c_str();
            link.append_attribute("text") = text.c_str();
        }
}

FeatureHyperlinks FeatureHyperlinks::load(pugi::xml_node e)
{
    FeatureHyperlinks out;
    for (pugi::xml_node link : e.child("Hyperlinks").children("Link")) {
        if (!link.attribute("feature")) cartoxml::fail("<Link>: the feature id is missing.");
        const int32_t id = cartoxml::readInt(link, "feature", 0);
        const std::string text = cartoxml::readText(link, "text");
        if (text.empty()) cartoxml::fail("<Link>: the hyperlink of feature " + std::to_string(id) + " has no text.");
        out.links_[id].push_back(text);
    }
    return out;
}

}  // namespace kv::engine
