/*
 * Checks the writing of bitmap files in its three stages: creating the file with its headers,
 * painting into it through a memory mapping, and joining separately written strips onto an image.
 * The file handle passes from CreateBmpFile into a FileMappedDib, and ReleaseFileMappedDib must
 * run before the result is read back. The strip tests use short readable text in place of pixels,
 * so the joined bytes can be compared directly. They also fix which strip files are deleted and
 * which are kept after a failure.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <cstring>
#include <unistd.h>

#include "common/files/BmpFiles.h"
#include "tests/support/TestSupport.h"

namespace {

// Creates only the "bmp" folder itself. A name with further folders in it gives a path whose
// parent is missing, which one test uses to make creation fail.
QString scratch(const QString& name)
{
    const QString dir = QString::fromStdString(kv::test::scratchDir()) + "/bmp";
    QDir().mkpath(dir);
    return dir + "/" + name;
}

// Copies the bytes because header fields such as the one at offset 2 are not aligned for a direct
// 32-bit read. The caller must make sure that four bytes are there.
uint32_t read32(const QByteArray& bytes, int offset)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.constData() + offset, 4);
    return v;
}

BitmapInfoHeader header(int width, int height, uint16_t bits)
{
    BitmapInfoHeader h;
    h.width = width;
    h.height = height;
    h.bitCount = bits;
    return h;
}

TEST(BmpFiles, FileHeaderAndImageSize)
{
    struct Case {
        int width, height;
        uint16_t bits;
        uint32_t imageSize;
    };
    // Rows are padded to a multiple of four bytes and a negative height counts by its size. 101
    // pixels of 24 bits take 303 bytes, padded to 304, times 10 rows is 3040; 3 pixels take 9,
    // padded to 12, times 2 rows is 24; 9 pixels of one bit take 2 bytes, padded to 4.
    const Case cases[] = {
        {100, 10, 24, 3000},
        {101, 10, 24, 3040},
        {3, -2, 24, 24},
        {10, 10, 32, 400},
        {9, 1, 1, 4},
    };
    for (const auto& c : cases) {
        const QString path = scratch("header.bmp");
        int headerSize = 0;
        const BitmapInfoHeader h = header(c.width, c.height, c.bits);
        const int fd = CreateBmpFile(path, &h, &headerSize);
        ASSERT_NE(fd, kInvalidFileHandle);
        ::close(fd);
        // 14 bytes of file header, 40 of info header and 2 zero bytes, which bring the start of
        // the pixels to a multiple of four.
        EXPECT_EQ(headerSize, 56);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        ASSERT_EQ(bytes.size(), 56);
        EXPECT_EQ(bytes.left(2), "BM");
        // The size field already includes the pixels, although the file is still only 56 bytes
        // long at this point.
        EXPECT_EQ(read32(bytes, 2), c.imageSize + 56) << c.width << "x" << c.height;
        EXPECT_EQ(read32(bytes, 6), 0u);
        EXPECT_EQ(read32(bytes, 10), 56u);
        EXPECT_EQ(std::memcmp(bytes.constData() + 14, &h, 40), 0);
        EXPECT_EQ(bytes.mid(54, 2), QByteArray(2, '\0'));
    }
}

TEST(BmpFiles, RefusesHeadersItCannotDescribe)
{
    const QString path = scratch("bad.bmp");
    // A zero side describes no image, and 70000 x 70000 pixels of 4 bytes need 19.6 billion bytes,
    // more than the 32-bit size field can hold.
    for (const BitmapInfoHeader& h : {header(0, 10, 24), header(10, 0, 24), header(70000, 70000, 32)})
        EXPECT_EQ(CreateBmpFile(path, &h), kInvalidFileHandle) << h.width << "x" << h.height;
    EXPECT_EQ(CreateBmpFile(scratch("no/such/folder.bmp"), nullptr), kInvalidFileHandle);
    // Without a header the file is still created, but left empty.
    const int fd = CreateBmpFile(path, nullptr);
    ASSERT_NE(fd, kInvalidFileHandle);
    ::close(fd);
    EXPECT_EQ(QFile(path).size(), 0);
}

TEST(BmpFiles, PaintingThroughTheMappingWritesAReadableBitmap)
{
    const QString path = scratch("mapped.bmp");
    const BitmapInfoHeader h = header(7, 5, 24);
    FileMappedDib dib;
    dib.file = CreateBmpFile(path, &h);
    ASSERT_NE(dib.file, kInvalidFileHandle);
    ASSERT_TRUE(CreateFileMappedDib(0, dib, h));
    EXPECT_EQ(dib.width, 7);
    EXPECT_EQ(dib.height, 5);
    // 7 pixels take 21 bytes, padded to 24. Rows are stored bottom first, so the top row is the
    // last in memory, at bits + 96, and the stride to the next row down is negative.
    EXPECT_EQ(dib.stride, -24);
    EXPECT_EQ(dib.topRow, dib.bits + 4 * 24);
    {
        QPainter p(&dib.bitmap);
        // The bitmap's first row in memory is the bottom of the picture, so y is turned into 5 -
        // y. The red strip at y 0 to 1 lands in memory row 4, which is the top row. The block ends
        // the painter before the mapping is released.
        p.setTransform(QTransform(1, 0, 0, -1, 0, dib.height));  // upright picture
        p.fillRect(0, 0, 7, 5, Qt::white);
        p.fillRect(0, 0, 7, 1, QColor(255, 0, 0));  // top row red
    }
    ReleaseFileMappedDib(dib);
    EXPECT_EQ(dib.file, kInvalidFileHandle);
    EXPECT_EQ(dib.mapping, nullptr);

    EXPECT_EQ(QFile(path).size(), 56 + 5 * 24);
    QImage read(path, "BMP");
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), QSize(7, 5));
    EXPECT_EQ(read.pixelColor(3, 0), QColor(255, 0, 0));
    EXPECT_EQ(read.pixelColor(3, 4), QColor(Qt::white));
}

TEST(BmpFiles, MappingSmallerThanTheBitmapIsRefused)
{
    const BitmapInfoHeader h = header(100, 100, 32);
    FileMappedDib dib;
    dib.file = CreateBmpFile(scratch("small.bmp"), &h);
    ASSERT_NE(dib.file, kInvalidFileHandle);
    // 100 bytes cannot hold the 56 header bytes and 40000 bytes of pixels.
    EXPECT_FALSE(CreateFileMappedDib(100, dib, h));
    EXPECT_TRUE(dib.bitmap.isNull());
    BitmapInfoHeader compressed = h;
    compressed.compression = 1;
    EXPECT_FALSE(CreateFileMappedDib(0, dib, compressed));
    // A refused mapping leaves the file handle with dib, so it still has to be released.
    ReleaseFileMappedDib(dib);
    FileMappedDib noFile;
    EXPECT_FALSE(CreateFileMappedDib(0, noFile, h));
}

// Returns void because ASSERT_TRUE needs it. A failed open ends only this helper, not the test
// that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(BmpFiles, AppendStripsOverTheTrailingHeaderAndDeleteThem)
{
    const QString image = scratch("joined.bin");
    writeFile(image, "IMAGEhhhh");  // last four bytes: the room a strip header takes
    const QStringList strips = {scratch("s1"), scratch("s2")};
    writeFile(strips[0], "HHHHabcdef");
    writeFile(strips[1], "HHHHghi");
    // Skips the 4 header bytes of each strip and starts writing over the last 4 bytes of the
    // image; the limit 0 takes each strip whole. The image as it was before stays in the ".00"
    // file.
    ASSERT_TRUE(AppendStripFiles(image, 4, 0, strips));
    EXPECT_EQ(readFile(image), "IMAGEabcdefghi");
    EXPECT_EQ(readFile(image + ".00"), "IMAGEhhhh");
    for (const QString& s : strips) EXPECT_FALSE(QFile::exists(s)) << s.toStdString();

    writeFile(image, "IMAGEhhhh");
    writeFile(strips[0], "HHHHabcdef");
    // The limit of 3 takes only "abc" from the strip. It covers three of the four old bytes, and
    // the last "h" remains because the file is not shortened.
    ASSERT_TRUE(AppendStripFiles(image, 4, 3, {strips[0]}));
    EXPECT_EQ(readFile(image), "IMAGEabch") << "byte limit per strip, written over the old tail";
}

TEST(BmpFiles, AStripThatCannotBeReadIsAFailureAndStays)
{
    const QString image = scratch("holes.bin");
    writeFile(image, "IMAGEhhhh");
    // A folder in a strip's place cannot be read as a file, whoever runs the test.
    const QStringList strips = {scratch("r1"), scratch("unreadable"), scratch("r3")};
    writeFile(strips[0], "HHHHab");
    ASSERT_TRUE(QDir().mkpath(strips[1]));
    writeFile(strips[2], "HHHHef");
    EXPECT_FALSE(AppendStripFiles(image, 4, 0, strips)) << "a missing strip is not a whole image";
    // The join goes on past the strip that fails, and only the strips actually joined are deleted.
    // The false result tells the caller that the image has a gap.
    EXPECT_EQ(readFile(image), "IMAGEabef") << "the readable strips are still joined";
    EXPECT_FALSE(QFile::exists(strips[0]));
    EXPECT_TRUE(QFile::exists(strips[1])) << "its pixels are kept";
    EXPECT_FALSE(QFile::exists(strips[2]));
    EXPECT_FALSE(AppendStripFiles(image, 4, 0, {scratch("never-written")})) << "a strip that does not exist";
}

TEST(BmpFiles, StripsStayWhenThereIsNoImageToJoinThem)
{
    const QString strip = scratch("kept");
    writeFile(strip, "HHHHdata");
    EXPECT_FALSE(AppendStripFiles(scratch("absent.bin"), 4, 0, {strip}));
    EXPECT_TRUE(QFile::exists(strip));
    const QString tiny = scratch("tiny.bin");
    // Two bytes are fewer than the 4-byte strip header that the first strip should overwrite, so
    // nothing is joined and the strip is kept.
    writeFile(tiny, "ab");
    EXPECT_FALSE(AppendStripFiles(tiny, 4, 0, {strip}));
    EXPECT_TRUE(QFile::exists(strip));
}

}  // namespace
