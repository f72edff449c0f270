#pragma once
// A streaming cursor over an OGR-backed class. The where clause goes to OGR as
// an attribute filter built from the parsed tree; the geometry filter's box goes
// to OGR's spatial index and the exact relation is tested here; only the fields
// the filter names are read when it names sub-fields. An id set is read by
// direct access. One OGR feature per step; the feature object is reused when
// the caller has released it. Where each direct access is a query of its own
// (SQLite-based formats), the ids are read in batches by one attribute filter
// on the identifier column instead. Streamed for drawing (nextShape), a layer that
// streams fast is read through its Arrow stream instead: the shapes go from
// their well-known binary straight into the caller's buffer.
#include <map>
#include <memory>
#include <unordered_set>
#include <string>
#include <vector>

#include <ogr_core.h>
#include <ogr_feature.h>

#include "engine/data/IFeature.h"
#include "engine/formats/ogr/OgrArrowReader.h"
#include "engine/formats/ogr/OgrFeature.h"
#include "engine/formats/ogr/OgrFeatureClass.h"
#include "engine/data/SpatialFilter.h"
#include "platform/com/ComObject.h"

class OGRGeometry;

namespace kv::engine {

class OgrCursor : public kv::com::ComObject<IFeatureCursor, IFeatureCursor2, ITableCursor, IFeatureStream> {
public:
    // Throws ComError (E_INVALIDARG) for a clause naming an unknown field.
    OgrCursor(OgrFeatureClass* owner, IFeatureFilter* filter);
    ~OgrCursor() override;

    kv::com::ComPtr<IFeature> next() override;
    int32_t count() override;
    kv::com::ComPtr<IFeature> move(int32_t n, int32_t origin) override;
    kv::com::ComPtr<ITableRow> nextRow() override;
    IFeature* nextShape(GeometryBuffer& shape) override;
    // Whether nextShape reads through the layer's Arrow stream (known after its first call).
    bool streamsArrow() const { return streamedArrow_; }

    // Reads only the positions first up to end (not included; end < 0: to the
    // end) of a layer whose identifiers are its positions. Set before the first read.
    void readRange(int64_t first, int64_t end);

    // The next OGR feature that passes every test, owned by the caller; null at the end.
    OGRFeatureUniquePtr nextOgrFeature();

private:
    void activate();
    void restart();
    // The next row of the Arrow stream that passes the filter, or none at its
    // end or when the stream was stopped (the cursor then reads on through OGR).
    IFeature* nextStreamedShape(GeometryBuffer& shape);
    void stopStreaming();
    // withWhere: the where clause is tested here even when OGR filtered by it
    // (for features the edit session holds).
    bool residualPasses(OGRFeature* f, bool withWhere = false);
    // A copy of a feature the session holds, when it passes; else null.
    OGRFeatureUniquePtr editedFeature(const FeatureEdit& edit);
    // The next feature of an id set read in batches (null at its end).
    OGRFeatureUniquePtr nextBatchedFeature();
    // Reads the features of the next batch of ids, in id order, into batch_.
    void readIdBatch();
    // The session's features not read from the file (inserted, or changed
    // and filtered out by OGR on their old values), after the file's.
    OGRFeatureUniquePtr nextTailFeature();

    kv::com::ComPtr<OgrFeatureClass> owner_;
    std::shared_ptr<OgrSource> source_;
    kv::com::ComPtr<IFeatureFilter> callerFilter_;
    kv::com::ComPtr<SpatialFilter> engineFilter_;
    std::string ogrFilter_;
    bool residualWhere_ = false;
    std::unique_ptr<OGRGeometry> shape_;
    int32_t relation_ = 0;
    OGREnvelope shapeBox_;
    bool hasShape_ = false;
    std::vector<int64_t> ids_;
    bool byIds_ = false;
    size_t idPos_ = 0;
    // The identifier column the batches filter on (empty: one access per id).
    std::string batchColumn_;
    std::vector<OGRFeatureUniquePtr> batch_;
    size_t batchPos_ = 0;
    std::vector<std::string> ignored_;
    int64_t consumed_ = 0;
    // A range of positions (readRange): where the reading goes on, and its end.
    bool ranged_ = false;
    int64_t rangeFirst_ = 0;
    int64_t rangeNext_ = 0;
    int64_t rangeEnd_ = -1;
    int64_t delivered_ = 0;
    int32_t count_ = -1;
    bool atEnd_ = false;
    kv::com::ComPtr<OgrFeature> recycled_;
    // The feature nextShape hands out, kept by the cursor alone.
    kv::com::ComPtr<OgrFeature> streamed_;
    // Arrow streaming: tried once, at the first nextShape.
    bool arrowTried_ = false;
    bool streamedArrow_ = false;
    std::unique_ptr<OgrArrowReader> arrow_;
    kv::com::ComPtr<IFeature> arrowRow_;
    // The session's edits as the cursor was opened; none when nothing is edited.
    FeatureEditSnapshot edits_;
    bool inTail_ = false;
    std::map<int64_t, FeatureEdit>::const_iterator tail_;
    std::unordered_set<int64_t> seenChanged_;
};

}  // namespace kv::engine
