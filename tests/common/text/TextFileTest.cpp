/*
 * Checks reading and writing of text files, the readers that take a whole file at once, and the
 * code page conversions. Input files are written as raw bytes through QFile, so the readers are
 * tested apart from the writer. CTextFileRead chooses its encoding by the mark at the start of the
 * file and otherwise reads in a code page. Output is examined only after the writer has been
 * closed, by Close() or at the end of its scope.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <cerrno>

#include "common/text/CodePage.h"
#include "common/text/TextFile.h"
#include "common/text/TextFileReaders.h"
#include "platform/files/AtomicFile.h"
#include "tests/support/TestSupport.h"

namespace {

const QString kSample = QString::fromUtf8("Zürich – 東京");

QString scratchFile(const char* name)
{
    return QString::fromStdString(kv::test::scratchDir()) + "/" + name;
}

QString writeBytes(const char* name, const QByteArray& bytes)
{
    const QString path = scratchFile(name);
    QFile file(path);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
    // functions. The file is closed when the function returns, so the bytes are on disk before a
    // test uses the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened looks the same as an empty one here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList readLines(const QString& path)
{
    CTextFileRead reader(path);
    QStringList lines;
    QString line;
    while (reader.ReadLine(line)) lines << line;
    return lines;
}

// Starts with the byte order mark, then writes each UTF-16 unit in the chosen order: "Z" (005A) is
// 5A 00 in little endian and 00 5A in big endian. Characters beyond 16 bits pass through as their
// two surrogates.
QByteArray utf16(const QString& text, bool bigEndian)
{
    QByteArray bytes(bigEndian ? "\xFE\xFF" : "\xFF\xFE", 2);
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return bytes;
}

TEST(TextFileRead, EncodingsAndLineEnds)
{
    // Mixes all three line ends in one text. The pair \r\n must count as one end, or an empty line
    // would appear after the sample.
    const QString text = kSample + "\r\nsecond\nthird\rlast";
    const QStringList expected{kSample, "second", "third", "last"};
    struct Case {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
    } cases[] = {
        {"utf8bom.txt", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), TextEncoding::Utf8},
        {"utf16le.txt", utf16(text, false), TextEncoding::Utf16LittleEndian},
        {"utf16be.txt", utf16(text, true), TextEncoding::Utf16BigEndian},
    };
    for (const auto& c : cases) {
        const QString path = writeBytes(c.name, c.bytes);
        // The encoding is already known after construction, before any line is read.
        EXPECT_EQ(CTextFileRead(path).GetEncoding(), c.encoding) << c.name;
        EXPECT_EQ(readLines(path), expected) << c.name;
    }
}

TEST(TextFileRead, LineCountsAtTheEdges)
{
    // What follows the last line end is a line even if empty: "a\n" gives "a" and "", and an empty
    // file gives one empty line. In the marked UTF-8 cases each damaged sequence becomes one
    // U+FFFD and the next character survives, so C3 before "A" does not swallow the "A". Literals
    // are split where a following letter would otherwise be read as part of the hex escape.
    struct Case {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"", {""}},
        {"a\n", {"a", ""}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\xEF\xBB"
         "A",
         {QString::fromLatin1("\xEF\xBB"
                              "A")}},              // not a mark: code page from the first byte
        {"caf\xE9", {QString::fromUtf8("café")}},  // Windows-1252
        {QByteArray("\xEF\xBB\xBF") + "\xF0\x9F\x98\x80x", {QString::fromUtf8("😀x")}},
        {QByteArray("\xEF\xBB\xBF") + "a\x80"
                                      "b\xC3",
         {QString::fromUtf8("a\xEF\xBF\xBD"
                            "b\xEF\xBF\xBD")}},
        {QByteArray("\xEF\xBB\xBF") + "\xC3"
                                      "A",
         {QString::fromUtf8("\xEF\xBF\xBD"
                            "A")}},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = writeBytes(("edge" + std::to_string(n++)).c_str(), c.bytes);
        EXPECT_EQ(readLines(path), c.lines) << c.bytes.toHex().toStdString();
    }
    CTextFileRead missing(scratchFile("does-not-exist.txt"));
    // A failed read must leave the caller's string alone, so the return value is the only sign
    // that no line came.
    QString line = "unchanged";
    EXPECT_FALSE(missing.ReadLine(line));
    EXPECT_EQ(line, "unchanged");
}

TEST(TextFileRead, LongLinesHaveNoLimit)
{
    // Each é takes two bytes in UTF-8, so the line is 10000 bytes long and must come back neither
    // cut nor split.
    const QString longLine(5000, QChar(u'é'));
    const QString path = writeBytes("long.txt", QByteArray("\xEF\xBB\xBF") + longLine.toUtf8() + "\nx");
    EXPECT_EQ(readLines(path), (QStringList{longLine, "x"}));
}

TEST(TextFileWrite, EveryEncodingRoundTrips)
{
    // The emoji lies outside the 16-bit range and the text contains \r\n, so both surrogate
    // handling and untouched line ends are tested.
    const QString text = kSample + QString::fromUtf8(" 😀\r\nzwei");
    struct Case {
        TextEncoding encoding;
        QByteArray mark;
    } cases[] = {
        {TextEncoding::Utf8, "\xEF\xBB\xBF"},
        {TextEncoding::Utf16LittleEndian, "\xFF\xFE"},
        {TextEncoding::Utf16BigEndian, "\xFE\xFF"},
    };
    for (const auto& c : cases) {
        const QString path = scratchFile("roundtrip.txt");
        {
            // The inner scope matters: the destructor finishes the file, and only then do the
            // checks below read it.
            CTextFileWrite writer(path, c.encoding);
            ASSERT_TRUE(writer.Ok());
            writer.Write(text);
        }
        EXPECT_TRUE(readBytes(path).startsWith(c.mark));
        EXPECT_EQ(readLines(path), (QStringList{kSample + QString::fromUtf8(" 😀"), "zwei"}));
        // The whole-file reader drops the mark but keeps \r\n as written, while reading by lines
        // removes it.
        EXPECT_EQ(ReadTextFileWithBom(path), text);
    }
    const QString path = scratchFile("utf8.txt");
    {
        CTextFileWrite writer(path, TextEncoding::Utf8);
        writer.Write(QString::fromUtf8("😀"));
    }
    EXPECT_EQ(readBytes(path), QByteArray("\xEF\xBB\xBF\xF0\x9F\x98\x80")) << "a real four-byte sequence";
}

TEST(TextFileWrite, AnsiBufferIsWrittenOutAndUnmappableCharactersAreFlagged)
{
    const QString path = scratchFile("ansi.txt");
    {
        CTextFileWrite writer(path, TextEncoding::Ansi);
        writer.Write(QString(3000, QChar('a')));
        EXPECT_FALSE(writer.ReplacementUsed());
    }
    // Exactly 3000 bytes: ANSI output has no mark, and the rest of the buffer is written when the
    // writer goes out of scope.
    EXPECT_EQ(readBytes(path).size(), 3000);

    // Opens the same path again; the new three-character content must replace the 3000 bytes, not
    // follow or overlay them.
    CTextFileWrite writer(path, TextEncoding::Ansi);
    writer.Write(QString::fromUtf8("é東"));
    writer.Close();
    EXPECT_TRUE(writer.ReplacementUsed());
    // The é has a byte in this code page; 東 has none and becomes a single question mark, which
    // sets the flag.
    EXPECT_EQ(readBytes(path), QByteArray("\xE9?"));
}

TEST(TextFileWrite, UnwritableTargetWritesNothing)
{
    // The parent folders do not exist, so opening fails with ENOENT. Write and Close may still be
    // called afterwards and must not replace that first error.
    CTextFileWrite writer(scratchFile("no/such/folder/x.txt"), TextEncoding::Utf8);
    EXPECT_FALSE(writer.IsOpen());
    writer.Write("text");
    writer.Close();
    EXPECT_FALSE(writer.Ok());
    // The expected text is built from the error code, because its wording depends on the system
    // and its language.
    EXPECT_EQ(writer.ErrorString(), qt_error_string(ENOENT));
}

TEST(TextFileWrite, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    using kv::files::ScopedWriteFault;
    struct Case {
        const char* name;
        ScopedWriteFault::At at;
        // How much may be written before the fault strikes. With 3000 bytes to write, 1500 fails
        // halfway and 2990 fails ten bytes before the end.
        long long bytesBeforeFailure;
        int error;
    } cases[] = {
        {"folder refuses the file", ScopedWriteFault::At::Create, 0, EACCES},
        {"disk full after the first buffer", ScopedWriteFault::At::Write, 1500, ENOSPC},
        {"disk full at the last bytes", ScopedWriteFault::At::Write, 2990, ENOSPC},
        {"final sync fails", ScopedWriteFault::At::Sync, 0, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBytes("kept.txt", "old lines\n");
        // Set only after writeBytes has laid down the old file. Being declared before the writer,
        // it is destroyed after it, so the fault covers the writer's whole life.
        ScopedWriteFault fault(c.at, c.bytesBeforeFailure, c.error);
        CTextFileWrite writer(path, TextEncoding::Ansi);
        writer.Write(QString(3000, QChar('n')));
        writer.Close();
        // Asked after Close(), because a failing sync shows up only when the file is finished.
        EXPECT_FALSE(writer.Ok());
        EXPECT_EQ(writer.ErrorString(), qt_error_string(c.error));
        // The new text may take the old file's place only once it is complete, so after each
        // failure the old lines are still there in full.
        EXPECT_EQ(readBytes(path), "old lines\n");
    }
}

// Without a mark, text that is valid UTF-8 is read as UTF-8. FC in "Z\xFCrich" cannot occur in
// UTF-8, so that file is read as Windows-1252. Zero bytes are left out of the result.
TEST(WholeFileReaders, ChooseByTheFirstBytes)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"hash.py", QByteArray("# ") + kSample.toUtf8() + "?", "# " + kSample + "?"},
        {"bom.py", QByteArray("\xEF\xBB\xBF") + "?" + kSample.toUtf8() + "?", "?" + kSample + "?"},
        {"plain.py", kSample.toUtf8(), kSample},  // valid UTF-8 without a mark
        {"cp1252.txt", "Z\xFCrich", QString::fromUtf8("Zürich")},
        {"nul.txt", QByteArray("a\0\0b", 4), "ab"},
        {"le.txt", utf16(kSample, false), kSample},
        {"be.txt", utf16(kSample, true), kSample},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadTextFileWithBom(writeBytes(c.name, c.bytes)), c.expected) << c.name;
    // A missing file gives an empty text, which by itself cannot be told from an empty file.
    EXPECT_EQ(ReadTextFileWithBom(scratchFile("missing.txt")), QString());

    EXPECT_EQ(ReadAnsiTextFile(writeBytes("ansi.txt", QByteArray("a\0\0b", 4))), "ab");
    // Nine bytes: the two of the mark, three complete units, and a lone "d" that is only half a
    // unit and is dropped.
    EXPECT_EQ(ReadUtf16TextFile(writeBytes("three.txt", QByteArray("\xFF\xFE"
                                                                   "a\0b\0c\0d",
                                                                   9))),
              "abc");
    EXPECT_EQ(Utf8ToWideViaAnsi(kSample.toUtf8().constData()), kSample);
    EXPECT_EQ(MultiByteToWide(kSample.toUtf8().constData()), kSample);
}

TEST(CodePage, Utf8Validation)
{
    // Besides cut-off sequences and stray bytes, these must be refused: C0 AF and E0 80 80 are
    // longer forms than their characters need, ED A0 80 is the surrogate D800, and F4 90 80 80 is
    // 110000, just above the last code point 10FFFF.
    const std::pair<QByteArray, bool> cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},
        {"\xFC", false},
        {"\xC0\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xE0\x80\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xE2\x82", false},
        {"a\x80", false},
    };
    for (const auto& [bytes, valid] : cases) EXPECT_EQ(kv::text::isValidUtf8(bytes), valid) << bytes.toHex().toStdString();
}

TEST(CodePage, ConvertsBothWays)
{
    // Code page 0 means the default one, and the test expects it to behave as Windows-1252, where
    // 80 is the euro sign.
    EXPECT_EQ(kv::text::decodeCodePage("\x80\xE9", 0), QString::fromUtf8("€é"));
    EXPECT_EQ(kv::text::encodeCodePage(QString::fromUtf8("€é"), 1252), QByteArray("\x80\xE9"));
    EXPECT_EQ(kv::text::decodeCodePage("\x81", 1252), QString(QChar(0xFFFD))) << "undefined in Windows-1252";
    ASSERT_TRUE(kv::text::isCodePageSupported(936));
    const QString chinese = QString::fromUtf8("東京");
    EXPECT_EQ(kv::text::decodeCodePage(kv::text::encodeCodePage(chinese, 936), 936), chinese);
    bool replaced = false;
    // One replacement for each character that does not fit, not for each byte, so two characters
    // give "##".
    EXPECT_EQ(kv::text::encodeCodePage(chinese, 1252, '#', &replaced), QByteArray("##"));
    EXPECT_TRUE(replaced);

    const QString path = scratchFile("gbk.txt");
    {
        CTextFileWrite writer(path, TextEncoding::Ansi);
        // Has to come before the first Write, so that the text is encoded in the chosen code page.
        writer.SetCodePage(936);
        writer.Write(chinese + "\n" + chinese);
    }
    CTextFileRead reader(path);
    // The file has no mark that names its code page, so the reader must be told the one used for
    // writing before it reads the first line.
    reader.SetCodePage(936);
    QString line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, chinese);
}

}  // namespace
