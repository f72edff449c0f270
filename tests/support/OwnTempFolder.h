#pragma once
// A temporary folder of the test's own while it lives. A test that lists or
// watches the temporary folder would otherwise see what any other program on
// the machine writes into the shared one meanwhile (a converter's temporary
// pictures, another test program's files) and fail for it. TMPDIR (which
// QDir::tempPath, QTemporaryFile and std::filesystem::temp_directory_path
// read at each call) and KESTRAVA_HOME (under which the program keeps its
// own temporary folder, UserTempFolder, and its caches) point into a fresh
// folder, and both come back as it goes. Make it while the test runs no
// other thread: the environment is not safe to change beside a reader. A
// folder the program makes once per run in the temporary folder (the user
// commands' scripts) would be made in this one, and go with it, if it were
// first asked for meanwhile: a test that uses one does without this.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kv::test {

class OwnTempFolder {
public:
    OwnTempFolder();
    ~OwnTempFolder();
    OwnTempFolder(const OwnTempFolder&) = delete;
    OwnTempFolder& operator=(const OwnTempFolder&) = delete;

    // The temporary folder (QDir::tempPath() while this lives).
    QString path() const;
    // The program's home folder (KESTRAVA_HOME while this lives).
    QString home() const;

private:
    QTemporaryDir root_;
    QByteArray tmp_, home_;
    bool hadTmp_ = false, hadHome_ = false;
};

}  // namespace kv::test
