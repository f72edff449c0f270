/*
 * Keeps fixed-length RGB rows in order and gives back stored ones by index. The constructor
 * settles on memory or a temporary file, and append and readRow follow that choice; rows go in
 * strictly one after another, counted by stored_.
 */
#include "tools/RgbRowBuffer.h"

#include <cstring>
#include <new>

namespace kv::tools {

RgbRowBuffer::RgbRowBuffer(int width, int height)
    : rowLength_(int64_t(width > 0 ? width : 0) * 3), height_(height > 0 ? height : 0)
{
    // 8192 x 1024 cells make 24576 x 1024 = 25165824 bytes, exactly the limit, so they are already
    // spooled.
    if (rowLength_ * height_ < kMemoryLimit) {
        try {
            memory_.assign(size_t(rowLength_ * height_), 0);
            ok_ = inMemory_ = true;
            return;
        } catch (const std::bad_alloc&) {
            memory_.clear();
        }
    }
    // Unnamed: nothing of it is left behind, whatever ends the export.
    file_ = std::tmpfile();
    ok_ = file_ != nullptr;
}

RgbRowBuffer::~RgbRowBuffer()
{
    if (file_) std::fclose(file_);
}

bool RgbRowBuffer::append(const uint8_t* row)
{
    if (!ok_ || stored_ >= height_) return false;
    if (inMemory_) {
        std::memcpy(memory_.data() + rowLength_ * stored_, row, size_t(rowLength_));
    } else {
        // readRow moves the same file position, so each append must return to the end first.
        if (std::fseek(file_, 0, SEEK_END) != 0) return false;
        if (std::fwrite(row, 1, size_t(rowLength_), file_) != size_t(rowLength_)) return false;
    }
    ++stored_;
    return true;
}

bool RgbRowBuffer::readRow(int row, uint8_t* out)
{
    if (!ok_ || row < 0 || row >= stored_) return false;
    if (inMemory_) {
        std::memcpy(out, memory_.data() + rowLength_ * row, size_t(rowLength_));
        return true;
    }
    if (fseeko(file_, off_t(rowLength_) * row, SEEK_SET) != 0) return false;
    return std::fread(out, 1, size_t(rowLength_), file_) == size_t(rowLength_);
}

}  // namespace kv::tools
