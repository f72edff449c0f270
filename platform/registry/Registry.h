#pragma once
// The registry: hives of keys and typed values, kept as one file per hive in the
// user's config folder ($KESTRAVA_HOME/config when set, else
// $XDG_CONFIG_HOME/Kestrava, else ~/.config/Kestrava).
//
// Two ways in:
//  - the Windows-style calls below (RegOpenKeyEx, RegQueryValueEx, ...), which
//    return Windows error codes and never throw;
//  - kv::registry::Key (RegistryKey.h), an owning handle with typed getters.
//
// Names of keys and values are UTF-8, compared without regard to case, stored
// with the case they were created with. String data (REG_SZ, REG_EXPAND_SZ,
// REG_MULTI_SZ) is UTF-8 with its terminating NUL(s) counted in the byte size.
//
// Changes are written to the hive file (atomically) when the handle through
// which they were made is closed, on RegFlushKey and on flushAll(); a change made
// directly through a predefined root key is written at once. A write applies
// this program's changes to the file as it is then (under a lock), so what
// another program wrote to the same hive meanwhile stays. A hive file that
// cannot be read gives an empty hive and a warning; the unreadable file is kept
// beside as "<file>.corrupt".
#include <cstddef>
#include <cstdint>
#include <string>

namespace kv::registry {

using LONG = int32_t;
using DWORD = uint32_t;
using BYTE = uint8_t;
using REGSAM = uint32_t;

// A key handle: a number, never a pointer into the registry, so a stale or made-up
// handle is caught (ERROR_INVALID_HANDLE) instead of being followed.
struct HKEY {
    uintptr_t value = 0;
    constexpr HKEY() = default;
    constexpr HKEY(std::nullptr_t) {}
    constexpr explicit HKEY(uintptr_t v) : value(v) {}
    constexpr explicit operator bool() const { return value != 0; }
    constexpr bool operator==(const HKEY&) const = default;
    constexpr auto operator<=>(const HKEY&) const = default;
};
using PHKEY = HKEY*;

struct FILETIME {
    DWORD dwLowDateTime = 0;
    DWORD dwHighDateTime = 0;
};

// Predefined roots (same values as on Windows).
inline constexpr HKEY HKEY_CLASSES_ROOT{uintptr_t{0x80000000}};
inline constexpr HKEY HKEY_CURRENT_USER{uintptr_t{0x80000001}};
inline constexpr HKEY HKEY_LOCAL_MACHINE{uintptr_t{0x80000002}};
inline constexpr HKEY HKEY_USERS{uintptr_t{0x80000003}};
inline constexpr HKEY HKEY_PERFORMANCE_DATA{uintptr_t{0x80000004}};
inline constexpr HKEY HKEY_CURRENT_CONFIG{uintptr_t{0x80000005}};
inline constexpr HKEY HKEY_DYN_DATA{uintptr_t{0x80000006}};

// Windows error codes returned by the calls.
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_BAD_NETPATH = 53;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_BADKEY = 1010;
inline constexpr LONG ERROR_CANTOPEN = 1011;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;
inline constexpr LONG ERROR_EXCEPTION_IN_SERVICE = 1064;
inline constexpr LONG ERROR_INVALID_DATATYPE = 1804;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights (accepted and kept; a key opened without KEY_SET_VALUE or
// KEY_CREATE_SUB_KEY refuses the matching changes with ERROR_ACCESS_DENIED).
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM DELETE_ACCESS = 0x00010000;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Create options and dispositions.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_OPTION_VOLATILE = 1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// --- Windows-style calls. Sub-key paths use backslashes ("Software\\Classes");
// a null or empty sub-key means the key itself. A null value name is the
// default value, as is "".

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM access, HKEY* result);
// Keys nest at most kMaxKeyDepth levels below their hive's root, as on
// Windows: a deeper key is not created (ERROR_BADKEY, nothing changes) and a
// hive file holding one is read as damaged.
inline constexpr int kMaxKeyDepth = 512;
LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, const char* className,
                    DWORD options, REGSAM access, const void* securityAttributes, HKEY* result,
                    DWORD* disposition);
LONG RegCloseKey(HKEY key);
LONG RegFlushKey(HKEY key);

// On entry *dataSize is the buffer size; on return the size of the value. A null
// data pointer asks for type and size only. A buffer that is too small gives
// ERROR_MORE_DATA with *dataSize set to the size needed.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data,
                     DWORD* dataSize);
LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);
LONG RegDeleteValue(HKEY key, const char* valueName);
// Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some).
LONG RegDeleteKey(HKEY key, const char* subKey);
// Deletes the sub-key and everything below it; with no sub-key, everything below key.
LONG RegDeleteTree(HKEY key, const char* subKey);

// Name sizes are in bytes of UTF-8 without the terminator on return; on entry
// the buffer size including the terminator.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize, DWORD* reserved,
                  char* className, DWORD* classSize, FILETIME* lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* valueNameSize, DWORD* reserved,
                  DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegQueryInfoKey(HKEY key, char* className, DWORD* classSize, DWORD* reserved,
                     DWORD* subKeys, DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values,
                     DWORD* maxValueNameLen, DWORD* maxValueLen, DWORD* securityDescriptorSize,
                     FILETIME* lastWriteTime);

// Only the local machine is reachable: a null, empty or local computer name gives
// the predefined key back; any other name gives ERROR_BAD_NETPATH.
LONG RegConnectRegistry(const char* machineName, HKEY key, HKEY* result);

// --- Plain C++ helpers.

// The folder the hive files live in (read from the environment each call).
std::string configFolder();
// The hive file of a predefined root, or "" for a root that has no file.
std::string hiveFile(HKEY root);
// "HKEY_CURRENT_USER" and so on, "Unknown" for anything else.
std::string rootName(HKEY root);
// Writes every hive with unsaved changes. Returns false when one could not be
// written; *error then names the first such file and says why.
bool flushAll(std::string* error = nullptr);
// Drops every loaded hive without writing it; the next call reads the files again
// (from the folder the environment names then). Handles opened before become
// stale and give ERROR_KEY_DELETED.
void reloadAll();
// For a library that carries its own copy of this layer, called as the library
// is unloaded: writes what is unsaved and frees every hive, so that nothing the
// library read outlives its code. Nothing may use the registry after it.
void releaseAtUnload();

}  // namespace kv::registry
