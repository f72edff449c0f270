#pragma once
// One row of a geodatabase table: its object identifier and its values by
// field index (the table's field list: the object identifier field, the
// geometry field when there is one, then the attribute fields). Typed getters
// refuse a field of another type with kGdbFieldInvalidType and answer
// kGdbNullValue for a null value. Geometry travels
// as a shape buffer in the table's Z and M layout.
#include <ogr_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filegdb/api/GdbDefinitions.h"
#include "filegdb/api/GdbResult.h"

class OGRFeature;

namespace kv::filegdb {

class GdbTable;

class GdbRow {
public:
    GdbRow();
    ~GdbRow();
    GdbRow(GdbRow&&) noexcept;
    GdbRow& operator=(GdbRow&&) noexcept;

    bool valid() const { return feature_ != nullptr; }
    GdbResult getOID(int64_t& oid) const;
    GdbResult isNull(int field, bool& null) const;
    GdbResult setNull(int field);
    GdbResult getShort(int field, int16_t& v) const;
    GdbResult setShort(int field, int16_t v);
    GdbResult getInteger(int field, int32_t& v) const;
    GdbResult setInteger(int field, int32_t v);
    GdbResult getFloat(int field, float& v) const;
    GdbResult setFloat(int field, float v);
    GdbResult getDouble(int field, double& v) const;
    GdbResult setDouble(int field, double v);
    GdbResult getDate(int field, GdbCalendarTime& v) const;
    GdbResult setDate(int field, const GdbCalendarTime& v);
    // Strings, GUIDs ("{...}"), global identifiers and XML, as UTF-8.
    GdbResult getString(int field, std::string& v) const;
    GdbResult setString(int field, const std::string& v);
    GdbResult getBinary(int field, std::vector<uint8_t>& v) const;
    GdbResult setBinary(int field, const std::vector<uint8_t>& v);
    GdbResult getGeometry(std::vector<uint8_t>& shape) const;
    // The shape straight as ISO WKB (little-endian), without a shape buffer
    // between; `wkb` is left empty when the row has no shape.
    GdbResult getWkb(std::vector<uint8_t>& wkb) const;
    GdbResult setGeometry(const uint8_t* shape, size_t length);

    // Writing many rows of one table: a field's checks (its kind, its place
    // in the driver's record) are made once into a slot, and values are put
    // through the slot without them.
    struct Slot {
        int ogrField = -1;
        GdbFieldType type = GdbFieldType::String;
        bool nullable = true;
    };
    // kGdbFieldNotFound for a field the table lacks, kGdbFieldInvalidType for
    // one no value is put into (the geometry, the object identifier).
    static GdbResult prepare(const GdbTable& table, int field, Slot& slot);
    void putNull(const Slot& slot);
    void putInteger(const Slot& slot, int32_t v);
    void putReal(const Slot& slot, double v);
    void putText(const Slot& slot, const char* v);
    GdbResult putDate(const Slot& slot, const GdbCalendarTime& v);
    // A two-dimensional point for a table of such points; the row's point is
    // moved, not made anew, when it has one.
    GdbResult setPoint(double x, double y);

    // Checking what was written: the first of the fields (driver field
    // numbers) in which the row read back differs from this one, meant to
    // be written, and the shape when asked, in words that name the field and
    // both values; empty when all agree. A shape may come back moved onto
    // the class's grid of step `grid` (0: kept as written).
    std::string firstDifference(const GdbRow& read, const std::vector<int>& ogrFields, bool shape,
                                double grid = 0) const;

private:
    friend class GdbTable;
    friend class GdbEnumRows;
    // The OGR field of `field` when its type is a or b; an error otherwise.
    GdbResult ogrFieldOfType(int field, GdbFieldType a, GdbFieldType b, int& ogrField) const;
    // Null for a null or unset value.
    const OGRField* rawValue(int ogrField) const;

    std::unique_ptr<OGRFeature> feature_;
    const GdbTable* table_ = nullptr;
};

}  // namespace kv::filegdb
