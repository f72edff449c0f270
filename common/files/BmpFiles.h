#pragma once
// Large exported images: a bitmap file whose pixels are written through a memory
// mapping, and the joining of image strips into one file.
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

// The 40-byte bitmap information header of a bitmap file, little-endian.
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // positive: rows stored bottom-up
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;  // 0: uncompressed RGB
    uint32_t sizeImage = 0;    // 0: computed from the dimensions
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

inline constexpr int kInvalidFileHandle = -1;
// Where the pixels of a file made by CreateBmpFile begin.
inline constexpr int64_t kBmpPixelOffset = 56;

// A bitmap whose pixels live in a mapped file. `bitmap` paints onto the mapped
// bytes in file order: row 0 of the image is the bottom row of the picture, so
// draw through a painter flipped vertically to get an upright picture.
struct FileMappedDib {
    QImage bitmap;
    void* mapping = nullptr;  // start of the mapped region
    size_t mappingLength = 0;
    uint8_t* bits = nullptr;    // first pixel byte: the bottom row
    uint8_t* topRow = nullptr;  // bits + (height - 1) * |stride|
    int width = 0;
    int height = 0;  // absolute row count
    int stride = 0;  // bytes per row, negative (bottom-up)
    int file = kInvalidFileHandle;
};

// Bytes of the pixel data a header describes: its image size, or |height| x the
// row size rounded up to 4 bytes. 0 for a header that makes no sense.
uint64_t BitmapImageSize(const BitmapInfoHeader& header);

// Creates (or truncates) the file for reading and writing and writes the file
// header ("BM", size = image size + 56, pixel offset 56), the information header
// and two zero bytes. Without a header it only creates the file. Returns the
// open file handle or kInvalidFileHandle; headerSize (when given) gets 56.
int CreateBmpFile(const QString& path, const BitmapInfoHeader* header, int* headerSize = nullptr);

// Maps `mappingSize` bytes (0: computed from the header) of dib.file at
// `offset` and makes dib.bitmap over them. The file grows to hold the mapping.
// Returns false (nothing mapped) for a header it cannot map or a failed mapping.
bool CreateFileMappedDib(size_t mappingSize, FileMappedDib& dib, const BitmapInfoHeader& header,
                         int64_t offset = kBmpPixelOffset);
// Drops the bitmap, unmaps, closes the file and clears the record.
void ReleaseFileMappedDib(FileMappedDib& dib);

// Copies the image to imagePath + ".00", then appends each strip (skipping its
// first headerLength bytes, at most byteLimit bytes when that is not 0) over the
// last headerLength bytes of the image. A strip is deleted once it is appended;
// one that cannot be read or written stays. False when the image cannot be
// opened or a strip was not appended whole.
bool AppendStripFiles(const QString& imagePath, int64_t headerLength, int64_t byteLimit,
                      const QStringList& stripPaths);
