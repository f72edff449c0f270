/*
 * Walks an OGR layer row by row over Arrow batches. start opens the stream and works out which
 * batch column holds each field, the identifier and the geometry; next moves row_ through the
 * batch and fetches another when it runs out; shape, wkb, fid and value read that row from the
 * batch's buffers. The stream and the batch are C structs that this class must release itself,
 * which stop does for a restart, the end, a failure and the destructor.
 */
#include "engine/formats/ogr/OgrArrowReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include <cpl_conv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include "engine/data/IFeature.h"
#include "engine/geometry/OgrGeometry.h"
#include "engine/geometry/WkbCodec.h"
#include "platform/com/ComError.h"

namespace kv::engine {

namespace {

// The Arrow format letter this reader reads a field's column as; 0 for none.
char kindOf(const OGRFieldDefn& d)
{
    if (d.GetDomainName().size() > 0) return 0;  // coded values come as a dictionary
    switch (d.GetType()) {
    case OFTInteger:
        // This GDAL's bit-packed booleans do not come out as stored: read through OGR.
        return d.GetSubType() == OFSTBoolean ? 0 : d.GetSubType() == OFSTInt16 ? 's'
                                                                               : 'i';
    case OFTInteger64: return 'l';
    case OFTReal: return d.GetSubType() == OFSTNone ? 'g' : 0;  // float32 would lose digits
    case OFTString: return 'u';
    // 'D' is this reader's own mark: the Arrow format of such a column is "tdD", which start
    // compares in full.
    case OFTDate: return 'D';
    default: return 0;
    }
}

std::string twoDigits(unsigned v) { return {char('0' + v / 10 % 10), char('0' + v % 10)}; }

// GeoPackage streams read ahead on threads of their own, each opening the
// file again: more than a drawing of a small layer costs. The drawing decodes
// the rows itself, and layers draw side by side already.
class NoReadAhead {
public:
    // The false makes the setting hold even where the option already has a value. The setter
    // restores the former state when it goes out of scope.
    NoReadAhead() : setter_("OGR_GPKG_NUM_THREADS", "1", false) {}

private:
    CPLConfigOptionSetter setter_;
};

}  // namespace

OgrArrowReader::~OgrArrowReader() { stop(); }

// One field that is read but unknown to kindOf turns the whole layer down, since value would
// report it as null. The geometry must be read as well, because start gives up without a geometry
// column.
bool OgrArrowReader::suits(OGRLayer* layer)
{
    if (!layer->TestCapability(OLCFastGetArrowStream)) return false;
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    if (defn->GetGeomFieldCount() != 1 || defn->IsGeometryIgnored()) return false;
    for (int i = 0; i < defn->GetFieldCount(); ++i) {
        const OGRFieldDefn* d = defn->GetFieldDefn(i);
        if (!d->IsIgnored() && kindOf(*d) == 0) return false;
    }
    return true;
}

int64_t OgrArrowReader::batchFeatures(int64_t dataBytes, int64_t features)
{
    // About 4 MB of data read per batch: some 30 ms, in a file of lines or
    // polygons some 250,000 vertices.
    constexpr int64_t kBatchBytes = int64_t(1) << 22;
    if (dataBytes <= 0 || features <= 0) return kMaxBatchFeatures;
    // 400,000,000 bytes in 1,000 features make 400,000 bytes each, so a batch holds 10. Features
    // above 4 MB would give 0, which the clamp lifts to 1; the max keeps the divisor from being 0
    // when there is less than a byte per feature.
    const int64_t bytesPerFeature = std::max<int64_t>(dataBytes / features, 1);
    return std::clamp<int64_t>(kBatchBytes / bytesPerFeature, 1, kMaxBatchFeatures);
}

bool OgrArrowReader::start(OGRLayer* layer, int64_t batch)
{
    stop();
    // With every field ignored and no identifier column, this GDAL hands out
    // empty geometries: the identifier is always asked for.
    const std::string batchOption =
        "MAX_FEATURES_IN_BATCH=" + std::to_string(std::clamp<int64_t>(batch, 1, kMaxBatchFeatures));
    const char* const options[] = {"INCLUDE_FID=YES", "GEOMETRY_ENCODING=WKB", batchOption.c_str(), nullptr};
    const NoReadAhead single;
    if (!layer->GetArrowStream(&stream_, options)) {
        // running() goes by the release pointer, so it must be null after a refusal.
        stream_ = {};
        return false;
    }
    ArrowSchema schema{};
    if (stream_.get_schema(&stream_, &schema) != 0) {
        stop();
        return false;
    }
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    // A field left at -1 has no usable column, and value gives null for it.
    fieldColumn_.assign(static_cast<size_t>(defn->GetFieldCount()), -1);
    fieldKind_.assign(fieldColumn_.size(), 0);
    geometryColumn_ = fidColumn_ = -1;
    const char* fidName = layer->GetFIDColumn();
    const std::string fid = fidName && *fidName ? fidName : "OGC_FID";
    for (int64_t c = 0; c < schema.n_children; ++c) {
        const ArrowSchema* child = schema.children[c];
        const int field = defn->GetFieldIndex(child->name);
        // Tested before the fields, so a column with the identifier's name is taken as the
        // identifier. The format must be "l" because fid reads the buffer as int64_t.
        if (fid == child->name && std::strcmp(child->format, "l") == 0) {
            fidColumn_ = static_cast<int>(c);
        } else if (field >= 0 && !child->dictionary) {
            const char kind = kindOf(*defn->GetFieldDefn(field));
            const char* expected = kind == 'D' ? "tdD" : nullptr;
            // The column's real format has to match the expected one, as value picks the buffer's
            // element type from the kind. On a mismatch the field stays unmapped and is not read
            // at the wrong width.
            if (kind && (expected ? std::strcmp(child->format, expected) == 0
                                  : child->format[0] == kind && child->format[1] == 0)) {
                fieldColumn_[static_cast<size_t>(field)] = static_cast<int>(c);
                fieldKind_[static_cast<size_t>(field)] = kind;
            }
        } else if (std::strcmp(child->format, "z") == 0 && geometryColumn_ < 0) {
            // The first plain binary column that is no field is the geometry. Format "z" means
            // 32-bit offsets, which is what bytes reads.
            geometryColumn_ = static_cast<int>(c);
        }
    }
    // The schema is released apart from the stream. Nothing kept points into it: the maps hold
    // column numbers and letters.
    if (schema.release) schema.release(&schema);
    if (geometryColumn_ < 0) {
        stop();
        return false;
    }
    return true;
}

// Can be called repeatedly: a null release pointer marks an Arrow struct as already released, and
// zeroing both structs leaves them in that state.
void OgrArrowReader::stop()
{
    if (batch_.release) batch_.release(&batch_);
    batch_ = {};
    if (stream_.release) stream_.release(&stream_);
    stream_ = {};
    row_ = -1;
}

bool OgrArrowReader::next(const std::string& source)
{
    if (!running()) return false;
    for (;;) {
        // row_ is -1 before a batch's first row. In a batch of 3 rows, row 2 is the last, as 2 + 1
        // < 3 fails. An empty batch fails at once and the loop fetches the next one.
        if (batch_.release && row_ + 1 < batch_.length) {
            ++row_;
            return true;
        }
        if (batch_.release) batch_.release(&batch_);
        batch_ = {};
        row_ = -1;
        const NoReadAhead single;
        if (stream_.get_next(&stream_, &batch_) != 0) {
            const char* why = stream_.get_last_error(&stream_);
            // Copied before stop, because the text belongs to the stream that stop releases.
            const std::string text = why ? why : "";
            stop();
            throw kv::com::ComError(E_FAIL, IFeatureCursor::iid,
                                    "Reading " + source + " failed" + (text.empty() ? "" : ": " + text));
        }
        if (!batch_.release) {  // the end
            stop();
            return false;
        }
    }
}

bool OgrArrowReader::isNull(const ArrowArray* c) const
{
    if (c->null_count == 0 || !c->buffers[0]) return false;
    // The row's place in a buffer is its number plus the offsets of the batch and of the column,
    // both of which Arrow allows to be other than 0. value, fid and bytes add them the same way.
    const int64_t i = batch_.offset + c->offset + row_;
    const auto* bits = static_cast<const uint8_t*>(c->buffers[0]);
    // A set bit means a value is present, lowest bit first: i = 10 is bit 2 of byte 1.
    return ((bits[i >> 3] >> (i & 7)) & 1) == 0;
}

// Entry i of the offsets is where the value begins and entry i + 1 where it ends: with offsets 0,
// 5, 5, 9, value 1 is empty and value 2 is bytes 5 to 8. The view points into the batch, so it
// must not be kept past next or stop.
std::string_view OgrArrowReader::bytes(const ArrowArray* c) const
{
    const int64_t i = batch_.offset + c->offset + row_;
    const auto* offsets = static_cast<const int32_t*>(c->buffers[1]);
    const auto* data = static_cast<const char*>(c->buffers[2]);
    const int32_t begin = offsets[i], end = offsets[i + 1];
    if (!data || end < begin) return {};
    return {data + begin, static_cast<size_t>(end - begin)};
}

bool OgrArrowReader::shape(GeometryBuffer& out) const
{
    out.clear();
    if (row_ < 0) return false;
    const ArrowArray* c = column(geometryColumn_);
    if (isNull(c)) return false;
    const std::string_view wkb = bytes(c);
    if (wkb.empty()) return false;
    const auto* data = reinterpret_cast<const uint8_t*>(wkb.data());
    if (readWkb(data, wkb.size(), out)) return !out.isEmpty();
    // Curves and other kinds the engine's reader does not take: through OGR.
    OGRGeometry* g = nullptr;
    if (OGRGeometryFactory::createFromWkb(data, nullptr, &g, wkb.size()) != OGRERR_NONE || !g) return false;
    const std::unique_ptr<OGRGeometry> owned(g);
    // A failed conversion counts as no shape, whatever it had already put into out.
    if (!ogrToBuffer(*owned, out)) out.clear();
    return !out.isEmpty();
}

// Returns a copy, which outlives the batch.
std::vector<uint8_t> OgrArrowReader::wkb() const
{
    if (row_ < 0 || isNull(column(geometryColumn_))) return {};
    const std::string_view b = bytes(column(geometryColumn_));
    return {b.begin(), b.end()};
}

int64_t OgrArrowReader::fid() const
{
    if (row_ < 0 || fidColumn_ < 0) return -1;
    const ArrowArray* c = column(fidColumn_);
    if (isNull(c)) return -1;
    return static_cast<const int64_t*>(c->buffers[1])[batch_.offset + c->offset + row_];
}

// index counts the layer's fields, not the batch's columns; fieldColumn_ translates. Integers of
// 16 and 32 bits widen to int64_t, so callers meet a single integer type.
FieldValue OgrArrowReader::value(int index) const
{
    if (row_ < 0 || index < 0 || static_cast<size_t>(index) >= fieldColumn_.size()) return {};
    const int col = fieldColumn_[static_cast<size_t>(index)];
    if (col < 0) return {};
    const ArrowArray* c = column(col);
    if (isNull(c)) return {};
    const int64_t i = batch_.offset + c->offset + row_;
    const void* values = c->buffers[1];
    switch (fieldKind_[static_cast<size_t>(index)]) {
    case 's': return static_cast<int64_t>(static_cast<const int16_t*>(values)[i]);
    case 'i': return static_cast<int64_t>(static_cast<const int32_t*>(values)[i]);
    case 'l': return static_cast<const int64_t*>(values)[i];
    case 'g': return static_cast<const double*>(values)[i];
    case 'u': return std::string(bytes(c));
    case 'D': {
        // Days since 1970-01-01, as the engine writes dates: "YYYY-MM-DD".
        const std::chrono::sys_days day{std::chrono::days{static_cast<const int32_t*>(values)[i]}};
        // Day 19000 becomes 2022-01-08.
        const std::chrono::year_month_day ymd{day};
        std::string year = std::to_string(static_cast<int>(ymd.year()));
        // Years are padded to four digits: 987 becomes "0987".
        year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
        return year + "-" + twoDigits(static_cast<unsigned>(ymd.month())) + "-" +
               twoDigits(static_cast<unsigned>(ymd.day()));
    }
    default: return {};
    }
}

}  // namespace kv::engine
