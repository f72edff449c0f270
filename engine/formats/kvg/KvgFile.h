#pragma once
// Reading and writing the KVG geometry file (layout in KvgFormat.md).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/geometry/GeometryBuffer.h"
#include "platform/com/ComError.h"

namespace kv::engine {

// A KVG file that cannot be read (STG_E_READFAULT), is damaged
// (STG_E_DOCFILECORRUPT) or cannot be written (STG_E_WRITEFAULT), or a shape or
// record that does not fit it (E_INVALIDARG). The feature class raises it again
// as its own interface's error.
class KvgError : public kv::com::ComError {
public:
    KvgError(HRESULT hr, const std::string& text) : ComError(hr, IID_NULL, text) {}
};

class KvgReader {
public:
    // Maps and validates the file; throws KvgError when it is damaged.
    explicit KvgReader(const std::string& path);
    ~KvgReader();
    KvgReader(const KvgReader&) = delete;
    KvgReader& operator=(const KvgReader&) = delete;

    int32_t geometryCode() const { return code_; }
    bool hasZ() const { return code_ > 10; }
    uint64_t recordCount() const { return count_; }
    WKSEnvelope bounds() const { return bounds_; }

    // Decodes record i into out (cleared first); false when it has no shape.
    // Throws KvgError for a damaged record.
    bool read(uint64_t i, GeometryBuffer& out) const;
    // Bounds of record i (empty when it has no shape).
    WKSEnvelope recordBounds(uint64_t i) const;
    // Record numbers whose bounds meet the box, ascending.
    void query(const WKSEnvelope& box, std::vector<int64_t>& out) const;

private:
    const uint8_t* recordAt(uint64_t i, uint32_t& parts, uint32_t& points) const;

    std::string path_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    int32_t code_ = 0;
    uint64_t count_ = 0;
    WKSEnvelope bounds_;
    uint64_t tableOffset_ = 0;
    struct Level {
        uint64_t offset;
        uint64_t count;
    };
    std::vector<Level> levels_;
};

class KvgWriter {
public:
    // Writes to a temporary file beside path; commit() renames it into place.
    KvgWriter(const std::string& path, int32_t geometryCode);
    ~KvgWriter();
    KvgWriter(const KvgWriter&) = delete;
    KvgWriter& operator=(const KvgWriter&) = delete;

    // Appends the next record (an empty buffer = no shape). Throws KvgError when
    // the shape's kind does not fit the code.
    void append(const GeometryBuffer& shape);
    uint64_t count() const { return boxes_.size(); }
    // Writes the table and index and renames over the target. Throws KvgError.
    void commit();

private:
    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    int32_t code_;
    uint64_t pos_ = 0;
    std::vector<uint64_t> offsets_;
    std::vector<WKSEnvelope> boxes_;
    std::vector<uint8_t> buf_;
    bool committed_ = false;
};

}  // namespace kv::engine
