/*
 * Stores and loads values, strings and object graphs in a binary stream, in the one direction
 * chosen at construction. Stored values pass through write into out_, which flush hands to the
 * device if there is one; loaded values come through readExact and read from in_ or the device.
 * Classes and objects are numbered in the order they first appear, and both directions must count
 * alike, because later references are just those numbers. A class must be registered, or added to
 * the archive, before a record naming it is loaded.
 */
#include "platform/storage/Archive.h"

#include <QIODevice>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "platform/storage/CodePage.h"

namespace kv::storage {

namespace {

constexpr uint16_t kNullTag = 0;
constexpr uint16_t kNewClassTag = 0xFFFF;
constexpr uint16_t kClassTag = 0x8000;
constexpr uint32_t kBigClassTag = 0x80000000u;
// Marks a tag too big for 16 bits: the full 32-bit tag follows. Short object indexes therefore
// stop at 0x7FFE.
constexpr uint16_t kBigObjectTag = 0x7FFF;
// Keeps indexes clear of the top bit, which kBigClassTag uses to tell classes from objects.
constexpr uint32_t kMaxMapCount = 0x3FFFFFFEu;
constexpr size_t kMaxClassName = 64;
constexpr int kFlushAt = 64 * 1024;
// Reads of unknown-length input grow in steps, so a bogus length cannot make
// one huge allocation before the input runs out.
constexpr uint64_t kReadStep = 1 << 20;

struct ClassRegistry {
    std::mutex mutex;
    std::unordered_map<std::string, ArchiveClass> classes;
};

ClassRegistry& classRegistry()
{
    static ClassRegistry r;
    return r;
}

std::string hexTag(uint32_t tag)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", tag);
    return text;
}

}  // namespace

void registerArchiveClass(const ArchiveClass& cls)
{
    auto& r = classRegistry();
    std::lock_guard lock(r.mutex);
    r.classes[cls.name] = cls;
}

const ArchiveClass* findArchiveClass(std::string_view name)
{
    auto& r = classRegistry();
    std::lock_guard lock(r.mutex);
    const auto it = r.classes.find(std::string(name));
    // Entries are never erased, only replaced in place: the address stays valid.
    return it == r.classes.end() ? nullptr : &it->second;
}

Archive::Archive() : mode_(Mode::Store) {}

Archive::Archive(const QByteArray& bytes) : mode_(Mode::Load), in_(bytes) {}

Archive::Archive(QIODevice* device, Mode mode) : mode_(mode), device_(device) {}

Archive::~Archive()
{
    try {
        flush();
    } catch (...) {
        // A destructor must not throw; callers that care call flush() first.
    }
}

void Archive::flush()
{
    if (mode_ != Mode::Store || !device_ || out_.isEmpty()) return;
    const qint64 written = device_->write(out_);
    // Cleared before the check so that, after a failure, the destructor's flush does not send the
    // same bytes again.
    out_.clear();
    if (written < 0) throw ArchiveError(ArchiveError::genericException, "Cannot write the archive");
}

// For a sequential device the end is unknown and the result is -1; readBytes and readCount then
// skip their comparison and leave it to the actual reads to hit the end.
int64_t Archive::remaining() const
{
    if (mode_ != Mode::Load) return 0;
    if (!device_) return static_cast<int64_t>(in_.size()) - static_cast<int64_t>(inPos_);
    if (device_->isSequential()) return -1;
    return std::max<int64_t>(0, device_->size() - device_->pos());
}

void Archive::requireLoading() const
{
    if (mode_ != Mode::Load)
        throw ArchiveError(ArchiveError::writeOnly, "Cannot read from an archive that is storing");
}

void Archive::requireStoring() const
{
    if (mode_ != Mode::Store)
        throw ArchiveError(ArchiveError::readOnly, "Cannot write to an archive that is loading");
}

void Archive::throwBadClass(const char* name) const
{
    throw ArchiveError(ArchiveError::badClass,
                       std::string("The archive holds an object of an unexpected class \"") + name + "\"");
}

void Archive::write(const void* data, size_t size)
{
    requireStoring();
    out_.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
    if (device_ && out_.size() >= kFlushAt) flush();
}

size_t Archive::read(void* data, size_t size)
{
    requireLoading();
    if (!device_) {
        const size_t n = std::min(size, static_cast<size_t>(in_.size()) - inPos_);
        std::memcpy(data, in_.constData() + inPos_, n);
        inPos_ += n;
        return n;
    }
    size_t total = 0;
    // A device may hand over fewer bytes than asked, so the loop asks again; end of data and a
    // device error both end it with a short count.
    while (total < size) {
        const qint64 n = device_->read(static_cast<char*>(data) + total,
                                       static_cast<qint64>(size - total));
        if (n <= 0) break;
        total += static_cast<size_t>(n);
    }
    return total;
}

void Archive::readExact(void* data, size_t size)
{
    const size_t n = read(data, size);
    if (n != size)
        throw ArchiveError(ArchiveError::endOfFile,
                           "Unexpected end of the archive: " + std::to_string(size) + " bytes wanted, " + std::to_string(n) + " found");
}

QByteArray Archive::readBytes(uint64_t size)
{
    requireLoading();
    const int64_t left = remaining();
    if ((left >= 0 && size > static_cast<uint64_t>(left)) || size > 0x7FFFFFF0u)
        throw ArchiveError(ArchiveError::endOfFile,
                           "Unexpected end of the archive: a length of " + std::to_string(size) + " bytes runs past the end");
    QByteArray bytes;
    uint64_t done = 0;
    while (done < size) {
        // With a known end the length has been checked and one step takes it all. Otherwise
        // 2500000 bytes arrive as 1048576, 1048576 and 402848, so memory grows only as data
        // arrives.
        const uint64_t step = left >= 0 ? size : std::min(kReadStep, size - done);
        bytes.resize(static_cast<qsizetype>(done + step));
        readExact(bytes.data() + done, static_cast<size_t>(step));
        done += step;
    }
    return bytes;
}

Archive& Archive::operator>>(bool& v)
{
    // Read as a byte first, because a bool holding a raw value such as 2 is undefined behaviour;
    // any nonzero byte counts as true.
    uint8_t b = 0;
    get(b);
    v = b != 0;
    return *this;
}

bool Archive::readBOOL()
{
    int32_t v = 0;
    get(v);
    return v != 0;
}

// The length counts UTF-16 units, so a character stored as a surrogate pair counts as two, and no
// terminator is written. 300 units give the bytes FF, FE FF, FF, 2C 01 and then 600 bytes of text.
void Archive::writeString(const QString& s)
{
    requireStoring();
    const uint64_t n = static_cast<uint64_t>(s.size());
    put(uint8_t{0xFF});
    put(uint16_t{0xFFFE});  // marks the text as UTF-16
    if (n < 0xFF) {
        put(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        put(uint8_t{0xFF});
        put(static_cast<uint16_t>(n));
    } else if (n < 0xFFFFFFFFu) {
        put(uint8_t{0xFF});
        put(uint16_t{0xFFFF});
        put(static_cast<uint32_t>(n));
    } else {
        put(uint8_t{0xFF});
        put(uint16_t{0xFFFF});
        put(uint32_t{0xFFFFFFFFu});
        put(n);
    }
    // QString holds UTF-16 in host order, which is little-endian here.
    write(s.utf16(), static_cast<size_t>(n) * 2);
}

// The largest value of the 8, 16 and 32-bit lengths announces the next wider one. After the marker
// 0xFFFE the sequence starts over from the byte, so FF, FE FF, 05 is a Unicode string of 5 units,
// while 05 alone is an 8-bit string of 5 bytes.
uint64_t Archive::readStringLength(bool& unicode)
{
    unicode = false;
    uint8_t b = 0;
    get(b);
    if (b < 0xFF) return b;
    uint16_t w = 0;
    get(w);
    if (w == 0xFFFE) {
        unicode = true;
        get(b);
        if (b < 0xFF) return b;
        get(w);
    }
    if (w < 0xFFFF) return w;
    uint32_t d = 0;
    get(d);
    if (d < 0xFFFFFFFFu) return d;
    uint64_t q = 0;
    get(q);
    return q;
}

QString Archive::readString()
{
    requireLoading();
    bool unicode = false;
    const uint64_t n = readStringLength(unicode);
    if (!unicode) return decodeCodePage(readBytes(n), codePage_);
    // Checked before doubling, so that n * 2 cannot overflow and slip past the limit in readBytes.
    if (n > 0x7FFFFFF0u / 2)
        throw ArchiveError(ArchiveError::endOfFile,
                           "Unexpected end of the archive: a string of " + std::to_string(n) + " characters runs past the end");
    const QByteArray bytes = readBytes(n * 2);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                              static_cast<qsizetype>(n));
}

// The all-ones value of a width announces the next, so 65535 itself no longer fits the short form:
// it is written as FF FF, FF FF 00 00.
void Archive::writeCount(uint64_t count)
{
    if (count < 0xFFFF) {
        put(static_cast<uint16_t>(count));
        return;
    }
    put(uint16_t{0xFFFF});
    if (count < 0xFFFFFFFFu) {
        put(static_cast<uint32_t>(count));
        return;
    }
    put(uint32_t{0xFFFFFFFFu});
    put(count);
}

uint64_t Archive::readCount()
{
    uint16_t w = 0;
    get(w);
    uint64_t count = w;
    if (w == 0xFFFF) {
        uint32_t d = 0;
        get(d);
        count = d;
        if (d == 0xFFFFFFFFu) get(count);
    }
    // Every element takes at least one byte.
    const int64_t left = remaining();
    if (left >= 0 && count > static_cast<uint64_t>(left))
        throw ArchiveError(ArchiveError::endOfFile,
                           "Unexpected end of the archive: a count of " + std::to_string(count) + " elements is more than the " + std::to_string(left) + " bytes left");
    return count;
}

// Classes must be added before loading starts: loadMap_ keeps pointers into this vector, and
// growing it may move the elements.
void Archive::addClass(const ArchiveClass& cls) { localClasses_.push_back(cls); }

// Index 5 is written as 0x8005 for a class and 0x0005 for an object. Index 0x7FFF already takes
// the long form, since the short one would read as kBigObjectTag or, with the class bit, as
// kNewClassTag.
void Archive::writeTag(uint32_t index, bool isClass)
{
    if (index < kBigObjectTag) {
        put(static_cast<uint16_t>(isClass ? (kClassTag | index) : index));
    } else {
        put(kBigObjectTag);
        put(isClass ? (kBigClassTag | index) : index);
    }
}

// Only the first use of a class writes its schema and name; later uses write its index. Classes
// are told apart by name, not by address.
void Archive::writeClass(const ArchiveClass& cls)
{
    requireStoring();
    const auto it = storeClasses_.find(cls.name);
    if (it != storeClasses_.end()) {
        writeTag(it->second, true);
        return;
    }
    const size_t len = std::strlen(cls.name);
    if (len >= kMaxClassName)
        throw ArchiveError(ArchiveError::badClass,
                           std::string("Class name too long for an archive: ") + cls.name);
    if (mapCount_ >= kMaxMapCount)
        throw ArchiveError(ArchiveError::genericException, "Too many objects in one archive");
    put(kNewClassTag);
    put(static_cast<uint16_t>(cls.schema));
    put(static_cast<uint16_t>(len));
    write(cls.name, len);
    storeClasses_.emplace(cls.name, mapCount_++);
}

// Identity is the address, so objects must stay alive until storing is done: a new object at a
// freed address would be written as a reference to the old one. For two objects of one class
// without parts, the class gets 1 and the first object 2; storing that object again writes 0x0002,
// and the second object writes 0x8001 and gets 3.
void Archive::writeObject(const ArchiveObject* object)
{
    requireStoring();
    if (!object) {
        put(kNullTag);
        return;
    }
    const auto it = storeObjects_.find(object);
    if (it != storeObjects_.end()) {
        writeTag(it->second, false);
        return;
    }
    writeClass(object->archiveClass());
    if (mapCount_ >= kMaxMapCount)
        throw ArchiveError(ArchiveError::genericException, "Too many objects in one archive");
    // Mapped before its fields, so objects it holds may refer back to it.
    storeObjects_.emplace(object, mapCount_++);
    const_cast<ArchiveObject*>(object)->Serialize(*this);
}

// Short tags are widened to the long form by moving the class bit from 15 to 31: 0x8005 becomes
// 0x80000005. Callers test newClass first, as the returned number means nothing for a new class.
uint32_t Archive::readTag(bool& newClass)
{
    uint16_t w = 0;
    get(w);
    newClass = w == kNewClassTag;
    if (w == kBigObjectTag) {
        uint32_t big = 0;
        get(big);
        return big;
    }
    return (static_cast<uint32_t>(w & kClassTag) << 16) | (w & ~kClassTag);
}

const ArchiveClass& Archive::loadNewClass(const ArchiveClass* required)
{
    uint16_t schema = 0, len = 0;
    get(schema);
    get(len);
    if (len >= kMaxClassName)
        throw ArchiveError(ArchiveError::badClass,
                           "The archive holds a class name of " + std::to_string(len) + " bytes");
    char name[kMaxClassName]{};
    readExact(name, len);
    const std::string_view className(name, len);
    const ArchiveClass* cls = nullptr;
    // The scan runs to the end, so of several local classes with one name the last added wins.
    for (const ArchiveClass& local : localClasses_)
        if (className == local.name) cls = &local;
    if (!cls) cls = findArchiveClass(className);
    if (!cls)
        throw ArchiveError(ArchiveError::badClass,
                           "The archive holds an unknown class \"" + std::string(className) + "\"");
    if (required && std::strcmp(required->name, cls->name) != 0) throwBadClass(cls->name);
    // A versionable class accepts whatever schema was stored and can adapt through objectSchema();
    // any other needs an exact match of the low 16 bits.
    if (!(cls->schema & ArchiveClass::versionableSchema) && schema != (cls->schema & 0xFFFF))
        throw ArchiveError(ArchiveError::badSchema,
                           "The archive holds class \"" + std::string(className) + "\" in schema " + std::to_string(schema) + ", expected " + std::to_string(cls->schema & 0xFFFF));
    if (mapCount_ >= kMaxMapCount)
        throw ArchiveError(ArchiveError::badIndex, "Too many objects in one archive");
    // Takes the next number at the point where writeClass took it; one entry more or less here
    // would shift the later references.
    loadMap_.push_back(Loaded{cls, nullptr, schema});
    ++mapCount_;
    objectSchema_ = schema;
    return *cls;
}

const ArchiveClass& Archive::readClass(const ArchiveClass* required)
{
    requireLoading();
    bool newClass = false;
    const uint32_t tag = readTag(newClass);
    if (newClass) return loadNewClass(required);
    if (!(tag & kBigClassTag))
        throw ArchiveError(ArchiveError::badIndex,
                           "The archive holds an object reference " + hexTag(tag) + " where a class was expected");
    const uint32_t index = tag & ~kBigClassTag;
    // Class slots have cls but no object, object slots have both, and slot 0 has neither, so this
    // rejects the null slot, object indexes and numbers not reached yet.
    if (index == 0 || index >= loadMap_.size() || !loadMap_[index].cls || loadMap_[index].object)
        throw ArchiveError(ArchiveError::badIndex,
                           "The archive holds a reference " + hexTag(tag) + " to no class");
    const ArchiveClass* cls = loadMap_[index].cls;
    if (required && std::strcmp(required->name, cls->name) != 0) throwBadClass(cls->name);
    return *cls;
}

// Takes one of three paths: a new class record and then the object, a known class and then the
// object, or a reference that creates nothing. required is compared by exact name, so an object of
// a derived class is refused too.
std::shared_ptr<ArchiveObject> Archive::readObject(const ArchiveClass* required)
{
    requireLoading();
    bool newClass = false;
    const uint32_t tag = readTag(newClass);
    const ArchiveClass* cls = nullptr;
    if (newClass) {
        cls = &loadNewClass(required);
    } else if (tag & kBigClassTag) {
        const uint32_t index = tag & ~kBigClassTag;
        if (index == 0 || index >= loadMap_.size() || !loadMap_[index].cls || loadMap_[index].object)
            throw ArchiveError(ArchiveError::badIndex,
                               "The archive holds a reference " + hexTag(tag) + " to no class");
        cls = loadMap_[index].cls;
        if (required && std::strcmp(required->name, cls->name) != 0) throwBadClass(cls->name);
        // The schema is stored only in the first record of a class, so later objects take it from
        // the class slot.
        objectSchema_ = loadMap_[index].schema;
    } else {
        // A reference to an object read before (0 is the null object).
        if (tag == 0) return nullptr;
        if (tag >= loadMap_.size() || !loadMap_[tag].object)
            throw ArchiveError(ArchiveError::badIndex,
                               "The archive holds a reference " + hexTag(tag) + " to no object");
        const Loaded& loaded = loadMap_[tag];
        if (required && std::strcmp(required->name, loaded.object->archiveClass().name) != 0)
            throwBadClass(loaded.object->archiveClass().name);
        // A back-reference into an object still being read shares no ownership:
        // owning it would make the owner and its part a cycle that is never freed.
        if (loaded.reading) return std::shared_ptr<ArchiveObject>(std::shared_ptr<ArchiveObject>(), loaded.object.get());
        return loaded.object;
    }
    if (!cls->create)
        throw ArchiveError(ArchiveError::badClass,
                           std::string("Objects of class \"") + cls->name + "\" cannot be read from an archive");
    std::shared_ptr<ArchiveObject> object = cls->create();
    if (!object)
        throw ArchiveError(ArchiveError::genericException,
                           std::string("Cannot create an object of class \"") + cls->name + "\"");
    if (mapCount_ >= kMaxMapCount)
        throw ArchiveError(ArchiveError::badIndex, "Too many objects in one archive");
    if (objectDepth_ >= kMaxObjectDepth)
        throw ArchiveError(ArchiveError::genericException, "Objects in the archive are nested more than " +
                                                               std::to_string(kMaxObjectDepth) + " levels deep");
    // Kept as an index, not a reference, because Serialize may read further objects and make
    // loadMap_ reallocate. The slot is filled before Serialize, matching writeObject, so the
    // numbers agree and parts can find their owner.
    const size_t index = loadMap_.size();
    loadMap_.push_back(Loaded{cls, object, objectSchema_, true});
    ++mapCount_;
    const uint32_t schema = objectSchema_;
    // Undoes the depth count on every exit, including an exception from Serialize.
    struct Level {
        int& depth;
        explicit Level(int& d) : depth(++d) {}
        ~Level() { --depth; }
    } level(objectDepth_);
    object->Serialize(*this);
    loadMap_[index].reading = false;
    objectSchema_ = schema;
    return object;
}

}  // namespace kv::storage
