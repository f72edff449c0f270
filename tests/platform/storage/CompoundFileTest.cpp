#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "platform/files/AtomicFile.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/StorageError.h"
#include "tests/support/TestSupport.h"

using namespace kv::storage;
using kv::files::ScopedWriteFault;

namespace {

constexpr CLSID kClass = kv::com::guid("{D880E066-9EDD-452B-9BEC-7EC9EC28A86B}");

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
    file.root().createStream("Contents").setData(pattern(18890));
    CompoundStorage& sub = file.root().createStorage("Storage1");
    sub.createStream("Small").write("hello", 5);
    sub.createStream("Empty");
    sub.createStorage("Nested").createStream("Deep").setData(pattern(4097));
}

void expectFilled(const CompoundFile& file)
{
    EXPECT_EQ(file.root().classId(), kClass);
    const auto top = file.root().elements();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, "Contents");
    EXPECT_FALSE(top[0].isStorage);
    EXPECT_EQ(top[0].size, 18890u);
    EXPECT_TRUE(top[1].isStorage);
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
    if (!p.waitForFinished(30000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

}  // namespace

TEST(CompoundFileTest, WrittenFileIsReadByOtherToolsAndReadsBack)
{
    const QString path = scratch("doc.stg");
    CompoundFile file = CompoundFile::create(path);
    fill(file);
    EXPECT_FALSE(QFile::exists(path));  // nothing before commit
    file.commit();
    ASSERT_TRUE(CompoundFile::isCompoundFile(path));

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
    EXPECT_TRUE(back.readOnly());
    try {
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
    rw.root().destroyElement("storage1");
    CompoundStream& contents = rw.root().createStream("CONTENTS");  // replaces
    contents.write("abc", 3);
    contents.seek(10);
    contents.write("z", 1);  // past the end: the gap is zeros
    rw.commit();

    const CompoundFile back = CompoundFile::open(path);
    ASSERT_EQ(back.root().elements().size(), 1u);
    EXPECT_EQ(back.root().openStream("Contents").data(), QByteArray("abc\0\0\0\0\0\0\0z", 11));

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

    file.root().createStream("Added").setData(pattern(9000));
    for (auto at : {ScopedWriteFault::At::Write, ScopedWriteFault::At::Sync}) {
        ScopedWriteFault fault(at, 2048);
        try {
            file.commit();
            ADD_FAILURE() << "a failed write was reported as written";
        } catch (const StorageError& e) {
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
    EXPECT_EQ(CompoundFile::open(path).root().openStream("Added").data(), pattern(9000));
}

TEST(CompoundFileTest, BrokenInputGivesTheStorageErrors)
{
    CompoundFile good = CompoundFile::createInMemory();
    fill(good);
    const QByteArray image = good.toBytes();
    ASSERT_GT(image.size(), 4096);

    struct Case {
        const char* what;
        QByteArray bytes;
        HRESULT expected;
    };
    const Case cases[] = {
        {"text", "just some text, not a compound file", STG_E_INVALIDHEADER},
        {"empty", QByteArray(), STG_E_INVALIDHEADER},
        {"signature only", image.left(8), STG_E_DOCFILECORRUPT},
        {"header only", image.left(512), STG_E_DOCFILECORRUPT},
        {"cut at half", image.left(image.size() / 2), STG_E_DOCFILECORRUPT},
        {"last sector missing", image.left(image.size() - 512), STG_E_DOCFILECORRUPT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = scratch("broken.stg");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        try {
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
    for (const char* bad : {"", "a/b", "a\\b", "x:y", "bang!", "0123456789012345678901234567890123"}) {
        try {
            file.root().createStream(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const StorageError& e) {
            EXPECT_EQ(e.result(), STG_E_INVALIDNAME);
        }
    }
    file.root().createStorage("Data");
    EXPECT_NE(file.root().findStorage("DATA"), nullptr);
    EXPECT_EQ(file.root().findStream("data"), nullptr);  // a storage, not a stream
    file.root().renameElement("data", "Other");
    EXPECT_EQ(file.root().elements().at(0).name, "Other");
    try {
        file.root().openStream("Missing");
        ADD_FAILURE();
    } catch (const StorageError& e) {
        EXPECT_EQ(e.result(), STG_E_FILENOTFOUND);
    }
}
