#include "engine/data/TableSource.h"

#include "engine/data/DataFormats.h"
#include "engine/persist/StoredPaths.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace kv::engine {

void TableSource::setDataset(IUnknown* dataset)
{
    dataset_ = dataset;
    // An edit session answers the path of the data it wraps; the class name
    // is kept from the data set itself.
    if (auto src = kv::com::query<ILayerDataSource>(dataset)) {
        const std::string path = src->path();
        if (path != path_) layer_.clear();
        path_ = path;
        storedPath_.clear();
        openError_.clear();
    }
    if (auto table = kv::com::query<IStandaloneTable>(dataset)) {
        const auto formats = dataFormats().identify(path_);
        layer_ = !formats.empty() && formats.front()->holdsManyClasses() ? table->name() : std::string();
    }
}

void TableSource::Save(pugi::xml_node element)
{
    element.append_attribute("name") = name_.c_str();
    pugi::xml_node ds = element.append_child("DataSource");
    ds.append_attribute("path") = kv::persist::storedPathFor(path_, storedPath_, dataset_ != nullptr).c_str();
    ds.append_attribute("layer") = layer_.c_str();
}

void TableSource::Load(pugi::xml_node element)
{
    name_ = element.attribute("name").as_string();
    pugi::xml_node ds = element.child("DataSource");
    const std::string stored = ds.attribute("path").as_string();
    const std::string layer = ds.attribute("layer").as_string();
    dataset_ = nullptr;
    path_ = kv::persist::resolveStoredPath(stored);
    layer_ = layer;
    openError_.clear();
    if (!stored.empty()) {
        try {
            auto table = openFeatureClass(path_, layer);
            dataset_ = table.query<IUnknown>();
        } catch (const kv::com::ComError& e) {
            // The table stays listed by its stored text; the caller tells the user.
            openError_ = e.text();
        }
    }
    storedPath_ = stored;
}

std::string TableSource::workspaceText()
{
    const std::string& text = path_.empty() ? storedPath_ : path_;
    const auto cut = text.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : text.substr(0, cut);
}

void* TableSource::queryExtra(REFIID riid)
{
    if (riid == IWorkspaceText::iid && !kv::com::query<ILayerDataSource>(dataset_.get()) && !path_.empty())
        return static_cast<IWorkspaceText*>(this);
    return nullptr;
}

}  // namespace kv::engine
