#include "filegdb/api/GdbEnumRows.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include "engine/geometry/GdalErrorScope.h"
#include "filegdb/api/GdbRow.h"
#include "filegdb/api/GdbTable.h"
#include "filegdb/api/Geodatabase.h"
#include "platform/com/AsciiChars.h"

namespace kv::filegdb {

using kv::engine::GdalErrorScope;

GdbEnumRows::GdbEnumRows() = default;

GdbEnumRows::~GdbEnumRows() { close(); }

GdbResult GdbEnumRows::start(GdbTable& table, const std::string& subfields, const std::string& where)
{
    table_ = &table;
    epoch_ = table.geodatabase().epoch();
    if (table.claimReader()) {
        ownsReader_ = true;
        layer_ = table.layer();
    } else {
        // Another cursor reads this table: this one reads through its own handle,
        // after what was written so far reached the files.
        table.layer()->SyncToDisk();
        const char* drivers[] = {"OpenFileGDB", nullptr};
        {
            const GdalErrorScope quiet;
            own_.reset(GDALDataset::Open(table.geodatabase().folder().c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                                         drivers, nullptr, nullptr));
        }
        if (!own_) return kGdbFail;
        layer_ = own_->GetLayerByName(table.layer()->GetName());
        if (!layer_) return kGdbTableNotFound;
    }
    // Fields not asked for are not read.
    std::vector<std::string> wanted;
    std::string cur;
    for (char c : subfields + ",") {
        if (c == ',') {
            size_t a = cur.find_first_not_of(' '), b = cur.find_last_not_of(' ');
            if (a != std::string::npos) wanted.push_back(cur.substr(a, b - a + 1));
            cur.clear();
        } else {
            cur += c;
        }
    }
    const bool all = wanted.empty() || (wanted.size() == 1 && wanted[0] == "*");
    std::vector<std::string> ignored;
    if (!all) {
        OGRFeatureDefn* defn = layer_->GetLayerDefn();
        for (int i = 0; i < defn->GetFieldCount(); ++i) {
            bool keep = false;
            for (const auto& w : wanted) keep = keep || kv::com::asciiEqualsNoCase(w, defn->GetFieldDefn(i)->GetNameRef());
            if (!keep) ignored.emplace_back(defn->GetFieldDefn(i)->GetNameRef());
        }
        bool geometry = false;
        const int g = table.geometryField();
        for (const auto& w : wanted)
            geometry = geometry || (g >= 0 && kv::com::asciiEqualsNoCase(w, table.fields()[size_t(g)].name));
        if (!geometry) ignored.emplace_back("OGR_GEOMETRY");
    }
    if (ownsReader_) {
        table.ignoreFields(std::move(ignored));
    } else {
        CPLStringList list;
        for (const auto& n : ignored) list.AddString(n.c_str());
        layer_->SetIgnoredFields(ignored.empty() ? nullptr : const_cast<const char**>(list.List()));
    }
    OGRErr e;
    {
        const GdalErrorScope quiet;
        e = layer_->SetAttributeFilter(where.empty() ? nullptr : where.c_str());
    }
    if (e != OGRERR_NONE) {
        close();
        return kGdbInvalidSql;
    }
    if (ownsReader_) table.geodatabase().layerUse(layer_).filtered = !where.empty();
    layer_->ResetReading();
    return kGdbOk;
}

GdbResult GdbEnumRows::next(GdbRow& row)
{
    if (!layer_) return kGdbNoRow;
    if (ownsReader_ && table_->geodatabase().epoch() != epoch_) return kGdbFail;
    std::unique_ptr<OGRFeature> f;
    // A row of a damaged table that its files place outside the rows file
    // or across another row is read by the driver from bytes not its own:
    // it is passed over, as the count of readable rows leaves it out.
    do {
        f.reset(layer_->GetNextFeature());
        if (!f) return kGdbNoRow;
    } while (table_->unreadable(f->GetFID()));
    row.feature_ = std::move(f);
    row.table_ = table_;
    return kGdbOk;
}

void GdbEnumRows::close()
{
    if (layer_ && ownsReader_) {
        // The layer read may be gone with a dataset opened again; the
        // table's own is as a new one then.
        if (table_->geodatabase().epoch() == epoch_) {
            table_->ignoreFields({});
            layer_->SetAttributeFilter(nullptr);
            table_->releaseReader();
        }
    }
    own_.reset();
    layer_ = nullptr;
    table_ = nullptr;
    ownsReader_ = false;
}

}  // namespace kv::filegdb
