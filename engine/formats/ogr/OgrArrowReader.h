#pragma once
// Reads an OGR layer through its Arrow stream (GDAL's column batches) where
// the layer streams fast (GeoPackage): each row's geometry is decoded from its
// well-known binary straight into the caller's reused buffer, and the fields
// are read from the batch's columns; nothing is made per feature.
//
// The stream shares the layer's reading state: whoever reads the layer
// otherwise stops it first (OgrSource::stopStream).
#include <cstdint>
#include <string>
#include <vector>

#include <ogr_recordbatch.h>

#include "engine/data/FieldValue.h"
#include "engine/geometry/GeometryBuffer.h"

class OGRLayer;

namespace kv::engine {

class OgrArrowReader {
public:
    OgrArrowReader() = default;
    ~OgrArrowReader();
    OgrArrowReader(const OgrArrowReader&) = delete;
    OgrArrowReader& operator=(const OgrArrowReader&) = delete;

    // Whether the layer, with its filters and ignored fields as they stand,
    // streams fast and every field it reads has a column this reader knows.
    static bool suits(OGRLayer* layer);
    // The most features a batch holds (GDAL's own default).
    static constexpr int64_t kMaxBatchFeatures = 65536;
    // Features a batch of a layer holds whose data take dataBytes for
    // features features (either unknown: 0 or less): about kBatchBytes of
    // data, so that a layer of few features with millions of vertices is
    // read a batch of milliseconds at a time and a cancel lands between them.
    static int64_t batchFeatures(int64_t dataBytes, int64_t features);
    // Starts a stream over the layer as it stands, at most batch features a
    // batch; false when GDAL refuses.
    bool start(OGRLayer* layer, int64_t batch = kMaxBatchFeatures);
    void stop();
    bool running() const { return stream_.release != nullptr; }
    // Moves to the next row; false at the end. Throws ComError (naming
    // `source`) when the stream fails.
    bool next(const std::string& source);

    // The current row: its geometry decoded into out (cleared first; false
    // when it has none or it cannot be read), its identifier, the value of
    // field `index` of the layer's definition (null when not read) and its
    // geometry's well-known binary.
    bool shape(GeometryBuffer& out) const;
    int64_t fid() const;
    FieldValue value(int index) const;
    std::vector<uint8_t> wkb() const;

private:
    const ArrowArray* column(int child) const { return batch_.children[child]; }
    bool isNull(const ArrowArray* c) const;
    // The bytes of a binary or text value of the current row.
    std::string_view bytes(const ArrowArray* c) const;

    ArrowArrayStream stream_{};
    ArrowArray batch_{};
    int64_t row_ = -1;
    std::vector<int> fieldColumn_;  // per layer field, the batch column or -1
    std::vector<char> fieldKind_;   // per layer field, the Arrow format letter ('D' for dates)
    int geometryColumn_ = -1;
    int fidColumn_ = -1;
};

}  // namespace kv::engine
