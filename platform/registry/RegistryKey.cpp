/*
 * Wraps one open registry key: it owns the handle, closes it once, and converts between stored
 * bytes and C++ types. The typed reads go through getRaw, then check the stored type and, for
 * integers, the size before decoding. The typed writes build the byte layout and hand it to
 * setRaw. error_ holds the Windows code of the last open, read, write, delete or flush, while
 * hasValue and the name listings leave it alone.
 */
#include "platform/registry/RegistryKey.h"

#include <cstring>

namespace kv::registry {

namespace {

std::string z(std::string_view s) { return std::string(s); }

// Drops the terminating NULs that string values carry.
std::string trimNuls(const std::vector<uint8_t>& bytes)
{
    // Counting down from the end leaves NULs inside the text alone and accepts data stored with no
    // terminator: a,b,0,0 and a,b both give "ab".
    size_t n = bytes.size();
    while (n && bytes[n - 1] == 0) --n;
    return std::string(reinterpret_cast<const char*>(bytes.data()), n);
}

}  // namespace

Key::~Key() { close(); }

Key::Key(Key&& other) noexcept : handle_(other.handle_), error_(other.error_)
{
    // Without this both destructors would close the same handle.
    other.handle_ = nullptr;
}

Key& Key::operator=(Key&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = other.handle_;
        error_ = other.error_;
        other.handle_ = nullptr;
    }
    return *this;
}

void Key::close()
{
    if (handle_) RegCloseKey(handle_);
    handle_ = nullptr;
}

Key Key::open(HKEY root, std::string_view path, REGSAM access)
{
    HKEY h{};
    const LONG rc = RegOpenKeyEx(root, z(path).c_str(), 0, access, &h);
    // A failed open yields an empty key; the code is stored after construction because the
    // constructor leaves error_ at ERROR_SUCCESS.
    Key key(rc == ERROR_SUCCESS ? h : HKEY{});
    key.error_ = rc;
    return key;
}

Key Key::create(HKEY root, std::string_view path, REGSAM access)
{
    HKEY h{};
    const LONG rc = RegCreateKeyEx(root, z(path).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                   access, nullptr, &h, nullptr);
    Key key(rc == ERROR_SUCCESS ? h : HKEY{});
    key.error_ = rc;
    return key;
}

// Asks for the size, allocates, then reads. Another writer may change the value between the two
// calls, so a value that no longer fits starts the whole round again. An empty name addresses the
// key's default value.
std::optional<std::pair<DWORD, std::vector<uint8_t>>> Key::getRaw(std::string_view name) const
{
    // error_ is left as it was, so after a failed open it still tells why.
    if (!handle_) return std::nullopt;
    const std::string n = z(name);
    for (;;) {
        DWORD type = 0, size = 0;
        error_ = RegQueryValueEx(handle_, n.c_str(), nullptr, &type, nullptr, &size);
        if (error_) return std::nullopt;
        std::vector<uint8_t> bytes(size);
        error_ = RegQueryValueEx(handle_, n.c_str(), nullptr, &type, bytes.data(), &size);
        if (error_ == ERROR_MORE_DATA) continue;  // grew in between
        if (error_) return std::nullopt;
        // The value may also have shrunk: with 20 bytes announced and 12 read, the vector is cut
        // to 12.
        bytes.resize(size);
        return std::make_pair(type, std::move(bytes));
    }
}

std::optional<std::string> Key::getString(std::string_view name) const
{
    auto raw = getRaw(name);
    // A type mismatch gives nullopt while error_ stays ERROR_SUCCESS, which lets a caller tell it
    // from a missing value. REG_EXPAND_SZ text comes back with its %NAME% parts unexpanded.
    if (!raw || (raw->first != REG_SZ && raw->first != REG_EXPAND_SZ)) return std::nullopt;
    return trimNuls(raw->second);
}

std::optional<uint32_t> Key::getDword(std::string_view name) const
{
    auto raw = getRaw(name);
    if (!raw || raw->first != REG_DWORD || raw->second.size() != 4) return std::nullopt;
    uint32_t v;
    std::memcpy(&v, raw->second.data(), 4);
    return v;
}

std::optional<uint64_t> Key::getQword(std::string_view name) const
{
    auto raw = getRaw(name);
    if (!raw || raw->first != REG_QWORD || raw->second.size() != 8) return std::nullopt;
    uint64_t v;
    std::memcpy(&v, raw->second.data(), 8);
    return v;
}

std::optional<std::vector<uint8_t>> Key::getBinary(std::string_view name) const
{
    auto raw = getRaw(name);
    if (!raw || raw->first != REG_BINARY) return std::nullopt;
    return std::move(raw->second);
}

std::optional<std::vector<std::string>> Key::getMultiString(std::string_view name) const
{
    auto raw = getRaw(name);
    if (!raw || raw->first != REG_MULTI_SZ) return std::nullopt;
    std::vector<std::string> out;
    const auto& b = raw->second;
    size_t start = 0;
    // i runs one past the last byte so that the end of the data closes a string just as a NUL
    // does. For a,0,b,c,0,0 strings are cut at i = 1 and i = 4, then i = 5 equals start and ends
    // the loop; a,0,b,c gives the same two strings.
    for (size_t i = 0; i <= b.size(); ++i) {
        if (i == b.size() || b[i] == 0) {
            if (i == start) break;  // the empty string ends the list
            out.emplace_back(reinterpret_cast<const char*>(b.data()) + start, i - start);
            start = i + 1;
        }
    }
    return out;
}

bool Key::setRaw(std::string_view name, DWORD type, const void* data, size_t size)
{
    // The API takes a 32-bit size; a larger one would be cut by the cast below, 0x100000001 bytes
    // becoming 1.
    if (size > 0xFFFFFFFFu) {
        error_ = ERROR_INVALID_PARAMETER;
        return false;
    }
    error_ = RegSetValueEx(handle_, z(name).c_str(), 0, type, static_cast<const BYTE*>(data),
                           static_cast<DWORD>(size));
    return error_ == ERROR_SUCCESS;
}

bool Key::setString(std::string_view name, std::string_view text, bool expandable)
{
    std::string bytes(text);
    bytes.push_back('\0');
    return setRaw(name, expandable ? REG_EXPAND_SZ : REG_SZ, bytes.data(), bytes.size());
}

bool Key::setDword(std::string_view name, uint32_t value)
{
    return setRaw(name, REG_DWORD, &value, sizeof value);
}

bool Key::setQword(std::string_view name, uint64_t value)
{
    return setRaw(name, REG_QWORD, &value, sizeof value);
}

bool Key::setBinary(std::string_view name, const std::vector<uint8_t>& bytes)
{
    return setRaw(name, REG_BINARY, bytes.data(), bytes.size());
}

bool Key::setMultiString(std::string_view name, const std::vector<std::string>& strings)
{
    std::string bytes;
    for (const auto& s : strings) {
        bytes += s;
        bytes.push_back('\0');
    }
    // This closes the list: {"a", "bc"} becomes a,0,b,c,0,0. An empty vector is stored as a single
    // NUL, which getMultiString reads back as an empty list.
    bytes.push_back('\0');
    return setRaw(name, REG_MULTI_SZ, bytes.data(), bytes.size());
}

bool Key::hasValue(std::string_view name) const
{
    if (!handle_) return false;
    return RegQueryValueEx(handle_, z(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool Key::deleteValue(std::string_view name)
{
    error_ = RegDeleteValue(handle_, z(name).c_str());
    return error_ == ERROR_SUCCESS;
}

bool Key::deleteTree(std::string_view subKey)
{
    if (subKey.empty()) {
        error_ = ERROR_INVALID_PARAMETER;  // never empty the key by accident
        return false;
    }
    error_ = RegDeleteTree(handle_, z(subKey).c_str());
    return error_ == ERROR_SUCCESS;
}

namespace {
// Enumerates names with a buffer sized from the longest name, growing it when
// the key changed since that length was read.
template <class Enumerate>
std::vector<std::string> enumerateNames(DWORD longest, Enumerate enumerate)
{
    std::vector<std::string> names;
    std::vector<char> buffer(longest + 1);
    for (DWORD i = 0;; ++i) {
        DWORD size = static_cast<DWORD>(buffer.size());
        const LONG rc = enumerate(i, buffer.data(), &size);
        if (rc == ERROR_MORE_DATA) {
            buffer.resize(size + 1);
            // Together with the loop's ++i this repeats the same index; at index 0 it wraps to
            // 0xFFFFFFFF and back, which is well defined for an unsigned type.
            --i;
            continue;
        }
        // ERROR_NO_MORE_ITEMS is the regular end; any other failure also stops here and returns
        // the names gathered so far.
        if (rc) break;
        names.emplace_back(buffer.data(), size);
    }
    return names;
}
}  // namespace

std::vector<std::string> Key::subKeyNames() const
{
    DWORD count = 0, longest = 0;
    if (!handle_ || RegQueryInfoKey(handle_, nullptr, nullptr, nullptr, &count, &longest, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr))
        return {};
    return enumerateNames(longest, [this](DWORD i, char* name, DWORD* size) {
        return RegEnumKeyEx(handle_, i, name, size, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::string> Key::valueNames() const
{
    DWORD longest = 0;
    if (!handle_ || RegQueryInfoKey(handle_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    &longest, nullptr, nullptr, nullptr))
        return {};
    return enumerateNames(longest, [this](DWORD i, char* name, DWORD* size) {
        return RegEnumValue(handle_, i, name, size, nullptr, nullptr, nullptr, nullptr);
    });
}

bool Key::flush()
{
    error_ = RegFlushKey(handle_);
    return error_ == ERROR_SUCCESS;
}

std::string readString(HKEY root, std::string_view path, std::string_view name,
                       std::string_view fallback)
{
    const Key key = Key::open(root, path);
    // An existing empty string is returned as such, not replaced by the fallback. A failed open
    // needs no check, since getString on an empty key gives nullopt.
    if (auto v = key.getString(name)) return *v;
    return std::string(fallback);
}

uint32_t readDword(HKEY root, std::string_view path, std::string_view name, uint32_t fallback)
{
    const Key key = Key::open(root, path);
    return key.getDword(name).value_or(fallback);
}

}  // namespace kv::registry
