#pragma once
// The files a tool's run adds beside its output (a shapefile is several):
// noted before the run, so that a cancelled or failed run can take away what
// it made and nothing that was there before.
#include <QSet>
#include <QString>

namespace kv::tools {

class NewOutputFiles {
public:
    explicit NewOutputFiles(const QString& outputPath);
    // Removes the files of the output's name that were not there at the start.
    void removeNew() const;
    // A failure's message with the words that the data set the run would
    // have replaced is still there as it was (unless it says so already).
    QString withKeptWords(const QString& message) const;

private:
    QString path_;
    QSet<QString> before_;
    bool existed_ = false;
};

// The words a failed run adds when an older output of its name, which it
// would have replaced, was left as it was (existed: there was one).
QString OldOutputKeptWords(const QString& path, bool existed);

}  // namespace kv::tools
