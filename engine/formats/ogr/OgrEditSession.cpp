// The edit session of an OGR-backed class: edits wait in the class's edit
// store, which every reader of the class sees, until saveEdits writes them
// all at once: inside a transaction where the driver has one, else into a
// copy of the files (or of the whole folder) that replaces them only when
// every write succeeded (FileSetSwap: all the files or none).
#include <algorithm>
#include <cerrno>
#include <cpl_error.h>
#include <cpl_string.h>
#include <filesystem>
#include <ogrsf_frmts.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "engine/formats/DataFormats.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/saving/SaveJournal.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

namespace kv::engine {

using kv::com::ComError;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> datasetFiles(GDALDataset* ds)
{
    std::vector<std::string> files;
    if (!ds) return files;
    // The list is the library's to free: CPLStringList takes it over.
    const CPLStringList list(ds->GetFileList(), TRUE);
    for (int i = 0; i < list.size(); ++i) files.emplace_back(list[i]);
    return files;
}

void writeFailed(const std::string& what)
{
    throw ComError(STG_E_WRITEFAULT, IEditOperation::iid, lastGdalError(what));
}

// The driver may write each file of the copy anew (a shapefile packs its
// records when features were deleted), and it fails without a reason, or
// worse, where the disk fills up under it: the copies' size must be free
// beside them, with a little for what the edits add, before it writes.
void requireRoomToRewrite(const fs::path& copy, const std::vector<std::string>& files, const std::string& data)
{
    constexpr uint64_t kForTheEdits = 256 * 1024;
    uint64_t needed = kForTheEdits;
    std::error_code ec;
    for (const auto& file : files) needed += fs::file_size(file, ec) * !ec;
    struct statvfs disk {};
    if (::statvfs(copy.parent_path().c_str(), &disk) != 0) return;
    const uint64_t free = uint64_t(disk.f_bavail) * uint64_t(disk.f_frsize);
    if (free >= needed) return;
    throw ComError(STG_E_MEDIUMFULL, IEditOperation::iid,
                   data + ": the changes could not be saved: " + savejournal::errorWords(ENOSPC) + " (saving needs " +
                       std::to_string((needed + 1023) / 1024) + " KB more beside the data, " + std::to_string(free / 1024) +
                       " KB are free)");
}

// A shapefile's spatial index names records by number, which a save that
// packs the file changes (and the copy may have lost it): the index of the
// copy is written again where the data had one, and indexes the engine
// cannot write are dropped. Returns the names to drop beside the data.
std::vector<fs::path> refreshShapeIndexes(const fs::path& copyPath, const fs::path& dataPath, const std::string& layerName)
{
    std::vector<fs::path> dropped;
    auto with = [](fs::path p, const char* ext) { return p.replace_extension(ext); };
    std::error_code ec;
    for (const char* ext : {".sbn", ".sbx", ".SBN", ".SBX"}) {
        fs::remove(with(copyPath, ext), ec);
        dropped.push_back(with(copyPath, ext).filename());
    }
    bool indexed = false;
    for (const char* ext : {".qix", ".QIX"}) {
        indexed = indexed || fs::exists(with(copyPath, ext), ec) || fs::exists(with(dataPath, ext), ec);
        fs::remove(with(copyPath, ext), ec);
        dropped.push_back(with(copyPath, ext).filename());
    }
    // A name the statement cannot quote loses its index instead.
    if (!indexed || layerName.find('"') != std::string::npos) return dropped;
    GdalDatasetPtr ds = openGdalDataset(copyPath.string(), GDAL_OF_VECTOR | GDAL_OF_UPDATE);
    if (!ds) writeFailed(dataPath.string() + ": the copy cannot be opened to index it");
    CPLErrorReset();
    ds->ExecuteSQL(("CREATE SPATIAL INDEX ON \"" + layerName + "\"").c_str(), nullptr, nullptr);
    if (CPLGetLastErrorType() >= CE_Failure) writeFailed(dataPath.string() + " could not be indexed");
    ds.reset();
    // The new index replaces the old one rather than being dropped.
    dropped.erase(std::remove_if(dropped.begin(), dropped.end(),
                                 [&](const fs::path& name) { return fs::exists(copyPath.parent_path() / name, ec); }),
                  dropped.end());
    return dropped;
}

}  // namespace

bool OgrFeatureClass::supportsEditing()
{
    if (editable_ >= 0) return editable_ == 1;
    editable_ = 0;
    if (openPending_ || !source_ || !source_->layer) return false;
    // Read through an indexed copy: changes would reach the copy, not the
    // user's file, and the copy goes with the layer.
    if (wholeCopy_) return false;
    GDALDataset* ds = source_->dataset.get();
    // Data the driver cannot change feature by feature is read-only here:
    // a session on it could never be saved.
    if (!ds || !ds->GetDriver() || !ds->GetDriver()->GetMetadataItem(GDAL_DCAP_VECTOR)) return false;
    const auto formats = dataFormats().identify(path_);
    if (formats.empty() || !formats.front()->updatableBy(ds->GetDriver()->GetDescription())) return false;
    const auto files = datasetFiles(ds);
    if (files.empty()) return false;
    for (const auto& f : files)
        if (::access(f.c_str(), W_OK) != 0) return false;
    std::error_code ec;
    const fs::path folder = fs::is_directory(path_, ec) ? fs::path(path_) : fs::path(path_).parent_path();
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) return false;
    editable_ = 1;
    return true;
}

HRESULT OgrFeatureClass::startEditing(bool& started)
{
    started = false;
    kv::com::clearErrorInfo();
    try {
        requireOpen(IEditOperation::iid);
        // A session saves into the files at the path: a new shapefile is put there first.
        if (staging_) flush();
    } catch (...) {
        return kv::com::resultOfCaughtError();
    }
    if (!edits_) {
        if (!supportsEditing()) return S_OK;
        edits_ = std::make_unique<FeatureEditStore>();
        fileMaxId_ = -1;
    }
    started = true;
    return S_OK;
}

HRESULT OgrFeatureClass::stopEditing()
{
    if (!edits_) return S_OK;
    std::vector<int32_t> removed;
    if (const FeatureEditState* s = edits_->state())
        for (const auto& [id, e] : s->edits)
            if (e.kind == FeatureEdit::Inserted) removed.push_back(static_cast<int32_t>(id));
    const bool had = !edits_->empty();
    edits_.reset();
    if (had || !removed.empty()) {
        const auto observers = observers_;
        FeatureChanges all;
        all.all = true;
        for (auto* o : observers) o->featuresChanged(all);
        for (auto* o : observers) o->featuresEdited(removed);
    }
    return S_OK;
}

void OgrFeatureClass::startOperation()
{
    if (edits_) edits_->beginOperation();
}

void OgrFeatureClass::stopOperation()
{
    if (edits_ && edits_->endOperation()) {
        editsChanged();
        operationMade();
    }
}

void OgrFeatureClass::abortOperation()
{
    if (edits_ && edits_->abortOperation()) editsChanged();
}

void OgrFeatureClass::undo(int32_t count)
{
    if (edits_ && edits_->undo(count) > 0) editsChanged();
}

void OgrFeatureClass::redo(int32_t count)
{
    if (edits_ && edits_->redo(count) > 0) editsChanged();
}

void OgrFeatureClass::addEditObserver(IFeatureEditObserver* observer)
{
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void OgrFeatureClass::removeEditObserver(IFeatureEditObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void OgrFeatureClass::operationMade()
{
    const auto observers = observers_;
    for (auto* o : observers) o->editOperationMade();
}

void OgrFeatureClass::editsChanged()
{
    if (!edits_ || edits_->inOperation()) return;
    const std::vector<int32_t> removed = edits_->takeRemoved();
    const FeatureChanges changes = edits_->takeChanges();
    const auto observers = observers_;
    for (auto* o : observers) o->featuresChanged(changes);
    for (auto* o : observers) o->featuresEdited(removed);
}

int64_t OgrFeatureClass::fileMaxId()
{
    if (fileMaxId_ >= 0) return fileMaxId_;
    // Only the identifiers are read: every field and the shape are skipped.
    resetLayerState();
    OGRLayer* layer = source_->layer;
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    CPLStringList ignored;
    for (int i = 0; i < defn->GetFieldCount(); ++i) ignored.AddString(defn->GetFieldDefn(i)->GetNameRef());
    ignored.AddString("OGR_GEOMETRY");
    ignored.AddString("OGR_STYLE");
    layer->SetIgnoredFields(const_cast<const char**>(ignored.List()));
    layer->ResetReading();
    int64_t top = -1;
    while (OGRFeatureUniquePtr f{layer->GetNextFeature()}) top = std::max<int64_t>(top, f->GetFID());
    // A shapefile numbers its records; deleted ones keep their numbers.
    if (isDriver(source_->dataset.get(), "ESRI Shapefile"))
        top = std::max<int64_t>(top, layer->GetFeatureCount(TRUE) - 1);
    resetLayerState();
    fileMaxId_ = top;
    return top;
}

void OgrFeatureClass::keepInSession(OGRFeature& feature, bool isNew)
{
    if (!edits_) throw ComError(E_UNEXPECTED, IEditOperation::iid, "The layer is not being edited");
    if (isNew) {
        feature.SetFID(edits_->keepInserted(feature, fileMaxId()));
    } else {
        const int64_t id = feature.GetFID();
        if (edits_->isGone(id))
            throw ComError(E_FAIL, IFeature::iid, "The feature " + std::to_string(id) + " of " + path_ + " was deleted");
        edits_->keepChanged(id, feature);
    }
    editsChanged();
    if (!edits_->inOperation()) operationMade();
}

void OgrFeatureClass::deleteInSession(int64_t id)
{
    if (!edits_) throw ComError(E_UNEXPECTED, IEditOperation::iid, "The layer is not being edited");
    edits_->keepDeleted(id);
    editsChanged();
    if (!edits_->inOperation()) operationMade();
}

OGRFeatureUniquePtr OgrFeatureClass::currentFeature(int64_t id)
{
    requireOpen(IFeature::iid);
    const FeatureEditSnapshot edits = editSnapshot();
    if (const FeatureEdit* e = edits ? edits->find(id) : nullptr)
        return OGRFeatureUniquePtr(e->feature ? e->feature->Clone() : nullptr);
    resetLayerState();
    return OGRFeatureUniquePtr(source_->layer->GetFeature(id));
}

bool OgrFeatureClass::writeEdits(OGRLayer* layer, const FeatureEditState& state, RenumberedIds& newIds)
{
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    // Where the format keeps an identifier column, new features keep the
    // identifiers the session gave them; elsewhere the driver numbers them.
    const char* fidColumn = layer->GetFIDColumn();
    const bool keepsIds = fidColumn && *fidColumn;
    for (const auto& [id, e] : state.edits) {
        CPLErrorReset();
        if (e.kind == FeatureEdit::Deleted) {
            if (layer->DeleteFeature(id) != OGRERR_NONE)
                writeFailed(path_ + ": the feature " + std::to_string(id) + " could not be deleted");
            continue;
        }
        OGRFeature f(defn);
        f.SetFrom(e.feature.get(), TRUE);
        if (e.kind == FeatureEdit::Changed) {
            f.SetFID(id);
            if (layer->SetFeature(&f) != OGRERR_NONE)
                writeFailed(path_ + ": the feature " + std::to_string(id) + " could not be written");
        } else {
            f.SetFID(keepsIds ? id : OGRNullFID);
            if (layer->CreateFeature(&f) != OGRERR_NONE) writeFailed(path_ + ": a new feature could not be written");
            newIds.add(id, f.GetFID());
        }
    }
    return true;
}

bool OgrFeatureClass::saveInTransaction(bool emulated)
{
    ensureWritable();
    GDALDataset* ds = source_->dataset.get();
    source_->stopStream();
    resetLayerState();
    if (ds->StartTransaction(emulated) != OGRERR_NONE) writeFailed(path_ + ": the changes could not be started");
    RenumberedIds ids;
    try {
        writeEdits(source_->layer, *edits_->state(), ids);
    } catch (...) {
        ds->RollbackTransaction();
        throw;
    }
    if (ds->CommitTransaction() != OGRERR_NONE) {
        const std::string why = lastGdalError(path_ + " could not be written");
        ds->RollbackTransaction();
        // Refused for a lock: the connection is let go, and the next save
        // opens a fresh one.
        if (rollBackLeftTransaction(ds)) {
            const auto keepFields = fields_;
            readAgain();
            fields_ = keepFields;
        }
        throw ComError(STG_E_WRITEFAULT, IEditOperation::iid, why);
    }
    savedIds_ = std::move(ids);
    return true;
}

bool OgrFeatureClass::saveThroughCopy()
{
    RenumberedIds ids;
    const auto keepFields = fields_;
    changeThroughCopy([&](OGRLayer& layer) { writeEdits(&layer, *edits_->state(), ids); });
    fields_ = keepFields;
    savedIds_ = std::move(ids);
    return true;
}

bool OgrFeatureClass::changesThroughCopy()
{
    GDALDataset* ds = source_->dataset.get();
    std::error_code ec;
    return !ds->TestCapability(ODsCTransactions) && !ds->TestCapability(ODsCEmulatedTransactions) &&
           (fs::is_regular_file(path_, ec) || fs::is_directory(path_, ec)) && gdalName_.empty();
}

void OgrFeatureClass::changeThroughCopy(const std::function<void(OGRLayer&)>& change)
{
    // The change is made in copies in a staging folder beside the data
    // (every file the driver names: the shapes, their index, the attribute
    // table with its code page, the coordinate system); the copies replace
    // the whole set at once, and only when the driver closed them cleanly
    // and they are on disk.
    if (source_->update && source_->layer->SyncToDisk() != OGRERR_NONE) writeFailed(path_ + " could not be written");
    const fs::path target(path_);
    const bool isShapefile = isDriver(source_->dataset.get(), "ESRI Shapefile");
    std::error_code ec;
    // Data that is a folder (a file geodatabase) is copied and swapped whole.
    const bool isFolder = fs::is_directory(target, ec);
    const std::vector<std::string> files = isFolder ? std::vector<std::string>{path_} : datasetFiles(source_->dataset.get());
    FileSetSwap swap(path_);
    const std::string copyPath = swap.staged(target.filename().string());
    try {
        for (const auto& file : files) swap.stage(file);
        if (!isFolder) requireRoomToRewrite(swap.staged(target.filename().string()), files, path_);
        GdalDatasetPtr copy = openGdalDataset(copyPath, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
        OGRLayer* layer = copy ? copy->GetLayerByName(layerName_.c_str()) : nullptr;
        if (!layer) writeFailed(path_ + " cannot be written");
        change(*layer);
        CPLErrorReset();
        if (layer->SyncToDisk() != OGRERR_NONE) writeFailed(path_ + " could not be written");
        copy.reset();
        if (CPLGetLastErrorType() >= CE_Failure) writeFailed(path_ + " could not be written");
        if (isShapefile)
            for (const auto& name : refreshShapeIndexes(copyPath, target, layerName_)) swap.drop(name.string());
    } catch (const ComError& e) {
        // The copies filled the disk, or the driver failed in them: told by
        // the data's names, with the disk's state where GDAL gives no reason.
        const std::string why = swap.inUserTerms(e.text());
        const bool full = why.find(savejournal::errorWords(ENOSPC)) != std::string::npos;
        throw ComError(full ? STG_E_MEDIUMFULL : e.result(), e.interfaceId(), why);
    }
    // The class lets go of the old files before they are replaced.
    source_->stopStream();
    source_->activeReader = nullptr;
    swap.replace();
    readAgain();
}

void OgrFeatureClass::readAgain()
{
    source_->stopStream();
    source_->activeReader = nullptr;
    GdalDatasetPtr ds = openGdalDataset(gdalName_.empty() ? path_ : gdalName_, GDAL_OF_VECTOR | GDAL_OF_READONLY);
    OGRLayer* layer = ds ? ds->GetLayerByName(layerName_.c_str()) : nullptr;
    if (!layer) writeFailed(path_ + " cannot be opened again after saving");
    adopt(std::move(ds), layer, path_, false);
}

bool OgrFeatureClass::saveInPlace()
{
    ensureWritable();
    source_->stopStream();
    resetLayerState();
    RenumberedIds ids;
    writeEdits(source_->layer, *edits_->state(), ids);
    if (source_->layer->SyncToDisk() != OGRERR_NONE) writeFailed(path_ + " could not be written");
    savedIds_ = std::move(ids);
    return true;
}

HRESULT OgrFeatureClass::saveEdits()
{
    kv::com::clearErrorInfo();
    if (!edits_) return S_OK;
    if (edits_->empty()) {
        edits_->clear();
        return S_OK;
    }
    try {
        requireOpen(IEditOperation::iid);
        GDALDataset* ds = source_->dataset.get();
        const bool renumbers = isDriver(ds, "ESRI Shapefile") && edits_->state()->deletedCount > 0;
        if (ds->TestCapability(ODsCTransactions)) saveInTransaction(false);
        else if (ds->TestCapability(ODsCEmulatedTransactions))
            saveInTransaction(true);
        else if (changesThroughCopy())
            saveThroughCopy();
        else
            saveInPlace();
        readingCopies_.clear();
        edits_->clear();
        fileMaxId_ = -1;
        // A shapefile packs its records when features were deleted: every
        // identifier after the first deleted one moves.
        const auto observers = observers_;
        for (auto* o : observers) o->featuresRenumbered(savedIds_, renumbers);
        return S_OK;
    } catch (...) {
        kv::com::resultOfCaughtError();
        // The session and its edits stay; the caller tells the user.
        return S_FALSE;
    }
}

}  // namespace kv::engine
