/*
 * Keeps the elements of one storage as an ordered list of children, each holding either a stream
 * or a nested storage. Names are matched without regard to case, through two indexes of positions
 * in that list: a map of lowered ASCII names and a list of the remaining ones. find() relies on
 * both, so whatever replaces, removes or renames a child must call reindex() afterwards. Children
 * are held by pointer, so a reference to a stream or storage stays valid while the list grows or
 * is rebuilt, until that element is replaced or destroyed.
 */
#include "platform/storage/CompoundStorage.h"

#include <QString>

#include "platform/com/AsciiChars.h"
#include "platform/storage/StorageError.h"

namespace kv::storage {

namespace {

bool isAscii(std::string_view s)
{
    // The cast matters where char is signed: byte 0xC3 would be negative there and pass as ASCII.
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool sameName(std::string_view a, std::string_view b)
{
    if (kv::com::asciiEqualsNoCase(a, b)) return true;
    // Plain ASCII names are equal only as compared above.
    if (isAscii(a) && isAscii(b)) return false;
    auto q = [](std::string_view s) {
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    };
    // Reached only when at least one name has non-ASCII characters. An ASCII name can still match
    // such a name: the Kelvin sign U+212A folds to "k".
    return q(a).compare(q(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Length is counted in UTF-16 units, not bytes: 31 letters "é" take 62 bytes and pass, while a
// character outside the basic plane counts as two.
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

// Returns the end iterator when nothing matches, as `found` then keeps its starting value, the
// size of the list.
std::vector<CompoundStorage::Child>::const_iterator CompoundStorage::find(std::string_view name) const
{
    // The first child of the same name, as a walk over all of them would find.
    size_t found = children_.size();
    if (isAscii(name)) {
        const auto hit = asciiNames_.find(kv::com::asciiLowered(name));
        if (hit != asciiNames_.end()) found = hit->second;
        // Non-ASCII names may fold to this ASCII one, so they are tried too, but only those that
        // stand before the hit from the map.
        for (size_t at : otherNames_)
            if (at < found && sameName(children_[at].name(), name)) found = at;
    } else {
        for (size_t at = 0; at < children_.size(); ++at)
            if (sameName(children_[at].name(), name)) {
                found = at;
                break;
            }
    }
    return children_.begin() + static_cast<std::ptrdiff_t>(found);
}

// Does not look for duplicates; callers use find() first. The position is taken before push_back,
// so it is the index the child will have.
void CompoundStorage::add(Child child)
{
    const std::string& name = child.name();
    const size_t at = children_.size();
    if (isAscii(name)) {
        asciiNames_.emplace(kv::com::asciiLowered(name), at);  // an earlier one of the name stays found
    } else {
        otherNames_.push_back(at);
    }
    children_.push_back(std::move(child));
}

// Rebuilds both indexes from the children's present names, keeping their order. Only the owning
// pointers move, not the streams and storages behind them.
void CompoundStorage::reindex()
{
    std::vector<Child> children = std::move(children_);
    children_.clear();
    asciiNames_.clear();
    otherNames_.clear();
    for (Child& c : children) add(std::move(c));
}

// An element already using the name, stream or storage, is destroyed and the new stream takes its
// position, which leaves references to the old one dangling.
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
        reindex();  // the new name may differ in case, or in being plain ASCII
    } else {
        add(Child{std::move(stream), nullptr});
    }
    return ref;
}

// Null both when the name is absent and when it belongs to a storage, whose stream pointer is
// empty.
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
        reindex();  // the new name may differ in case, or in being plain ASCII
    } else {
        add(Child{nullptr, std::move(storage)});
    }
    return ref;
}

// Like findStream(), gives null for an element of the other kind as well as for a missing one.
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

// Returns a snapshot, so the storage may be changed while a caller goes through it. Nested
// storages report size 0.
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
    // Erasing shifts later children down: with three elements, removing position 0 leaves the
    // indexes pointing at 1 and 2 where 0 and 1 are now right.
    reindex();
}

void CompoundStorage::renameElement(std::string_view oldName, std::string_view newName)
{
    requireWritable();
    checkName(newName);
    const auto it = find(oldName);
    if (it == children_.end())
        throw StorageError(STG_E_FILENOTFOUND, "No element \"" + std::string(oldName) + "\" in \"" + name_ + "\"");
    const auto clash = find(newName);
    // Finding the element itself is no clash, so a change of case alone, such as "data" to "Data",
    // is allowed.
    if (clash != children_.end() && clash != it)
        throw StorageError(STG_E_ACCESSDENIED, "An element \"" + std::string(newName) + "\" exists already");
    Child& c = children_[static_cast<size_t>(it - children_.begin())];
    if (c.stream) {
        c.stream->name_ = std::string(newName);
    } else {
        c.storage->name_ = std::string(newName);
    }
    // The indexes are keyed by name, so the old name would still be found without this.
    reindex();
}

void CompoundStorage::setClassId(const CLSID& clsid)
{
    requireWritable();
    classId_ = clsid;
}

}  // namespace kv::storage

namespace kv::storage {

// Goes down the whole tree because requireWritable() looks only at a storage's own flag; marking
// just the root would leave nested storages open to change.
void CompoundStorage::makeReadOnly()
{
    readOnly_ = true;
    for (Child& c : children_) {
        if (c.stream) c.stream->readOnly_ = true;
        if (c.storage) c.storage->makeReadOnly();
    }
}

}  // namespace kv::storage
