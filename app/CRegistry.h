#pragma once
// A wrapper of the registry around one connected root key and one open key. It
// keeps the error code of the last call (0 for success, 87 for a missing
// argument, 1064 when an operation ran into an exception) and the counters of
// the open key from the last information query. No operation throws.
//
// A "missing" text argument is a null QString (QString()); an empty one ("") is
// a name like any other (the default value). Hive files, security descriptors,
// change notification and remote computers have no counterpart here: those
// operations fail with 120 (not implemented) or 53 (no such computer).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/registry/Registry.h"

class CRegistry {
public:
    using HKEY = kv::registry::HKEY;
    using DWORD = kv::registry::DWORD;
    using BYTE = kv::registry::BYTE;
    using LONG = kv::registry::LONG;
    using REGSAM = kv::registry::REGSAM;

    CRegistry();
    virtual ~CRegistry();
    CRegistry(const CRegistry&) = delete;
    CRegistry& operator=(const CRegistry&) = delete;

    virtual bool Close();
    virtual bool Connect(HKEY keyToOpen = kv::registry::HKEY_CURRENT_USER,
                         const QString& computerName = QString());
    virtual bool Create(const QString& subkey, const QString& className = QString(),
                        DWORD options = kv::registry::REG_OPTION_NON_VOLATILE,
                        REGSAM access = kv::registry::KEY_ALL_ACCESS,
                        const void* securityAttributes = nullptr, DWORD* disposition = nullptr);
    virtual bool DeleteKey(const QString& path);
    virtual bool DeleteValue(const QString& valueName);
    virtual bool EnumerateKeys(DWORD index, QString& name, QString& className);
    virtual bool EnumerateValues(DWORD index, QString& name, DWORD& type, BYTE* data,
                                 DWORD& dataSize);
    virtual bool Flush();
    virtual bool GetBinaryValue(const QString& valueName, QByteArray& value);
    virtual void GetClassName(QString& className) const;
    virtual void GetComputerName(QString& computerName) const;
    virtual bool GetNumberValue(const QString& valueName, DWORD& value);
    virtual bool GetQuadValue(const QString& valueName, uint64_t& value);
    virtual LONG GetErrorCode() const;
    virtual void GetKeyName(QString& keyName) const;
    virtual DWORD GetNumberOfSubkeys() const;
    virtual DWORD GetNumberOfValues() const;
    virtual void GetRegistryName(QString& registryName) const;
    virtual bool GetSecurity(DWORD information, void* descriptor, DWORD& length);
    virtual bool GetStringValue(const QString& valueName, QString& value);
    virtual bool GetMultiStringValue(const QString& valueName, QStringList& values);
    virtual bool GetValue(const QString& valueName, QStringList& values);
    virtual bool GetValue(const QString& valueName, QString& value);
    virtual bool GetValue(const QString& valueName, DWORD& value);
    virtual bool GetValue(const QString& valueName, QByteArray& value);
    virtual bool Load(const QString& subkey, const QString& fileName);
    virtual bool NotifyChange(void* event, DWORD filter, bool wholeSubtree, bool asynchronous);
    virtual bool Open(const QString& subkey, REGSAM access = kv::registry::KEY_READ);
    virtual bool QueryInfo();
    virtual bool QueryValue(const QString& valueName, DWORD& type, BYTE* data, DWORD& dataSize);
    virtual bool Replace(const QString& subkey, const QString& newFile, const QString& oldFile);
    virtual bool Restore(const QString& fileName, DWORD flags);
    virtual bool Save(const QString& fileName, const void* securityAttributes = nullptr);
    virtual bool SetBinaryValue(const QString& valueName, const QByteArray& value);
    virtual bool SetNumberValue(const QString& valueName, DWORD value);
    virtual bool SetQuadValue(const QString& valueName, uint64_t value);
    virtual bool SetSecurity(DWORD information, const void* descriptor);
    virtual bool SetStringValue(const QString& valueName, const QString& value);
    virtual bool SetMultiStringValue(const QString& valueName, const QStringList& values);
    virtual bool SetValue(const QString& valueName, DWORD type, const BYTE* data, DWORD dataSize);
    virtual bool SetValue(const QString& valueName, const QStringList& values);
    virtual bool SetValue(const QString& valueName, const QString& value);
    virtual bool SetValue(const QString& valueName, DWORD value);
    virtual bool SetValue(const QString& valueName, const QByteArray& value);
    virtual bool Unload(const QString& subkey);

    // Counters of the last information query.
    DWORD GetLongestSubkeyNameLength() const { return m_LongestSubkeyNameLength; }
    DWORD GetLongestValueDataLength() const { return m_LongestValueDataLength; }

private:
    bool fail(LONG code);
    // Inside a catch block: fails with ERROR_EXCEPTION_IN_SERVICE and keeps the
    // error's reason for the caller (kv::com::takeErrorInfo).
    bool failCaught();
    bool result(LONG code);
    void clearCounters();
    // Reads a value whole into `bytes`; sets the error code.
    bool readRaw(const QString& valueName, DWORD& type, QByteArray& bytes);
    LONG deleteTree(HKEY parent, const QString& name);

    HKEY m_RootKey{};
    HKEY m_KeyHandle{};
    bool m_RootOpened = false;  // a handle of our own (not a predefined key) to close
    LONG m_ErrorCode = 0;
    QString m_ClassName;
    QString m_ComputerName;
    QString m_KeyName;
    QString m_RegistryName;
    DWORD m_NumberOfSubkeys = 0;
    DWORD m_LongestSubkeyNameLength = 0;
    DWORD m_LongestClassNameLength = 0;
    DWORD m_NumberOfValues = 0;
    DWORD m_LongestValueNameLength = 0;
    DWORD m_LongestValueDataLength = 0;
    DWORD m_SecurityDescriptorLength = 0;
    kv::registry::FILETIME m_LastWriteTime{};
};
