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

private:
    QString path_;
    QSet<QString> before_;
};

}  // namespace kv::tools
