#pragma once
// A file geodatabase (a folder ending in ".gdb") opened through GDAL's
// OpenFileGDB driver. Dataset paths begin with a backslash ("\roads",
// "\transport\roads"); dataset types are "Table", "Feature Class" and
// "Feature Dataset". Every operation answers with a result code.
// Not offered by the driver, and refused with kGdbNotImplemented: deleting a
// feature dataset and writing multipatches.
#include <cstdint>
#include <map>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/formats/gdal/GdalSupport.h"
#include "filegdb/api/GdbDefinitions.h"
#include "filegdb/api/GdbResult.h"
#include "filegdb/api/GdbTableFiles.h"

class OGRLayer;

namespace kv::filegdb {

class GdbTable;

class Geodatabase {
public:
    ~Geodatabase();
    Geodatabase(const Geodatabase&) = delete;
    Geodatabase& operator=(const Geodatabase&) = delete;

    static GdbResult create(const std::string& folder, std::unique_ptr<Geodatabase>& out);
    static GdbResult open(const std::string& folder, std::unique_ptr<Geodatabase>& out);

    const std::string& folder() const { return folder_; }
    GDALDataset* dataset() const { return ds_.get(); }
    bool writable() const { return writable_; }

    GdbResult getChildDatasets(const std::string& parent, const std::string& type, std::vector<std::string>& paths);
    // The stored XML definition; kGdbTableNotFound when there is no such dataset.
    GdbResult getDatasetDefinition(const std::string& path, const std::string& type, std::string& xml);
    GdbResult createFeatureDataset(const std::string& name, const GdbSpatialReference& sr);
    GdbResult createTable(const std::string& path, const std::vector<GdbFieldDef>& fields,
                          std::unique_ptr<GdbTable>* table);
    GdbResult deleteDataset(const std::string& path, const std::string& type);
    GdbResult getDomains(std::vector<std::string>& names);
    GdbResult getDomainDefinition(const std::string& name, std::string& xml);
    GdbResult openTable(const std::string& path, std::unique_ptr<GdbTable>& table);

    // The stem of the files of the table or class named last in path
    // ("a0000000c"), from the system catalogue; empty when there is none.
    std::string tableFileStem(const std::string& path);
    // Opens the folder again, after files of a table were replaced: the
    // driver keeps the files it read open and what it read of them, so
    // every open table is moved to the new dataset. Cursors begun before
    // end (they answer no further rows). kGdbFail leaves the old dataset.
    GdbResult reopen();
    // Raised by each reopen.
    uint64_t epoch() const { return epoch_; }
    // Tables opened from now on are not checked for damage: a save's own
    // copy of a table that was checked as it opened.
    void trustTables() { trusted_ = true; }

    // Text of the last failure the driver reported, for messages.
    const std::string& lastMessage() const { return message_; }

    // The driver gives one layer per table, which every handle (GdbTable) of
    // the table uses: its reading position and the fields its reader leaves
    // out belong to the layer, not to a handle.
    struct LayerUse {
        bool reading = false;   // a cursor walks the layer itself
        bool filtered = false;  // with an attribute clause
        std::vector<std::string> ignored;
        uint64_t generation = 0;  // raised by every write through any handle
    };
    LayerUse& layerUse(OGRLayer* layer) { return uses_[layer]; }
    // Tables open on this geodatabase, which deleting their dataset would
    // pull out from under them (kept by GdbTable itself); a layer's use goes
    // with the last of its tables.
    void tableOpened(GdbTable* table) { open_.push_back(table); }
    void tableClosed(const GdbTable* table);
    // How many open tables read and write through layer.
    int handlesOf(const OGRLayer* layer) const;

private:
    Geodatabase(kv::engine::GdalDatasetPtr ds, std::string folder, bool writable);
    GdbResult readItems(const std::string& field, const std::string& value, std::string& definition,
                        std::initializer_list<const char*> types = {});
    // (path, item type) of every item of the catalogue.
    GdbResult readCatalogue(std::vector<std::pair<std::string, std::string>>& items);
    static std::string layerName(const std::string& path);
    OGRLayer* layerNamed(const std::string& name) const;  // without regard to case
    bool datasetNamed(const std::string& name);
    void note();

    kv::engine::GdalDatasetPtr ds_;
    std::string folder_;
    bool writable_;
    std::string message_;
    std::map<OGRLayer*, LayerUse> uses_;
    std::vector<GdbTable*> open_;
    uint64_t epoch_ = 0;
    bool trusted_ = false;
    // Why the files of the table at path disagree (empty: they agree) and
    // which rows cannot be read, by the files' stem with the identity, size
    // and time of both files.
    GdbTableDamage damageOf(const std::string& path);
    std::map<std::string, std::pair<std::string, GdbTableDamage>> checked_;
};

}  // namespace kv::filegdb
