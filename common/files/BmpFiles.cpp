/*
 * Creates bitmap files, maps their pixels as a paintable image and joins image strips into one
 * file. For a mapped picture the handle from CreateBmpFile goes into FileMappedDib::file,
 * CreateFileMappedDib then maps it with the same header, and ReleaseFileMappedDib unmaps and
 * closes it. Both steps take their sizes from BitmapImageSize and rowBytes, so with a mappingSize
 * of 0 the size in the file header and the mapped range agree. AppendStripFiles stands apart and
 * works on paths.
 */
#include "common/files/BmpFiles.h"

#include <QFile>
#include <bit>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>
#include <vector>

static_assert(std::endian::native == std::endian::little, "bitmap headers are written as they lie in memory");

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr qint64 kStripBlock = 262144;

bool supportedDepth(uint16_t bits) { return bits == 1 || bits == 8 || bits == 16 || bits == 24 || bits == 32; }

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes. The 64-bit arithmetic keeps wide rows from overflowing.
uint64_t rowBytes(const BitmapInfoHeader& h)
{
    return ((uint64_t(h.bitCount) * uint64_t(uint32_t(std::abs(int64_t(h.width)))) + 31) / 32) * 4;
}

// One write may take fewer bytes than asked for, so the rest is sent again until nothing is left;
// a call interrupted by a signal is repeated.
bool writeAll(int fd, const void* data, size_t size)
{
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

void put16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Must know the same depths as supportedDepth, or a header that passes that check ends in a null
// image.
QImage::Format imageFormat(uint16_t bits)
{
    switch (bits) {
    case 1: return QImage::Format_Mono;
    case 8: return QImage::Format_Indexed8;
    case 16: return QImage::Format_RGB555;
    case 24: return QImage::Format_BGR888;
    case 32: return QImage::Format_RGB32;
    default: return QImage::Format_Invalid;
    }
}

}  // namespace

uint64_t BitmapImageSize(const BitmapInfoHeader& header)
{
    // A size given in the header wins over the dimensions, even when they disagree;
    // CreateFileMappedDib compares it with the bytes that the rows need.
    if (header.sizeImage != 0) return header.sizeImage;
    if (header.width <= 0 || header.height == 0 || header.bitCount == 0) return 0;
    return uint64_t(std::abs(int64_t(header.height))) * rowBytes(header);
}

int CreateBmpFile(const QString& path, const BitmapInfoHeader* header, int* headerSize)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return kInvalidFileHandle;
    if (!header) return fd;
    const uint64_t imageSize = BitmapImageSize(*header);
    const uint64_t fileSize = imageSize + uint64_t(kBmpPixelOffset);
    // The size field has 32 bits; a larger picture cannot be described.
    if (imageSize == 0 || fileSize > UINT32_MAX) {
        ::close(fd);
        return kInvalidFileHandle;
    }
    uint8_t head[kBmpPixelOffset]{};
    head[0] = 'B';
    head[1] = 'M';
    put32(head + 2, uint32_t(fileSize));
    put32(head + 6, 0);
    put32(head + 10, uint32_t(kBmpPixelOffset));
    std::memcpy(head + kFileHeaderBytes, header, sizeof(BitmapInfoHeader));
    // The headers take 14 + 40 = 54 bytes; these two bring the pixels to 56, a multiple of 4,
    // which keeps 32-bit pixels aligned in the mapping.
    put16(head + kFileHeaderBytes + sizeof(BitmapInfoHeader), 0);
    if (!writeAll(fd, head, sizeof head)) {
        ::close(fd);
        return kInvalidFileHandle;
    }
    if (headerSize) *headerSize = int(kBmpPixelOffset);
    return fd;
}

bool CreateFileMappedDib(size_t mappingSize, FileMappedDib& dib, const BitmapInfoHeader& header, int64_t offset)
{
    // The image only borrows the mapped bytes, so it goes before they are unmapped. The file
    // handle is kept: after a false return the record still owns it and needs
    // ReleaseFileMappedDib.
    dib.bitmap = QImage();
    if (dib.mapping) ::munmap(dib.mapping, dib.mappingLength);
    dib.mapping = nullptr;
    dib.mappingLength = 0;
    dib.bits = dib.topRow = nullptr;
    dib.width = dib.height = dib.stride = 0;

    if (dib.file < 0 || offset < 0) return false;
    if (header.width <= 0 || header.height == 0 || header.compression != 0 || !supportedDepth(header.bitCount))
        return false;
    const uint64_t stride = rowBytes(header);
    const uint64_t rows = uint64_t(std::abs(int64_t(header.height)));
    const uint64_t needed = stride * rows;
    uint64_t size = mappingSize ? mappingSize : BitmapImageSize(header);
    // The bitmap must lie wholly inside the mapping; a smaller mapping would let
    // painting run past its end.
    if (size < needed || needed > uint64_t(INT32_MAX) || stride > uint64_t(INT32_MAX)) return false;

    const uint64_t end = uint64_t(offset) + size;
    struct stat st {};
    if (::fstat(dib.file, &st) != 0) return false;
    // The file is only ever lengthened. Touching mapped pages that lie beyond the end of a file
    // raises SIGBUS, so this comes before the mapping.
    if (uint64_t(st.st_size) < end && ::ftruncate(dib.file, off_t(end)) != 0) return false;
    // mmap takes only page-aligned file offsets and 56 is not one, so the mapping starts at byte 0
    // and the offset is added to the pointer afterwards. That is why the length is offset + size.
    void* base = ::mmap(nullptr, size_t(end), PROT_READ | PROT_WRITE, MAP_SHARED, dib.file, 0);
    if (base == MAP_FAILED) return false;

    dib.mapping = base;
    dib.mappingLength = size_t(end);
    dib.bits = static_cast<uint8_t*>(base) + offset;
    dib.width = header.width;
    dib.height = int(rows);
    // For code that walks the picture from the top: start at topRow and add the negative stride.
    // With 3 rows of 16 bytes topRow is bits + 32 and the stride -16. The QImage gets the positive
    // stride from bits instead.
    dib.stride = -int(stride);
    dib.topRow = dib.bits + (rows - 1) * stride;
    dib.bitmap = QImage(dib.bits, dib.width, dib.height, qsizetype(stride), imageFormat(header.bitCount));
    // An indexed image has no colours of its own; this table shows the pixel value i as grey level
    // i.
    if (header.bitCount == 8) {
        QList<QRgb> grey(256);
        for (int i = 0; i < 256; ++i) grey[i] = qRgb(i, i, i);
        dib.bitmap.setColorTable(grey);
    }
    return !dib.bitmap.isNull();
}

void ReleaseFileMappedDib(FileMappedDib& dib)
{
    // Image first, then mapping, as the image points into it; copies that share its pixels must
    // not outlive this call either. Clearing the record sets the handle to invalid, so a second
    // call does nothing.
    dib.bitmap = QImage();
    if (dib.mapping) ::munmap(dib.mapping, dib.mappingLength);
    if (dib.file >= 0) ::close(dib.file);
    dib = FileMappedDib{};
}

bool AppendStripFiles(const QString& imagePath, int64_t headerLength, int64_t byteLimit, const QStringList& stripPaths)
{
    const QString copyPath = imagePath + QStringLiteral(".00");
    // QFile::copy does not overwrite, so a copy left by an earlier call has to go first.
    QFile::remove(copyPath);
    QFile::copy(imagePath, copyPath);

    // Without a place to write them the strips are the only copy of their
    // pixels: keep them.
    QFile image(imagePath);
    if (headerLength < 0 || !image.open(QIODevice::ReadWrite)) return false;
    // Only the first strip lands on the tail: with 1000 bytes and a headerLength of 56, writing
    // starts at 944, and later strips follow where the previous one stopped.
    if (image.size() < headerLength || !image.seek(image.size() - headerLength)) return false;

    bool ok = true;
    std::vector<char> block(static_cast<size_t>(kStripBlock));
    for (const QString& stripPath : stripPaths) {
        QFile strip(stripPath);
        // A strip that cannot be read is missing from the image: that is a
        // failure, and the strip stays so that its pixels are not lost.
        if (!strip.open(QIODevice::ReadOnly) || !strip.seek(std::min<qint64>(headerLength, strip.size()))) {
            ok = false;
            continue;
        }
        bool appended = true;
        // The limit starts afresh for each strip and counts the bytes after its skipped header.
        qint64 left = byteLimit > 0 ? byteLimit : std::numeric_limits<qint64>::max();
        while (left > 0) {
            const qint64 got = strip.read(block.data(), std::min(kStripBlock, left));
            if (got < 0) appended = false;
            if (got <= 0) break;
            if (image.write(block.data(), got) != got) {
                appended = false;
                break;
            }
            left -= got;
        }
        strip.close();
        if (appended) QFile::remove(stripPath);
        else
            ok = false;
    }
    if (!image.flush()) ok = false;
    image.close();
    return ok;
}
