#include "engine/data/TableSource.h"


using kv::com::ComPtr;

namespace kv::engine {

void TableSource::setDataset(IUnknown* dataset)
{
    dataset_ = dataset;
    // An edit session answers the path of the data it wraps, not its class.
    if (kv::com::query<ILayerDataSource>(dataset)) openError_.clear();
    if (!kv::com::query<IWorkspaceEdit>(dataset)) data_.take(dataset);
}

void TableSource::Save(pugi::xml_node element)
{
    element.append_attribute("name") = name_.c_str();
    data_.save(element, dataset_ != nullptr);
    relates_.save(element);
}

void TableSource::Load(pugi::xml_node element)
{
    name_ = element.attribute("name").as_string();
    openError_.clear();
    // A table whose data is missing stays listed by its stored text; the caller tells the user.
    dataset_ = data_.load(element, &openError_);
    relates_ = RelateList::load(element);
}

std::string TableSource::workspaceText()
{
    const std::string& text = data_.path.empty() ? data_.storedPath.text : data_.path;
    const auto cut = text.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : text.substr(0, cut);
}

void* TableSource::queryExtra(REFIID riid)
{
    if (riid == IWorkspaceText::iid && !kv::com::query<ILayerDataSource>(dataset_.get()) && !data_.path.empty())
        return static_cast<IWorkspaceText*>(this);
    return nullptr;
}

}  // namespace kv::engine
