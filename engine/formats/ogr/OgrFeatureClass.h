#pragma once
// Feature classes and tables on an OGR layer (shapefiles, dBase, GeoPackage,
// SpatiaLite, GeoJSON, CSV, file geodatabases). One class object per layer;
// features, rows and cursors keep their class alive.
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include <string>

#include "engine/data/FeatureEditStore.h"
#include "engine/data/Fields.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/formats/gdal/GdalSupport.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IEditOperationAbort.h"
#include "engine/data/IFeature.h"
#include "engine/data/IFieldsAlter.h"
#include "engine/data/IRowSet.h"
#include "engine/data/IOutputClasses.h"
#include "engine/data/IRangeReading.h"
#include "engine/data/IReadingCopy.h"
#include "engine/data/ITableSource.h"
#include "engine/data/IWorkspaceEdit.h"
#include "engine/data/ReadingCopies.h"
#include "platform/com/ComObject.h"

class OGRLayer;
class OGRFeature;
class OGRSpatialReference;

namespace kv::engine {

inline constexpr CLSID CLSID_ShapefileFeatureClass = kv::com::guid("{5E6F7081-92A3-4B4C-8D5E-6F708192A3B4}");

class OgrCursor;
class OgrArrowReader;
class WholeFileCopy;

// What is checked before GDAL reads a file: nothing, a shapefile set (.shp,
// .shx, .dbf) or a dBase file, against the sizes of the files.
enum class OgrFileCheck { None,
                          ShapefileSet,
                          DbaseFile };

// The open dataset and layer shared by a class and its cursors. Only one cursor
// reads the layer at a time; the one that finds another reader re-positions.
struct OgrSource {
    GdalDatasetPtr dataset;
    OGRLayer* layer = nullptr;
    bool update = false;
    const void* activeReader = nullptr;
    // The Arrow stream open on the layer, if any: it shares the layer's
    // reading state, so it is stopped before the layer is read otherwise.
    OgrArrowReader* stream = nullptr;
    // Features an Arrow batch of the layer holds, from the layer's bytes per
    // feature when it was opened.
    int64_t batchFeatures = 65536;
    void stopStream();
};

class OgrFeatureClass
    : public kv::com::ComObject<IFeatureClass, IFeatureClassEdit, ITable, IVovDataset2, ILayerDataSource, IStandaloneTable,
                                IReadingCopy, IEditOperation, ILayerEditSupport, IEditSession, IFeatureFactory,
                                IFeatureEditEvents, IFeatureClass2, IRangeReading>,
      public IShapefileFeatureClass,
      public IShapefileSource,
      public IEditableDataset,
      public IFieldsAlter,
      public IEditOperationAbort {
public:
    OgrFeatureClass() = default;
    explicit OgrFeatureClass(OgrFileCheck check) : check_(check) {}
    ~OgrFeatureClass() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return ComObject::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return ComObject::AddRef(); }
    uint32_t Release() override { return ComObject::Release(); }

    // Opens layer `layerName` (empty = the first) of the file or folder at path
    // (given to GDAL as gdalName when that is set), after settling a save of
    // it that was cut short (what was done is noted for the user). Throws
    // ComError with a clear text when the data cannot be read.
    void openPath(const std::string& path, const std::string& layerName = {}, const std::string& gdalName = {});
    // Makes a new shapefile, written in a staging folder: an old one at path
    // is replaced only when flush finishes the new one; released unflushed
    // (an export stopped or failed), the new one goes and the old set stays.
    // Throws ComError with the reason.
    void createShapefile(const std::string& path, IFields* fields, int32_t codePage, int32_t shapeCode,
                         ISpatialReference* sr);
    // Takes over an open dataset and one of its layers.
    void adopt(GdalDatasetPtr dataset, OGRLayer* layer, const std::string& path, bool update);
    // The adopted dataset was made in swap's staging folder: flush puts it
    // (with the files the format writes beside it) at path, in place of an
    // older set of that name; released unflushed, it goes and the old stays.
    void replaceWhenFlushed(const std::string& path, std::unique_ptr<FileSetSwap> swap);
    // The adopted dataset is in a transaction that made the class: flush
    // commits it; released unflushed, it is rolled back and the class is gone.
    void commitWhenFlushed() { creating_ = true; }

    // IFeatureClass
    kv::com::ComPtr<IFeatureCursor> search(IFeatureFilter* filter) override;
    int32_t featureCount(IFeatureFilter* filter) override;
    int32_t geometryKind() override;
    kv::com::ComPtr<IFields> fields() override;
    kv::com::ComPtr<IFeature> newFeature() override;
    bool isMultiPoint() override;
    bool hasZ() override;
    // IFeatureClassEdit
    kv::com::ComPtr<IFeatureCursor> update(IFeatureFilter* filter) override;
    void insert(IFeature* feature) override;
    void flush() override;
    bool isWritable() override;
    // ITable
    kv::com::ComPtr<IFields> tableFields() override { return fields(); }
    int32_t rowCount() override { return featureCount(nullptr); }
    kv::com::ComPtr<ITableRow> row(int32_t position) override;
    kv::com::ComPtr<ITableCursor> rows(IFeatureFilter* filter) override;
    // IVovDataset2
    kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) override;
    kv::com::ComPtr<ISpatialReference> workingSpatialReference() override { return spatialReference(); }
    kv::com::ComPtr<ISpatialReference> spatialReference() override;
    void setSpatialReference(ISpatialReference* sr) override
    {
        sr_ = sr;
        readingCopies_.clear();
    }
    void setAlternateSpatialReference(ISpatialReference* sr) override { alternateSr_ = sr; }
    // ILayerDataSource
    std::string typeText() override;
    std::string path() override { return path_; }
    // The words of a write that failed, as the user knows the data: while a
    // new set is made in a staging folder, its files by the data's names,
    // with the full disk said where that was why.
    std::string writeFailureWords(const std::string& text) const
    {
        return staging_ ? staging_->inUserTerms(text) : text;
    }
    // GDAL's last error as a write failure of this data: a full disk as such,
    // in the words above.
    kv::com::ComError writeError(const std::string& what, const IID& iid) const
    {
        const kv::com::ComError error = gdalWriteError(what, iid);
        return kv::com::ComError(error.result(), iid, writeFailureWords(error.text()));
    }
    // IStandaloneTable
    std::string name() override;
    kv::com::ComPtr<ITable> table() override { return kv::com::ComPtr<ITable>(static_cast<ITable*>(this)); }
    // IShapefileFeatureClass
    bool create(const std::string& path, IFields* fields, int32_t codePage, int32_t shapeCode,
                ISpatialReference* sr) override;
    int32_t codePage() override;
    int32_t shapeCode() override;
    // IShapefileSource
    int32_t open(const std::string& path) override;
    // IReadingCopy: the same layer through a handle of its own (changes written
    // so far are flushed first), seeing the edits of the session as they are now.
    kv::com::ComPtr<IUnknown> readingCopy() override;
    // IRangeReading: shapefiles, whose identifiers are their record
    // positions and whose records are reached directly, without edits.
    int64_t rangePositions() override;
    kv::com::ComPtr<IFeatureCursor> searchRange(IFeatureFilter* filter, int64_t first, int64_t end) override;
    // IFeatureClass2: the keys in table order, read with every field and
    // the shape skipped; the session's edits included.
    kv::com::ComPtr<IRowSet> rowSet() override;
    // IFeatureFactory
    kv::com::ComPtr<IFeature> createFeature() override { return newFeature(); }
    // IEditableDataset (and IFieldsAlter): offered only by data that can be
    // written (supportsEditing); a new feature seen as a row.
    kv::com::ComPtr<ITableRow> createTableRow() override { return newFeature().query<ITableRow>(); }
    // ILayerEditSupport: a format the table says can be updated, in files
    // that can be written.
    bool supportsEditing() override;
    // IEditOperation: the session keeps every change apart from the file
    // until saveEdits writes them all.
    HRESULT startEditing(bool& started) override;
    HRESULT stopEditing() override;
    HRESULT saveEdits() override;
    void startOperation() override;
    void stopOperation() override;
    void undo(int32_t count) override;
    void redo(int32_t count) override;
    int32_t pendingEdits() override { return edits_ ? edits_->pending() : 0; }
    // IEditOperationAbort: the open operation's changes taken back, readers told.
    void abortOperation() override;
    // IEditSession
    bool startEdit() override
    {
        bool started = false;
        startEditing(started);
        return started;
    }
    void endEdit() override { stopEditing(); }
    int32_t editState() override { return edits_ ? 1 : 0; }
    // IFieldsAlter: written at once; refused while session edits wait.
    HRESULT addField(IField* field) override;
    HRESULT deleteField(const FieldValue& field) override;
    // IFeatureEditEvents
    void addEditObserver(IFeatureEditObserver* observer) override;
    void removeEditObserver(IFeatureEditObserver* observer) override;

    // For the module's cursors and features. The edits readers see: the
    // session's, or those a reading copy was made with; none when there are none.
    FeatureEditSnapshot editSnapshot() const { return edits_ ? edits_->snapshot() : copiedEdits_; }
    bool inEditSession() const { return edits_ != nullptr; }
    // Keeps feature in the session (a new one under a fresh identifier, set
    // on it). Throws ComError for a feature the session deleted.
    void keepInSession(OGRFeature& feature, bool isNew);
    void deleteInSession(int64_t id);
    // The feature with id as the session or the file holds it (owned by the
    // caller); null when there is none.
    OGRFeatureUniquePtr currentFeature(int64_t id);
    // Features the session inserted get other identifiers when written: the
    // last save's new identifiers by session identifier.
    const RenumberedIds& savedIds() const { return savedIds_; }

    // For the module's cursors and features.
    OgrSource* source() const { return source_.get(); }
    std::shared_ptr<OgrSource> sharedSource() const { return source_; }
    const std::string& keyName() const { return keyName_; }
    void ensureWritable();
    OGRSpatialReference* ogrSpatialReference();
    // Restores "every field, no filter" on the layer before random access.
    void resetLayerState();

protected:
    void* queryExtra(REFIID riid) override;

private:
    // Throws ComError with a clear reason when field cannot be added.
    void checkNewField(IField* field);
    // Adds or deletes a field through change, made on the layer of the data
    // or of copies that replace it whole; then read again.
    void alterFields(const std::function<void(OGRLayer&)>& change);
    // After a field was added or deleted: written, and read again.
    void fieldsAltered();
    // After a change: observers hear of it once the operation is over.
    void editsChanged();
    // After the session recorded an operation.
    void operationMade();
    int64_t fileMaxId();
    // Writes the session's edits into layer; false (error info set) on failure.
    bool writeEdits(OGRLayer* layer, const FeatureEditState& state, RenumberedIds& newIds);
    bool saveInTransaction(bool emulated);
    bool saveThroughCopy();
    // Whether changes to the data are made in copies of its files that then
    // replace them all at once (data without transactions, in files).
    bool changesThroughCopy();
    // Makes change on the layer in such copies; the class then reads the new
    // files. Throws ComError; the data is then as it was.
    void changeThroughCopy(const std::function<void(OGRLayer&)>& change);
    bool saveInPlace();
    // The class reads the data at its path through a new read-only handle;
    // throws ComError when it cannot be opened.
    void readAgain();
    // Opens a class made by readingCopy on first use (on the thread that uses
    // it: opening some formats reads the whole file), then requires it open.
    void requireOpen(const IID& iid);
    // openPath without settling saves (a reading copy of data open already).
    void openDataset(const std::string& path, const std::string& layerName, const std::string& gdalName);
    // The indexed copy read in place of a source GDAL reads whole; shared
    // with the reading copies, removed when the last of them goes (after
    // the dataset on it, declared below, is closed).
    std::shared_ptr<WholeFileCopy> wholeCopy_;
    // While a new shapefile is written: its staging folder, where source_
    // reads and writes, put over the old set by flush (declared first: it
    // goes after the dataset on its files is closed).
    std::unique_ptr<FileSetSwap> staging_;
    std::shared_ptr<OgrSource> source_;
    std::string path_;
    std::string layerName_;
    std::string gdalName_;
    std::string keyName_;
    bool openPending_ = false;  // a reading copy not opened yet
    bool creating_ = false;     // the transaction that makes the class is open
    kv::com::ComPtr<FieldsEdit> fields_;
    kv::com::ComPtr<ISpatialReference> sr_;
    kv::com::ComPtr<ISpatialReference> alternateSr_;
    bool srLoaded_ = false;
    OgrFileCheck check_ = OgrFileCheck::None;
    bool sampledKind_ = false;
    int sampledType_ = 0;
    int32_t createdCodePage_ = 0;
    int32_t createdShapeCode_ = 0;
    ReadingCopies<OgrFeatureClass> readingCopies_;
    std::unique_ptr<FeatureEditStore> edits_;
    FeatureEditSnapshot copiedEdits_;
    std::vector<IFeatureEditObserver*> observers_;
    RenumberedIds savedIds_;
    int64_t fileMaxId_ = -1;
    int8_t editable_ = -1;  // supportsEditing, found once
};

class ShapefileFeatureClass : public OgrFeatureClass {
public:
    ShapefileFeatureClass() : OgrFeatureClass(OgrFileCheck::ShapefileSet) {}
};

// A dBase file as a table.
class DbaseTable : public OgrFeatureClass {
public:
    DbaseTable() : OgrFeatureClass(OgrFileCheck::DbaseFile) {}
};

}  // namespace kv::engine
