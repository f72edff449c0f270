// Spatial bookmark files: the exact bytes written, both string forms read, and
// damaged or foreign files that add nothing.
#include <gtest/gtest.h>

#include <QFile>

#include "engine/geometry/Geometries.h"
#include "platform/files/AtomicFile.h"
#include "tests/support/TestSupport.h"
#include "windows/BookmarkFile.h"

using kv::windows::BookmarkFileContent;

namespace {

// Pins down the bookmark file format from both sides: bytes spelled out by hand are compared with
// what the writer gives, and are then parsed. A file is a header text, a 32-bit little-endian
// count, and for each bookmark a name followed by four doubles. bookmark() and fileBytes() build
// the marks in memory and their bytes; the damage test cuts and patches such bytes at fixed
// offsets. The last test goes through real files, with one write made to fail.
std::unique_ptr<CBookmark> bookmark(const QString& name, double left, double top, double right, double bottom)
{
    // makeEnvelope takes the minima first, so (2, 49, 3, 48) as left, top, right, bottom becomes
    // (2, 48, 3, 49).
    return std::make_unique<CBookmark>(name, kv::engine::makeEnvelope(left, bottom, right, top));
}

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// "Kestrava Spatial Bookmark 1.0" as UTF-16LE.
const char* const kHeaderUtf16 =
    "4b00650073007400720061007600610020005300700061007400690061006c00"
    "200042006f006f006b006d00610072006b00200031002e003000";

QByteArray fileBytes(const std::vector<std::unique_ptr<CBookmark>>& marks)
{
    std::vector<CBookmark*> raw;
    for (const auto& b : marks) raw.push_back(b.get());
    return kv::windows::BookmarkFileBytes(raw);
}

}  // namespace

TEST(BookmarkFileTest, WritesTheArchiveImageByteForByte)
{
    std::vector<std::unique_ptr<CBookmark>> marks;
    marks.push_back(bookmark(QStringLiteral("Z\u00fcrich"), 2.0, 49.0, 3.0, 48.0));
    marks.push_back(bookmark(QString(), 0.5, 0.5, 0.5, 0.5));  // an empty name, a point extent
    // FF FE FF marks a UTF-16 text and the next byte is its length in code units: 1d is 29, the
    // header's length. The count 2 follows, low byte first.
    const QByteArray expected = hex("fffeff1d") + hex(kHeaderUtf16) + hex("02000000")
                                // "Zürich": Unicode form, 6 code units; left, top, right, bottom.
                                + hex("fffeff06") + hex("5a00fc007200690063006800")
                                + hex("0000000000000040") + hex("0000000000804840") + hex("0000000000000840")
                                + hex("0000000000004840")
                                // The empty name is FF FE FF 00.
                                + hex("fffeff00") + hex("000000000000e03f") + hex("000000000000e03f")
                                + hex("000000000000e03f") + hex("000000000000e03f");
    // Compared as hex text, so that a failure prints readable bytes.
    EXPECT_EQ(fileBytes(marks).toHex().toStdString(), expected.toHex().toStdString());
    // 66 is 4 bytes of mark and length, 29 x 2 of header text and 4 of count. The records take 48
    // and 36, which makes 150 in all.
    EXPECT_EQ(fileBytes(marks).size(), 66 + (4 + 2 * 6 + 32) + (4 + 32));

    // Parses the hand-written bytes, not the writer's, so a mistake shared by writer and reader
    // cannot hide.
    const BookmarkFileContent back = kv::windows::ParseBookmarkFile(expected);
    ASSERT_EQ(back.status, BookmarkFileContent::Status::Read);
    ASSERT_EQ(back.bookmarks.size(), 2u);
    EXPECT_EQ(back.bookmarks[0]->name, QStringLiteral("Z\u00fcrich"));
    EXPECT_EQ(back.bookmarks[0]->extent->xMin(), 2.0);
    EXPECT_EQ(back.bookmarks[0]->extent->yMax(), 49.0);
    EXPECT_EQ(back.bookmarks[0]->extent->xMax(), 3.0);
    EXPECT_EQ(back.bookmarks[0]->extent->yMin(), 48.0);
    EXPECT_TRUE(back.bookmarks[1]->name.isEmpty());
    EXPECT_EQ(back.bookmarks[1]->extent->xMin(), back.bookmarks[1]->extent->xMax());
    EXPECT_EQ(back.bookmarks[1]->extent->yMin(), 0.5);
}

TEST(BookmarkFileTest, ReadsEightBitTextsAndHeadersInAnyCase)
{
    // The header in capitals and the name in the 8-bit form (code page 1252).
    const QByteArray file = hex("1d") + QByteArray("KESTRAVA SPATIAL BOOKMARK 1.0") + hex("01000000") + hex("06")
                            + QByteArray("Z\xfcrich") + hex("0000000000000040") + hex("0000000000804840")
                            + hex("0000000000000840") + hex("0000000000004840");
    // Without the FF FE FF mark the first byte is itself the length, in bytes: 1d for the header,
    // 06 for the name, whose byte fc is read as ü.
    const BookmarkFileContent read = kv::windows::ParseBookmarkFile(file);
    ASSERT_EQ(read.status, BookmarkFileContent::Status::Read);
    ASSERT_EQ(read.bookmarks.size(), 1u);
    EXPECT_EQ(read.bookmarks[0]->name, QStringLiteral("Z\u00fcrich"));
    EXPECT_EQ(read.bookmarks[0]->extent->yMax(), 49.0);
}

TEST(BookmarkFileTest, DamagedOrForeignFilesAddNothing)
{
    std::vector<std::unique_ptr<CBookmark>> marks;
    marks.push_back(bookmark(QStringLiteral("North"), 1, 4, 3, 2));
    marks.push_back(bookmark(QStringLiteral("South"), 5, 8, 7, 6));
    const QByteArray whole = fileBytes(marks);
    // Every cut, from inside the header to the last byte of the last record.
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        // The file has 158 bytes: 66 and two records of 46. A cut at 112 leaves the first record
        // complete, and even then it must not be handed out.
        const BookmarkFileContent read = kv::windows::ParseBookmarkFile(whole.left(cut));
        EXPECT_NE(read.status, BookmarkFileContent::Status::Read) << cut;
        EXPECT_TRUE(read.bookmarks.empty()) << cut;
        EXPECT_FALSE(read.reason.isEmpty()) << cut;
    }
    // The count lies at bytes 62 to 65, after 4 + 58 bytes of header.
    auto withCount = [&](const char* count) { return whole.left(62) + hex(count) + whole.mid(66); };
    // The version case changes the last header character, at byte 60, from 0 to 1: a readable
    // text, but the wrong one. The plain sentence counts as Damaged instead: its first byte, "n",
    // stands where a length does and would announce 110 bytes, with only 25 behind it.
    struct Case {
        QByteArray bytes;
        BookmarkFileContent::Status status;
    } cases[] = {
        {whole.left(62) + hex("00000000"), BookmarkFileContent::Status::Read},           // header and count 0
        {withCount("ffffffff"), BookmarkFileContent::Status::Read},                      // a negative count adds nothing
        {withCount("ffffff7f"), BookmarkFileContent::Status::Damaged},                   // 2^31-1 records announced
        {withCount("03000000"), BookmarkFileContent::Status::Damaged},                   // one record more than there is
        {whole.left(60) + hex("3100") + whole.mid(62), BookmarkFileContent::Status::NotBookmarkFile},  // version 1.1
        {QByteArray("not a bookmark file at all"), BookmarkFileContent::Status::Damaged},
    };
    for (const Case& c : cases) {
        const BookmarkFileContent read = kv::windows::ParseBookmarkFile(c.bytes);
        EXPECT_EQ(read.status, c.status) << c.bytes.toHex().toStdString();
        EXPECT_TRUE(read.bookmarks.empty()) << c.bytes.toHex().toStdString();
    }
}

TEST(BookmarkFileTest, SavesWholeOrLeavesTheOldFile)
{
    const QString path = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/marks.kbk");
    std::vector<std::unique_ptr<CBookmark>> marks;
    marks.push_back(bookmark(QStringLiteral("Old"), 1, 4, 3, 2));
    QString reason;
    ASSERT_TRUE(kv::windows::SaveBookmarkFile(path, {marks[0].get()}, &reason)) << reason.toStdString();
    const BookmarkFileContent saved = kv::windows::ReadBookmarkFile(path);
    ASSERT_EQ(saved.bookmarks.size(), 1u);
    EXPECT_EQ(saved.bookmarks[0]->name, QStringLiteral("Old"));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    marks.push_back(bookmark(QStringLiteral("New"), 5, 8, 7, 6));
    {
        // The braces end the fault before the file is read back.
        kv::files::ScopedWriteFault full(kv::files::ScopedWriteFault::At::Write, 70);
        EXPECT_FALSE(kv::windows::SaveBookmarkFile(path, {marks[0].get(), marks[1].get()}, &reason));
        EXPECT_FALSE(reason.isEmpty());
    }
    // Opened again by path, so a file put in the old one's place would be seen.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);

    const BookmarkFileContent missing = kv::windows::ReadBookmarkFile(path + QStringLiteral(".gone"));
    EXPECT_EQ(missing.status, BookmarkFileContent::Status::CannotOpen);
    EXPECT_FALSE(missing.reason.isEmpty());
}
