#pragma once
// A compound file (OLE2 structured storage, readable by other programs that read
// that format), held as a tree in memory. Opening reads the whole tree; commit()
// writes a new file beside the target and renames it over the target only when
// complete, so a failed save leaves the old file intact.
//
// Opening fails with StorageError: STG_E_FILENOTFOUND (no such file),
// STG_E_INVALIDHEADER (not a compound file), STG_E_DOCFILECORRUPT (cut short or
// damaged), STG_E_ACCESSDENIED (unreadable).
#include <QByteArray>
#include <QString>
#include <memory>

#include "platform/storage/CompoundStorage.h"

namespace kv::storage {

class CompoundFile {
public:
    enum class Mode { ReadOnly,
                      ReadWrite };

    // A new empty compound file for `path`; nothing is written before commit().
    static CompoundFile create(const QString& path);
    static CompoundFile open(const QString& path, Mode mode = Mode::ReadOnly);
    // From the bytes of a whole compound file (as embedded in a document).
    static CompoundFile fromBytes(const QByteArray& bytes, Mode mode = Mode::ReadWrite);
    // A new empty compound file with no path (toBytes() gives its image).
    static CompoundFile createInMemory();

    // True when the file starts with the compound-file signature.
    static bool isCompoundFile(const QString& path);

    CompoundStorage& root() { return *root_; }
    const CompoundStorage& root() const { return *root_; }
    const QString& path() const { return path_; }
    bool readOnly() const { return root_->readOnly(); }

    // The image of the whole file.
    QByteArray toBytes() const;
    // Writes to path(); STG_E_ACCESSDENIED when read-only or the file or folder may not be
    // written, STG_E_MEDIUMFULL on a full disk, STG_E_WRITEFAULT for other failures; the
    // error's text names the file and the reason. The old file is then unchanged.
    void commit();
    // Writes to another path, which becomes path() (save as).
    void commitTo(const QString& path);

private:
    CompoundFile(QString path, std::unique_ptr<CompoundStorage> root);

    QString path_;
    std::unique_ptr<CompoundStorage> root_;
};

}  // namespace kv::storage
