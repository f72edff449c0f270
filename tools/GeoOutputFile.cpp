#include "tools/GeoOutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "engine/data/KvgFeatureClass.h"

namespace kv::tools {

namespace {

// The files that make one shapefile data set besides the ".shp" itself.
constexpr const char* kShapefileSet[] = {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix", ".sbn", ".sbx"};

bool endsWithNoCase(const QString& text, const char* ending)
{
    return text.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
}

}  // namespace

GeoOutputFile::GeoOutputFile(const QString& path) : path_(QFileInfo(path).absoluteFilePath())
{
    const QFileInfo info(path_);
    dir_ = std::make_unique<QTemporaryDir>(info.absolutePath() + QStringLiteral("/.") + info.completeBaseName() +
                                           QStringLiteral("-XXXXXX"));
    if (dir_->isValid()) staging_ = dir_->filePath(info.fileName());
}

GeoOutputFile::~GeoOutputFile() = default;

bool GeoOutputFile::ready(QString* reason) const
{
    // A KVG keeps its attributes in the dBase file of its name, which may be another data set's.
    if (endsWithNoCase(path_, ".kvg")) {
        const std::string taken =
            kv::engine::KvgFeatureClass::foreignAttributeFile(QFile::encodeName(path_).toStdString());
        if (!taken.empty()) {
            if (reason)
                *reason = QStringLiteral("%1 would overwrite %2, which belongs to other data of that name; choose "
                                         "another name.")
                              .arg(QFileInfo(path_).fileName(), QFileInfo(QFile::decodeName(taken.c_str())).fileName());
            return false;
        }
    }
    if (dir_ && dir_->isValid()) return true;
    if (reason)
        *reason = QStringLiteral("%1 cannot be written: %2")
                      .arg(QDir::toNativeSeparators(path_), dir_ ? dir_->errorString() : QString());
    return false;
}

bool GeoOutputFile::commit(QString* reason)
{
    if (!ready(reason)) return false;
    const QFileInfo target(path_);
    const QDir folder = target.absoluteDir();
    const QStringList written = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
    if (written.isEmpty()) {
        if (reason) *reason = QStringLiteral("Nothing was written for %1.").arg(target.fileName());
        return false;
    }
    // An older shapefile of the same name loses the files the new set does not replace.
    if (endsWithNoCase(path_, ".shp")) {
        for (const char* ending : kShapefileSet) {
            for (const QString& suffix : {QString::fromLatin1(ending), QString::fromLatin1(ending).toUpper()}) {
                const QString old = folder.filePath(target.completeBaseName() + suffix);
                bool replaced = false;
                for (const QString& w : written) replaced = replaced || folder.filePath(w) == old;
                if (!replaced && QFileInfo::exists(old)) QFile::remove(old);
            }
        }
    }
    for (const QString& name : written) {
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(dir_->filePath(name)).toStdString(),
                                QFile::encodeName(folder.filePath(name)).toStdString(), ec);
        if (ec) {
            if (reason)
                *reason = QStringLiteral("%1 could not be moved into place: %2")
                              .arg(QDir::toNativeSeparators(folder.filePath(name)), QString::fromStdString(ec.message()));
            return false;
        }
    }
    return true;
}

}  // namespace kv::tools
