/*
 * Manages the data set a table shows, the location it is reopened from, and the relates, joins and
 * field settings stored beside it. Load opens the bare data first, reads the rest, and last puts
 * the joined result in the data set's place while joinSource_ keeps the unjoined rows. addJoin and
 * removeJoin change only the list: the shown data changes when a caller passes a new joinedResult
 * to setDataset.
 */
#include "engine/sources/TableSource.h"

#include "engine/data/IFeature.h"
#include "engine/sources/Join.h"
#include "engine/sources/JoinedFeatureClass.h"
#include "engine/persist/ClassText.h"
#include "platform/com/ComError.h"

using kv::com::ComPtr;

namespace kv::engine {

void TableSource::setDataset(IUnknown* dataset)
{
    dataset_ = dataset;
    // An edit session answers the path of the data it wraps, not its class.
    if (kv::com::query<ILayerDataSource>(dataset)) openError_.clear();
    // During an edit session data_ therefore keeps the path and class taken earlier, and Save goes
    // on writing those.
    if (!kv::com::query<IWorkspaceEdit>(dataset)) data_.take(dataset);
}

void TableSource::Save(pugi::xml_node element)
{
    element.append_attribute("name") = name_.c_str();
    data_.save(element, dataset_ != nullptr);
    relates_.save(element);
    fieldInfos_.save(element);
    // Tables without joins leave here, so anything else that must be stored has to be written
    // above this line.
    if (joins_.empty()) return;
    pugi::xml_node list = element.append_child("Joins");
    for (const auto& j : joins_) {
        auto xml = j.query<IPersistXML>();
        if (!xml) continue;
        pugi::xml_node child = list.append_child("Join");
        child.append_attribute("clsid") = kv::persist::classIdToText(CLSID_Join).c_str();
        xml->Save(child);
    }
}

void TableSource::Load(pugi::xml_node element)
{
    name_ = element.attribute("name").as_string();
    openError_.clear();
    // A table whose data is missing stays listed by its stored text; the caller tells the user.
    dataset_ = data_.load(element, &openError_);
    relates_ = RelateList::load(element);
    // Filled separately and then moved in, so that no field setting from before the load remains.
    FieldInfoTable fieldInfos;
    fieldInfos.load(element);
    fieldInfos_ = std::move(fieldInfos);
    // Only joins are read here, whatever class an element names.
    joins_.clear();
    joinSource_ = nullptr;
    for (pugi::xml_node j = element.child("Joins").child("Join"); j; j = j.next_sibling("Join")) {
        auto join = kv::com::make<Join>();
        join->Load(j);
        joins_.push_back(join.query<IJoin>());
    }
    // Without data there is nothing to join to, but the joins are already in the list and Save
    // will write them again.
    if (joins_.empty() || !dataset_) return;
    // Set before dataset_ is replaced, because joinedResult starts from it and later rebuilds need
    // the unjoined rows.
    joinSource_ = dataset_;
    try {
        dataset_ = joinedResult();
    } catch (const kv::com::ComError& e) {
        // The table shows its own rows; the joins stay listed and stored.
        dataset_ = joinSource_;
        openError_ = "its joined fields cannot be shown: " + e.text();
    }
}

void TableSource::addJoin(IJoin* join)
{
    if (!join) throw kv::com::ComError(E_POINTER, ILayerJoins::iid, "No join to add");
    joins_.emplace_back(join);
}

void TableSource::removeJoin(IJoin* join)
{
    // One object can have different addresses through different interfaces, hence the second test.
    // The loop must end after erase, which invalidates the iterator; a join added twice loses only
    // its first entry.
    for (auto it = joins_.begin(); it != joins_.end(); ++it)
        if (it->get() == join || kv::com::sameObject(it->get(), join)) {
            joins_.erase(it);
            return;
        }
}

ComPtr<IJoin> TableSource::joinAt(int32_t index)
{
    if (index < 0 || index >= joinCount()) throw kv::com::ComError(E_INVALIDARG, ILayerJoins::iid, "No join at that index");
    return joins_[size_t(index)];
}

ComPtr<IUnknown> TableSource::joinedResult()
{
    // Once joins are shown, dataset_ already carries their fields. Starting from it again would
    // append them a second time.
    ComPtr<IUnknown> source = joinSource_ ? joinSource_ : dataset_;
    // With the last join removed this gives back the plain source, and it gives none when there is
    // no data.
    if (!source || joins_.empty()) return source;
    auto rows = source.query<IFeatureClass>();
    if (!rows)
        throw kv::com::ComError(E_NOINTERFACE, ILayerJoins::iid, "The rows of " + name_ + " cannot take joined fields");
    return JoinedFeatureClass::make(rows.get(), joins_).query<IUnknown>();
}

ComPtr<IFields> TableSource::dataFields() const
{
    auto rows = kv::com::query<ITable>(dataset_.get());
    return rows ? rows->tableFields() : ComPtr<IFields>();
}

ComPtr<IFieldInfo> TableSource::entry(int32_t index) { return fieldInfos_.entry(dataFields().get(), index); }

ComPtr<IFieldInfo> TableSource::entryByName(const std::string& name)
{
    return fieldInfos_.entryByName(dataFields().get(), name);
}

std::string TableSource::workspaceText()
{
    // "/data/towns.dbf" gives "/data", and a text without a separator gives an empty string.
    const std::string& text = data_.path.empty() ? data_.storedPath.text : data_.path;
    const auto cut = text.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : text.substr(0, cut);
}

// The cast is needed because IWorkspaceText is a separate base: its part of the object has its own
// address, and a void pointer made from this directly would miss it.
void* TableSource::queryExtra(REFIID riid)
{
    if (riid == IWorkspaceText::iid && !kv::com::query<ILayerDataSource>(dataset_.get()) && !data_.path.empty())
        return static_cast<IWorkspaceText*>(this);
    return nullptr;
}

}  // namespace kv::engine
