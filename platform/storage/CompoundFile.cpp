/*
 * Moves a compound file between its byte image and a tree of CompoundStorage objects, with libgsf
 * doing the format work. Opening goes through parseImage(), which checks the image, lets the
 * library open it and has readTree() copy every element into memory, so neither the file nor the
 * library is needed afterwards. Saving runs the other way: toBytes() has writeTree() feed the tree
 * to a library writer over a memory sink, and commit() puts the finished image on disk. The root
 * storage's read-only flag decides whether commit() is allowed.
 */
#include "platform/storage/CompoundFile.h"

#include <QFile>
#include <QLoggingCategory>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <cstring>
#include <mutex>

#include "platform/files/AtomicFile.h"
#include "platform/storage/CompoundDirectory.h"
#include "platform/storage/StorageError.h"

namespace kv::storage {

namespace {

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr int kHeaderSize = 512;
// The root is depth 0, so 128 levels of storages below it are accepted and the next one is
// refused.
constexpr int kMaxDepth = 128;  // a directory deeper than this is taken as damaged
constexpr gsf_off_t kReadChunk = 1 << 16;

// The QtWarningMsg threshold leaves debug output off by default, so the library's messages show
// only when logging rules enable this category.
Q_LOGGING_CATEGORY(lcGsf, "kestrava.storage.gsf", QtWarningMsg)

void ensureGsf()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // The library warns and asserts about damaged input (blocks past the end of a
        // cut-short file, bad names) before it fails; the failure itself is reported
        // as a StorageError, so its messages go to a debug category, not to stderr.
        // Every log domain the library has: its own parts log under their names.
        for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:zip", "libgsf:tar", "libgsf:open_pkg"})
            g_log_set_handler(
                domain,
                static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING |
                                            G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                            G_LOG_LEVEL_DEBUG),
                [](const gchar* domain, GLogLevelFlags, const gchar* text, gpointer) {
                    qCDebug(lcGsf, "%s: %s", domain, text);
                },
                nullptr);
    });
}

// Drops one GObject reference, so a GPtr must be given a reference that its holder owns.
struct Unref {
    void operator()(gpointer p) const
    {
        if (p) g_object_unref(p);
    }
};
template <class T>
using GPtr = std::unique_ptr<T, Unref>;

// Takes ownership of the error: the message is copied before the GError is freed, so the caller
// must not use `err` again. A null error gives "unknown error".
std::string gErrorText(GError* err)
{
    std::string text = err && err->message ? err->message : "unknown error";
    if (err) g_error_free(err);
    return text;
}

// The first three fields are stored little-endian and the last eight bytes as they stand: Data1
// 0x11223344 becomes 44 33 22 11. Shifting makes this independent of the host's byte order.
// guidFromBytes() is the exact inverse, and the two must change together.
void guidToBytes(const CLSID& id, guint8 out[16])
{
    for (int i = 0; i < 4; ++i) out[i] = static_cast<guint8>(id.Data1 >> (8 * i));
    out[4] = static_cast<guint8>(id.Data2);
    out[5] = static_cast<guint8>(id.Data2 >> 8);
    out[6] = static_cast<guint8>(id.Data3);
    out[7] = static_cast<guint8>(id.Data3 >> 8);
    std::memcpy(out + 8, id.Data4.data(), 8);
}

CLSID guidFromBytes(const guint8 b[16])
{
    CLSID id;
    id.Data1 = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    id.Data2 = static_cast<uint16_t>(b[4] | (b[5] << 8));
    id.Data3 = static_cast<uint16_t>(b[6] | (b[7] << 8));
    std::memcpy(id.Data4.data(), b + 8, 8);
    return id;
}

[[noreturn]] void corrupt(const std::string& what)
{
    throw StorageError(STG_E_DOCFILECORRUPT, "The compound file is damaged: " + what);
}

// Copies the children of `in` to `into`, calling itself for nested storages. `into` must still be
// writable, since elements are added through its create methods; a name that occurs twice in one
// storage therefore leaves only the later element.
void readTree(GsfInfile* in, CompoundStorage& into, int depth, gsf_off_t fileSize)
{
    if (depth > kMaxDepth) corrupt("storages nested too deeply");
    guint8 clsid[16];
    if (GSF_IS_INFILE_MSOLE(in) && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(in), clsid))
        into.setClassId(guidFromBytes(clsid));
    const int count = gsf_infile_num_children(in);
    for (int i = 0; i < count; ++i) {
        const char* rawName = gsf_infile_name_by_index(in, i);
        GPtr<GsfInput> child(gsf_infile_child_by_index(in, i));
        if (!child) corrupt("an element cannot be opened");
        const std::string name = rawName ? rawName : "";
        if (!CompoundStorage::validName(name)) corrupt("an element has an invalid name");
        // A count of zero still means a storage, so empty storages survive; a negative count marks
        // a stream.
        if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
            readTree(GSF_INFILE(child.get()), into.createStorage(name), depth + 1, fileSize);
            continue;
        }
        // Checked before the buffer is allocated, so a damaged size field cannot ask for more
        // memory than the file's own length.
        const gsf_off_t size = gsf_input_size(child.get());
        // A stream cannot hold more than the file does.
        if (size < 0 || size > fileSize) corrupt("stream \"" + name + "\" claims more than the file");
        QByteArray data(static_cast<qsizetype>(size), Qt::Uninitialized);
        gsf_off_t done = 0;
        // Reads in steps of at most 64 KiB: a stream of 150000 bytes takes 65536, 65536 and then
        // 18928. An empty stream skips the loop and is still created below.
        while (done < size) {
            const gsf_off_t step = std::min(kReadChunk, size - done);
            if (!gsf_input_read(child.get(), static_cast<size_t>(step),
                                reinterpret_cast<guint8*>(data.data()) + done))
                corrupt("stream \"" + name + "\" cannot be read (the file is cut short)");
            done += step;
        }
        into.createStream(name).setData(data);
    }
}

// Writes the elements in the order the storage lists them, finishing each child before the next
// one starts. Any failure throws, and the GPtr holders release the open writers on the way out.
void writeTree(GsfOutfile* out, const CompoundStorage& storage)
{
    for (const StorageEntry& e : storage.elements()) {
        if (e.isStorage) {
            const CompoundStorage& sub = storage.openStorage(e.name);
            GPtr<GsfOutput> child(gsf_outfile_new_child(out, e.name.c_str(), TRUE));
            if (!child) throw StorageError(STG_E_WRITEFAULT, "Cannot add storage \"" + e.name + "\"");
            guint8 clsid[16];
            guidToBytes(sub.classId(), clsid);
            gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child.get()), clsid);
            writeTree(GSF_OUTFILE(child.get()), sub);
            // A storage is closed only after its whole subtree has been written into it.
            if (!gsf_output_close(child.get()))
                throw StorageError(STG_E_WRITEFAULT, "Cannot write storage \"" + e.name + "\"");
        } else {
            const CompoundStream& stream = storage.openStream(e.name);
            GPtr<GsfOutput> child(gsf_outfile_new_child(out, e.name.c_str(), FALSE));
            if (!child) throw StorageError(STG_E_WRITEFAULT, "Cannot add stream \"" + e.name + "\"");
            const QByteArray& data = stream.data();
            // An empty stream skips the write but is still closed, so it appears in the file with
            // size 0.
            if ((!data.isEmpty() && !gsf_output_write(child.get(), static_cast<size_t>(data.size()),
                                                      reinterpret_cast<const guint8*>(data.constData()))) ||
                !gsf_output_close(child.get()))
                throw StorageError(STG_E_WRITEFAULT, "Cannot write stream \"" + e.name + "\"");
        }
    }
}

// The order of the checks decides the error: bytes without the signature are "not a compound
// file", while 100 bytes that begin with it are a damaged one.
std::unique_ptr<CompoundStorage> parseImage(const QByteArray& bytes, bool readOnly)
{
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kSignature, 8) != 0)
        throw StorageError(STG_E_INVALIDHEADER, "Not a compound file");
    if (bytes.size() < kHeaderSize) corrupt("the header is cut short");
    // Has to come before the library opens the image, because opening is what walks the directory.
    checkCompoundDirectoryDepth(bytes);
    ensureGsf();
    // FALSE leaves the bytes owned by the caller, so `bytes` must outlive `input` and `ole`. Both
    // are gone on return, and the tree holds its own copies.
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()),
                                              bytes.size(), FALSE));
    GError* err = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &err));
    if (!ole) corrupt(gErrorText(err));
    if (err) g_error_free(err);
    // Created writable even for a read-only open, because readTree() fills it through methods that
    // refuse a read-only storage; the flag is set once the tree is complete.
    auto root = std::make_unique<CompoundStorage>("Root Entry", false);
    readTree(ole.get(), *root, 0, bytes.size());
    if (readOnly) root->makeReadOnly();
    return root;
}

}  // namespace

CompoundFile::CompoundFile(QString path, std::unique_ptr<CompoundStorage> root)
    : path_(std::move(path)), root_(std::move(root))
{
}

// Does not touch the disk, so a bad path shows up only at commit(). An empty path is accepted here
// and refused there.
CompoundFile CompoundFile::create(const QString& path)
{
    return CompoundFile(path, std::make_unique<CompoundStorage>("Root Entry", false));
}

CompoundFile CompoundFile::createInMemory() { return create(QString()); }

CompoundFile CompoundFile::open(const QString& path, Mode mode)
{
    QFile f(path);
    // Tested apart from opening so that a missing file and an unreadable one give different
    // errors.
    if (!f.exists())
        throw StorageError(STG_E_FILENOTFOUND, "No such file: " + path.toStdString());
    if (!f.open(QIODevice::ReadOnly))
        throw StorageError(STG_E_ACCESSDENIED, "Cannot read " + path.toStdString());
    const QByteArray bytes = f.readAll();
    // The file is closed on return; later changes to it on disk do not reach this tree.
    return CompoundFile(path, parseImage(bytes, mode == Mode::ReadOnly));
}

CompoundFile CompoundFile::fromBytes(const QByteArray& bytes, Mode mode)
{
    return CompoundFile(QString(), parseImage(bytes, mode == Mode::ReadOnly));
}

// Looks at the first 8 bytes only, so true does not promise that open() will succeed. A file that
// cannot be opened or is shorter gives false.
bool CompoundFile::isCompoundFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(8);
    return head.size() == 8 && std::memcmp(head.constData(), kSignature, 8) == 0;
}

QByteArray CompoundFile::toBytes() const
{
    ensureGsf();
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    {
        // The writer lives in this inner scope so that it is closed and released before the sink's
        // bytes are taken; closing it completes the image.
        GPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
        if (!ole) throw StorageError(STG_E_WRITEFAULT, "Cannot start a compound file");
        guint8 clsid[16];
        guidToBytes(root_->classId(), clsid);
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), clsid);
        writeTree(ole.get(), *root_);
        if (!gsf_output_close(GSF_OUTPUT(ole.get())))
            throw StorageError(STG_E_WRITEFAULT, "Cannot finish the compound file");
    }
    const gsf_off_t size = gsf_output_size(sink.get());
    const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()));
    if (size <= 0 || !bytes) throw StorageError(STG_E_WRITEFAULT, "The compound file came out empty");
    // A deep copy, needed because `bytes` points into the sink, which is freed on return.
    return QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
}

void CompoundFile::commit()
{
    if (readOnly()) throw StorageError(STG_E_ACCESSDENIED, "The compound file is open read-only");
    if (path_.isEmpty()) throw StorageError(STG_E_INVALIDPOINTER, "The compound file has no path");
    // The image is built in full before the output file is opened, so a failure in toBytes()
    // leaves the disk untouched.
    const QByteArray bytes = toBytes();
    // Written beside, renamed over the target only when complete.
    kv::files::AtomicFile f(path_);
    // Stops at the first step that fails, and the error code and text are then taken from `f`.
    if (!f.open() || !f.write(bytes) || !f.commit())
        throw StorageError(storageErrorFor(f.error()),
                           "Cannot write " + path_.toStdString() + ": " + f.errorString().toStdString());
}

// Since commit() does the work, a tree opened read-only cannot be saved under another path either.
void CompoundFile::commitTo(const QString& path)
{
    const QString previous = path_;
    path_ = path;
    try {
        commit();
    } catch (...) {
        // Puts the old path back, so that a later commit() still goes to the file it belonged to
        // before the failed save.
        path_ = previous;
        throw;
    }
}

}  // namespace kv::storage
