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
//
// Other programs (a second instance, a registration tool) write the same
// files while this one runs. A hive therefore keeps the changes made since
// its last save and, when it saves, applies them to the file as it is then,
// under a lock, instead of writing its own older copy over the file.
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

// One change to a hive, by the path of its key (names as created, from
// below the root).
struct HiveChange {
    enum class Kind { CreateKey, SetValue, DeleteValue, DeleteKey, EmptyKey } kind;
    std::vector<std::string> path;
    std::string className;  // CreateKey
    RegValue value;         // SetValue; DeleteValue uses its name
};

// The path of a key from below its hive's root.
std::vector<std::string> keyPath(const RegNode& node);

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
    // Marks the hive changed and keeps the change for the next save.
    void record(HiveChange change);

    // Reads the file; a missing file is an empty hive, an unreadable one an
    // empty hive with a warning and the file moved aside.
    void load();
    // Writes the file atomically, under the file's lock: the changes kept
    // since the last save are applied to the file's present content, and the
    // tree in memory then takes what others wrote meanwhile (its open keys
    // stay valid). Without a readable file the tree is written as it is.
    // False when it cannot write; the old file is then unchanged, the
    // changes stay kept and errorString() says why (a warning is printed
    // once per reason). Waits at most lockWaitMs for another program's
    // save; none at all for a save that can be tried again later.
    bool save(int lockWaitMs = kLockWaitMs);
    // Whether the last save found the file locked by another program's save
    // (and so wrote nothing; the changes stay kept).
    bool lockWasBusy() const { return lockBusy_; }
    // How long a save waits for another program's save of the same hive by default.
    static constexpr int kLockWaitMs = 2000;
    const std::string& errorString() const { return errorString_; }

    // The text of the file for the present tree; parse() the reverse.
    std::string serialize() const;
    static bool parse(std::string_view text, RegNode& root, std::string* error);

private:
    std::string file_;
    std::shared_ptr<RegNode> root_;
    bool dirty_ = false;
    bool lockBusy_ = false;
    std::string errorString_;
    std::string warned_;
    std::vector<HiveChange> changes_;
};

}  // namespace kv::registry::detail
