/*
 * Writes a palette bitmap straight to disk, with one packed row as its only pixel buffer. open()
 * writes the headers and gives the file its full length, after which writeRow() can seek to any
 * row's place, and close() reports errors that surface only on flushing. Each failing step returns
 * false and leaves its reason in error().
 */
#include "engine/mapexport/PackedBitmapFile.h"

#include <cmath>

namespace kv::engine {

namespace {

void le16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void le32(std::vector<uint8_t>& b, uint32_t v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

}  // namespace

bool PackedBitmapFile::fail(const QString& why)
{
    error_ = why.toStdString();
    return false;
}

// bits must divide 8, as writeRow() packs whole pixels into bytes.
bool PackedBitmapFile::open(const std::string& path, int width, int height, int bits, const std::vector<QRgb>& palette,
                            int dpi)
{
    width_ = width;
    height_ = height;
    bits_ = bits;
    const uint32_t colours = uint32_t(palette.size());
    // With 16 colours the rows start at 14 + 40 + 64 = 118, with 2 colours at 62.
    dataOffset_ = 14 + 40 + 4 * int64_t(colours);
    const int64_t imageBytes = stride(width, bits) * height;
    // The header stores the file size in 32 bits. Testing before the file is opened keeps a
    // refused picture from truncating what is at the path.
    if (dataOffset_ + imageBytes > int64_t(0xFFFFFFFFu)) return fail(QStringLiteral("a bitmap file holds at most 4 GiB"));
    file_.setFileName(QString::fromStdString(path));
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(file_.errorString());
    // The header wants pixels per metre: 96 dpi gives 3779.5, rounded to 3780.
    const uint32_t perMetre = uint32_t(std::lround(dpi / 0.0254));
    std::vector<uint8_t> head;
    head.reserve(size_t(dataOffset_));
    head.push_back('B');
    head.push_back('M');
    le32(head, uint32_t(dataOffset_ + imageBytes));
    le32(head, 0);  // reserved
    le32(head, uint32_t(dataOffset_));
    le32(head, 40);
    le32(head, uint32_t(width));
    le32(head, uint32_t(height));  // positive: the rows go bottom-up
    le16(head, 1);
    le16(head, uint32_t(bits));
    le32(head, 0);  // uncompressed
    le32(head, uint32_t(imageBytes));
    le32(head, perMetre);
    le32(head, perMetre);
    le32(head, colours);
    le32(head, colours);
    for (QRgb c : palette) {
        head.push_back(uint8_t(qBlue(c)));
        head.push_back(uint8_t(qGreen(c)));
        head.push_back(uint8_t(qRed(c)));
        head.push_back(0);
    }
    if (file_.write(reinterpret_cast<const char*>(head.data()), qint64(head.size())) != qint64(head.size()) ||
        !file_.resize(dataOffset_ + imageBytes))
        return fail(file_.errorString());
    row_.assign(size_t(stride(width, bits)), 0);
    return true;
}

// Needs a successful open(), y from 0 to height - 1 and at least width_ indices.
bool PackedBitmapFile::writeRow(int y, const uint8_t* indices)
{
    // Pixels are combined with OR below, so the previous row's bits must be cleared first.
    std::fill(row_.begin(), row_.end(), 0);
    const int perByte = 8 / bits_, mask = (1 << bits_) - 1;
    for (int x = 0; x < width_; ++x) {
        // The leftmost pixel takes the high bits: at 4 bits the shifts are 4, 0; at 1 bit they run
        // from 7 down to 0.
        const int shift = 8 - bits_ * (x % perByte + 1);
        row_[size_t(x / perByte)] |= uint8_t((indices[x] & mask) << shift);
    }
    if (!file_.seek(dataOffset_ + int64_t(height_ - 1 - y) * int64_t(row_.size())) ||
        file_.write(reinterpret_cast<const char*>(row_.data()), qint64(row_.size())) != qint64(row_.size()))
        return fail(file_.errorString());
    return true;
}

bool PackedBitmapFile::close()
{
    if (!file_.isOpen()) return true;
    const bool flushed = file_.flush();
    // Read before close(), which resets the device's error text.
    const QString why = file_.errorString();
    file_.close();
    if (!flushed || file_.error() != QFileDevice::NoError) return fail(flushed ? file_.errorString() : why);
    return true;
}

}  // namespace kv::engine
