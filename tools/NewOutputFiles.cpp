/*
 * Lists the files sharing the output's base name before a run, so that a later listing can be
 * compared with it and only the additions removed.
 */
#include "tools/NewOutputFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kv::tools {

namespace {

// The files beside the output that share its base name.
QSet<QString> filesNamedAs(const QString& path)
{
    const QFileInfo info(path);
    QSet<QString> names;
    const QDir dir = info.absoluteDir();
    // For roads.shp the pattern is roads.*, which takes in roads.dbf and roads.shx.
    for (const QString& n : dir.entryList({info.completeBaseName() + QStringLiteral(".*")}, QDir::Files))
        names.insert(dir.filePath(n));
    return names;
}

}  // namespace

NewOutputFiles::NewOutputFiles(const QString& outputPath)
    : path_(outputPath), before_(filesNamedAs(outputPath)), existed_(QFileInfo::exists(outputPath))
{
}

QString NewOutputFiles::withKeptWords(const QString& message) const
{
    if (message.contains(QLatin1String("as it was"))) return message;
    return message + OldOutputKeptWords(path_, existed_);
}

QString OldOutputKeptWords(const QString& path, bool existed)
{
    return existed ? QStringLiteral("; the old %1 was left as it was").arg(QFileInfo(path).fileName()) : QString();
}

void NewOutputFiles::removeNew() const
{
    // The comparison is by name only: a file listed at the start stays, even if the run has
    // rewritten it.
    for (const QString& f : filesNamedAs(path_))
        if (!before_.contains(f)) QFile::remove(f);
}

}  // namespace kv::tools
