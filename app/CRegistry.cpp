/*
 * Wraps the registry functions in an object that holds a root key, at most one open key below it
 * and the code of the last operation. Connect sets the root, Open or Create then selects the key,
 * and the value and enumeration methods work on that key until Close or another Open or Create
 * replaces it. Methods report success as bool and leave the reason in m_ErrorCode for
 * GetErrorCode. Typed getters go through readRaw and typed setters through the raw SetValue, so
 * checks and error handling sit in those two places. Names and texts cross the boundary as UTF-8.
 */
#include "app/CRegistry.h"

#include <QSysInfo>

#include <cstring>
#include <vector>

#include "platform/com/ErrorInfo.h"

using namespace kv::registry;

namespace {

constexpr int kMaxComputerName = 260;
constexpr int kMaxStringCharacters = 1023;  // 2048 bytes with the terminator
constexpr DWORD kMaxEnumName = 2048;

std::string utf8(const QString& s) { return s.toStdString(); }

}  // namespace

CRegistry::CRegistry() = default;

CRegistry::~CRegistry() { Close(); }

// Returns false so that callers can record the code and leave in one statement. The error info is
// cleared first, so that details of an earlier failure do not linger beside the new code.
bool CRegistry::fail(LONG code)
{
    kv::com::clearErrorInfo();
    m_ErrorCode = code;
    return false;
}

// Must be called from inside a catch block, because the exception being handled is examined here.
// The order matters: fail clears the error info, so the reason has to be recorded after it.
bool CRegistry::failCaught()
{
    fail(ERROR_EXCEPTION_IN_SERVICE);
    kv::com::resultOfCaughtError();  // the reason, for the caller's message and log
    return false;
}

// Stores the code on success too, so GetErrorCode reflects the latest operation and not an older
// failure.
bool CRegistry::result(LONG code)
{
    kv::com::clearErrorInfo();
    m_ErrorCode = code;
    return code == ERROR_SUCCESS;
}

void CRegistry::clearCounters()
{
    m_NumberOfSubkeys = m_LongestSubkeyNameLength = m_LongestClassNameLength = 0;
    m_NumberOfValues = m_LongestValueNameLength = m_LongestValueDataLength = 0;
    m_SecurityDescriptorLength = 0;
    m_LastWriteTime = {};
}

// Can be called repeatedly: with nothing open it succeeds and just clears the state. Both handles
// are forgotten even if closing fails, so they are not closed twice. The first failure is the one
// reported, and in that case the names and counters keep their last values.
bool CRegistry::Close()
{
    LONG rc = ERROR_SUCCESS;
    if (m_KeyHandle) {
        rc = RegCloseKey(m_KeyHandle);
        m_KeyHandle = nullptr;
    }
    if (m_RootKey && m_RootOpened) {
        const LONG rootRc = RegCloseKey(m_RootKey);
        if (rc == ERROR_SUCCESS) rc = rootRc;
    }
    m_RootKey = nullptr;
    m_RootOpened = false;
    if (rc == ERROR_SUCCESS) {
        m_ClassName.clear();
        m_ComputerName.clear();
        m_KeyName.clear();
        m_RegistryName.clear();
        clearCounters();
    }
    return result(rc);
}

// A null or empty computerName means this computer. The previous connection is closed before
// anything is checked, so a failed Connect leaves the object without a root, and Open, Create and
// DeleteKey then report ERROR_INVALID_HANDLE.
bool CRegistry::Connect(HKEY keyToOpen, const QString& computerName)
{
    try {
        Close();
        const bool remote = !computerName.isEmpty();
        if (keyToOpen == HKEY_CLASSES_ROOT || keyToOpen == HKEY_CURRENT_USER) {
            // These two cannot be reached on another computer.
            if (remote) return fail(ERROR_INVALID_HANDLE);
            // These two predefined keys are used directly; other roots go through
            // RegConnectRegistry even locally, where the null name stands for this computer.
            m_RootKey = keyToOpen;
        } else {
            HKEY connected{};
            const LONG rc = RegConnectRegistry(remote ? utf8(computerName).c_str() : nullptr,
                                               keyToOpen, &connected);
            if (rc != ERROR_SUCCESS) return fail(rc);
            m_RootKey = connected;
        }
        m_ComputerName = (remote ? computerName : QSysInfo::machineHostName()).left(kMaxComputerName);
        m_RegistryName = QString::fromStdString(rootName(keyToOpen));
        return result(ERROR_SUCCESS);
    } catch (...) {
        return failCaught();
    }
}

// Opens the key if it exists and creates it otherwise; disposition, when given, tells which
// happened. A null subkey is refused. The counters and class name are not refreshed here as Open
// does; call QueryInfo when they are needed.
bool CRegistry::Create(const QString& subkey, const QString& className, DWORD options,
                       REGSAM access, const void* securityAttributes, DWORD* disposition)
{
    if (subkey.isNull()) return fail(ERROR_INVALID_PARAMETER);
    try {
        if (!m_RootKey) return fail(ERROR_INVALID_HANDLE);
        // The current key is released first because the call below writes the new handle into the
        // same member. If that call fails, the earlier key is no longer open.
        if (m_KeyHandle) {
            RegCloseKey(m_KeyHandle);
            m_KeyHandle = nullptr;
        }
        // Kept in a local variable so that the pointer passed below stays valid; a null className
        // is passed on as no class, while an empty one is passed as an empty string.
        const std::string cls = utf8(className);
        const LONG rc = RegCreateKeyEx(m_RootKey, utf8(subkey).c_str(), 0,
                                       className.isNull() ? nullptr : cls.c_str(), options, access,
                                       securityAttributes, &m_KeyHandle, disposition);
        if (rc != ERROR_SUCCESS) return fail(rc);
        m_KeyName = subkey;
        return result(ERROR_SUCCESS);
    } catch (...) {
        return failCaught();
    }
}

// Removes a key with everything below it, depth first, since RegDeleteKey refuses a key that still
// has sub-keys. Returns the raw code and leaves m_ErrorCode to the caller. A failure partway does
// not restore what was already deleted.
LONG CRegistry::deleteTree(HKEY parent, const QString& name)
{
    HKEY key{};
    LONG rc = RegOpenKeyEx(parent, utf8(name).c_str(), 0, KEY_ALL_ACCESS, &key);
    if (rc != ERROR_SUCCESS) return rc;
    std::vector<char> child(kMaxEnumName);
    for (;;) {
        DWORD size = static_cast<DWORD>(child.size());
        // Index 0 each time: deleting a child moves the next one down, so a rising index would
        // skip keys. With children A, B and C, index 0 yields each in turn. The size is reset
        // every round because the call overwrites it with the name's length.
        if (RegEnumKeyEx(key, 0, child.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // A sub-key that will not go would be found again at index 0: stop there.
        rc = deleteTree(key, QString::fromUtf8(child.data(), static_cast<qsizetype>(size)));
        if (rc != ERROR_SUCCESS) {
            RegCloseKey(key);
            return rc;
        }
    }
    // Our own handle is closed before the key is deleted through its parent.
    RegCloseKey(key);
    return RegDeleteKey(parent, utf8(name).c_str());
}

// Deletes a whole subtree given by its path below the root. For "A\B\C" it opens "A\B" and deletes
// "C" in it; the parent then stays open as the current key, replacing the one open before. A path
// without a backslash is deleted directly under the root and leaves the current key alone.
bool CRegistry::DeleteKey(const QString& path)
{
    // An empty path is refused as well, so that it cannot stand for the root itself.
    if (path.isNull() || path.isEmpty()) return fail(ERROR_INVALID_PARAMETER);
    try {
        if (!m_RootKey) return fail(ERROR_INVALID_HANDLE);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
        if (slash < 0) return result(deleteTree(m_RootKey, path));
        const QString previousName = m_KeyName;
        if (!Open(path.left(slash), KEY_ALL_ACCESS)) {
            m_KeyName = previousName;
            return false;
        }
        return result(deleteTree(m_KeyHandle, path.mid(slash + 1)));
    } catch (...) {
        return failCaught();
    }
}

// An empty name is allowed and means the key's default value; only a null one is refused. The
// other value methods that check the name for null draw the same line.
bool CRegistry::DeleteValue(const QString& valueName)
{
    if (valueName.isNull()) return fail(ERROR_INVALID_PARAMETER);
    return result(RegDeleteValue(m_KeyHandle, utf8(valueName).c_str()));
}

// Call with index 0, 1, 2 and so on until it returns false; ERROR_NO_MORE_ITEMS in GetErrorCode
// then marks the normal end. On failure name and className keep their old contents. Adding or
// deleting sub-keys during the loop shifts the indexes.
bool CRegistry::EnumerateKeys(DWORD index, QString& name, QString& className)
{
    std::vector<char> nameBuf(kMaxEnumName), classBuf(kMaxEnumName);
    // On input the sizes are buffer capacities, on return the lengths without the terminator,
    // which is why the strings are built from them.
    DWORD nameSize = kMaxEnumName, classSize = kMaxEnumName;
    FILETIME written{};
    const LONG rc = RegEnumKeyEx(m_KeyHandle, index, nameBuf.data(), &nameSize, nullptr,
                                 classBuf.data(), &classSize, &written);
    if (rc != ERROR_SUCCESS) return fail(rc);
    name = QString::fromUtf8(nameBuf.data(), static_cast<qsizetype>(nameSize));
    className = QString::fromUtf8(classBuf.data(), static_cast<qsizetype>(classSize));
    return result(ERROR_SUCCESS);
}

// On input dataSize must hold the capacity of data in bytes; on success it holds the number of
// bytes written. Set it again before each call in a loop, or the size of one value becomes the
// limit for the next.
bool CRegistry::EnumerateValues(DWORD index, QString& name, DWORD& type, BYTE* data,
                                DWORD& dataSize)
{
    if (!data) return fail(ERROR_INVALID_PARAMETER);
    try {
        std::vector<char> nameBuf(kMaxEnumName + 1);
        DWORD nameSize = kMaxEnumName + 1;
        const LONG rc = RegEnumValue(m_KeyHandle, index, nameBuf.data(), &nameSize, nullptr, &type,
                                     data, &dataSize);
        if (rc != ERROR_SUCCESS) return fail(rc);
        name = QString::fromUtf8(nameBuf.data(), static_cast<qsizetype>(nameSize));
        return result(ERROR_SUCCESS);
    } catch (...) {
        return failCaught();
    }
}

bool CRegistry::Flush() { return result(RegFlushKey(m_KeyHandle)); }

// Reads a value of any type in two steps: the first call with a null buffer gets the size, the
// second the data. If the value grows in between, the second call fails with ERROR_MORE_DATA and
// there is no retry.
bool CRegistry::readRaw(const QString& valueName, DWORD& type, QByteArray& bytes)
{
    if (valueName.isNull()) return fail(ERROR_INVALID_PARAMETER);
    const std::string name = utf8(valueName);
    // Sized from the value itself, not from counters that may be stale.
    DWORD size = 0;
    LONG rc = RegQueryValueEx(m_KeyHandle, name.c_str(), nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return fail(rc);
    bytes.resize(static_cast<qsizetype>(size));
    rc = RegQueryValueEx(m_KeyHandle, name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(bytes.data()), &size);
    if (rc != ERROR_SUCCESS) return fail(rc);
    // The value may have shrunk since the first call, so the size is cut to what was really read.
    bytes.resize(static_cast<qsizetype>(size));
    return result(ERROR_SUCCESS);
}

// Accepts every value type and returns the bytes as stored. The caller's array is replaced only
// after a successful read.
bool CRegistry::GetBinaryValue(const QString& valueName, QByteArray& value)
{
    DWORD type = 0;
    QByteArray bytes;
    if (!readRaw(valueName, type, bytes)) return false;
    value = bytes;
    return true;
}

void CRegistry::GetClassName(QString& className) const { className = m_ClassName; }

void CRegistry::GetComputerName(QString& computerName) const { computerName = m_ComputerName; }

// Checks the size, not the type: any value of exactly 4 bytes is taken, in the machine's byte
// order. Longer data gives ERROR_MORE_DATA, shorter ERROR_INVALID_DATA, and value stays untouched
// in both cases.
bool CRegistry::GetNumberValue(const QString& valueName, DWORD& value)
{
    DWORD type = 0;
    QByteArray bytes;
    if (!readRaw(valueName, type, bytes)) return false;
    if (bytes.size() > 4) return fail(ERROR_MORE_DATA);
    if (bytes.size() < 4) return fail(ERROR_INVALID_DATA);
    std::memcpy(&value, bytes.constData(), 4);
    return true;
}

// Like GetNumberValue but for 8 bytes. The type must not be narrowed to a quad-word type here,
// because SetQuadValue writes REG_BINARY.
bool CRegistry::GetQuadValue(const QString& valueName, uint64_t& value)
{
    DWORD type = 0;
    QByteArray bytes;
    if (!readRaw(valueName, type, bytes)) return false;
    if (bytes.size() > 8) return fail(ERROR_MORE_DATA);
    if (bytes.size() < 8) return fail(ERROR_INVALID_DATA);
    std::memcpy(&value, bytes.constData(), 8);
    return true;
}

CRegistry::LONG CRegistry::GetErrorCode() const { return m_ErrorCode; }

void CRegistry::GetKeyName(QString& keyName) const { keyName = m_KeyName; }

CRegistry::DWORD CRegistry::GetNumberOfSubkeys() const { return m_NumberOfSubkeys; }

CRegistry::DWORD CRegistry::GetNumberOfValues() const { return m_NumberOfValues; }

void CRegistry::GetRegistryName(QString& registryName) const { registryName = m_RegistryName; }

bool CRegistry::GetSecurity(DWORD, void* descriptor, DWORD&)
{
    if (!descriptor) return fail(ERROR_INVALID_PARAMETER);
    return fail(ERROR_CALL_NOT_IMPLEMENTED);
}

// Clears value first, so a failed read leaves it empty. REG_EXPAND_SZ text is returned with its
// variables unexpanded.
bool CRegistry::GetStringValue(const QString& valueName, QString& value)
{
    value.clear();
    DWORD type = 0;
    QByteArray bytes;
    if (!readRaw(valueName, type, bytes)) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return fail(ERROR_INVALID_DATATYPE);
    while (!bytes.isEmpty() && bytes.back() == '\0') bytes.chop(1);
    const QString text = QString::fromUtf8(bytes);
    // The limit counts UTF-16 units after decoding, not stored bytes: 600 two-byte letters take
    // 1200 bytes and still pass.
    if (text.size() > kMaxStringCharacters) return fail(ERROR_MORE_DATA);
    value = text;
    return true;
}

// Splits the data at zero bytes. "a\0bc\0\0" yields "a" at i = 1 and "bc" at i = 4; at i = 5 the
// piece is empty and the loop ends. Empty data gives an empty list, and the type is not checked.
bool CRegistry::GetMultiStringValue(const QString& valueName, QStringList& values)
{
    values.clear();
    DWORD type = 0;
    QByteArray bytes;
    if (!readRaw(valueName, type, bytes)) return false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        // The end of the data counts as a terminator, so a last string stored without its zero
        // byte is still returned.
        if (i == bytes.size() || bytes[i] == '\0') {
            if (i == start) break;  // the empty string ends the list
            values.append(QString::fromUtf8(bytes.constData() + start, i - start));
            start = i + 1;
        }
    }
    return true;
}

// The GetValue overloads pick the reader by the type of the output argument. None takes a
// uint64_t, so 8-byte numbers are read with GetQuadValue by name.
bool CRegistry::GetValue(const QString& valueName, QStringList& values)
{
    return GetMultiStringValue(valueName, values);
}

bool CRegistry::GetValue(const QString& valueName, QString& value)
{
    return GetStringValue(valueName, value);
}

bool CRegistry::GetValue(const QString& valueName, DWORD& value)
{
    return GetNumberValue(valueName, value);
}

bool CRegistry::GetValue(const QString& valueName, QByteArray& value)
{
    return GetBinaryValue(valueName, value);
}

bool CRegistry::Load(const QString& subkey, const QString& fileName)
{
    if (subkey.isNull() || fileName.isNull()) return fail(ERROR_INVALID_PARAMETER);
    return fail(ERROR_CALL_NOT_IMPLEMENTED);
}

bool CRegistry::NotifyChange(void*, DWORD, bool, bool) { return fail(ERROR_CALL_NOT_IMPLEMENTED); }

// Opens an existing key below the root; an empty subkey is allowed, a null one is not. The
// previous key is closed before the attempt, so it is gone even when this fails, while m_KeyName
// changes only on success.
bool CRegistry::Open(const QString& subkey, REGSAM access)
{
    if (subkey.isNull()) return fail(ERROR_INVALID_PARAMETER);
    try {
        if (!m_RootKey) return fail(ERROR_INVALID_HANDLE);
        if (m_KeyHandle) {
            RegCloseKey(m_KeyHandle);
            m_KeyHandle = nullptr;
        }
        const LONG rc = RegOpenKeyEx(m_RootKey, utf8(subkey).c_str(), 0, access, &m_KeyHandle);
        if (rc != ERROR_SUCCESS) return fail(rc);
        // The outcome is ignored on purpose of the flow: a key opened without query rights still
        // counts as open, and the result call below replaces the code QueryInfo left.
        QueryInfo();
        m_KeyName = subkey;
        return result(ERROR_SUCCESS);
    } catch (...) {
        return failCaught();
    }
}

// Refreshes the counters and class name as a snapshot; later changes to the key do not show until
// it is called again.
bool CRegistry::QueryInfo()
{
    std::vector<char> classBuf(kMaxEnumName);
    DWORD classSize = kMaxEnumName;
    const LONG rc = RegQueryInfoKey(m_KeyHandle, classBuf.data(), &classSize, nullptr,
                                    &m_NumberOfSubkeys, &m_LongestSubkeyNameLength,
                                    &m_LongestClassNameLength, &m_NumberOfValues,
                                    &m_LongestValueNameLength, &m_LongestValueDataLength,
                                    &m_SecurityDescriptorLength, &m_LastWriteTime);
    if (rc != ERROR_SUCCESS) return fail(rc);
    m_ClassName = QString::fromUtf8(classBuf.data(), static_cast<qsizetype>(classSize));
    return result(ERROR_SUCCESS);
}

// Fills the caller's own buffer; dataSize gives its capacity and returns the value's size. A
// buffer that is too small ends in ERROR_MORE_DATA. Null data is refused, so this cannot be used
// just to ask for the size.
bool CRegistry::QueryValue(const QString& valueName, DWORD& type, BYTE* data, DWORD& dataSize)
{
    if (valueName.isNull() || !data) return fail(ERROR_INVALID_PARAMETER);
    return result(
        RegQueryValueEx(m_KeyHandle, utf8(valueName).c_str(), nullptr, &type, data, &dataSize));
}

bool CRegistry::Replace(const QString& subkey, const QString& newFile, const QString& oldFile)
{
    if (subkey.isNull() || newFile.isNull() || oldFile.isNull())
        return fail(ERROR_INVALID_PARAMETER);
    return fail(ERROR_CALL_NOT_IMPLEMENTED);
}

bool CRegistry::Restore(const QString& fileName, DWORD)
{
    if (fileName.isNull()) return fail(ERROR_INVALID_PARAMETER);
    return fail(ERROR_CALL_NOT_IMPLEMENTED);
}

bool CRegistry::Save(const QString& fileName, const void*)
{
    if (fileName.isNull()) return fail(ERROR_INVALID_PARAMETER);
    return fail(ERROR_CALL_NOT_IMPLEMENTED);
}

bool CRegistry::SetBinaryValue(const QString& valueName, const QByteArray& value)
{
    return SetValue(valueName, REG_BINARY, reinterpret_cast<const BYTE*>(value.constData()),
                    static_cast<DWORD>(value.size()));
}

bool CRegistry::SetNumberValue(const QString& valueName, DWORD value)
{
    return SetValue(valueName, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool CRegistry::SetQuadValue(const QString& valueName, uint64_t value)
{
    // An 8-byte binary value, as the program has always stored it.
    return SetValue(valueName, REG_BINARY, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool CRegistry::SetSecurity(DWORD, const void* descriptor)
{
    if (!descriptor) return fail(ERROR_INVALID_PARAMETER);
    return fail(ERROR_CALL_NOT_IMPLEMENTED);
}

bool CRegistry::SetStringValue(const QString& valueName, const QString& value)
{
    // "abc" is stored as 4 bytes and an empty string as a single zero byte; GetStringValue strips
    // the terminator again.
    QByteArray bytes = value.toUtf8();
    bytes.append('\0');  // the size counts the terminator
    return SetValue(valueName, REG_SZ, reinterpret_cast<const BYTE*>(bytes.constData()),
                    static_cast<DWORD>(bytes.size()));
}

// Each string gets its own zero byte and the list one more: "a" and "bc" become "a\0bc\0\0". An
// empty entry looks like the end of the list, so GetMultiStringValue returns nothing from there
// on.
bool CRegistry::SetMultiStringValue(const QString& valueName, const QStringList& values)
{
    QByteArray bytes;
    for (const QString& s : values) {
        bytes.append(s.toUtf8());
        bytes.append('\0');
    }
    bytes.append('\0');
    return SetValue(valueName, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(bytes.constData()),
                    static_cast<DWORD>(bytes.size()));
}

// The typed setters end here. Null data is accepted only with size 0, which stores an empty value;
// dataSize counts bytes, and for text types it must include the terminators.
bool CRegistry::SetValue(const QString& valueName, DWORD type, const BYTE* data, DWORD dataSize)
{
    if (valueName.isNull() || (!data && dataSize)) return fail(ERROR_INVALID_PARAMETER);
    return result(RegSetValueEx(m_KeyHandle, utf8(valueName).c_str(), 0, type, data, dataSize));
}

// These overloads choose the stored type from the argument: list to REG_MULTI_SZ, text to REG_SZ,
// DWORD to REG_DWORD, byte array to REG_BINARY.
bool CRegistry::SetValue(const QString& valueName, const QStringList& values)
{
    return SetMultiStringValue(valueName, values);
}

bool CRegistry::SetValue(const QString& valueName, const QString& value)
{
    return SetStringValue(valueName, value);
}

bool CRegistry::SetValue(const QString& valueName, DWORD value)
{
    return SetNumberValue(valueName, value);
}

bool CRegistry::SetValue(const QString& valueName, const QByteArray& value)
{
    return SetBinaryValue(valueName, value);
}

bool CRegistry::Unload(const QString& subkey)
{
    if (subkey.isNull()) return fail(ERROR_INVALID_PARAMETER);
    return fail(ERROR_CALL_NOT_IMPLEMENTED);
}
