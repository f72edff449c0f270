/*
 * Checks that replacing a file is all or nothing: after a commit the target holds the whole new
 * content, and after a failure it holds the old content with no temporary file beside it. Failures
 * come from three sources: faults injected at a chosen step, targets that cannot be replaced, and
 * a small disk that is really filled. Most tests follow the same path: write an old file, attempt
 * the replacement, then compare the reported error, the target's bytes and the folder listing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

#include "platform/files/AtomicFile.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"

using namespace kv::files;

namespace {

QString scratchFolder() { return QString::fromStdString(kv::test::scratchDir()); }

// Returns a marker text when the file cannot be opened, so a missing file is not mistaken for an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Returns void because the ASSERT macros leave the function with a plain return. A failure here is
// recorded, but the caller runs on.
void writePlain(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Nothing but the target: no temporary file left behind.
QStringList folderEntries(const QString& folder)
{
    // Hidden files are included so that a leftover dot file shows up. Entries come sorted by name,
    // which is the order the expected lists use.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

TEST(AtomicFile, ReplacesTheTargetKeepingItsPermissionsAndFollowingLinks)
{
    const QString dir = scratchFolder();
    const QString target = dir + "/data.txt";
    writePlain(target, "old content");
    // Group read without access for others differs from the usual default of a new file, so a
    // replacement that did not copy the mode would show.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, dir + "/link.txt"));

    QString reason;
    // Written through the link: data.txt has to change while link.txt stays a link. Renaming a new
    // file onto the link's own path would turn it into a plain file.
    ASSERT_TRUE(writeFileAtomically(dir + "/link.txt", QByteArray("new"), &reason)) << reason.toStdString();
    EXPECT_EQ(readAll(target), "new");
    EXPECT_TRUE(QFileInfo(dir + "/link.txt").isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // Written in many pieces, then committed: the whole content lands.
    AtomicFile f(dir + "/pieces.bin");
    ASSERT_TRUE(f.open());
    QByteArray all;
    for (int i = 0; i < 300; ++i) {
        // Lengths run from 1 to 97 and letters from a to z, so a lost, repeated or swapped piece
        // changes the result. At i = 100 the piece is 4 bytes of 'w'.
        const QByteArray piece(1 + i % 97, char('a' + i % 26));
        ASSERT_TRUE(f.write(piece));
        all += piece;
    }
    EXPECT_FALSE(QFile::exists(dir + "/pieces.bin"));  // nothing replaced before commit
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(readAll(dir + "/pieces.bin"), all);
    EXPECT_EQ(folderEntries(dir), (QStringList{"data.txt", "link.txt", "pieces.bin"}));
}

TEST(AtomicFile, EveryFailureKeepsTheOldFileAndSaysWhy)
{
    struct Case {
        const char* name;
        ScopedWriteFault::At at;
        long long bytesBeforeFailure;
        int error;
    };
    const Case cases[] = {
        {"folder refuses the file", ScopedWriteFault::At::Create, 0, EACCES},
        {"disk full at the first byte", ScopedWriteFault::At::Write, 0, ENOSPC},
        {"disk full midway", ScopedWriteFault::At::Write, 5000, ENOSPC},
        {"quota exceeded midway", ScopedWriteFault::At::Write, 100, EDQUOT},
        {"final sync fails", ScopedWriteFault::At::Sync, 0, EIO},
    };
    const QByteArray old = "the good old file\n";
    const QByteArray fresh(12000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = scratchFolder();
        const QString target = dir + "/doc.kvd";
        writePlain(target, old);
        AtomicFile f(target);
        {
            // The fault ends with this block. The refusals checked after it therefore come from
            // the state kept in f and not from a fault still in force.
            ScopedWriteFault fault(c.at, c.bytesBeforeFailure, c.error);
            // The chain stops at the first step that fails. The test does not ask which step
            // reports the error, only that the whole does not succeed.
            const bool ok = f.open() && f.write(fresh) && f.commit();
            EXPECT_FALSE(ok);
        }
        EXPECT_TRUE(f.failed());
        EXPECT_EQ(f.error(), c.error);
        EXPECT_EQ(f.errorString(), qt_error_string(c.error));
        // Once failed, the file stays failed even when the disk has room again.
        EXPECT_FALSE(f.write("more"));
        EXPECT_FALSE(f.commit());
        EXPECT_EQ(readAll(target), old);
        // f is still alive here, so the temporary file must have been removed on failure and not
        // by the destructor.
        EXPECT_EQ(folderEntries(dir), QStringList{"doc.kvd"});
    }
}

TEST(AtomicFile, TargetsThatCannotBeReplacedAreRefused)
{
    const QString dir = scratchFolder();
    QDir(dir).mkpath("folder.kvd");
    QString reason;
    EXPECT_FALSE(writeFileAtomically(dir + "/folder.kvd", QByteArray("x"), &reason));
    EXPECT_EQ(reason, qt_error_string(EISDIR));
    EXPECT_TRUE(QFileInfo(dir + "/folder.kvd").isDir());

    // Missing parent folders are not created; the write fails with ENOENT.
    EXPECT_FALSE(writeFileAtomically(dir + "/no/such/folder/x.kvd", QByteArray("x"), &reason));
    EXPECT_EQ(reason, qt_error_string(ENOENT));

    // A read-only file in a writable folder stays as it is (root may write anything).
    if (::geteuid() != 0) {
        writePlain(dir + "/locked.txt", "locked");
        ::chmod(QFile::encodeName(dir + "/locked.txt").constData(), 0444);
        // Renaming over a file needs write permission on the folder and not on the file, so a
        // plain rename would succeed here. The refusal has to come from a look at the target
        // itself.
        EXPECT_FALSE(writeFileAtomically(dir + "/locked.txt", QByteArray("x"), &reason));
        EXPECT_EQ(reason, qt_error_string(EACCES));
        EXPECT_EQ(readAll(dir + "/locked.txt"), "locked");
    }
}

TEST(AtomicFile, AReallyFullDiskKeepsTheOldFile)
{
    kv::test::SmallDisk disk(64);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    const QString target = QString::fromStdString(disk.path()) + "/doc.kvd";
    const QByteArray old(3000, 'o');
    QString reason;
    ASSERT_TRUE(writeFileAtomically(target, old, &reason)) << reason.toStdString();
    ASSERT_TRUE(disk.fill());
    // The new content is as long as the old, yet it needs room of its own because the old file has
    // to stay until the commit.
    EXPECT_FALSE(writeFileAtomically(target, QByteArray(3000, 'n'), &reason));
    EXPECT_EQ(reason, qt_error_string(ENOSPC));
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(folderEntries(QString::fromStdString(disk.path())), (QStringList{"doc.kvd", "filler"}));
}

TEST(AtomicFile, ANewFileNeverReplacesOneThatAnotherWriterMadeFirst)
{
    const QString dir = scratchFolder();
    const QString target = dir + "/record.txt";
    // Both writers open while the target does not exist, so a check at opening could not separate
    // them. The decision has to fall in commitNew.
    AtomicFile first(target), second(target);
    ASSERT_TRUE(first.open() && first.write("first"));
    ASSERT_TRUE(second.open() && second.write("second"));
    ASSERT_TRUE(first.commitNew());
    EXPECT_FALSE(second.commitNew());
    EXPECT_EQ(second.error(), EEXIST);
    EXPECT_EQ(readAll(target), "first");
    EXPECT_EQ(folderEntries(dir), QStringList{"record.txt"});
}
