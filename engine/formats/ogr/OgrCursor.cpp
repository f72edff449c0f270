/*
 * Reads the features of one OGR layer under a filter, with a session's edits laid over the file.
 * The constructor divides the filter into what OGR applies and what residualPasses tests per
 * feature. next and nextShape draw on nextOgrFeature, which reads by ids or in sequence, the
 * latter followed by the session's remaining edits; nextShape tries an Arrow stream first. The
 * layer is shared, so source_->activeReader names the cursor whose settings are on it: a cursor
 * that finds another there must set its filters and position again before it reads.
 */
#include "engine/formats/ogr/OgrCursor.h"

#include <algorithm>
#include <charconv>
#include <cpl_error.h>
#include <cpl_string.h>
#include <ogrsf_frmts.h>

#include "engine/formats/gdal/GdalSupport.h"
#include "engine/formats/ogr/OgrArrowRow.h"
#include "engine/data/SpatialRelationTest.h"
#include "engine/geometry/OgrGeometry.h"
#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComError;
using kv::com::ComPtr;

namespace {

// Splits at commas, trims, and strips one pair of brackets or double quotes: [Name], "Code", ,x
// gives Name, Code and x. Empty entries are dropped.
std::vector<std::string> splitSubFields(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i <= text.size()) {
        size_t j = text.find(',', i);
        if (j == std::string::npos) j = text.size();
        std::string s(kv::com::asciiTrimmed(std::string_view(text).substr(i, j - i)));
        if (s.size() >= 2 && ((s.front() == '[' && s.back() == ']') || (s.front() == '"' && s.back() == '"')))
            s = s.substr(1, s.size() - 2);
        if (!s.empty()) out.push_back(s);
        i = j + 1;
    }
    return out;
}

bool containsNoCase(const std::vector<std::string>& list, const char* name)
{
    for (const auto& s : list)
        if (kv::com::asciiEqualsNoCase(s, name)) return true;
    return false;
}

}  // namespace

OgrCursor::OgrCursor(OgrFeatureClass* owner, IFeatureFilter* filter)
    : owner_(owner), source_(owner->sharedSource()), edits_(owner->editSnapshot())
{
    if (!filter) return;
    // The engine's own filter can be taken apart and partly given to OGR. One of another kind is
    // kept whole, and next and nextShape ask its test for each feature.
    engineFilter_ = dynamic_cast<SpatialFilter*>(filter);
    if (!engineFilter_) {
        callerFilter_ = filter;
        filter->bind(owner);
        return;
    }
    SpatialFilter* f = engineFilter_.get();
    OGRLayer* layer = source_->layer;
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    const std::string& key = owner->keyName();

    byIds_ = f->hasIds();
    if (byIds_) ids_ = f->ids();
    // Each GetFeature of these formats is a statement and a read transaction
    // of its own; a batch of ids in one filter is one query.
    const char* fidColumn = layer->GetFIDColumn();
    // Batching needs a named identifier column to write into the SQL, and pays off from two ids
    // on.
    if (byIds_ && ids_.size() > 1 && fidColumn && *fidColumn &&
        (isDriver(source_->dataset.get(), "GPKG") || isDriver(source_->dataset.get(), "SQLite")))
        batchColumn_ = fidColumn;

    std::vector<std::string> needed;
    const WhereClause& where = f->parsedWhere();
    if (!where.empty()) {
        // Binding mutates the filter's tree; a filter is bound to one class at a time.
        auto& clause = const_cast<WhereClause&>(where);
        try {
            clause.bind([&](const std::string& name, WhereClause::FieldBinding& b) {
                // The layer's own fields are searched first, so a real field called FID wins over
                // the identifier. Fields found here go into needed, so that they are still read
                // when the sub-fields leave them out.
                const int i = ogrFieldIndex(*defn, name);
                if (i >= 0) {
                    b.slot = i;
                    b.type = fieldTypeFromOgr(*defn->GetFieldDefn(i));
                    needed.push_back(defn->GetFieldDefn(i)->GetNameRef());
                    return true;
                }
                if (kv::com::asciiEqualsNoCase(name, key) || kv::com::asciiEqualsNoCase(name, "FID")) {
                    // Slot -2 is the identifier; residualPasses answers it with GetFID.
                    b.slot = -2;
                    b.type = kFieldTypeInt32;
                    return true;
                }
                return false;
            });
        } catch (const WhereClauseError& e) {
            throw e.forInterface(IFeatureClass::iid);
        }
        // GetFeature takes no notice of the layer's attribute filter, and an id batch uses that
        // filter for its list of ids, so here the clause is tested on each feature.
        if (byIds_) {
            residualWhere_ = true;
        } else {
            ogrFilter_ = where.toOgrFilter();
            // A trial run: a clause that has no OGR form, or that the layer refuses, is tested per
            // feature instead.
            if (ogrFilter_.empty() || layer->SetAttributeFilter(ogrFilter_.c_str()) != OGRERR_NONE) {
                ogrFilter_.clear();
                residualWhere_ = true;
            }
            layer->SetAttributeFilter(nullptr);
            // The trial changed the shared layer, so whichever cursor was reading has to set its
            // state again through activate.
            source_->activeReader = nullptr;
        }
    }

    if (auto shape = f->geometry()) {
        shape_ = toOgr(shape.get());
        if (shape_) {
            shape_->getEnvelope(&shapeBox_);
            hasShape_ = true;
            relation_ = f->spatialRelation();
        }
    }
    if (hasShape_ && relation_ == kRelationEnvelopeIntersects && !source_->update) {
        // A box round the whole layer passes every feature: no filter at all
        // (a spatial filter costs some formats hundreds of queries per reading).
        OGREnvelope all;
        // Without force, GetExtent may decline where the extent would need a scan; the filter then
        // stays. A box of 0 to 100 round a layer of 10 to 90 both ways is dropped.
        if (layer->GetExtent(&all, FALSE) == OGRERR_NONE && shapeBox_.Contains(all)) hasShape_ = false;
    }

    const auto sub = splitSubFields(f->subFields());
    if (!sub.empty() && !containsNoCase(sub, "*")) {
        for (int i = 0; i < defn->GetFieldCount(); ++i) {
            const char* n = defn->GetFieldDefn(i)->GetNameRef();
            if (!containsNoCase(sub, n) && !containsNoCase(needed, n)) ignored_.emplace_back(n);
        }
        const char* geomName = layer->GetGeometryColumn();
        // The geometry is skipped when it is not asked for by any of its names and no shape filter
        // needs it. This follows the extent test above, which may have dropped that filter.
        if (!hasShape_ && !containsNoCase(sub, "SHAPE") && !containsNoCase(sub, "GEOMETRY") &&
            !(geomName && *geomName && containsNoCase(sub, geomName)))
            ignored_.emplace_back("OGR_GEOMETRY");
    }
}

OgrCursor::~OgrCursor()
{
    stopStreaming();
    // Readers are told apart by address, so a pointer left behind could match a later cursor
    // created at the same place.
    if (source_ && source_->activeReader == this) source_->activeReader = nullptr;
}

// Puts this cursor's ignored fields, filters and position on the shared layer. Does nothing while
// the cursor still holds the layer, so a change to its position has to clear activeReader to take
// effect.
void OgrCursor::activate()
{
    if (source_->activeReader == this) return;
    source_->stopStream();
    OGRLayer* layer = source_->layer;
    CPLStringList list;
    for (const auto& s : ignored_) list.AddString(s.c_str());
    layer->SetIgnoredFields(ignored_.empty() ? nullptr : const_cast<const char**>(list.List()));
    layer->SetAttributeFilter(byIds_ || ogrFilter_.empty() ? nullptr : ogrFilter_.c_str());
    if (hasShape_ && !byIds_)
        layer->SetSpatialFilterRect(shapeBox_.MinX, shapeBox_.MinY, shapeBox_.MaxX, shapeBox_.MaxY);
    else
        layer->SetSpatialFilter(nullptr);
    layer->ResetReading();
    // The position comes after the filters, because it counts the features that pass them. Indexes
    // start at 0: with 40 features consumed, SetNextByIndex(40) makes the 41st the next one. A
    // range continues from rangeNext_, which is taken from identifiers, so it needs a layer whose
    // identifiers are its positions.
    if (ranged_) layer->SetNextByIndex(rangeNext_);
    else if (consumed_ > 0 && !byIds_)
        layer->SetNextByIndex(consumed_);
    CPLErrorReset();
    source_->activeReader = this;
}

// Limits reading to identifiers from first up to but not including end: 100 and 200 give 100 to
// 199. A negative end means no limit. Call it before the first read, as activate does not move a
// cursor that already holds the layer.
void OgrCursor::readRange(int64_t first, int64_t end)
{
    ranged_ = true;
    rangeFirst_ = rangeNext_ = first;
    rangeEnd_ = end;
    // The Arrow stream reads from the first feature only.
    arrowTried_ = true;
}

void OgrCursor::restart()
{
    consumed_ = 0;
    rangeNext_ = rangeFirst_;
    delivered_ = 0;
    idPos_ = 0;
    batch_.clear();
    batchPos_ = 0;
    atEnd_ = false;
    inTail_ = false;
    seenChanged_.clear();
    // Makes the next read go through activate, which rewinds the layer.
    if (source_->activeReader == this) source_->activeReader = nullptr;
}

// Tests what OGR was not given or applies more loosely. withWhere asks for the where clause even
// if OGR took it, for edited features that OGR has not filtered. A feature without geometry fails
// any shape filter.
bool OgrCursor::residualPasses(OGRFeature* f, bool withWhere)
{
    if (hasShape_) {
        const OGRGeometry* g = f->GetGeometryRef();
        if (!g) return false;
        if (relation_ == kRelationEnvelopeIntersects) {
            // The box is known: no need to walk the filter shape per feature.
            OGREnvelope b;
            g->getEnvelope(&b);
            if (!shapeBox_.Intersects(b)) return false;
        } else if (!testSpatialRelation(relation_, *shape_, *g)) {
            return false;
        }
    }
    if (residualWhere_ || (withWhere && engineFilter_ && !engineFilter_->parsedWhere().empty())) {
        const bool ok = engineFilter_->parsedWhere().matches([f](int slot) -> ValueRef {
            if (slot == -2) return ValueRef::integer(f->GetFID());
            // Unset and null fields both compare as null.
            if (!f->IsFieldSetAndNotNull(slot)) return ValueRef::null();
            switch (f->GetFieldDefnRef(slot)->GetType()) {
            case OFTInteger:
            case OFTInteger64: return ValueRef::integer(f->GetFieldAsInteger64(slot));
            case OFTReal: return ValueRef::real(f->GetFieldAsDouble(slot));
            // Types other than integers and reals, dates among them, are compared as the text OGR
            // gives for them.
            default: return ValueRef::text(f->GetFieldAsString(slot));
            }
        });
        if (!ok) return false;
    }
    return true;
}

OGRFeatureUniquePtr OgrCursor::nextOgrFeature()
{
    if (atEnd_) return nullptr;
    // A stream uses the same reading state of the layer. Once it is stopped, activate continues
    // after the consumed_ rows already taken from it.
    stopStreaming();
    OGRLayer* layer = source_->layer;
    if (byIds_ && !batchColumn_.empty()) return nextBatchedFeature();
    if (byIds_) {
        if (source_->activeReader != this) {
            owner_->resetLayerState();
            CPLStringList list;
            for (const auto& s : ignored_) list.AddString(s.c_str());
            layer->SetIgnoredFields(ignored_.empty() ? nullptr : const_cast<const char**>(list.List()));
            source_->activeReader = this;
        }
        while (idPos_ < ids_.size()) {
            const int64_t id = ids_[idPos_++];
            // The session's version replaces the file's. If it was deleted or no longer passes the
            // filter, the id is skipped without looking in the file.
            if (const FeatureEdit* e = edits_ ? edits_->find(id) : nullptr) {
                if (OGRFeatureUniquePtr f = editedFeature(*e)) return f;
                continue;
            }
            OGRFeatureUniquePtr f(layer->GetFeature(id));
            if (f && residualPasses(f.get())) return f;
        }
        atEnd_ = true;
        return nullptr;
    }
    if (inTail_) return nextTailFeature();
    activate();
    for (;;) {
        // Only this read's own error counts: the caller may have met (and
        // dealt with) one of GDAL or PROJ since the last feature.
        CPLErrorReset();
        OGRFeatureUniquePtr f(layer->GetNextFeature());
        if (!f) {
            // No feature can mean the end or a failure. The session's remaining edits follow a
            // real end; a failure is thrown below.
            if (edits_ && CPLGetLastErrorType() < CE_Failure) {
                inTail_ = true;
                tail_ = edits_->edits.begin();
                return nextTailFeature();
            }
            atEnd_ = true;
            if (CPLGetLastErrorType() >= CE_Failure) {
                const std::string msg = CPLGetLastErrorMsg();
                CPLErrorReset();
                throw ComError(E_FAIL, IFeatureCursor::iid,
                               "Reading " + owner_->path() + " failed" + (msg.empty() ? "" : ": " + msg));
            }
            return nullptr;
        }
        if (ranged_) {
            if (rangeEnd_ >= 0 && f->GetFID() >= rangeEnd_) {
                atEnd_ = true;
                return nullptr;
            }
            rangeNext_ = f->GetFID() + 1;
        }
        // Counts every feature taken from the layer in sequence, whether or not it passes, because
        // activate uses it as a position. delivered_ counts those handed to the caller.
        ++consumed_;
        if (edits_) {
            // The session's version stands in the file's place.
            if (const FeatureEdit* e = edits_->find(f->GetFID())) {
                f.reset();
                // Noted even when the new version fails the filter, so the tail does not take it
                // up again.
                if (e->kind == FeatureEdit::Changed) seenChanged_.insert(e->feature->GetFID());
                if (OGRFeatureUniquePtr edited = editedFeature(*e)) return edited;
                continue;
            }
        }
        if (residualPasses(f.get())) return f;
    }
}

// A batch may come back empty when none of its ids exist or pass, so the loop goes on until a
// feature turns up or the ids run out.
OGRFeatureUniquePtr OgrCursor::nextBatchedFeature()
{
    for (;;) {
        if (batchPos_ < batch_.size()) return std::move(batch_[batchPos_++]);
        if (idPos_ >= ids_.size()) {
            atEnd_ = true;
            return nullptr;
        }
        readIdBatch();
    }
}

// Reads up to 1000 ids with one query and leaves the features that pass in batch_. With ids 3, 7
// and 9, of which the session holds 7, the filter lists 3 and 9, and 7 is put in its place from
// the session.
void OgrCursor::readIdBatch()
{
    constexpr size_t kBatchIds = 1000;
    batch_.clear();
    batchPos_ = 0;
    const size_t first = idPos_;
    const size_t end = std::min(ids_.size(), first + kBatchIds);
    idPos_ = end;
    // The ids the session holds are its; the others come from the file.
    std::string filter = "\"";
    // A double quote inside the column name is doubled, as SQL asks of quoted identifiers.
    for (char c : batchColumn_) filter += c == '"' ? std::string("\"\"") : std::string(1, c);
    filter += "\" IN (";
    size_t fromFile = 0;
    for (size_t i = first; i < end; ++i) {
        if (edits_ && edits_->find(ids_[i])) continue;
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, ids_[i]);
        if (fromFile++ > 0) filter += ',';
        filter.append(digits, r.ptr);
    }
    filter += ')';
    std::vector<OGRFeatureUniquePtr> read;
    // When the session holds all ids of the batch the list is empty and no query is made.
    if (fromFile > 0) {
        owner_->resetLayerState();
        OGRLayer* layer = source_->layer;
        CPLStringList list;
        for (const auto& s : ignored_) list.AddString(s.c_str());
        layer->SetIgnoredFields(ignored_.empty() ? nullptr : const_cast<const char**>(list.List()));
        CPLErrorReset();
        if (layer->SetAttributeFilter(filter.c_str()) == OGRERR_NONE) {
            layer->ResetReading();
            while (OGRFeature* f = layer->GetNextFeature()) read.emplace_back(f);
            const bool failed = CPLGetLastErrorType() >= CE_Failure;
            // The text is copied before further GDAL calls can replace the last error.
            const std::string msg = failed ? CPLGetLastErrorMsg() : std::string();
            owner_->resetLayerState();
            if (failed) {
                CPLErrorReset();
                throw ComError(E_FAIL, IFeatureCursor::iid, "Reading " + owner_->path() + " failed" + (msg.empty() ? "" : ": " + msg));
            }
        } else {
            // The filter was refused: one access per id, as for other formats.
            owner_->resetLayerState();
            layer->SetIgnoredFields(ignored_.empty() ? nullptr : const_cast<const char**>(list.List()));
            for (size_t i = first; i < end; ++i)
                if (!(edits_ && edits_->find(ids_[i])))
                    if (OGRFeature* f = layer->GetFeature(ids_[i])) read.emplace_back(f);
            owner_->resetLayerState();
        }
        // The query names no order, and the merge below needs ascending identifiers.
        std::sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a->GetFID() < b->GetFID(); });
    }
    // In id order, as one access per id delivers them.
    auto fileNext = read.begin();
    // Ids and features are walked side by side, once. This needs ids_ ascending and without
    // repeats; an id the file does not have is passed over.
    for (size_t i = first; i < end; ++i) {
        const int64_t id = ids_[i];
        OGRFeatureUniquePtr f;
        if (const FeatureEdit* e = edits_ ? edits_->find(id) : nullptr) {
            f = editedFeature(*e);
        } else {
            while (fileNext != read.end() && (*fileNext)->GetFID() < id) ++fileNext;
            if (fileNext == read.end() || (*fileNext)->GetFID() != id) continue;
            f = std::move(*fileNext);
            ++fileNext;
            if (!residualPasses(f.get())) f.reset();
        }
        if (f) batch_.push_back(std::move(f));
    }
}

// Gives a copy of the session's feature, as the snapshot keeps its own. An edit without a feature
// yields null. The where clause is tested too, since OGR has judged the file's version at most.
OGRFeatureUniquePtr OgrCursor::editedFeature(const FeatureEdit& edit)
{
    if (!edit.feature) return nullptr;
    OGRFeatureUniquePtr f(edit.feature->Clone());
    if (residualPasses(f.get(), true)) return f;
    return nullptr;
}

// Delivers the edits the pass over the file did not meet: new features, and changed ones that
// OGR's filter held back by their old values. A feature changed from A to B is found here by a
// filter asking for B.
OGRFeatureUniquePtr OgrCursor::nextTailFeature()
{
    while (tail_ != edits_->edits.end()) {
        const auto& [id, edit] = *tail_++;
        if (edit.kind == FeatureEdit::Changed && seenChanged_.count(id)) continue;
        // With no filter on the layer, nothing was held back, so a changed feature not met by then
        // is left out.
        if (edit.kind == FeatureEdit::Changed && !byIds_ && ogrFilter_.empty() && !hasShape_) continue;
        if (OGRFeatureUniquePtr f = editedFeature(edit)) return f;
    }
    inTail_ = false;
    atEnd_ = true;
    return nullptr;
}

ComPtr<IFeature> OgrCursor::next()
{
    for (;;) {
        OGRFeatureUniquePtr f = nextOgrFeature();
        if (!f) return {};
        // AddRef returns the new count: 2 means the cursor alone held the object, so it can be
        // refilled. If the caller still keeps the last feature the count is 3, and a new object is
        // made so that the kept one does not change.
        if (recycled_ && recycled_->AddRef() == 2) {
            recycled_->Release();
            recycled_->reset(std::move(f), false);
        } else {
            if (recycled_) recycled_->Release();
            recycled_ = kv::com::make<OgrFeature>(owner_.get(), std::move(f), false);
        }
        if (callerFilter_ && !callerFilter_->test(recycled_.get())) continue;
        ++delivered_;
        return ComPtr<IFeature>(recycled_.get());
    }
}

// Ends the Arrow stream but not the reading: atEnd_ and consumed_ stay, so OGR can go on from the
// same place. If source_->stream is no longer this reader, the layer's state may be another's and
// is left alone.
void OgrCursor::stopStreaming()
{
    if (!arrow_) return;
    if (source_->stream == arrow_.get()) {
        source_->stream = nullptr;
        // The layer's reading state belongs to no one now: OGR reading re-positions.
        if (source_->activeReader == this) source_->activeReader = nullptr;
    }
    arrow_.reset();
    arrowRow_ = nullptr;
}

// Returns null both at the end and when the stream was taken away; atEnd_ tells the two apart for
// nextShape.
IFeature* OgrCursor::nextStreamedShape(GeometryBuffer& shape)
{
    if (source_->stream != arrow_.get()) {
        // Someone else read the layer meanwhile: go on through OGR from here.
        stopStreaming();
        return nullptr;
    }
    while (arrow_->next(owner_->path())) {
        // Kept in step with the stream, so that after 500 rows a switch to OGR continues at index
        // 500.
        ++consumed_;
        if (!arrow_->shape(shape)) {
            shape.clear();
            if (hasShape_) continue;  // no shape, no match
        } else if (hasShape_) {
            // The box is tested again on the decoded shape. Shapes that merely touch its edge
            // pass.
            const WKSEnvelope e = shape.extent();
            if (e.maxx < shapeBox_.MinX || e.minx > shapeBox_.MaxX || e.maxy < shapeBox_.MinY ||
                e.miny > shapeBox_.MaxY)
                continue;
        }
        ++delivered_;
        return arrowRow_.get();
    }
    // The end (the reader stopped its stream).
    source_->stream = nullptr;
    arrow_.reset();
    arrowRow_ = nullptr;
    atEnd_ = true;
    return nullptr;
}

// Returns the next feature with its geometry in shape, which is empty when there is none. The
// feature belongs to the cursor and is refilled by the next call, so it must not be kept. The
// Arrow stream is tried once, at the first call.
IFeature* OgrCursor::nextShape(GeometryBuffer& shape)
{
    if (!arrowTried_ && !atEnd_) {
        arrowTried_ = true;
        // Only the spatial filter's box and a where clause OGR takes: the
        // stream then holds exactly the rows that pass.
        const bool plain = !edits_ && !byIds_ && !residualWhere_ && !callerFilter_ &&
                           (!hasShape_ || relation_ == kRelationEnvelopeIntersects);
        if (plain) {
            // The filters and ignored fields must be on the layer first: suits judges the layer by
            // them and the stream is opened with them.
            activate();
            if (OgrArrowReader::suits(source_->layer)) {
                auto reader = std::make_unique<OgrArrowReader>();
                // A stream begins at the first row, so it is not used once features have been
                // consumed.
                if (consumed_ == 0 && reader->start(source_->layer, source_->batchFeatures)) {
                    arrow_ = std::move(reader);
                    streamedArrow_ = true;
                    // Registered so that another reader of the layer can stop it.
                    source_->stream = arrow_.get();
                    arrowRow_ = kv::com::make<OgrArrowRow>(owner_.get(), arrow_.get());
                }
            }
        }
    }
    if (arrow_) {
        if (IFeature* row = nextStreamedShape(shape)) return row;
        if (atEnd_) return nullptr;
    }
    for (;;) {
        OGRFeatureUniquePtr read = nextOgrFeature();
        if (!read) return nullptr;
        // Taken before the feature is handed over to streamed_; its geometry is needed further
        // down.
        OGRFeature* f = read.get();
        if (!streamed_) streamed_ = kv::com::make<OgrFeature>(owner_.get(), nullptr, false);
        streamed_->reset(std::move(read), false);
        if (callerFilter_ && !callerFilter_->test(streamed_.get())) continue;
        ++delivered_;
        shape.clear();
        const OGRGeometry* g = f->GetGeometryRef();
        if (g && wkbFlatten(g->getGeometryType()) == wkbPoint) {
            // Points are most of the features of large layers: built here
            // without the general conversion.
            const OGRPoint* p = g->toPoint();
            if (p->IsEmpty()) return streamed_.get();
            shape.type = GeometryType::Point;
            shape.startPart(GeometryType::Point);
            shape.addVertex(p->getX(), p->getY());
            shape.endPath();
            shape.finish();
        } else if (g && !ogrToBuffer(*g, shape)) {
            shape.clear();
        }
        return streamed_.get();
    }
}

ComPtr<ITableRow> OgrCursor::nextRow()
{
    auto f = next();
    return f ? f.query<ITableRow>() : ComPtr<ITableRow>();
}

// Counted once and then kept. Both ways use a second cursor with the same filter, so this one's
// position is not lost.
int32_t OgrCursor::count()
{
    if (count_ >= 0) return count_;
    IFeatureFilter* filter = engineFilter_ ? static_cast<IFeatureFilter*>(engineFilter_.get()) : callerFilter_.get();
    // When OGR applies the whole filter, or there is none, its own count is exact and no feature
    // has to be read here.
    if (!edits_ && !byIds_ && !hasShape_ && !residualWhere_ && !callerFilter_) {
        if (source_->activeReader == this) source_->activeReader = nullptr;
        auto probe = kv::com::make<OgrCursor>(owner_.get(), filter);
        probe->activate();
        const GIntBig n = source_->layer->GetFeatureCount(TRUE);
        // The probe's filter is on the layer now; clearing this makes the next reader set its own.
        source_->activeReader = nullptr;
        count_ = static_cast<int32_t>(n);
        return count_;
    }
    auto probe = kv::com::make<OgrCursor>(owner_.get(), filter);
    int32_t n = 0;
    // A caller's filter is tested in next, not in nextOgrFeature. Without one, the cheaper call is
    // enough.
    if (callerFilter_) {
        while (probe->next()) ++n;
    } else {
        while (probe->nextOgrFeature()) ++n;
    }
    count_ = n;
    return n;
}

// Origin 1 counts from the feature last delivered, origin 2 from the end, any other from the
// start. After 3 features (0 to 2), n = 1 from the current one gives target 3; n = -1 from the end
// is the last feature. A negative target returns null and leaves the cursor where it is; otherwise
// it restarts and reads forward.
ComPtr<IFeature> OgrCursor::move(int32_t n, int32_t origin)
{
    int64_t target = n;
    if (origin == 1) target = delivered_ + n - 1;
    else if (origin == 2)
        target = count() + n;
    if (target < 0) return {};
    restart();
    ComPtr<IFeature> f;
    for (int64_t i = 0; i <= target; ++i) {
        // Lets go of the previous feature first, so that next can refill that object instead of
        // making one per step.
        f = nullptr;
        f = next();
        if (!f) return {};
    }
    return f;
}

}  // namespace kv::engine
