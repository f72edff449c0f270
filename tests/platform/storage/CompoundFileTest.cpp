/*
 * Checks compound files end to end: trees built in memory, written with commit() or toBytes(), and
 * opened again from a path or from bytes. fill() and expectFilled() are a pair, the second
 * verifying the tree the first builds, so a change to one needs the other. Input that the library
 * wouldn't write is made by hand: chainedDirectory() builds very deep directories and
 * loopingTableList() damages a good image. Failures are expected as StorageError with a particular
 * result code, and a commit that fails must leave the earlier file as it was.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <glib.h>
#include <cstring>

#include "platform/files/AtomicFile.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageError.h"
#include "tests/support/TestSupport.h"

using namespace kv::storage;
using kv::files::ScopedWriteFault;

namespace {

// Set on the root by fill() and compared by expectFilled(), which shows that the class id survives
// the trip through the file.
constexpr CLSID kClass = kv::com::guid("{D880E066-9EDD-452B-9BEC-7EC9EC28A86B}");

// The i / 251 term keeps sectors from looking alike. 7 * i alone repeats every 256 bytes, so all
// 512-byte sectors would be equal; with it, byte 0 is 0 while byte 512 is (3584 + 2) & 0xFF = 2.
// Swapped or repeated sectors therefore change the data.
QByteArray pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return b;
}

QString scratch(const char* name)
{
    return QString::fromStdString(kv::test::scratchDir()) + "/" + name;
}

// A document-like tree: a big stream, a small one, an empty one and a sub-storage.
void fill(CompoundFile& file)
{
    file.root().setClassId(kClass);
    // Streams below 4096 bytes are kept in the format's small-sector area and larger ones in
    // ordinary sectors. 18890 bytes spans many sectors and ends inside one; the five bytes of
    // Small take the other path.
    file.root().createStream("Contents").setData(pattern(18890));
    CompoundStorage& sub = file.root().createStorage("Storage1");
    sub.createStream("Small").write("hello", 5);
    sub.createStream("Empty");
    // One byte over the 4096 limit, so this is close to the smallest stream stored in ordinary
    // sectors, here two levels down.
    sub.createStorage("Nested").createStream("Deep").setData(pattern(4097));
}

void expectFilled(const CompoundFile& file)
{
    EXPECT_EQ(file.root().classId(), kClass);
    const auto top = file.root().elements();
    // A failed ASSERT leaves only this helper, so the indexing below is protected but the calling
    // test carries on.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "Contents");
    EXPECT_FALSE(top[0].isStorage);
    EXPECT_EQ(top[0].size, 18890u);
    EXPECT_TRUE(top[1].isStorage);
    // The spelling differs from the one used in fill() on purpose: lookup without case must also
    // work on a tree that was loaded.
    EXPECT_EQ(file.root().openStream("contents").data(), pattern(18890));
    const CompoundStorage& sub = file.root().openStorage("STORAGE1");
    EXPECT_EQ(sub.openStream("Small").data(), QByteArray("hello"));
    EXPECT_EQ(sub.openStream("Empty").size(), 0u);
    EXPECT_EQ(sub.openStorage("Nested").openStream("Deep").data(), pattern(4097));
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A program that doesn't start or takes over 30 seconds gives an empty string, so the callers'
    // searches in the output fail. The QProcess destructor kills one that is still running.
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// A compound file (4096-byte sectors) whose root holds `streams` empty
// streams linked as one chain of right siblings, or, with `storages`, as
// storages each holding the next: the directory runs `streams` links deep.
QByteArray chainedDirectory(uint32_t streams, bool storages)
{
    constexpr uint32_t kSector = 4096, kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;
    const uint32_t entries = streams + 1;
    // A directory entry takes 128 bytes, 32 to a sector, rounded up. 1000 streams and the root
    // make 1001 entries and need 32 sectors.
    const uint32_t dirSectors = (entries * 128 + kSector - 1) / kSector;
    // A table sector holds 1024 four-byte entries, and the table has to describe its own sectors
    // too, so its size is found by growing it. For 100000 streams there are 3126 directory
    // sectors: three table sectors cover 3072, too few, and four cover 4096.
    uint32_t fatSectors = 1;
    while (fatSectors + dirSectors > fatSectors * (kSector / 4)) ++fatSectors;
    auto put32 = [](QByteArray& b, int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    auto put16 = [](QByteArray& b, int at, uint16_t v) {
        b[at] = static_cast<char>(v);
        b[at + 1] = static_cast<char>(v >> 8);
    };
    QByteArray header(kSector, '\0');
    header.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    put16(header, 24, 0x3E);
    put16(header, 26, 4);
    put16(header, 28, 0xFFFE);
    // Sector sizes are given as powers of two: 12 stands for the 4096 bytes of kSector and must
    // change with it, and the 6 below for small sectors of 64.
    put16(header, 30, 12);
    put16(header, 32, 6);
    // The table fills sectors 0 to fatSectors - 1 and the directory follows, so fatSectors appears
    // twice: as the size of the table and as the first directory sector. The two kEnd and 0 pairs
    // state that there is no small-sector table and no chained list of table sectors.
    const uint32_t fields[] = {dirSectors, fatSectors, fatSectors, 0, 0x1000, kEnd, 0, kEnd, 0};
    for (int i = 0; i < 9; ++i) put32(header, 40 + 4 * i, fields[i]);
    // The header has room for 109 table sectors. No chained list is built, so the image is valid
    // only while fatSectors stays within that.
    for (uint32_t i = 0; i < 109; ++i) put32(header, int(76 + 4 * i), i < fatSectors ? i : kFree);
    // Filling with ff makes every entry equal kFree, so only the sectors in use need to be set.
    QByteArray fat(int(fatSectors * kSector), '\xFF');
    for (uint32_t i = 0; i < fatSectors; ++i) put32(fat, int(4 * i), kFatSector);
    // Links the directory sectors in file order. With one table sector and 32 directory sectors,
    // entry 1 points to 2 and so on, and entry 32 holds kEnd.
    for (uint32_t i = 0; i < dirSectors; ++i)
        put32(fat, int(4 * (fatSectors + i)), i + 1 < dirSectors ? fatSectors + i + 1 : kEnd);
    QByteArray dir(int(dirSectors * kSector), '\0');
    for (uint32_t e = 0; e < entries; ++e) {
        const int at = int(e * 128);
        // The format orders siblings by name length first and then by character, so s1, s2 ... s9,
        // s10 is ascending and a chain of right links alone is a correctly ordered, if unbalanced,
        // tree.
        const QString name = e == 0 ? QStringLiteral("Root Entry") : QStringLiteral("s%1").arg(e);
        for (int i = 0; i < name.size(); ++i) put16(dir, at + 2 * i, name[i].unicode());
        // The length is in bytes and includes the two-byte terminator: "s1" gives 6.
        put16(dir, at + 64, uint16_t(2 * name.size() + 2));
        dir[at + 66] = char(e == 0 ? 5 : storages ? 1
                                                  : 2);
        dir[at + 67] = 1;
        const uint32_t next = e < streams ? e + 1 : kFree;
        // The root reaches its first element through the child link at 76, and so does each
        // storage in the nested form. Streams use the right-sibling link at 72 instead. With three
        // streams: root to 1 by child, 1 to 2 and 2 to 3 by sibling, and 3 ends with kFree.
        const bool down = e == 0 || storages;
        put32(dir, at + 68, kFree);
        put32(dir, at + 72, down ? kFree : next);
        put32(dir, at + 76, down ? next : kFree);
        // No first sector, and the size after it stays zero from the fill, which together make an
        // empty stream.
        put32(dir, at + 116, kEnd);
    }
    return header + fat + dir;
}

}  // namespace

TEST(CompoundFileTest, DirectoriesLinkedTooDeepAreRefused)
{
    // Moderate depth is read, as are thousands of elements in one storage
    // (which the library's writer links as one chain).
    EXPECT_EQ(CompoundFile::fromBytes(chainedDirectory(1000, false)).root().elements().size(), 1000u);
    // One element, because each of the 100 storages lies inside the one before it.
    EXPECT_EQ(CompoundFile::fromBytes(chainedDirectory(100, true)).root().elements().size(), 1u);
    CompoundFile many = CompoundFile::createInMemory();
    for (int i = 0; i < 6000; ++i) many.root().createStream("s" + std::to_string(i));
    EXPECT_EQ(CompoundFile::fromBytes(many.toBytes()).root().elements().size(), 6000u);
    // Tens of thousands of links deep would end the program in the library.
    for (bool storages : {false, true}) {
        SCOPED_TRACE(storages);
        try {
            // Far beyond the limit of 16384 in either shape, so both sibling and child links must
            // be counted. The refusal has to come before the library follows the links.
            CompoundFile::fromBytes(chainedDirectory(100000, storages));
            ADD_FAILURE() << "read";
        } catch (const StorageError& e) {
            EXPECT_EQ(e.result(), STG_E_DOCFILECORRUPT);
            EXPECT_NE(e.text().find("nested more than 16384 levels"), std::string::npos) << e.text();
        }
    }
}

TEST(CompoundFileTest, WrittenFileIsReadByOtherToolsAndReadsBack)
{
    const QString path = scratch("doc.stg");
    CompoundFile file = CompoundFile::create(path);
    fill(file);
    EXPECT_FALSE(QFile::exists(path));  // nothing before commit
    file.commit();
    ASSERT_TRUE(CompoundFile::isCompoundFile(path));

    // This check is dropped quietly where the tool is absent, whereas a missing gsf below fails
    // the test: it is the independent reader that proves the tree is there.
    if (!QStandardPaths::findExecutable("file").isEmpty()) {
        EXPECT_TRUE(run("file", {path}).contains("Composite Document File V2"));
    }
    if (!QStandardPaths::findExecutable("gsf").isEmpty()) {
        const QString listing = run("gsf", {"list", path});
        for (const char* name : {"Contents", "Storage1", "Small", "Empty", "Nested", "Deep"})
            EXPECT_TRUE(listing.contains(name)) << name << " missing from:\n"
                                                << listing.toStdString();
    } else {
        ADD_FAILURE() << "the gsf tool (libgsf-bin) is not installed";
    }

    const CompoundFile back = CompoundFile::open(path);
    expectFilled(back);
    // open() without a mode gives a read-only file.
    EXPECT_TRUE(back.readOnly());
    try {
        // The file is const and still hands out a stream that compiles with write(), so the
        // protection is a run-time one and needs this check.
        back.root().openStream("Contents").write("x", 1);
        FAIL() << "a read-only stream took a write";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.result(), STG_E_ACCESSDENIED);
    }
}

TEST(CompoundFileTest, ReadWriteOpenCommitsChangesAndBytesRoundTrip)
{
    const QString path = scratch("rw.stg");
    CompoundFile file = CompoundFile::create(path);
    fill(file);
    file.commit();

    CompoundFile rw = CompoundFile::open(path, CompoundFile::Mode::ReadWrite);
    // Takes the nested storage and all its streams along, and finds it under a different case.
    rw.root().destroyElement("storage1");
    // The replacement must start empty: if old content stayed, the size read back would be 18890
    // rather than 11.
    CompoundStream& contents = rw.root().createStream("CONTENTS");  // replaces
    contents.write("abc", 3);
    contents.seek(10);
    contents.write("z", 1);  // past the end: the gap is zeros
    rw.commit();

    const CompoundFile back = CompoundFile::open(path);
    ASSERT_EQ(back.root().elements().size(), 1u);
    // Bytes 0 to 2 are written, 3 to 9 are the gap and z is at 10, so 11 in all. The explicit size
    // is needed because a QByteArray made from a plain literal stops at the first zero.
    EXPECT_EQ(back.root().openStream("Contents").data(), QByteArray("abc\0\0\0\0\0\0\0z", 11));

    // This file has no path, so the bytes are the only way the tree gets out.
    CompoundFile mem = CompoundFile::createInMemory();
    fill(mem);
    const CompoundFile again = CompoundFile::fromBytes(mem.toBytes());
    expectFilled(again);
}

TEST(CompoundFileTest, AFailedCommitKeepsTheOldFileAndNamesTheReason)
{
    const QString path = scratch("keep.stg");
    CompoundFile file = CompoundFile::create(path);
    fill(file);
    file.commit();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // Alters the tree in memory only, so the file on disk must remain equal to the bytes just
    // saved in before.
    file.root().createStream("Added").setData(pattern(9000));
    for (auto at : {ScopedWriteFault::At::Write, ScopedWriteFault::At::Sync}) {
        // The fault lasts for one pass of the loop, so the second kind doesn't overlap the first
        // and the last commit runs without any.
        ScopedWriteFault fault(at, 2048);
        try {
            file.commit();
            ADD_FAILURE() << "a failed write was reported as written";
        } catch (const StorageError& e) {
            // Each point of failure has its own system error and result: a write that finds no
            // space gives ENOSPC and STG_E_MEDIUMFULL, a failing sync gives EIO and
            // STG_E_WRITEFAULT. The text must carry both the path and the system's wording, since
            // the code alone doesn't tell the user which file or why.
            const bool full = at == ScopedWriteFault::At::Write;
            const int error = full ? ENOSPC : EIO;
            EXPECT_EQ(e.result(), full ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT);
            EXPECT_NE(e.text().find(path.toStdString()), std::string::npos) << e.text();
            EXPECT_NE(e.text().find(qt_error_string(error).toStdString()), std::string::npos) << e.text();
        }
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    // With room again the same tree is written.
    file.commit();
    // The failed commits must not have dropped the new stream from the tree in memory; nothing
    // adds it again before this commit.
    EXPECT_EQ(CompoundFile::open(path).root().openStream("Added").data(), pattern(9000));
}

namespace {

// The header claims nearly 2^32 allocation-table sectors, listed in a chain whose
// first sector names itself as the next: a reader that trusts the counts never stops.
QByteArray loopingTableList(QByteArray image)
{
    // Copies the value in the host's byte order, which equals the format's only on a little-endian
    // host. The image was passed by value, so the caller's bytes stay intact.
    auto putU32 = [&](qsizetype at, uint32_t v) { std::memcpy(image.data() + at, &v, 4); };
    putU32(44, 0xFFFFFFF0u);  // allocation-table sectors
    putU32(68, 0);            // first sector of the chained list
    putU32(72, 0xFFFFFFF0u);  // sectors in that list
    // Sector 0 starts after the 512-byte header, and its last four-byte slot is at 508, so this
    // writes offsets 1020 to 1023. The image must hold at least 1024 bytes.
    putU32(512 + 508, 0);     // its last entry: the next list sector is itself
    return image;
}

}  // namespace

TEST(CompoundFileTest, BrokenInputGivesTheStorageErrors)
{
    CompoundFile good = CompoundFile::createInMemory();
    fill(good);
    const QByteArray image = good.toBytes();
    // Makes sure the cuts and the overwritten offsets in the cases below fall inside the image.
    ASSERT_GT(image.size(), 4096);

    struct Case {
        const char* what;
        QByteArray bytes;
        HRESULT expected;
    };
    // The signature decides which error is due: input without it isn't a compound file at all and
    // gives STG_E_INVALIDHEADER, while input that has it but is cut or inconsistent gives
    // STG_E_DOCFILECORRUPT.
    const Case cases[] = {
        {"text", "just some text, not a compound file", STG_E_INVALIDHEADER},
        {"empty", QByteArray(), STG_E_INVALIDHEADER},
        {"signature only", image.left(8), STG_E_DOCFILECORRUPT},
        {"header only", image.left(512), STG_E_DOCFILECORRUPT},
        {"cut at half", image.left(image.size() / 2), STG_E_DOCFILECORRUPT},
        {"last sector missing", image.left(image.size() - 512), STG_E_DOCFILECORRUPT},
        {"table list looping with huge counts", loopingTableList(image), STG_E_DOCFILECORRUPT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = scratch("broken.stg");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        try {
            // The same bytes go through the path and the in-memory entry, which must agree on the
            // result.
            CompoundFile::open(path);
            ADD_FAILURE() << "opened";
        } catch (const StorageError& e) {
            EXPECT_EQ(e.result(), c.expected) << e.what();
        }
        try {
            CompoundFile::fromBytes(c.bytes);
            ADD_FAILURE() << "opened from bytes";
        } catch (const StorageError& e) {
            EXPECT_EQ(e.result(), c.expected) << e.what();
        }
    }
    try {
        CompoundFile::open(scratch("no-such-file.stg"));
        ADD_FAILURE() << "opened a missing file";
    } catch (const StorageError& e) {
        EXPECT_EQ(e.result(), STG_E_FILENOTFOUND);
    }
}

TEST(CompoundFileTest, NamesAreCheckedAndFoundWithoutCase)
{
    CompoundFile file = CompoundFile::createInMemory();
    // Covers the empty name, the four characters the format forbids, and a name of 34 characters
    // where an entry has room for 31 and a terminator.
    for (const char* bad : {"", "a/b", "a\\b", "x:y", "bang!", "0123456789012345678901234567890123"}) {
        try {
            file.root().createStream(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const StorageError& e) {
            EXPECT_EQ(e.result(), STG_E_INVALIDNAME);
        }
    }
    file.root().createStorage("Data");
    // The find calls answer a missing element, or one of the other kind, with null; openStream()
    // throws, as the end of this test shows.
    EXPECT_NE(file.root().findStorage("DATA"), nullptr);
    EXPECT_EQ(file.root().findStream("data"), nullptr);  // a storage, not a stream
    file.root().renameElement("data", "Other");
    EXPECT_EQ(file.root().elements().at(0).name, "Other");
    // Names beyond ASCII are found without case as well, also by the plain name
    // Unicode folds them to (a Kelvin sign is a k), after every kind of change.
    CompoundStorage& root = file.root();
    root.createStream("\xC3\x96l\xC3\xA7\xC3\xBC");  // Ölçü
    // The literal is split because a hex escape takes as many hex digits as follow it: without the
    // break, the e of "ey" would be read as part of \xAA.
    root.createStream("\xE2\x84\xAA"
                      "ey");  // Kelvin sign, "ey"
    EXPECT_NE(root.findStream("\xC3\xB6L\xC3\x87\xC3\x9C"), nullptr);  // öLÇÜ
    EXPECT_NE(root.findStream("KEY"), nullptr);
    root.createStream("key");  // takes the place of the Kelvin one
    root.destroyElement("OTHER");
    const auto left = root.elements();
    // Two remain: the first stream and key. The Kelvin one was replaced and the renamed storage
    // destroyed, so any lookup table kept by folded name has to follow both changes.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1].name, "key");
    // Compares addresses: both calls must lead to the one stream in the tree, not to copies.
    EXPECT_EQ(&root.openStream("Key"), root.findStream("KEY"));
    // Lookup ignores case, but the name reported is the spelling given at creation.
    EXPECT_EQ(root.openStream("\xC3\x96L\xC3\x87\xC3\x9C").name(), left[0].name);
    EXPECT_EQ(root.findStorage("other"), nullptr);
    try {
        file.root().openStream("Missing");
        ADD_FAILURE();
    } catch (const StorageError& e) {
        EXPECT_EQ(e.result(), STG_E_FILENOTFOUND);
    }
}

TEST(CompoundFileTest, TheStorageLibrarysMessagesStayOffStderr)
{
    // Once the library is in use, nothing it logs, in any of its domains, reaches stderr.
    (void)CompoundFile::createInMemory().toBytes();
    // Capturing starts after the library's first use, so only the messages sent below are judged.
    testing::internal::CaptureStderr();
    // A handler set with g_log_set_handler covers one exact domain, so silence for libgsf says
    // nothing about libgsf:zip and each has to be tried.
    for (const char* domain : {"libgsf", "libgsf:msole", "libgsf:zip", "libgsf:tar", "libgsf:open_pkg"}) {
        // Logging directly under the library's domain names avoids the need for damaged files that
        // would provoke each message.
        g_log(domain, G_LOG_LEVEL_WARNING, "a damaged block in %s", domain);
        g_log(domain, G_LOG_LEVEL_CRITICAL, "an assertion in %s", domain);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
