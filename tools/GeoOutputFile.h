#pragma once
// The output of a geoprocessing run, written first into the staging folder of
// a journaled swap beside the chosen path (FileSetSwap) and put in place only
// when the run succeeded, with every file of its set at once. A failed or
// cancelled run leaves neither a half-written file nor its staging folder; an
// older data set at the chosen path stays as it was until the new one is
// complete and on disk, and is then replaced whole: a program killed at any
// moment leaves the old set or the new one, never parts of both.
#include <QString>
#include <memory>

namespace kv::engine {
class FileSetSwap;
}

namespace kv::tools {

class GeoOutputFile {
public:
    explicit GeoOutputFile(const QString& path);
    ~GeoOutputFile();
    GeoOutputFile(const GeoOutputFile&) = delete;
    GeoOutputFile& operator=(const GeoOutputFile&) = delete;

    // False (with the reason) when the staging folder could not be made.
    bool ready(QString* reason) const;
    // Where the run writes: the chosen file name inside the staging folder.
    QString stagingPath() const { return staging_; }
    // Puts the files written in place of the older data set of the same name
    // (its files the new set has not go with it). The caller has closed the
    // output first. False with the reason, the older set then as it was.
    bool commit(QString* reason);
    // Words to add to a failure: that the data set the run would have
    // replaced is still there as it was (empty when there was none).
    QString keptWords() const;
    // A failure's words as the user knows the output: its own name for a
    // file of the staging folder, and a full disk said plainly.
    QString inUserTerms(const QString& text) const;

private:
    // That the output would replace file, which other data of its name holds.
    QString foreignWords(const QString& file) const;

    QString path_;
    QString staging_;
    QString error_;
    bool existed_ = false;
    std::unique_ptr<kv::engine::FileSetSwap> swap_;
};

}  // namespace kv::tools
