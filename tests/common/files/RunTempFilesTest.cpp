// A run's temporary files (a document's storage) that a killed run left go
// at the next start; those of a run that is still going, this one's or
// another program's, and files of any other name stay.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/files/RunTempFiles.h"
#include "common/files/UserFolders.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace run_temp_files {

void touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }

}  // namespace run_temp_files

using run_temp_files::touch;

TEST(RunTempFiles, FilesOfRunsThatEndedGoAndThoseOfRunningOnesStay)
{
    if (const auto words = kv::test::childWords()) {
        // A run that makes its storage file and is killed with it open.
        qputenv("KESTRAVA_HOME", QByteArray::fromStdString(words->at(0)));
        QTemporaryFile storage(RunTempFileTemplate(QStringLiteral("_KvT"), QStringLiteral("stg")));
        storage.setAutoRemove(false);
        if (!storage.open()) ::_exit(2);
        std::ofstream(words->at(1)) << storage.fileName().toStdString();
        ::kill(::getpid(), SIGKILL);
    }
    const QDir folder(UserTempFolder());
    // This run's own storage file.
    QTemporaryFile own(RunTempFileTemplate(QStringLiteral("_KvT"), QStringLiteral("stg")));
    ASSERT_TRUE(own.open()) << own.fileTemplate().toStdString();
    // A killed run's.
    const std::string told = kv::test::scratchDir() + "/storage";
    const int status = kv::test::runChild({qgetenv("KESTRAVA_HOME").toStdString(), told});
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    std::string killedRun;
    std::ifstream(told) >> killedRun;
    ASSERT_TRUE(QFile::exists(QString::fromStdString(killedRun))) << killedRun;
    // Another program's that runs now: it holds its lock.
    touch(folder.filePath("_KvRun-other1.lock"));
    const int otherLock = ::open(QFile::encodeName(folder.filePath("_KvRun-other1.lock")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(otherLock, 0);
    ASSERT_EQ(::flock(otherLock, LOCK_EX), 0);
    struct Case {
        const char* name;
        bool stays;
    };
    const Case cases[] = {
        {"_KvTother1-a1b2c3.stg", true},        // of the running program
        {"._KvTother1-a1b2c3.stg.x9z", true},   // its half-written replacement
        {"_KvRun-dead01.lock", false},          // a run that ended: its lock is free
        {"_KvTdead01-d4e5f6.stg", false},
        {"._KvTdead01-d4e5f6.stg.k2j", false},
        {"_KvTgone01-g7h8i9.stg", false},       // a run whose lock went already
        {"_KvTAbC12x.stg", true},               // no run's mark: not told whose
        {"notes-dead01.txt", true},
    };
    for (const Case& c : cases) touch(folder.filePath(c.name));
    EXPECT_GE(RemoveTempFilesOfEndedRuns(QStringLiteral("_KvT")), 5);
    for (const Case& c : cases) {
        EXPECT_EQ(folder.exists(c.name), c.stays) << c.name;
        QFile::remove(folder.filePath(c.name));
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(killedRun))) << killedRun;
    EXPECT_TRUE(QFile::exists(own.fileName()));
    ::close(otherLock);
    QFile::remove(folder.filePath("_KvRun-other1.lock"));
}
