#pragma once
// The framework's binary archive: little-endian values with no padding, the
// framework's length-prefixed strings, collection counts and object records, so
// stored streams and bookmark files read and write byte for byte as before.
//
// An archive either loads (from bytes or a readable device) or stores (into its
// own buffer or a writable device). Every read checks what is left: running out,
// a length or count larger than the rest, a bad class or object tag raises
// ArchiveError and never reads or allocates past the input.
//
// Only fixed-width integers are accepted: the framework's LONG is int32_t here
// (a Linux `long` is 8 bytes), its BOOL is writeBOOL/readBOOL (4 bytes), its
// `bool` one byte.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/storage/ArchiveError.h"
#include "platform/storage/ArchiveObject.h"

class QIODevice;

namespace kv::storage {

class Archive {
public:
    enum class Mode { Load,
                      Store };

    // Stores into the archive's own buffer (see buffer()).
    Archive();
    // Loads from a copy of the bytes.
    explicit Archive(const QByteArray& bytes);
    // Loads from, or stores to, an open device (not owned). Storing writes through
    // a buffer: call flush() (or destroy the archive) before using the device.
    Archive(QIODevice* device, Mode mode);
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool IsLoading() const { return mode_ == Mode::Load; }
    bool IsStoring() const { return mode_ == Mode::Store; }

    // The bytes stored so far (storing into the own buffer).
    const QByteArray& buffer() const { return out_; }
    // Writes buffered bytes to the device.
    void flush();
    // Bytes left to read, or -1 when the device cannot tell.
    int64_t remaining() const;

    // Raw bytes.
    void write(const void* data, size_t size);
    // Reads up to `size` bytes and returns how many (no error at the end).
    size_t read(void* data, size_t size);
    // Reads exactly `size` bytes or raises endOfFile.
    void readExact(void* data, size_t size);

    Archive& operator<<(uint8_t v) { return put(v); }
    Archive& operator<<(int8_t v) { return put(v); }
    Archive& operator<<(char v) { return put(v); }
    Archive& operator<<(uint16_t v) { return put(v); }
    Archive& operator<<(int16_t v) { return put(v); }
    Archive& operator<<(uint32_t v) { return put(v); }
    Archive& operator<<(int32_t v) { return put(v); }
    Archive& operator<<(uint64_t v) { return put(v); }
    Archive& operator<<(int64_t v) { return put(v); }
    Archive& operator<<(float v) { return put(v); }
    Archive& operator<<(double v) { return put(v); }
    Archive& operator<<(bool v) { return put(static_cast<uint8_t>(v ? 1 : 0)); }
    Archive& operator<<(const QString& s)
    {
        writeString(s);
        return *this;
    }

    Archive& operator>>(uint8_t& v) { return get(v); }
    Archive& operator>>(int8_t& v) { return get(v); }
    Archive& operator>>(char& v) { return get(v); }
    Archive& operator>>(uint16_t& v) { return get(v); }
    Archive& operator>>(int16_t& v) { return get(v); }
    Archive& operator>>(uint32_t& v) { return get(v); }
    Archive& operator>>(int32_t& v) { return get(v); }
    Archive& operator>>(uint64_t& v) { return get(v); }
    Archive& operator>>(int64_t& v) { return get(v); }
    Archive& operator>>(float& v) { return get(v); }
    Archive& operator>>(double& v) { return get(v); }
    Archive& operator>>(bool& v);
    Archive& operator>>(QString& s)
    {
        s = readString();
        return *this;
    }

    void writeBOOL(bool v) { put(static_cast<int32_t>(v ? 1 : 0)); }
    bool readBOOL();

    // Strings: always written in the Unicode form (FF FEFF, length, UTF-16LE);
    // read in either form, 8-bit text decoded with the archive's code page.
    void writeString(const QString& s);
    QString readString();
    // The iconv name of the code page of 8-bit strings ("CP1252" unless set).
    void setCodePage(const std::string& iconvName) { codePage_ = iconvName; }

    // Collection counts: u16, FFFF then u32, FFFFFFFF then u64. A count read is
    // refused (endOfFile) when it is larger than the bytes left.
    void writeCount(uint64_t count);
    uint64_t readCount();

    // Object records. A null object is the tag 0; an object written before is a
    // reference to it; a new one is its class record then its Serialize().
    void writeObject(const ArchiveObject* object);
    // Reads an object record: a new object made by its class (badClass when the
    // name is unknown or, with `required`, another class), the same object for a
    // reference, null for the null tag. A reference to an object whose record is
    // still being read (a part pointing back at its owner) does not own it, so
    // owners and parts never keep each other alive; the owner keeps the part.
    // Records read inside the Serialize of a record nest at most
    // kMaxObjectDepth levels (genericException beyond).
    static constexpr int kMaxObjectDepth = 256;
    std::shared_ptr<ArchiveObject> readObject(const ArchiveClass* required = nullptr);
    template <class T>
    std::shared_ptr<T> readObjectAs()
    {
        auto object = readObject();
        if (!object) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed) throwBadClass(object->archiveClass().name);
        return typed;
    }

    // A class record alone.
    void writeClass(const ArchiveClass& cls);
    // Reads a class record (new or a reference); with `required`, any other
    // class is badClass.
    const ArchiveClass& readClass(const ArchiveClass* required = nullptr);
    // The schema stored with the class of the object being read.
    uint32_t objectSchema() const { return objectSchema_; }

    // A class known to this archive only (checked before the registered ones).
    void addClass(const ArchiveClass& cls);

private:
    template <class T>
    Archive& put(T v)
    {
        // Linux on x86-64 and ARM is little-endian, the archive's byte order.
        write(&v, sizeof v);
        return *this;
    }
    template <class T>
    Archive& get(T& v)
    {
        readExact(&v, sizeof v);
        return *this;
    }
    void requireLoading() const;
    void requireStoring() const;
    [[noreturn]] void throwBadClass(const char* name) const;
    QByteArray readBytes(uint64_t size);
    uint64_t readStringLength(bool& unicode);
    // Reads a class or object tag; returns the 32-bit form.
    uint32_t readTag(bool& newClass);
    const ArchiveClass& loadNewClass(const ArchiveClass* required);
    void writeTag(uint32_t index, bool isClass);

    Mode mode_;
    QIODevice* device_ = nullptr;
    QByteArray in_;  // loading from bytes
    size_t inPos_ = 0;
    QByteArray out_;  // storing (own buffer, or waiting for the device)
    std::string codePage_ = "CP1252";

    // Index 0 is the null tag; classes and objects share the numbering from 1.
    uint32_t mapCount_ = 1;
    std::unordered_map<std::string, uint32_t> storeClasses_;           // class name -> index
    std::unordered_map<const ArchiveObject*, uint32_t> storeObjects_;  // object -> index
    struct Loaded {
        const ArchiveClass* cls = nullptr;
        std::shared_ptr<ArchiveObject> object;
        uint32_t schema = 0;   // as stored with the class
        bool reading = false;  // its Serialize() has not returned yet
    };
    std::vector<Loaded> loadMap_{Loaded{}};
    std::vector<ArchiveClass> localClasses_;
    uint32_t objectSchema_ = 0;
    int objectDepth_ = 0;
};

}  // namespace kv::storage
