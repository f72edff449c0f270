/*
 * Remembers where a data set lies so that it can be reopened later: take reads the location from
 * an open data set, save writes it, and load reads it back and opens the data. After a failed load
 * the path, layer and stored text stay filled, ready to be saved again.
 */
#include "engine/sources/StoredDataSource.h"

#include "engine/formats/DataFormats.h"
#include "engine/data/IFeature.h"
#include "engine/data/ITableSource.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/ComError.h"

namespace kv::engine {

void StoredDataSource::take(IUnknown* dataset)
{
    auto src = kv::com::query<ILayerDataSource>(dataset);
    if (!src) return;
    // A class name belongs to one file, so it is kept only while the path stays the same.
    if (src->path() != path) layer.clear();
    path = src->path();
    storedPath.clear();
    if (auto table = kv::com::query<IStandaloneTable>(dataset)) {
        const auto formats = dataFormats().identify(path);
        layer = !formats.empty() && formats.front()->holdsManyClasses() ? table->name() : std::string();
    }
}

void StoredDataSource::save(pugi::xml_node parent, bool opened) const
{
    pugi::xml_node ds = parent.append_child("DataSource");
    storedPath.write(ds, path, opened);
    ds.append_attribute("layer") = layer.c_str();
}

kv::com::ComPtr<IUnknown> StoredDataSource::load(pugi::xml_node parent, std::string* error)
{
    pugi::xml_node ds = parent.child("DataSource");
    layer = ds.attribute("layer").as_string();
    path = storedPath.read(ds);
    // Nothing was stored, so there is nothing to open; *error is left untouched in this case.
    if (storedPath.text.empty()) return {};
    try {
        return openFeatureClass(path, layer).query<IUnknown>();
    } catch (const kv::com::ComError& e) {
        if (error) *error = e.text();
        return {};
    }
}

}  // namespace kv::engine
