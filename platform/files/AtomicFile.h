#pragma once
// Saving a file so that it is either written whole or not at all. The bytes go
// to a new temporary file beside the target, straight to the system without a
// buffer (a buffered write whose final flush fails on a full disk can otherwise
// go unseen), every write and the final sync are checked, and the temporary file
// replaces the target only when all of it succeeded. On any failure the target
// stays byte for byte as it was, the temporary file is removed, and the reason
// is kept in words ("No space left on device", "Permission denied").
//
//   AtomicFile f(path);
//   if (!f.open() || !f.write(bytes) || !f.commit()) report(f.errorString());
#include <QByteArrayView>
#include <QString>

namespace kv::files {

class AtomicFile {
public:
    explicit AtomicFile(const QString& target);
    // An unfinished file is discarded: the target keeps its old content.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file beside the target. False when the folder
    // cannot take it or the target cannot be replaced (a folder, read-only).
    bool open();
    // Writes all of `bytes` or fails; after one failure every call fails.
    bool write(QByteArrayView bytes);
    // Syncs, then renames the temporary file over the target. False (target
    // unchanged) after any failed step.
    bool commit();
    // The same for a file that must not replace another: fails with EEXIST,
    // the file found there untouched, when the name is taken by then (a
    // record that a second writer must not overwrite).
    bool commitNew();
    // Drops what was written; the target is untouched.
    void cancel();

    bool failed() const { return error_ != 0; }
    // The system's error number of the first failure (0 when none).
    int error() const { return error_; }
    // The reason of the first failure in words, in the user's language.
    const QString& errorString() const { return errorText_; }
    // The file that is replaced (symbolic links followed).
    const QString& fileName() const { return target_; }

private:
    bool fail(int error);
    bool finish(bool replace);

    QString target_;
    QString temporary_;
    int fd_ = -1;
    int error_ = 0;
    QString errorText_;
    unsigned targetMode_ = 0;
    bool hasTargetMode_ = false;
};

// Writes the whole file in one call. False with the reason in *reason.
bool writeFileAtomically(const QString& path, QByteArrayView bytes, QString* reason = nullptr);

// Test seam: while one lives, AtomicFile fails as a folder, disk or device
// would: at creating the temporary file (default EACCES, a folder the user may
// not write, even when the tests run as root), at every write once the file
// holds `bytesBeforeFailure` bytes (default ENOSPC, a disk that fills up), or
// at the final sync (default EIO). With `onlyTarget` only saves of that file
// fail. Files committed before it are not affected.
class ScopedWriteFault {
public:
    enum class At { Create,
                    Write,
                    Sync };
    explicit ScopedWriteFault(At at, long long bytesBeforeFailure = 0, int error = 0,
                              const QString& onlyTarget = {});
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
};

}  // namespace kv::files
