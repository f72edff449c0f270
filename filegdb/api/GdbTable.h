#pragma once
// An open table or feature class of a geodatabase. It uses the dataset of
// its geodatabase, which must stay open while the table lives. Writes take
// the table's write lock for this handle when it is not held yet and keep it
// until freeWriteLock or the table's end, so a second handle cannot edit the
// same table meanwhile.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filegdb/api/GdbDefinitions.h"
#include "filegdb/api/GdbResult.h"
#include "filegdb/api/GdbTableFiles.h"
#include "filegdb/api/GdbWriteLock.h"

class OGRLayer;

namespace kv::filegdb {

class Geodatabase;
class GdbRow;
class GdbEnumRows;

class GdbTable {
public:
    GdbTable(Geodatabase& gdb, OGRLayer* layer, std::string path);
    ~GdbTable();
    GdbTable(const GdbTable&) = delete;
    GdbTable& operator=(const GdbTable&) = delete;

    const std::string& path() const { return path_; }
    const std::vector<GdbFieldDef>& fields() const { return fields_; }
    int fieldIndex(const std::string& name) const;  // -1 when absent; names compare without case
    int geometryField() const { return geometryField_; }
    bool hasZ() const;
    bool hasM() const;

    GdbResult getExtent(GdbEnvelope& extent) const;
    GdbResult getRowCount(int64_t& count) const;
    // subfields: "*" or a comma-separated list; where: an attribute clause or empty.
    GdbResult search(const std::string& subfields, const std::string& where, GdbEnumRows& rows);
    GdbResult getRow(int64_t oid, GdbRow& row);
    GdbResult createRowObject(GdbRow& row) const;  // a row of this table used before is emptied
    // A row for the next insert when the caller sets every attribute and the
    // shape again: a row used before keeps its values except the identifier
    // and the global identifiers (which the driver fills), so no value is
    // emptied only to be set.
    GdbResult refillRowObject(GdbRow& row) const;
    GdbResult insert(GdbRow& row);  // the row gets its new object identifier
    GdbResult update(GdbRow& row);  // found by its object identifier
    GdbResult deleteRow(int64_t oid);
    bool isEditable() const;
    // A table whose files do not agree with each other is read as far as it
    // can be and never written: the reason says which table and how many
    // rows can be read, and exactly those rows are read (none of the rows
    // that the check of its files found unreadable: all, with !rowsPlaced).
    void setDamaged(GdbTableDamage damage)
    {
        damage_ = std::move(damage);
        damagedRows_ = -1;
    }
    const std::string& damaged() const { return damage_.reason; }
    // Whether the row oid is one of those not read.
    bool unreadable(int64_t oid) const;
    GdbResult setWriteLock();
    GdbResult freeWriteLock();
    // What was written reaches the files; the write lock stays held.
    void flush();
    GdbResult addField(const GdbFieldDef& field);
    GdbResult deleteField(const std::string& name);
    // Renames and widens a field; a change of type is refused with
    // kGdbFieldInvalidType (the driver cannot convert stored values).
    GdbResult alterField(const std::string& name, const GdbFieldDef& field);

    // For rows and cursors: where field i lives in an OGR feature (-1 the
    // object identifier, -2 the geometry).
    int ogrField(int field) const { return ogrIndex_[static_cast<size_t>(field)]; }
    // Whether field i is kept as a 64-bit integer by the driver.
    bool wideInteger(int field) const { return wide_[static_cast<size_t>(field)] != 0; }
    OGRLayer* layer() const { return layer_; }
    Geodatabase& geodatabase() const { return gdb_; }
    // The step of the grid the class keeps its x and y on (one over the
    // scale its definition names); 0 when the definition names none.
    double xyResolution() const;
    // Changes whenever a row is written through any handle of the table.
    uint64_t generation() const;
    bool claimReader();  // false when another cursor (of any handle) reads the layer now
    void releaseReader();
    // Fields the cursor that holds the layer does not read (empty: all are
    // read). Rows fetched by identifier meanwhile still come whole.
    void ignoreFields(std::vector<std::string> names);
    // Called by the geodatabase as it closes before this table ends.
    void geodatabaseClosed();
    // Called by the geodatabase as it opens its folder again (the table's
    // files were replaced): the table reads and writes through this layer.
    void rebind(OGRLayer* layer) { layer_ = layer; }

private:
    void readSchema();
    GdbResult prepareWrite();
    GdbResult prepareSchemaChange();

    Geodatabase& gdb_;
    OGRLayer* layer_;
    std::string path_;
    std::vector<GdbFieldDef> fields_;
    std::vector<int> ogrIndex_;
    std::vector<uint8_t> wide_;
    int geometryField_ = -1;
    // Types given to fields the driver keeps as strings (GUID, global identifier, XML).
    std::vector<std::pair<std::string, GdbFieldType>> declared_;
    GdbWriteLock lock_;
    bool orphaned_ = false;
    GdbTableDamage damage_;
    mutable int64_t damagedRows_ = -1;  // the rows of a damaged table read, once counted
};

}  // namespace kv::filegdb
