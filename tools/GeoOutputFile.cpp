#include "tools/GeoOutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "engine/formats/DataFormats.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/formats/kvg/KvgFeatureClass.h"
#include "engine/formats/SharedSetFiles.h"
#include "engine/saving/SaveJournal.h"
#include "engine/saving/SaveRecovery.h"
#include "platform/com/ErrorInfo.h"
#include "tools/NewOutputFiles.h"

namespace kv::tools {

namespace {

std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Files the run wrote into the staging folder (dot names are the folder's own).
bool anythingWritten(const std::string& staging)
{
    std::error_code ec;
    for (std::filesystem::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!name.empty() && name.front() != '.' && it->is_regular_file(typeError)) return true;
    }
    return false;
}

}  // namespace

GeoOutputFile::GeoOutputFile(const QString& path) : path_(QFileInfo(path).absoluteFilePath())
{
    const std::string target = localPath(path_);
    try {
        // A save of the older data that was cut short is settled first.
        kv::engine::settleBeforeOpen(target, kv::engine::dataFormats());
        existed_ = QFileInfo::exists(path_);
        swap_ = std::make_unique<kv::engine::FileSetSwap>(target);
        staging_ = QFile::decodeName(swap_->staged(std::filesystem::path(target).filename().string()).c_str());
    } catch (const std::exception& e) {
        error_ = QString::fromStdString(kv::com::errorText(e));
    }
}

GeoOutputFile::~GeoOutputFile() = default;

bool GeoOutputFile::ready(QString* reason) const
{
    // A KVG file and a shapefile keep their attributes in the dBase file of
    // their name, and a KVG its system in the .prj of its name, which may be
    // another data set's.
    const std::string target = localPath(path_);
    std::string taken;
    if (kv::engine::dataFormats().is(target, "kvg")) {
        taken = kv::engine::KvgFeatureClass::foreignSetFile(target);
    } else {
        taken = kv::engine::sharedAttributeTable(target);
    }
    if (!taken.empty()) {
        if (reason) *reason = foreignWords(QFile::decodeName(taken.c_str()));
        return false;
    }
    if (swap_) return true;
    if (reason) *reason = QStringLiteral("%1 cannot be written: %2").arg(QDir::toNativeSeparators(path_), error_);
    return false;
}

bool GeoOutputFile::commit(QString* reason)
{
    if (!ready(reason)) return false;
    const std::string target = localPath(path_);
    const std::unique_ptr<kv::engine::FileSetSwap> swap = std::move(swap_);
    error_ = QStringLiteral("the output was written already");
    if (!anythingWritten(std::filesystem::path(swap->staged("-")).parent_path().string())) {
        if (reason) *reason = QStringLiteral("Nothing was written for %1.").arg(QFileInfo(path_).fileName());
        return false;
    }
    // The files of the set by the format table: an older set's files the new one has not go too.
    try {
        if (const std::string foreign = kv::engine::foreignStagedFile(*swap, target); !foreign.empty()) {
            if (reason) *reason = foreignWords(QFile::decodeName(foreign.c_str()));
            return false;
        }
        kv::engine::takeStagedFormatSet(*swap, target);
        swap->replace();
    } catch (const std::exception& e) {
        if (reason)
            *reason = QStringLiteral("%1 could not be put in place: %2")
                          .arg(QDir::toNativeSeparators(path_), QString::fromStdString(kv::com::errorText(e)));
        return false;
    }
    return true;
}

QString GeoOutputFile::foreignWords(const QString& file) const
{
    return QStringLiteral("%1 would overwrite %2, which belongs to other data of that name; choose another name.")
        .arg(QFileInfo(path_).fileName(), QFileInfo(file).fileName());
}

QString GeoOutputFile::inUserTerms(const QString& text) const
{
    const std::string words = text.toStdString();
    return QString::fromStdString(swap_ ? swap_->inUserTerms(words) : kv::engine::savejournal::inUserTerms(words));
}

QString GeoOutputFile::keptWords() const
{
    return OldOutputKeptWords(path_, existed_);
}

}  // namespace kv::tools
