#include "engine/formats/ogr/OgrFeatureClass.h"

#include <algorithm>
#include <cerrno>
#include <cpl_conv.h>
#include <filesystem>
#include <ogrsf_frmts.h>

#include "engine/data/CodePages.h"
#include "engine/formats/DataFormats.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/formats/gdal/GdalErrorTrap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/gdal/SqliteJournal.h"
#include "engine/data/NotesForUser.h"
#include "engine/formats/ogr/OgrArrowReader.h"
#include "engine/formats/ogr/OgrCursor.h"
#include "engine/formats/ogr/OgrFeature.h"
#include "engine/formats/ogr/OgrLayerCreation.h"
#include "engine/data/RowSet.h"
#include "engine/saving/SaveJournal.h"
#include "engine/saving/SaveRecovery.h"
#include "engine/data/SpatialFilter.h"
#include "engine/formats/SharedSetFiles.h"
#include "engine/data/ShapeCodes.h"
#include "engine/formats/ogr/ShapefileCheck.h"
#include "engine/formats/WholeFileCopy.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/OgrGeometry.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComError.h"
#include "platform/com/ErrorInfo.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;
namespace fs = std::filesystem;

OgrFeatureClass::~OgrFeatureClass()
{
    // Made in a transaction and never flushed (a write stopped or failed):
    // the class goes with it.
    if (creating_ && source_ && source_->dataset) {
        source_->stopStream();
        source_->dataset->RollbackTransaction();
    }
}

void* OgrFeatureClass::queryExtra(REFIID riid)
{
    if (riid == IEditOperationAbort::iid) return static_cast<IEditOperationAbort*>(this);
    if (riid == IEditableDataset::iid || riid == IFieldsAlter::iid) {
        bool writable = false;
        try {
            requireOpen(riid);
            writable = supportsEditing();
        } catch (const kv::com::ComError&) {
            // A class that cannot be opened cannot be written either.
        }
        if (!writable) return nullptr;
        if (riid == IEditableDataset::iid) return static_cast<IEditableDataset*>(this);
        return static_cast<IFieldsAlter*>(this);
    }
    const bool shp = check_ == OgrFileCheck::ShapefileSet ||
                     (source_ && source_->layer && source_->layer->GetGeomType() != wkbNone &&
                      isDriver(source_->dataset.get(), "ESRI Shapefile"));
    if (!shp) return nullptr;
    if (riid == IShapefileFeatureClass::iid) return static_cast<IShapefileFeatureClass*>(this);
    if (riid == IShapefileSource::iid) return static_cast<IShapefileSource*>(this);
    return nullptr;
}

void OgrFeatureClass::requireOpen(const IID& iid)
{
    if (openPending_) {
        openPending_ = false;
        openDataset(path_, layerName_, gdalName_);
    }
    if (!source_ || !source_->layer) throw ComError(E_UNEXPECTED, iid, "The feature class is not open");
}

void OgrFeatureClass::openPath(const std::string& path, const std::string& layerName, const std::string& gdalName)
{
    // A save of this data that was cut short is settled before anything is
    // read: its files may not belong together until then.
    settleBeforeOpen(path, dataFormats());
    openDataset(path, layerName, gdalName);
}

void OgrFeatureClass::openDataset(const std::string& path, const std::string& layerName, const std::string& gdalName)
{
    ensureGdal();
    if (check_ == OgrFileCheck::ShapefileSet) {
        const std::string problem = checkShapefileSet(path);
        if (!problem.empty()) throw ComError(STG_E_DOCFILECORRUPT, IFeatureClass::iid, problem);
    } else if (check_ == OgrFileCheck::DbaseFile) {
        const std::string problem = checkDbfFile(path);
        if (!problem.empty()) throw ComError(STG_E_DOCFILECORRUPT, ITable::iid, problem);
    }
    // A large source GDAL reads whole is read once, into an indexed copy.
    if (gdalName.empty())
        if (std::shared_ptr<WholeFileCopy> copy = WholeFileCopy::of(path, layerName)) {
            GdalDatasetPtr ds = openGdalDataset(copy->path(), GDAL_OF_VECTOR | GDAL_OF_READONLY);
            if (OGRLayer* layer = ds ? ds->GetLayer(0) : nullptr) {
                adopt(std::move(ds), layer, path, false);
                gdalName_ = copy->path();
                wholeCopy_ = std::move(copy);
                return;
            }
        }
    GdalDatasetPtr ds = openGdalDataset(gdalName.empty() ? path : gdalName, GDAL_OF_VECTOR | GDAL_OF_READONLY);
    if (!ds) throw ComError(STG_E_FILENOTFOUND, IFeatureClass::iid, lastGdalError("Cannot open " + path));
    OGRLayer* layer = layerName.empty() ? ds->GetLayer(0) : ds->GetLayerByName(layerName.c_str());
    if (!layer)
        throw ComError(E_INVALIDARG, IFeatureClass::iid,
                       layerName.empty() ? path + " holds no layer" : "No layer named " + layerName + " in " + path);
    adopt(std::move(ds), layer, path, false);
    gdalName_ = gdalName;
}

ComPtr<IUnknown> OgrFeatureClass::readingCopy()
{
    requireOpen(IReadingCopy::iid);
    // A copy reads the files at the path: a new shapefile is put there first.
    if (staging_) flush();
    if (source_->update && source_->layer->SyncToDisk() != OGRERR_NONE) return {};
    // Data that cannot be opened again by its name (made in memory) has no copy.
    std::error_code ec;
    if (gdalName_.empty() && !fs::exists(path_, ec)) return {};
    auto copy = readingCopies_.take([&]() -> ComPtr<OgrFeatureClass> {
        auto c = kv::com::make<OgrFeatureClass>();
        c->path_ = path_;
        c->layerName_ = layerName_;
        c->gdalName_ = gdalName_;
        c->wholeCopy_ = wholeCopy_;
        c->openPending_ = true;
        return c;
    });
    if (!copy) return {};
    copy->copiedEdits_ = editSnapshot();
    if (!copy->srLoaded_) {
        // This class's system goes with it, as an object of the copy's own.
        auto sr = spatialReference();
        copy->sr_ = sr ? spatialReferenceFromText(sr->wkt()) : nullptr;
        copy->srLoaded_ = true;
    }
    return ComPtr<IUnknown>(static_cast<IFeatureClass*>(copy.get()));
}

void OgrFeatureClass::adopt(GdalDatasetPtr dataset, OGRLayer* layer, const std::string& path, bool update)
{
    auto src = std::make_shared<OgrSource>();
    src->dataset = std::move(dataset);
    src->layer = layer;
    src->update = update;
    // Unfiltered as it is now, the layer tells its count at no cost where it
    // can; a file of a few large features streams in small batches.
    std::error_code ec;
    const auto bytes = fs::file_size(path, ec);
    src->batchFeatures = OgrArrowReader::batchFeatures(ec ? 0 : int64_t(bytes), layer->GetFeatureCount(FALSE));
    source_ = src;
    path_ = path;
    layerName_ = layer->GetName();
    const char* fid = layer->GetFIDColumn();
    keyName_ = (fid && *fid) ? fid : "FID";
    fields_ = nullptr;
    srLoaded_ = false;
}

void OgrFeatureClass::replaceWhenFlushed(const std::string& path, std::unique_ptr<FileSetSwap> swap)
{
    path_ = path;
    staging_ = std::move(swap);
}

void OgrSource::stopStream()
{
    if (!stream) return;
    stream->stop();
    stream = nullptr;
}

void OgrFeatureClass::resetLayerState()
{
    requireOpen(IFeatureClass::iid);
    source_->stopStream();
    OGRLayer* layer = source_->layer;
    layer->SetIgnoredFields(nullptr);
    layer->SetAttributeFilter(nullptr);
    layer->SetSpatialFilter(nullptr);
    source_->activeReader = nullptr;
}

ComPtr<IFeatureCursor> OgrFeatureClass::search(IFeatureFilter* filter)
{
    requireOpen(IFeatureClass::iid);
    return kv::com::make<OgrCursor>(this, filter);
}

int64_t OgrFeatureClass::rangePositions()
{
    requireOpen(IRangeReading::iid);
    // A range ends at the first identifier past it: that needs identifiers
    // that are the positions, which a shapefile's are (records set aside as
    // deleted keep theirs). The session's edits are not in the file's order.
    if (editSnapshot() || staging_ || !isDriver(source_->dataset.get(), "ESRI Shapefile")) return 0;
    resetLayerState();
    if (!source_->layer->TestCapability(OLCFastSetNextByIndex)) return 0;
    return source_->layer->GetFeatureCount(TRUE);
}

ComPtr<IFeatureCursor> OgrFeatureClass::searchRange(IFeatureFilter* filter, int64_t first, int64_t end)
{
    if (first < 0 || rangePositions() == 0) return {};
    SpatialFilter* f = filter ? dynamic_cast<SpatialFilter*>(filter) : nullptr;
    if (filter && (!f || f->hasIds() || !f->parsedWhere().empty() || f->geometry())) return {};
    auto cursor = kv::com::make<OgrCursor>(this, filter);
    cursor->readRange(first, end);
    return cursor;
}

int32_t OgrFeatureClass::featureCount(IFeatureFilter* filter)
{
    requireOpen(IFeatureClass::iid);
    if (!filter) {
        resetLayerState();
        const GIntBig n = source_->layer->GetFeatureCount(TRUE);
        const FeatureEditSnapshot edits = editSnapshot();
        return static_cast<int32_t>(edits ? n - edits->deletedCount + edits->insertedCount : n);
    }
    auto c = kv::com::make<OgrCursor>(this, filter);
    return c->count();
}

int32_t OgrFeatureClass::geometryKind()
{
    requireOpen(IFeatureClass::iid);
    OGRwkbGeometryType type = source_->layer->GetGeomType();
    if (wkbFlatten(type) == wkbUnknown || wkbFlatten(type) == wkbGeometryCollection) {
        // Formats without a declared type (GeoJSON with lines and multi-lines):
        // the first shape tells the kind.
        if (!sampledKind_) {
            resetLayerState();
            source_->layer->ResetReading();
            sampledType_ = wkbUnknown;
            for (int i = 0; i < 1000; ++i) {
                OGRFeatureUniquePtr f(source_->layer->GetNextFeature());
                if (!f) break;
                if (const OGRGeometry* g = f->GetGeometryRef()) {
                    sampledType_ = g->getGeometryType();
                    break;
                }
            }
            source_->layer->ResetReading();
            sampledKind_ = true;
        }
        type = static_cast<OGRwkbGeometryType>(sampledType_);
    }
    switch (wkbFlatten(type)) {
    case wkbPoint:
    case wkbMultiPoint: return kGeometryPoint;
    case wkbLineString:
    case wkbMultiLineString:
    case wkbCircularString:
    case wkbCompoundCurve:
    case wkbMultiCurve: return kGeometryLine;
    case wkbPolygon:
    case wkbMultiPolygon:
    case wkbCurvePolygon:
    case wkbMultiSurface: return kGeometryPolygon;
    default: return kGeometryNone;
    }
}

bool OgrFeatureClass::isMultiPoint()
{
    requireOpen(IFeatureClass::iid);
    return wkbFlatten(source_->layer->GetGeomType()) == wkbMultiPoint;
}

bool OgrFeatureClass::hasZ()
{
    requireOpen(IFeatureClass::iid);
    return OGR_GT_HasZ(source_->layer->GetGeomType()) != 0;
}

ComPtr<IFields> OgrFeatureClass::fields()
{
    requireOpen(IFeatureClass::iid);
    if (!fields_) fields_ = FieldsEdit::fromOgr(source_->layer->GetLayerDefn(), keyName_);
    return fields_;
}

ComPtr<IFeature> OgrFeatureClass::newFeature()
{
    requireOpen(IFeatureClass::iid);
    return kv::com::make<OgrFeature>(this, OGRFeatureUniquePtr(new OGRFeature(source_->layer->GetLayerDefn())), true);
}

ComPtr<IFeatureCursor> OgrFeatureClass::update(IFeatureFilter* filter)
{
    ensureWritable();
    return search(filter);
}

void OgrFeatureClass::insert(IFeature* feature)
{
    if (!feature) throw ComError(E_POINTER, IFeatureClassEdit::iid, "No feature to insert");
    ensureWritable();
    source_->stopStream();
    OGRLayer* layer = source_->layer;
    OGRFeature f(layer->GetLayerDefn());
    auto srcFields = feature->fields();
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    const int32_t n = srcFields ? srcFields->count() : 0;
    for (int32_t i = 0; i < n; ++i) {
        auto fd = srcFields->field(i);
        const int target = fd ? ogrFieldIndex(*defn, fd->name()) : -1;
        if (target < 0) continue;
        const FieldValue v = feature->value(i);
        if (isNull(v)) f.SetFieldNull(target);
        else if (const auto* iv = std::get_if<int64_t>(&v))
            f.SetField(target, static_cast<GIntBig>(*iv));
        else if (const auto* dv = std::get_if<double>(&v))
            f.SetField(target, *dv);
        else
            f.SetField(target, toText(v).c_str());
    }
    if (auto g = feature->geometry()) {
        auto own = g->spatialReference();
        auto target = spatialReference();
        if (own && target && !own->isSame(target.get())) g = g->project(target.get());
        if (auto og = toOgr(g.get())) {
            // A single shape goes into a class of multi-shapes as a multi-shape
            // of one part (databases refuse the single form).
            OGRGeometry* geometry = og.release();
            const OGRwkbGeometryType declared = wkbFlatten(layer->GetGeomType());
            if (OGR_GT_IsSubClassOf(declared, wkbGeometryCollection) && declared != wkbGeometryCollection &&
                declared != wkbFlatten(geometry->getGeometryType()))
                geometry = OGRGeometryFactory::forceTo(geometry, layer->GetGeomType());
            f.SetGeometryDirectly(geometry);
        }
    }
    if (layer->CreateFeature(&f) != OGRERR_NONE)
        throw writeError(path_ + ": the feature could not be inserted", IFeatureClassEdit::iid);
}

void OgrFeatureClass::flush()
{
    requireOpen(IFeatureClassEdit::iid);
    if (creating_) {
        // The class is in the file whole, or (a step failed) not at all.
        // GDAL may only report a step of the sync it could not write (the
        // spatial index on a full disk), SQLite having rolled the whole
        // transaction back by itself; what GDAL says last is then what
        // failed after that, not why: every message of the steps is kept.
        creating_ = false;
        source_->stopStream();
        std::string causes;
        bool failed = false;
        {
            GdalErrorTrap trap;
            failed = source_->layer->SyncToDisk() != OGRERR_NONE || !trap.text().empty() ||
                     !inSqliteTransaction(source_->dataset.get()) || source_->dataset->CommitTransaction() != OGRERR_NONE;
            causes = trap.text();
        }
        if (failed) {
            source_->dataset->RollbackTransaction();
            rollBackLeftTransaction(source_->dataset.get());
            source_ = nullptr;
            CPLErrorReset();
            if (!causes.empty()) CPLError(CE_Failure, CPLE_AppDefined, "%s", causes.c_str());
            throw writeError(path_ + ": " + layerName_ + " could not be written", IFeatureClassEdit::iid);
        }
    } else if (source_->update && source_->layer->SyncToDisk() != OGRERR_NONE) {
        throw writeError(path_ + " could not be written", IFeatureClassEdit::iid);
    }
    if (!staging_) return;
    // The new shapefile is complete: closed, its files take the old set's
    // places. Whatever fails, the staging folder goes and the old set stays.
    const std::unique_ptr<FileSetSwap> swap = std::move(staging_);
    try {
        source_->stopStream();
        CPLErrorReset();
        source_ = nullptr;
        if (CPLGetLastErrorType() >= CE_Failure)
            throw ComError(STG_E_WRITEFAULT, IFeatureClassEdit::iid, lastGdalError(path_ + " could not be written"));
        takeStagedFormatSet(*swap, path_);
        swap->replace();
    } catch (const ComError& e) {
        throw ComError(e.result(), IFeatureClassEdit::iid, swap->inUserTerms(e.text()));
    }
    GdalDatasetPtr ds = openGdalDataset(path_, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
    OGRLayer* layer = ds ? ds->GetLayer(0) : nullptr;
    if (!layer) throw ComError(STG_E_WRITEFAULT, IFeatureClassEdit::iid, lastGdalError(path_ + " cannot be opened again"));
    const ComPtr<FieldsEdit> keepFields = fields_;
    adopt(std::move(ds), layer, path_, true);
    fields_ = keepFields;
}

bool OgrFeatureClass::isWritable()
{
    return kv::com::keepingReason(false, [&] {
        ensureWritable();
        return true;
    });
}

void OgrFeatureClass::ensureWritable()
{
    requireOpen(IFeatureClassEdit::iid);
    if (source_->update) return;
    // The class's own reads of the file let go of it first. A read left
    // part-way holds SQLite's shared lock on a GeoPackage, and opening the
    // file for update writes to it at once where it was made by older
    // software (GDAL rewrites outdated triggers then): the update would wait
    // on the program's own read and fail after seconds. A cursor still open
    // on the old handle finds its place again; idle reading copies close
    // (copies in use keep reading; they go once let go).
    source_->stopStream();
    resetLayerState();
    source_->layer->ResetReading();
    readingCopies_.clear();
    GdalDatasetPtr ds = openGdalDataset(path_, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
    OGRLayer* layer = ds ? ds->GetLayerByName(layerName_.c_str()) : nullptr;
    if (!layer) throw ComError(E_ACCESSDENIED, IFeatureClassEdit::iid, lastGdalError(path_ + " cannot be written"));
    const ComPtr<FieldsEdit> keepFields = fields_;
    adopt(std::move(ds), layer, path_, true);
    fields_ = keepFields;
}

ComPtr<ITableRow> OgrFeatureClass::row(int32_t position)
{
    requireOpen(ITable::iid);
    if (position < 0) return {};
    if (editSnapshot()) {
        // Edits move rows: the position is counted through a cursor.
        auto cursor = kv::com::make<OgrCursor>(this, nullptr);
        for (int32_t i = 0; i < position; ++i)
            if (!cursor->nextOgrFeature()) return {};
        OGRFeatureUniquePtr f = cursor->nextOgrFeature();
        if (!f) return {};
        return kv::com::make<OgrFeature>(this, std::move(f), false).query<ITableRow>();
    }
    resetLayerState();
    OGRLayer* layer = source_->layer;
    layer->ResetReading();
    if (position > 0 && layer->SetNextByIndex(position) != OGRERR_NONE) return {};
    OGRFeatureUniquePtr f(layer->GetNextFeature());
    if (!f) return {};
    return kv::com::make<OgrFeature>(this, std::move(f), false).query<ITableRow>();
}

ComPtr<IRowSet> OgrFeatureClass::rowSet()
{
    requireOpen(IFeatureClass2::iid);
    auto keysOnly = kv::com::make<SpatialFilter>();
    keysOnly->setSubFields(keyName_);
    std::vector<int32_t> keys;
    keys.reserve(static_cast<size_t>(std::max(0, featureCount(nullptr))));
    auto cursor = kv::com::make<OgrCursor>(this, static_cast<IFeatureFilter*>(keysOnly.get()));
    while (OGRFeatureUniquePtr f = cursor->nextOgrFeature()) keys.push_back(static_cast<int32_t>(f->GetFID()));
    auto set = kv::com::make<RowSet>();
    set->assignKeys(std::move(keys));
    return ComPtr<IRowSet>(static_cast<IRowSet*>(set.get()));
}

ComPtr<ITableCursor> OgrFeatureClass::rows(IFeatureFilter* filter)
{
    requireOpen(ITable::iid);
    return kv::com::make<OgrCursor>(this, filter).query<ITableCursor>();
}

OGRSpatialReference* OgrFeatureClass::ogrSpatialReference()
{
    requireOpen(IVovDataset::iid);
    return source_->layer->GetSpatialRef();
}

ComPtr<ISpatialReference> OgrFeatureClass::spatialReference()
{
    requireOpen(IVovDataset::iid);
    if (!srLoaded_) {
        srLoaded_ = true;
        if (!sr_) {
            if (const OGRSpatialReference* srs = source_->layer->GetSpatialRef()) {
                OGRSpatialReference copy(*srs);
                copy.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
                sr_ = makeSpatialReference(copy);
            }
        }
    }
    return sr_;
}

ComPtr<IEnvelope> OgrFeatureClass::extent(ISpatialReference* target)
{
    requireOpen(IVovDataset::iid);
    resetLayerState();
    OGREnvelope e;
    if (source_->layer->GetExtent(&e, TRUE) != OGRERR_NONE || !e.IsInit()) return {};
    auto sr = spatialReference();
    auto env = makeEnvelope(e.MinX, e.MinY, e.MaxX, e.MaxY, sr.get());
    if (target && sr && !target->isSame(sr.get())) {
        auto projected = env->project(target);
        if (!projected) return {};
        return projected->envelope();
    }
    return env;
}

std::string OgrFeatureClass::typeText()
{
    requireOpen(ILayerDataSource::iid);
    const OGRwkbGeometryType t = wkbFlatten(source_->layer->GetGeomType());
    switch (t) {
    case wkbPoint: return "Point";
    case wkbMultiPoint: return "MultiPoint";
    case wkbLineString:
    case wkbMultiLineString: return "Polyline";
    case wkbPolygon:
    case wkbMultiPolygon: return "Polygon";
    case wkbNone: return "Table";
    default: return OGRGeometryTypeToName(t);
    }
}

std::string OgrFeatureClass::name()
{
    requireOpen(IStandaloneTable::iid);
    return layerName_;
}

namespace {

OGRwkbGeometryType shapefileGeometryType(int32_t code)
{
    using namespace shapecode;
    if (code < kShpPoint || code >= kShpPoint + kM + kZ) return wkbUnknown;
    OGRwkbGeometryType base;
    switch (code % kZ) {
    case kShpPoint: base = wkbPoint; break;
    case kShpPolyline: base = wkbLineString; break;
    case kShpPolygon: base = wkbPolygon; break;
    case kShpMultiPoint: base = wkbMultiPoint; break;
    default: return wkbUnknown;
    }
    if (code > kM) return OGR_GT_SetModifier(base, FALSE, TRUE);
    if (code > kZ) return OGR_GT_SetModifier(base, TRUE, TRUE);
    return base;
}

}  // namespace

bool OgrFeatureClass::create(const std::string& path, IFields* fields, int32_t codePage, int32_t shapeCode,
                             ISpatialReference* sr)
{
    return kv::com::keepingReason(false, [&] {
        createShapefile(path, fields, codePage, shapeCode, sr);
        return true;
    });
}

void OgrFeatureClass::createShapefile(const std::string& path, IFields* fields, int32_t codePage, int32_t shapeCode,
                                      ISpatialReference* sr)
{
    const OGRwkbGeometryType gtype = shapefileGeometryType(shapeCode);
    if (gtype == wkbUnknown)
        throw ComError(E_INVALIDARG, IShapefileFeatureClass::iid,
                       "Shapefiles have no shape type " + std::to_string(shapeCode));
    if (!dataFormats().is(path, "shapefile"))
        throw ComError(E_INVALIDARG, IShapefileFeatureClass::iid, path + " is not a shapefile name");
    // An old shapefile of that name is replaced only by a complete new set:
    // the new files are made and filled beside it and take its files' places
    // at once when flush finishes them. A save of the old one that was cut
    // short is settled first.
    settleBeforeOpen(path, dataFormats());
    if (codePage < 0) codePage = systemAnsiCodePage();
    // A new shapefile this class was writing is given up for this one.
    source_ = nullptr;
    staging_.reset();
    auto swap = std::make_unique<FileSetSwap>(path);
    const std::string staged = swap->staged(fs::path(path).filename().string());
    int madeFields = 0;
    {
        GdalDatasetPtr made = createVectorDataset("ESRI Shapefile", staged, dataFormats());
        if (!made) throw ComError(STG_E_WRITEFAULT, IShapefileFeatureClass::iid, lastGdalError(path + " cannot be made"));
        const std::string enc = encodingForCodePage(codePage);
        CPLStringList opts;
        if (!enc.empty()) opts.SetNameValue("ENCODING", enc.c_str());
        madeFields = createOgrLayer(*made, fs::path(path).stem().string(), gtype, sr, fields, opts.List(),
                                    IShapefileFeatureClass::iid)
                         ->GetLayerDefn()
                         ->GetFieldCount();
        // The attribute file's header is written only when the data set
        // closes: closed, the new set is whole before features go into it.
        CPLErrorReset();
        made.reset();
        if (CPLGetLastErrorType() >= CE_Failure)
            throw ComError(STG_E_WRITEFAULT, IShapefileFeatureClass::iid, lastGdalError(path + " cannot be made"));
    }
    GdalDatasetPtr ds = openGdalDataset(staged, GDAL_OF_VECTOR | GDAL_OF_UPDATE);
    OGRLayer* layer = ds ? ds->GetLayer(0) : nullptr;
    if (!layer) throw ComError(STG_E_WRITEFAULT, IShapefileFeatureClass::iid, lastGdalError(path + " cannot be opened again"));
    // GDAL does not tell when the attribute file's header could not be
    // written (a full disk): the fields read back say so.
    if (layer->GetLayerDefn()->GetFieldCount() != madeFields) {
        std::error_code spaceError;
        const bool full = fs::space(staged, spaceError).available == 0 && !spaceError;
        throw ComError(full ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT, IShapefileFeatureClass::iid,
                       path + " cannot be made: its attribute table was not written whole" +
                           (full ? ": " + savejournal::errorWords(ENOSPC) : std::string()));
    }
    adopt(std::move(ds), layer, staged, true);
    replaceWhenFlushed(path, std::move(swap));
    check_ = OgrFileCheck::ShapefileSet;
    createdCodePage_ = codePage;
    createdShapeCode_ = shapeCode;
    if (sr) sr_ = sr;
    srLoaded_ = sr != nullptr;
}

int32_t OgrFeatureClass::codePage()
{
    if (createdCodePage_) return createdCodePage_;
    if (!source_ || !source_->layer) return 0;
    for (const char* item : {"ENCODING_FROM_CPG", "ENCODING_FROM_LDID", "SOURCE_ENCODING"}) {
        const char* v = source_->layer->GetMetadataItem(item, "SHAPEFILE");
        if (v && *v) {
            const int32_t cp = codePageForEncoding(v);
            if (cp) return cp;
        }
    }
    return 0;
}

int32_t OgrFeatureClass::shapeCode()
{
    if (createdShapeCode_) return createdShapeCode_;
    if (!source_ || !source_->layer) return 0;
    using namespace shapecode;
    const OGRwkbGeometryType t = source_->layer->GetGeomType();
    int32_t code = 0;
    switch (wkbFlatten(t)) {
    case wkbPoint: code = kShpPoint; break;
    case wkbLineString:
    case wkbMultiLineString: code = kShpPolyline; break;
    case wkbPolygon:
    case wkbMultiPolygon: code = kShpPolygon; break;
    case wkbMultiPoint: code = kShpMultiPoint; break;
    case wkbTIN:
    case wkbPolyhedralSurface: return kShpMultiPatch;
    default: return 0;
    }
    if (OGR_GT_HasZ(t)) code += kZ;
    else if (OGR_GT_HasM(t))
        code += kM;
    return code;
}

int32_t OgrFeatureClass::open(const std::string& path)
{
    return kv::com::keepingReason(0, [&] {
        openPath(path);
        return 1;
    });
}

}  // namespace kv::engine
