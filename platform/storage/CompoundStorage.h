#pragma once
// A storage (folder) of a compound file: named streams and sub-storages, held in
// memory. Names are at most 31 characters, without '/', '\\', ':' or '!', and
// compared without regard to case; children keep the order they were made in.
// Failures raise StorageError (STG_E_FILENOTFOUND, STG_E_INVALIDNAME,
// STG_E_ACCESSDENIED).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/Guid.h"
#include "platform/storage/CompoundStream.h"

namespace kv::storage {

struct StorageEntry {
    std::string name;
    bool isStorage = false;
    uint64_t size = 0;  // bytes of a stream, 0 for a storage
};

class CompoundStorage {
public:
    CompoundStorage(std::string name, bool readOnly) : name_(std::move(name)), readOnly_(readOnly) {}

    const std::string& name() const { return name_; }
    bool readOnly() const { return readOnly_; }

    // Makes a new empty stream; one of the same name is replaced.
    CompoundStream& createStream(std::string_view name);
    CompoundStream& openStream(std::string_view name) const;
    CompoundStream* findStream(std::string_view name) const;

    // Makes a new empty storage; one of the same name is replaced.
    CompoundStorage& createStorage(std::string_view name);
    CompoundStorage& openStorage(std::string_view name) const;
    CompoundStorage* findStorage(std::string_view name) const;

    std::vector<StorageEntry> elements() const;
    void destroyElement(std::string_view name);
    void renameElement(std::string_view oldName, std::string_view newName);

    const CLSID& classId() const { return classId_; }
    void setClassId(const CLSID& clsid);

    // Makes this storage and everything below it read-only (for good).
    void makeReadOnly();

    // Whether a text is a valid element name.
    static bool validName(std::string_view name);

private:
    struct Child {
        std::unique_ptr<CompoundStream> stream;
        std::unique_ptr<CompoundStorage> storage;
        const std::string& name() const { return stream ? stream->name() : storage->name(); }
    };
    std::vector<Child>::const_iterator find(std::string_view name) const;
    void add(Child child);
    void reindex();
    void requireWritable() const;
    void checkName(std::string_view name) const;

    std::string name_;
    bool readOnly_ = false;
    CLSID classId_{};
    std::vector<Child> children_;
    // Where each child is, so that a storage of thousands of elements is read,
    // filled and written without comparing every name with every other: plain
    // ASCII names by their lowered text; the few others, which may equal an
    // ASCII name in Unicode's case folding, are compared one by one.
    std::unordered_map<std::string, size_t> asciiNames_;
    std::vector<size_t> otherNames_;
};

}  // namespace kv::storage
