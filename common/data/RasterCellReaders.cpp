/*
 * Maps a cell-type code to the function and the byte size needed to read raster cells as long
 * double. One table answers both lookups, so the reader and the size given for a code belong to
 * the same type. The exported readers are instances of one template.
 */
#include "common/data/RasterCellReaders.h"

#include <cstdint>
#include <cstring>

namespace {
// Cell buffers come from anywhere (byte buffers, unaligned offsets): the
// bytes are copied, never read through a cast pointer.
template <class T>
long double readCell(const void* cells, std::ptrdiff_t index)
{
    T value;
    // The index counts cells, not bytes: index 3 of a 4-byte type copies bytes 12 to 15. The
    // caller must keep it inside the buffer.
    std::memcpy(&value, static_cast<const unsigned char*>(cells) + index * std::ptrdiff_t(sizeof(T)), sizeof(T));
    return static_cast<long double>(value);
}

struct CellType {
    int code;
    RasterCellReader reader;
    int bytes;
};

constexpr CellType kCellTypes[] = {
    {0, ReadPixelUInt8, 1},
    {1, ReadPixelInt16, 2},
    {2, ReadPixelInt32, 4},
    {3, ReadPixelFloat, 4},
    {4, ReadPixelDouble, 8},
    {8, ReadPixelInt8, 1},
    {9, ReadPixelUInt16, 2},
    {10, ReadPixelUInt32, 4},
};

const CellType& cellType(int code)
{
    // The codes have a gap (5 to 7), so they are searched for and not used as table positions.
    for (const CellType& t : kCellTypes)
        if (t.code == code) return t;
    // The unsigned-byte row must stay first, because unknown codes land on it: code 5 gives
    // ReadPixelUInt8 and 1 byte.
    return kCellTypes[0];
}
}  // namespace

long double ReadPixelUInt8(const void* cells, std::ptrdiff_t index) { return readCell<uint8_t>(cells, index); }
long double ReadPixelInt8(const void* cells, std::ptrdiff_t index) { return readCell<int8_t>(cells, index); }
long double ReadPixelInt16(const void* cells, std::ptrdiff_t index) { return readCell<int16_t>(cells, index); }
long double ReadPixelUInt16(const void* cells, std::ptrdiff_t index) { return readCell<uint16_t>(cells, index); }
long double ReadPixelInt32(const void* cells, std::ptrdiff_t index) { return readCell<int32_t>(cells, index); }
long double ReadPixelUInt32(const void* cells, std::ptrdiff_t index) { return readCell<uint32_t>(cells, index); }
long double ReadPixelFloat(const void* cells, std::ptrdiff_t index) { return readCell<float>(cells, index); }
long double ReadPixelDouble(const void* cells, std::ptrdiff_t index) { return readCell<double>(cells, index); }

RasterCellReader RasterCellReaderFor(int code) { return cellType(code).reader; }
int RasterCellBytes(int code) { return cellType(code).bytes; }
