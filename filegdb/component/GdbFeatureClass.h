#pragma once
// A table or feature class of a file geodatabase as the program's data model
// sees it: fields, features and cursors, extent and spatial reference, and an
// edit session that keeps every change apart from the files until it is
// saved. Features are fetched by row position through a row index (the
// object identifiers in table order), so the table window's random reads
// never move a cursor; a cursor that meets another one reading the table
// reads through a handle of its own.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/FieldValue.h"
#include "engine/data/Fields.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/IEditOperationAbort.h"
#include "engine/data/IFeature.h"
#include "engine/data/IFieldsAlter.h"
#include "engine/data/IWorkspaceEdit.h"
#include "engine/data/ITableSource.h"
#include "engine/persist/ObjectIdentifier.h"
#include "engine/persist/PersistXML.h"
#include "filegdb/api/GdbRow.h"
#include "filegdb/api/GdbTable.h"
#include "filegdb/component/GdbInsertRun.h"
#include "filegdb/component/GdbWorkspace.h"
#include "filegdb/component/SessionRow.h"
#include "filegdb/component/XmlPersistence.h"
#include "platform/com/Persist.h"
#include "platform/com/ComObject.h"

namespace kv::filegdb {

class GdbFeature;


class GdbFeatureClass
    : public kv::com::ComObject<IFeatureClass, ITable, IVovDataset2, ILayerDataSource, IStandaloneTable,
                                IEditOperation, ILayerEditSupport, IEditSession, IFeatureFactory, IFeatureEditEvents,
                                IPersistXML, IObjectIdentifier, IPersist, IFeatureClassEdit>,
      public IEditableDataset,
      public IFieldsAlter,
      public IEditOperationAbort {
public:
    GdbFeatureClass();
    ~GdbFeatureClass() override;

    HRESULT QueryInterface(REFIID riid, void** ppv) override { return ComObject::QueryInterface(riid, ppv); }
    uint32_t AddRef() override { return ComObject::AddRef(); }
    uint32_t Release() override { return ComObject::Release(); }

    // Opens table `name` ("roads", "\roads" or "transport\roads") of the
    // geodatabase folder. Throws ComError with a reason naming the folder.
    void open(const std::string& folder, const std::string& name);
    bool isOpen() const { return table_ != nullptr; }

    // IFeatureClass
    kv::com::ComPtr<IFeatureCursor> search(IFeatureFilter* filter) override;
    int32_t featureCount(IFeatureFilter* filter) override;
    int32_t geometryKind() override { return kind_; }
    kv::com::ComPtr<IFields> fields() override;
    kv::com::ComPtr<IFeature> newFeature() override;
    bool isMultiPoint() override { return multipoint_; }
    bool hasZ() override { return hasZ_; }
    // ITable
    kv::com::ComPtr<IFields> tableFields() override { return fields(); }
    int32_t rowCount() override { return featureCount(nullptr); }
    kv::com::ComPtr<ITableRow> row(int32_t position) override;
    kv::com::ComPtr<ITableCursor> rows(IFeatureFilter* filter) override;
    // IVovDataset2
    kv::com::ComPtr<IEnvelope> extent(ISpatialReference* target) override;
    kv::com::ComPtr<ISpatialReference> workingSpatialReference() override;
    kv::com::ComPtr<ISpatialReference> spatialReference() override { return sr_; }
    void setSpatialReference(ISpatialReference* sr) override { sr_ = sr; }
    void setAlternateSpatialReference(ISpatialReference* sr) override
    {
        alternate_ = sr;
        alternateSet_ = true;
    }
    // ILayerDataSource
    std::string typeText() override;
    std::string path() override { return folder_; }
    // IStandaloneTable
    std::string name() override { return name_; }
    kv::com::ComPtr<ITable> table() override { return kv::com::ComPtr<ITable>(static_cast<ITable*>(this)); }
    // IEditOperation
    HRESULT startEditing(bool& started) override;
    HRESULT stopEditing() override;
    HRESULT saveEdits() override;
    void startOperation() override;
    void stopOperation() override;
    void undo(int32_t count) override;
    void redo(int32_t count) override;
    int32_t pendingEdits() override { return applied_; }
    // IEditOperationAbort: the open operation's changes taken back unseen
    // (no history entry, no announcement), so a task or command that fails
    // half-way leaves the session as it found it.
    void abortOperation() override;
    // ILayerEditSupport
    bool supportsEditing() override;
    // IEditSession
    bool startEdit() override
    {
        bool started = false;
        startEditing(started);
        return started;
    }
    void endEdit() override { stopEditing(); }
    int32_t editState() override { return editing_ ? 1 : 0; }
    // IFeatureFactory
    kv::com::ComPtr<IFeature> createFeature() override { return newFeature(); }
    // IFeatureEditEvents
    void addEditObserver(IFeatureEditObserver* observer) override;
    void removeEditObserver(IFeatureEditObserver* observer) override;

    // IFeatureClassEdit: features of any class are inserted by their values
    // and shape (fields matched by name); an update cursor is a search.
    // In an edit session the inserts up to flush (or to the next other
    // change) are one operation: undone at once, announced once.
    kv::com::ComPtr<IFeatureCursor> update(IFeatureFilter* filter) override { return search(filter); }
    void insert(IFeature* feature) override;
    // Outside a session it also hands the table back to other writers.
    void flush() override;
    bool isWritable() override { return supportsEditing(); }
    // IEditableDataset and IFieldsAlter: only while the table can be written.
    kv::com::ComPtr<ITableRow> createTableRow() override;
    // Made in the table at once; refused while the session holds edits.
    HRESULT addField(IField* field) override;
    HRESULT deleteField(const kv::engine::FieldValue& field) override;

    // IPersistXML: the workspace's connection, the table's name, geometry
    // field and kind, and the alternate spatial reference when one was set.
    HRESULT IsDirty() override { return S_FALSE; }
    void Load(pugi::xml_node element) override;
    void Save(pugi::xml_node element) override;
    // IObjectIdentifier, IPersist
    GUID GetIdentifier() override { return persistence_.identifier(); }
    HRESULT GetClassID(CLSID* clsid) override;

    // For the library's features and cursors.
    GdbTable& gdbTable() const { return *table_; }
    int32_t fieldCount() const { return static_cast<int32_t>(tableIndex_.size()); }
    bool hasGeometry() const { return geometryIndex_ >= 0; }
    bool inEditSession() const { return editing_; }
    // Field-list position -> the table's field; -1 outside the list.
    int tableField(int32_t position) const
    {
        return position >= 0 && position < fieldCount() ? tableIndex_[size_t(position)] : -1;
    }
    // The value at a field-list position of a row read from the file.
    kv::engine::FieldValue readValue(const GdbRow& row, int32_t position) const;
    // The shape of a row read from the file as WKB (empty without one).
    void readShape(const GdbRow& row, std::vector<uint8_t>& wkb) const;
    // `value` in the form the field at `position` keeps it; throws ComError
    // (E_INVALIDARG) for a value the field cannot take.
    kv::engine::FieldValue storedValue(int32_t position, const kv::engine::FieldValue& value) const;
    // A shape as this class keeps it (projected into its system); throws
    // ComError for a shape it cannot store.
    void storedShape(IGeometry* shape, std::vector<uint8_t>& wkb) const;
    // The session's row of `oid`, null when the session has none.
    const SessionRow* sessionRow(int64_t oid) const;
    // The session's inserted rows in the order they were made.
    std::vector<int64_t> sessionInserts() const;
    // Stores a feature: into the session while one is open, else into the
    // table at once. Returns its identifier (new rows get one). The shape of
    // a row of the file is written only when `shapeChanged`.
    int64_t storeRow(int64_t oid, bool isNew, const std::vector<kv::engine::FieldValue>& values,
                     const std::vector<uint8_t>& wkb, bool shapeChanged);
    void deleteRow(int64_t oid);
    // Features that may hold a row read from the file: they let it go before
    // the table's fields change under it.
    void attach(GdbFeature* feature) { live_.push_back(feature); }
    void detach(GdbFeature* feature);
    // The row of `oid` from the file into `row`; false when there is none.
    bool fetchRow(int64_t oid, GdbRow& row);

protected:
    void* queryExtra(REFIID riid) override;

private:
    void readSchema();
    // Whether a shape is of the class's kind (a point class also takes a
    // multipoint of one point, a multipoint class a single point).
    bool fitsKind(const kv::engine::GeometryBuffer& shape) const;
    // The identifiers in position order (file rows the session kept, then
    // its inserts); built on first use, dropped by every change.
    const std::vector<int64_t>& positions();
    void keep(int64_t oid, std::optional<SessionRow> after);
    void keepRow(int64_t oid, SessionRowPtr after);
    void closeOperationIfOutside();
    bool isSessionId(int64_t oid) const;
    SessionRowPtr keptRow(int64_t oid) const;
    bool hasEdits() const;
    // The session's row of oid becomes `kept` (none: as the file has it).
    void setKept(int64_t oid, const SessionRowPtr& kept);
    // Forgets the session's rows and history.
    void dropEdits();
    // Ends the operation that a run of inserts keeps open.
    void closeInserts();
    // The next identifier of a row the session makes.
    int64_t newSessionId();
    void notify(bool renumbered, const kv::engine::RenumberedIds& newIds);
    // Tells the observers what an operation done (or undone) did to each feature.
    struct Change;
    void announce(const std::vector<Change>& op, bool forward, bool made);
    // Whether a feature exists in the form `kept` (none: as the file has it).
    bool present(const SessionRow* kept, int64_t oid) const;
    HRESULT refuse(HRESULT hr, const std::string& why);
    [[noreturn]] void fail(HRESULT hr, const std::string& what) const;
    // How each field's kept values are written: worked out once per save.
    std::vector<GdbRow::Slot> savePlan() const;
    // `withShape`: the row's shape too; else the row keeps the one it holds.
    void writeValues(GdbRow& row, const SessionRow& values, const std::vector<GdbRow::Slot>& plan, bool withShape);

    struct Change {
        int64_t oid;
        SessionRowPtr before, after;
        // A run of inserts is one change however many rows it has: its rows
        // are oid, oid + 1, ... in the run's order, with none before them.
        std::shared_ptr<GdbInsertRun> run;
    };
    // The session's rows as a change made them (forward) or found them.
    void apply(const Change& change, bool forward);
    using Operation = std::vector<Change>;

    void exchangeSettings(uint32_t version, pugi::xml_node element, bool loading);

    GdbWorkspace workspace_;
    XmlPersistence persistence_;
    std::unique_ptr<GdbTable> table_;
    std::string folder_, name_;
    kv::com::ComPtr<kv::engine::FieldsEdit> fields_;
    std::vector<int> tableIndex_;
    int geometryIndex_ = -1;
    int32_t kind_ = kGeometryNone;
    bool hasZ_ = false, hasM_ = false, multipoint_ = false, multipatch_ = false;
    kv::com::ComPtr<ISpatialReference> sr_, alternate_;
    bool alternateSet_ = false;

    std::vector<int64_t> fileOids_;
    bool fileIndexed_ = false;
    // The table's generation when it was indexed: another handle's writes
    // (a second layer of the same table) make the index stale.
    uint64_t indexedGeneration_ = 0;
    std::vector<int64_t> positions_;
    bool positioned_ = false;
    int64_t fileMaxOid_ = 0;

    bool editing_ = false;
    // Writes outside a session reach the files (and let the write lock go)
    // at once for the first rows of a run, then at doubling intervals: each
    // sync costs a pass over the table, so a long run stays linear. The rest
    // goes at flush, at the next search, or with the class.
    bool heldOutside_ = false;
    int64_t outsideWrites_ = 0;
    void wroteOutside();
    void releaseOutside();
    // Rows of the file the session changed or deleted.
    std::map<int64_t, SessionRowPtr> pending_;
    // Rows the session made, by identifier from firstSessionId_ on (none
    // where an insert was taken back).
    std::vector<SessionRowPtr> inserted_;
    size_t keptInserts_ = 0;
    std::vector<Operation> history_;
    int32_t applied_ = 0;
    int32_t depth_ = 0;
    Operation open_;
    bool insertsOpen_ = false;
    // The rows of the open run of inserts: each row's pointer shares the
    // run's count, so a row costs no allocation of its own.
    std::shared_ptr<GdbInsertRun> run_;
    // Inserted features of another class: their fields by name, per field list.
    kv::com::ComPtr<IFields> insertSource_;
    std::vector<int32_t> insertMap_;
    SessionRow insertScratch_;
    int64_t nextSessionId_ = 0;
    int64_t firstSessionId_ = 0;
    std::vector<IFeatureEditObserver*> observers_;
    std::vector<GdbFeature*> live_;
};

}  // namespace kv::filegdb
