/*
 * Pulls rows one at a time from one of two sources, chosen once in the constructor: a list of
 * identifiers, or a scan of the table followed by the session's inserts. The three public calls
 * share loadNextPassing, which moves the position on, fills current_ and applies the filter; they
 * differ only in the form they hand back. They also share one position, so mixing them on a cursor
 * continues the walk rather than restarting it.
 */
#include "filegdb/component/GdbCursor.h"

#include "engine/data/IFeatureFilter.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/ComError.h"
#include "filegdb/api/ShownTablePath.h"

namespace kv::filegdb {

using kv::com::ComError;
using kv::com::ComPtr;

GdbCursor::GdbCursor(GdbFeatureClass* owner, IFeatureFilter* filter) : owner_(owner), filter_(filter)
{
    if (filter_) {
        filter_->bind(owner_.get());
        auto idFilter = kv::com::query<IIdFilter>(filter_.get());
        // An empty identifier list, or one with text keys, falls through to the table scan, where
        // the filter's test alone picks the rows.
        if (idFilter && idFilter->idCount() > 0 && idFilter->textKeys().empty()) {
            byIds_ = true;
            ids_ = idFilter->ids();
        }
    }
    if (!byIds_) {
        std::string subfields = "*";
        if (auto query = kv::com::query<IQueryFilter>(filter_.get())) {
            // Only the fields asked for are read; the filter's own test still
            // decides, so its fields are read as well when it names some.
            const std::string asked = query->subFields();
            // A where clause may name fields outside the list, so its presence keeps "*".
            // Otherwise "name,pop" on a table whose geometry field is "shape" becomes
            // "name,pop,shape".
            if (!asked.empty() && asked != "*" && query->whereClause().empty()) {
                subfields = asked;
                if (owner_->hasGeometry())
                    subfields += "," + owner_->gdbTable().fields()[size_t(owner_->gdbTable().geometryField())].name;
            }
        }
        partial_ = subfields != "*";
        const GdbResult r = owner_->gdbTable().search(subfields, "", rows_);
        if (r != kGdbOk)
            throw ComError(r, IFeatureCursor::iid,
                           shownTablePath(owner_->path(), owner_->name()) + ": the rows cannot be read");
    }
    // This list is fixed here: rows inserted later are not visited, though each one's state is
    // looked up again when its turn comes.
    inserts_ = owner_->sessionInserts();
}

GdbFeature& GdbCursor::reusable()
{
    // The feature handed out last is used again when nobody else holds it.
    if (current_) {
        // The AddRef and Release pair is there to read the count: 1 means that only current_ holds
        // the feature, so overwriting it disturbs no caller.
        current_->AddRef();
        if (current_->Release() == 1) return *current_;
    }
    current_ = kv::com::make<GdbFeature>(owner_.get());
    return *current_;
}

bool GdbCursor::loadNextPassing()
{
    for (;;) {
        GdbFeature* f = nullptr;
        if (byIds_) {
            if (nextId_ >= ids_.size()) return false;
            f = &reusable();
            // The position advances even when the load fails, so an identifier without a row is
            // skipped and cannot stall the loop.
            if (!f->loadOid(ids_[nextId_++])) continue;
        } else if (!fileDone_) {
            if (const GdbResult r = rows_.next(read_); r != kGdbOk) {
                // A save opened the geodatabase again under this reading: the
                // rows not yet read are out of reach, and ending here would
                // pass the rows read so far off as the whole table.
                if (r != kGdbNoRow)
                    throw ComError(STG_E_READFAULT, IFeatureCursor::iid,
                                   shownTablePath(owner_->path(), owner_->name()) +
                                       ": the table was saved while its rows were being read; read it again");
                fileDone_ = true;
                rows_.close();
                continue;
            }
            int64_t oid = -1;
            read_.getOID(oid);
            const SessionRow* kept = owner_->inEditSession() ? owner_->sessionRow(oid) : nullptr;
            if (kept && kept->deleted) continue;
            f = &reusable();
            if (kept) f->loadSession(oid, *kept);
            else f->loadRow(read_, partial_);
        } else {
            if (nextInsert_ >= inserts_.size()) return false;
            const int64_t oid = inserts_[nextInsert_++];
            const SessionRow* kept = owner_->sessionRow(oid);
            // An insert deleted since the cursor was made is passed over here.
            if (!kept || kept->deleted) continue;
            f = &reusable();
            f->loadSession(oid, *kept);
        }
        if (!filter_ || filter_->test(static_cast<IFeature*>(f))) return true;
    }
}

ComPtr<IFeature> GdbCursor::next()
{
    if (!loadNextPassing()) return {};
    return ComPtr<IFeature>(static_cast<IFeature*>(current_.get()));
}

ComPtr<ITableRow> GdbCursor::nextRow()
{
    if (!loadNextPassing()) return {};
    return ComPtr<ITableRow>(static_cast<ITableRow*>(current_.get()));
}

IFeature* GdbCursor::nextShape(kv::engine::GeometryBuffer& shape)
{
    if (!loadNextPassing()) {
        shape.clear();
        return nullptr;
    }
    current_->shapeBuffer(shape);
    // The bare pointer adds no reference, so the next call may refill the same feature; a caller
    // keeping it must take its own reference first.
    return static_cast<IFeature*>(current_.get());
}

}  // namespace kv::filegdb
