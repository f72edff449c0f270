#include "platform/storage/CompoundStorage.h"

#include <QString>

#include "platform/com/AsciiChars.h"
#include "platform/storage/StorageError.h"

namespace kv::storage {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    if (kv::com::asciiEqualsNoCase(a, b)) return true;
    // Plain ASCII names are equal only as compared above.
    auto ascii = [](std::string_view s) {
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    };
    if (ascii(a) && ascii(b)) return false;
    auto q = [](std::string_view s) {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    };
    return q(a).compare(q(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool CompoundStorage::validName(std::string_view name)
{
    if (name.empty()) return false;
    // 31 UTF-16 units is what a directory entry holds.
    if (QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).size() > 31)
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '!') return false;
    return true;
}

void CompoundStorage::requireWritable() const
{
    if (readOnly_)
        throw StorageError(STG_E_ACCESSDENIED, "The storage \"" + name_ + "\" is read-only");
}

void CompoundStorage::checkName(std::string_view name) const
{
    if (!validName(name))
        throw StorageError(STG_E_INVALIDNAME, "Invalid storage element name \"" + std::string(name) + "\"");
}

std::vector<CompoundStorage::Child>::const_iterator CompoundStorage::find(std::string_view name) const
{
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (sameName(it->name(), name)) return it;
    return children_.end();
}

CompoundStream& CompoundStorage::createStream(std::string_view name)
{
    requireWritable();
    checkName(name);
    auto stream = std::make_unique<CompoundStream>(std::string(name), false);
    CompoundStream& ref = *stream;
    const auto it = find(name);
    if (it != children_.end()) {
        auto& slot = children_[static_cast<size_t>(it - children_.begin())];
        slot = Child{std::move(stream), nullptr};
    } else {
        children_.push_back(Child{std::move(stream), nullptr});
    }
    return ref;
}

CompoundStream* CompoundStorage::findStream(std::string_view name) const
{
    const auto it = find(name);
    return it == children_.end() ? nullptr : it->stream.get();
}

CompoundStream& CompoundStorage::openStream(std::string_view name) const
{
    if (CompoundStream* s = findStream(name)) return *s;
    throw StorageError(STG_E_FILENOTFOUND, "No stream \"" + std::string(name) + "\" in \"" + name_ + "\"");
}

CompoundStorage& CompoundStorage::createStorage(std::string_view name)
{
    requireWritable();
    checkName(name);
    auto storage = std::make_unique<CompoundStorage>(std::string(name), false);
    CompoundStorage& ref = *storage;
    const auto it = find(name);
    if (it != children_.end()) {
        auto& slot = children_[static_cast<size_t>(it - children_.begin())];
        slot = Child{nullptr, std::move(storage)};
    } else {
        children_.push_back(Child{nullptr, std::move(storage)});
    }
    return ref;
}

CompoundStorage* CompoundStorage::findStorage(std::string_view name) const
{
    const auto it = find(name);
    return it == children_.end() ? nullptr : it->storage.get();
}

CompoundStorage& CompoundStorage::openStorage(std::string_view name) const
{
    if (CompoundStorage* s = findStorage(name)) return *s;
    throw StorageError(STG_E_FILENOTFOUND, "No storage \"" + std::string(name) + "\" in \"" + name_ + "\"");
}

std::vector<StorageEntry> CompoundStorage::elements() const
{
    std::vector<StorageEntry> out;
    out.reserve(children_.size());
    for (const Child& c : children_)
        out.push_back(StorageEntry{c.name(), c.storage != nullptr, c.stream ? c.stream->size() : 0});
    return out;
}

void CompoundStorage::destroyElement(std::string_view name)
{
    requireWritable();
    const auto it = find(name);
    if (it == children_.end())
        throw StorageError(STG_E_FILENOTFOUND, "No element \"" + std::string(name) + "\" in \"" + name_ + "\"");
    children_.erase(it);
}

void CompoundStorage::renameElement(std::string_view oldName, std::string_view newName)
{
    requireWritable();
    checkName(newName);
    const auto it = find(oldName);
    if (it == children_.end())
        throw StorageError(STG_E_FILENOTFOUND, "No element \"" + std::string(oldName) + "\" in \"" + name_ + "\"");
    const auto clash = find(newName);
    if (clash != children_.end() && clash != it)
        throw StorageError(STG_E_ACCESSDENIED, "An element \"" + std::string(newName) + "\" exists already");
    Child& c = children_[static_cast<size_t>(it - children_.begin())];
    if (c.stream) {
        c.stream->name_ = std::string(newName);
    } else {
        c.storage->name_ = std::string(newName);
    }
}

void CompoundStorage::setClassId(const CLSID& clsid)
{
    requireWritable();
    classId_ = clsid;
}

}  // namespace kv::storage

namespace kv::storage {

void CompoundStorage::makeReadOnly()
{
    readOnly_ = true;
    for (Child& c : children_) {
        if (c.stream) c.stream->readOnly_ = true;
        if (c.storage) c.storage->makeReadOnly();
    }
}

}  // namespace kv::storage
