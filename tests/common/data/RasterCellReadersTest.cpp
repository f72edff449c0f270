// The cell readers read each type's bytes at any offset, signed and unsigned
// as the type says, and the cell-type codes pick their reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/data/RasterCellReaders.h"

TEST(RasterCellReaders, EachTypeReadsItsOwnBytesAtAnyIndex)
{
    struct Case {
        const char* what;
        int cellType;
        RasterCellReader reader;
        std::vector<uint8_t> cell;  // little-endian bytes of the second cell
        long double expected;
    };
    const float quarter = 0.25f;
    const double third = 1.0 / 3.0;
    std::vector<uint8_t> f(4), d(8);
    std::memcpy(f.data(), &quarter, 4);
    std::memcpy(d.data(), &third, 8);
    const Case cases[] = {
        {"u8 top", 0, ReadPixelUInt8, {0xFF}, 255},
        {"i8 of the same bits", 8, ReadPixelInt8, {0xFF}, -1},
        {"i16", 1, ReadPixelInt16, {0x00, 0x80}, -32768},
        {"u16 of the same bits", 9, ReadPixelUInt16, {0x00, 0x80}, 32768},
        {"u32 of all bits set", 10, ReadPixelUInt32, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0L},
        {"i32 of all bits set", 2, ReadPixelInt32, {0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {"f32", 3, ReadPixelFloat, f, 0.25L},
        {"f64", 4, ReadPixelDouble, d, static_cast<long double>(third)},
    };
    for (const Case& c : cases) {
        const size_t n = c.cell.size();
        // Cell 1 of a buffer that starts one byte into the storage: unaligned.
        std::vector<uint8_t> storage(1 + 3 * n, 0x5A);
        std::memcpy(storage.data() + 1 + n, c.cell.data(), n);
        const void* cells = storage.data() + 1;
        EXPECT_EQ(c.reader(cells, 1), c.expected) << c.what;
        EXPECT_EQ(RasterCellReaderFor(c.cellType), c.reader) << c.what;
        EXPECT_EQ(RasterCellBytes(c.cellType), int(n)) << c.what;
    }
    // Codes without a reader of their own read unsigned bytes.
    for (int code : {5, 6, 7, 11, -1, 99}) {
        EXPECT_EQ(RasterCellReaderFor(code), ReadPixelUInt8) << code;
        EXPECT_EQ(RasterCellBytes(code), 1) << code;
    }
}
