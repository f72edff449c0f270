#pragma once
// The rows of an RGB image (three bytes a cell) kept between the colouring of
// a displayed raster and its band-by-band writing: in memory below 24 MiB,
// else spooled to an unnamed temporary file that goes with the buffer.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kv::tools {

class RgbRowBuffer {
public:
    // Images of this many bytes and more are spooled.
    static constexpr int64_t kMemoryLimit = 25165824;

    RgbRowBuffer(int width, int height);
    ~RgbRowBuffer();
    RgbRowBuffer(const RgbRowBuffer&) = delete;
    RgbRowBuffer& operator=(const RgbRowBuffer&) = delete;

    // False when neither the memory nor the temporary file could be had.
    bool ok() const { return ok_; }
    bool inMemory() const { return inMemory_; }
    int64_t rowLength() const { return rowLength_; }
    int rowsStored() const { return stored_; }
    // Appends one row of rowLength() bytes; false when every row is stored
    // already or the write fell short.
    bool append(const uint8_t* row);
    // Reads stored row `row` into out (rowLength() bytes); false when it is
    // not stored or cannot be read back.
    bool readRow(int row, uint8_t* out);

private:
    bool ok_ = false;
    bool inMemory_ = false;
    int64_t rowLength_ = 0;
    int height_ = 0;
    int stored_ = 0;
    std::vector<uint8_t> memory_;
    std::FILE* file_ = nullptr;
};

}  // namespace kv::tools
