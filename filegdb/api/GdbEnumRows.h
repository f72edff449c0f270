#pragma once
// The rows of a search. The first cursor of a table reads its layer
// directly; a cursor opened while another still reads the same table gets a
// dataset handle of its own, so two cursors never move each other.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/formats/gdal/GdalSupport.h"
#include "filegdb/api/GdbResult.h"

class OGRLayer;

namespace kv::filegdb {

class GdbTable;
class GdbRow;

class GdbEnumRows {
public:
    GdbEnumRows();
    ~GdbEnumRows();
    GdbEnumRows(const GdbEnumRows&) = delete;
    GdbEnumRows& operator=(const GdbEnumRows&) = delete;

    // kGdbOk with the next row in `row` (its old contents replaced), kGdbNoRow at
    // the end; kGdbFail when the geodatabase was opened again under the
    // reading (a save): the rows after it are not read, and the caller must
    // not take the rows read so far for all of them.
    GdbResult next(GdbRow& row);
    void close();

private:
    friend class GdbTable;
    GdbResult start(GdbTable& table, const std::string& subfields, const std::string& where);

    GdbTable* table_ = nullptr;
    OGRLayer* layer_ = nullptr;
    bool ownsReader_ = false;
    // The geodatabase's epoch at the start: a cursor of a dataset opened
    // again has no layer left to read.
    uint64_t epoch_ = 0;
    kv::engine::GdalDatasetPtr own_;
};

}  // namespace kv::filegdb
