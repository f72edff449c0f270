#pragma once
// Objects that an Archive writes and reads as object records. A class record
// carries the class name (ASCII, under 64 characters) and its schema number;
// reading creates the object through the class's factory, found by name among
// the classes registered here (or added to the archive).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace kv::storage {

class Archive;
class ArchiveObject;

struct ArchiveClass {
    // Set in `schema` when a class reads older schemas itself (Archive::objectSchema()).
    static constexpr uint32_t versionableSchema = 0x80000000u;

    const char* name = "";
    uint32_t schema = 0;
    // Null for a class that is written but never created from an archive.
    std::shared_ptr<ArchiveObject> (*create)() = nullptr;
};

class ArchiveObject {
public:
    virtual ~ArchiveObject() = default;
    virtual const ArchiveClass& archiveClass() const = 0;
    // Stores or loads the object's fields, by the archive's direction.
    virtual void Serialize(Archive& ar) = 0;
};

// Registers a class for every archive (a later class of the same name replaces it).
void registerArchiveClass(const ArchiveClass& cls);
const ArchiveClass* findArchiveClass(std::string_view name);

// Helper for a factory: `ArchiveClass{"CFoo", 2, &createArchiveObject<CFoo>}`.
template <class T>
std::shared_ptr<ArchiveObject> createArchiveObject()
{
    return std::make_shared<T>();
}

}  // namespace kv::storage
