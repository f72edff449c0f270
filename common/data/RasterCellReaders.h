#pragma once
// Readers of raster cell values: the value at an index of a block of cells of
// one type, as a long double. They share one signature so that a caller keeps
// one of them as a function pointer beside its cell buffer.
#include <cstddef>

using RasterCellReader = long double (*)(const void* cells, std::ptrdiff_t index);

long double ReadPixelUInt8(const void* cells, std::ptrdiff_t index);
long double ReadPixelInt8(const void* cells, std::ptrdiff_t index);
long double ReadPixelInt16(const void* cells, std::ptrdiff_t index);
long double ReadPixelUInt16(const void* cells, std::ptrdiff_t index);
long double ReadPixelInt32(const void* cells, std::ptrdiff_t index);
long double ReadPixelUInt32(const void* cells, std::ptrdiff_t index);
long double ReadPixelFloat(const void* cells, std::ptrdiff_t index);
long double ReadPixelDouble(const void* cells, std::ptrdiff_t index);

// The reader of a raster cell-type code (0 u8, 1 i16, 2 i32, 3 f32, 4 f64,
// 8 i8, 9 u16, 10 u32); other codes are read as unsigned bytes.
RasterCellReader RasterCellReaderFor(int cellType);
// Bytes per cell of that code (1 for codes read as unsigned bytes).
int RasterCellBytes(int cellType);
