#pragma once
// An owning registry key handle with typed reads and writes. A read of a
// missing value, or of a value of another type, gives nullopt; writes return
// false on failure (error() has the Windows code).
//
//   auto key = kv::registry::Key::open(HKEY_CLASSES_ROOT, "CLSID\\{...}\\InprocServer32");
//   if (auto path = key.getString("")) ...
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/Registry.h"

namespace kv::registry {

class Key {
public:
    Key() = default;
    // Takes ownership of an open handle.
    explicit Key(HKEY handle) : handle_(handle) {}
    ~Key();
    Key(Key&& other) noexcept;
    Key& operator=(Key&& other) noexcept;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    // An invalid Key (with error() set) when the key does not exist.
    static Key open(HKEY root, std::string_view path, REGSAM access = KEY_READ);
    // Opens the key, creating it and its missing parents.
    static Key create(HKEY root, std::string_view path, REGSAM access = KEY_ALL_ACCESS);

    bool valid() const { return static_cast<bool>(handle_); }
    explicit operator bool() const { return valid(); }
    HKEY handle() const { return handle_; }
    LONG error() const { return error_; }
    void close();

    std::optional<std::string> getString(std::string_view name) const;  // REG_SZ or REG_EXPAND_SZ
    std::optional<uint32_t> getDword(std::string_view name) const;
    std::optional<uint64_t> getQword(std::string_view name) const;
    std::optional<std::vector<uint8_t>> getBinary(std::string_view name) const;
    std::optional<std::vector<std::string>> getMultiString(std::string_view name) const;
    // Any value: its type and raw bytes.
    std::optional<std::pair<DWORD, std::vector<uint8_t>>> getRaw(std::string_view name) const;

    bool setString(std::string_view name, std::string_view text, bool expandable = false);
    bool setDword(std::string_view name, uint32_t value);
    bool setQword(std::string_view name, uint64_t value);
    bool setBinary(std::string_view name, const std::vector<uint8_t>& bytes);
    bool setMultiString(std::string_view name, const std::vector<std::string>& strings);
    bool setRaw(std::string_view name, DWORD type, const void* data, size_t size);

    bool hasValue(std::string_view name) const;
    bool deleteValue(std::string_view name);
    // Deletes a sub-key and everything below it.
    bool deleteTree(std::string_view subKey);

    std::vector<std::string> subKeyNames() const;
    std::vector<std::string> valueNames() const;
    bool flush();

private:
    HKEY handle_{};
    mutable LONG error_ = ERROR_SUCCESS;
};

// One-shot reads of a value below a root; the fallback when the key or value is
// missing or of another type.
std::string readString(HKEY root, std::string_view path, std::string_view name,
                       std::string_view fallback = {});
uint32_t readDword(HKEY root, std::string_view path, std::string_view name, uint32_t fallback = 0);

}  // namespace kv::registry
