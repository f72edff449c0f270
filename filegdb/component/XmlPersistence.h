#pragma once
// What the library's persistable objects (workspace, feature class) share
// when they write themselves into the program's XML documents: the format
// version, kept in the element's "version" attribute as "major.minor.build.
// revision" (each part one byte), a fresh object identifier per object, and
// the class identifier. The object's own content is written and read by its
// exchange function, which gets the version read.
#include <cstdint>
#include <functional>
#include <pugixml.hpp>
#include <string>

#include "platform/com/Guid.h"

namespace kv::filegdb {

// "2.0.0.0" for 0x02000000; each part modulo 256. Up to four decimal numbers
// separated by "."; reading stops at anything else, and every part not read
// is 0 (no text gives 0).
uint32_t parseFormatVersion(const std::string& text);
std::string formatVersionText(uint32_t version);

class XmlPersistence {
public:
    // exchange(version, element, loading)
    using Exchange = std::function<void(uint32_t, pugi::xml_node, bool)>;

    XmlPersistence(uint32_t version, const CLSID& clsid) : version_(version), clsid_(clsid), id_(kv::com::newGuid()) {}

    // A version other than 0 goes into "version" first; then the content.
    void save(pugi::xml_node element, const Exchange& exchange) const;
    // The element's version replaces the object's, then the content is read.
    void load(pugi::xml_node element, const Exchange& exchange);

    uint32_t version() const { return version_; }
    const GUID& identifier() const { return id_; }
    const CLSID& classId() const { return clsid_; }

private:
    uint32_t version_;
    CLSID clsid_;
    GUID id_;
};

// The version every persistable class of the library writes.
inline constexpr uint32_t kGdbFormatVersion = 0x02000000;

}  // namespace kv::filegdb
