#pragma once
// The in-memory tree of one hive and its file. Internal to the registry module:
// callers use Registry.h or RegistryKey.h.
//
// File layout (UTF-8 text, one record a line, fields separated by tabs, names
// percent-escaped, value data as hex so every type keeps its exact bytes):
//   KestravaHive 1
//   K <key path>\t<last write, 100 ns since 1601>\t<class name>
//   V <value name>\t<type>\t<hex bytes>
// A V line belongs to the K line above it; the root key's path is empty.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace kv::registry::detail {

struct RegValue {
    std::string name;
    DWORD type = REG_NONE;
    std::string data;  // raw bytes
};

struct RegNode : std::enable_shared_from_this<RegNode> {
    std::string name;  // as created
    std::string className;
    uint64_t lastWrite = 0;
    bool isVolatile = false;
    bool deleted = false;
    RegNode* parent = nullptr;
    std::vector<RegValue> values;  // in creation order, as Windows enumerates them
    // Keyed by the folded name, so enumeration runs in case-insensitive order.
    std::map<std::string, std::shared_ptr<RegNode>> children;

    RegValue* findValue(std::string_view valueName);
    RegNode* findChild(std::string_view childName) const;
    RegNode* addChild(std::string_view childName);
    // Marks this key and everything below it as deleted (open handles see it).
    void markDeleted();
    void touch();
};

// Case-folded form of a key or value name.
std::string foldName(std::string_view name);
// Current time as a FILETIME count (100 ns since 1601).
uint64_t fileTimeNow();

class Hive {
public:
    explicit Hive(std::string file);

    const std::string& file() const { return file_; }
    const std::shared_ptr<RegNode>& root() const { return root_; }
    bool dirty() const { return dirty_; }
    void setDirty() { dirty_ = true; }

    // Reads the file; a missing file is an empty hive, an unreadable one an
    // empty hive with a warning and the file moved aside.
    void load();
    // Writes the file atomically. False (with a warning) when it cannot; the
    // old file is then unchanged and errorString() says why.
    bool save();
    const std::string& errorString() const { return errorString_; }

    // The text of the file for the present tree; parse() the reverse.
    std::string serialize() const;
    static bool parse(std::string_view text, RegNode& root, std::string* error);

private:
    std::string file_;
    std::shared_ptr<RegNode> root_;
    bool dirty_ = false;
    std::string errorString_;
};

}  // namespace kv::registry::detail
