#pragma once
// The output of a geoprocessing run, written first into a new private folder
// beside the chosen path (created atomically, under a name nobody can guess)
// and moved into place only when the run succeeded. A failed or cancelled run
// leaves neither a half-written file nor its temporary folder, and a file
// already at the chosen path stays as it was until the new one is complete.
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kv::tools {

class GeoOutputFile {
public:
    explicit GeoOutputFile(const QString& path);
    ~GeoOutputFile();
    GeoOutputFile(const GeoOutputFile&) = delete;
    GeoOutputFile& operator=(const GeoOutputFile&) = delete;

    // False (with the reason) when the private folder could not be made.
    bool ready(QString* reason) const;
    // Where the run writes: the chosen file name inside the private folder.
    QString stagingPath() const { return staging_; }
    // Moves every file written into place beside the chosen path, replacing
    // the files of an older data set of the same name. The caller has closed
    // the output first.
    bool commit(QString* reason);

private:
    QString path_;
    QString staging_;
    std::unique_ptr<QTemporaryDir> dir_;
};

}  // namespace kv::tools
