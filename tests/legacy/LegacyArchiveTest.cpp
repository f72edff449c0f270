// The old archive's conventions as the importer reads them: string forms, the
// count escape, class tags and their reuse, the toolbar blocks, the two anchors
// and the accepted formats.
#include <gtest/gtest.h>

#include "legacy/LegacyAnchors.h"
#include "legacy/LegacyMainFrame.h"
#include "legacy/LegacyProjectReader.h"
#include "legacy/LegacyStream.h"
#include "platform/storage/ArchiveError.h"
#include "tests/legacy/LegacyProjectWriter.h"

using kv::legacy::LegacyStream;
using kv::test::LegacyLayerSpec;
using kv::test::LegacyMainFrameSpec;
using kv::test::LegacyProjectWriter;

namespace {

// Turns pairs of hex digits into bytes in the order written, so a little-endian value appears low
// byte first: "0180" is the 16-bit value 0x8001.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The cases below expect a button to carry a block only when the command record it points to holds
// these bytes; kOtherCommand stands for a record that does not match.
const std::array<uint8_t, 16> kBlockCommand = {0xC9, 0xD7, 0xEE, 0x84, 0x17, 0x4A, 0x72, 0x47,
                                               0xB0, 0x9D, 0x91, 0xB6, 0x3C, 0x75, 0xC1, 0x11};
const std::array<uint8_t, 16> kOtherCommand = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                               0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10};

}  // namespace

TEST(LegacyArchive, StringsReadInEachFormAndARunPastTheEndIsRefused)
{
    // The short form is one length byte and the text. FF FE FF introduces UTF-16, with the length
    // counted in characters, so 02 is followed by four bytes. FF alone moves the length to the
    // next two bytes: 00 01 is 256. Checking that nothing remains proves that the length was read
    // in the right unit.
    const struct {
        QByteArray bytes;
        std::string codePage;
        QString text;
    } cases[] = {
        {hex("054142434445"), "CP1252", QStringLiteral("ABCDE")},
        {hex("FFFEFF0241004200"), "CP1252", QStringLiteral("AB")},
        {hex("FF0001") + QByteArray(256, 'x'), "CP1252", QString(256, QLatin1Char('x'))},
        {hex("00"), "CP1252", QString()},
        // Chinese projects carry Big5 text, decoded whatever the process locale.
        {hex("04A4A4A4E5"), "BIG5", QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87")},
        {hex("02E9E8"), "CP1252", QString::fromUtf8("\xC3\xA9\xC3\xA8")},
    };
    for (const auto& c : cases) {
        LegacyStream in(c.bytes, 0, 3008, c.codePage);
        EXPECT_EQ(in.text(), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(in.remaining(), 0) << c.bytes.toHex().constData();
    }
    // Each input promises more than it holds: four of five characters, three of four UTF-16 bytes,
    // three of 256 characters, and a long-form mark without its length. The last escapes twice to
    // a four-byte length of 0x7FFFFFFF with a single byte behind it, so the length has to be
    // checked against what is left.
    for (const char* cut : {"0541424344", "FFFEFF02410042", "FF0001414243", "FF", "FFFFFFFFFFFF7F41"}) {
        LegacyStream in(hex(cut), 0, 3008, "CP1252");
        EXPECT_THROW(in.text(), kv::storage::ArchiveError) << cut;
    }
}

TEST(LegacyArchive, MainFrameTailReadsCountEscapeTagReuseAndToolbarBlocks)
{
    // 65536 custom buttons: the count FF FF escapes to 00 00 01 00.
    {
        LegacyProjectWriter w;
        w.i32(0).count(65536);
        for (int i = 0; i < 65536; ++i) w.u16(0);
        w.count(0);
        // Skips the four bytes of the leading integer to look at the count alone. The 16-bit FFFF
        // says that a 32-bit count follows, and 00 00 01 00 is 65536.
        ASSERT_EQ(w.bytes().mid(4, 6), hex("FFFF00000100"));
        LegacyStream in(w.bytes(), 0, 3008, "CP1252");
        kv::legacy::readLegacyMainFrameTail(in);
        EXPECT_EQ(in.remaining(), 0);
    }
    // The second button of the class refers to it by 0x8000 + its index.
    {
        LegacyMainFrameSpec frame;
        frame.customButtons = 3;
        LegacyProjectWriter w;
        w.mainFrameTail(frame);
        const QByteArray bytes = w.bytes();
        // Three buttons store the class name once, with the first; the other two refer back to it,
        // hence the two tags counted next.
        EXPECT_EQ(bytes.count(QByteArray("CCustButton")), 1);
        EXPECT_EQ(bytes.count(hex("0180")), 2);  // class index 1, twice
        LegacyStream in(bytes, 0, 3008, "CP1252");
        kv::legacy::readLegacyMainFrameTail(in);
        EXPECT_EQ(in.remaining(), 0);

        // A tag naming no class, or a class stored under another schema, is refused.
        QByteArray badIndex = bytes;
        // Only the first reference is changed, to 0x8005. No fifth class has been met in the
        // stream by then, so the tag must be refused rather than looked up.
        badIndex.replace(badIndex.indexOf(hex("0180")), 2, hex("0580"));
        LegacyStream bad(badIndex, 0, 3008, "CP1252");
        EXPECT_THROW(kv::legacy::readLegacyMainFrameTail(bad), kv::storage::ArchiveError);
        QByteArray badSchema = bytes;
        // The six bytes are the new-class tag FFFF, the schema 2 and the name length 11, that of
        // "CCustButton". Only the schema changes, to 1, so nothing after it moves.
        badSchema.replace(badSchema.indexOf(hex("FFFF02000B00")), 6, hex("FFFF01000B00"));
        LegacyStream schema(badSchema, 0, 3008, "CP1252");
        EXPECT_THROW(kv::legacy::readLegacyMainFrameTail(schema), kv::storage::ArchiveError);
    }
    // Which toolbar buttons carry a block of their own: the stream is read to
    // its end exactly when the writer's blocks match the reader's choice.
    const struct {
        // The rows vary one condition at a time. The format must be at least 3005, and the
        // button's id picks the command record counting from 11000, so 11001 needs a second
        // record. An id below that range, or a record with another command, means no block.
        int32_t format;
        std::vector<std::array<uint8_t, 16>> commands;
        int32_t id;
        bool block;
    } cases[] = {
        {3008, {kBlockCommand}, 11000, true},
        {3005, {kBlockCommand}, 11000, true},
        {3004, {kBlockCommand}, 11000, false},
        {3008, {kOtherCommand}, 11000, false},
        {3008, {kOtherCommand, kBlockCommand}, 11001, true},
        {3008, {kBlockCommand}, 11001, false},  // no record 1
        {3008, {kBlockCommand}, 10500, false},
        {3008, {}, 11000, false},
    };
    for (const auto& c : cases) {
        LegacyMainFrameSpec frame;
        frame.extensionCommands = c.commands;
        frame.toolBars = {kv::test::LegacyToolBarSpec{}, kv::test::LegacyToolBarSpec{}};
        // The block sits before a second, plain button. A reader that chose wrongly would take
        // block bytes for that button, or the button for a block, and would not finish exactly at
        // the end.
        frame.toolBars[1].buttons = {{c.id, c.block ? std::optional<QByteArray>(QByteArray(5, 'b')) : std::nullopt},
                                     {100, std::nullopt}};
        LegacyProjectWriter w(c.format);
        w.mainFrameTail(frame);
        LegacyStream in(w.bytes(), 0, c.format, "CP1252");
        kv::legacy::readLegacyMainFrameTail(in);
        EXPECT_EQ(in.remaining(), 0) << c.format << " " << c.id;
    }
}

// In the first literal the string is split after \x07 because a hex escape takes in every hex
// digit that follows, and the 1 of the version would become part of it.
TEST(LegacyArchive, AnchorsAreTheFirstMatchesAndTheMarkerChoosesTheCodePage)
{
    // The version: the first match; the byte before it is the length byte, whatever it holds.
    EXPECT_EQ(kv::legacy::findLegacyVersion(QByteArray("ab\x07"
                                                       "1.0.1.4xx1.0.1.4")),
              3);
    EXPECT_FALSE(kv::legacy::findLegacyVersion(QByteArray("1.0.1.")));
    {
        LegacyProjectWriter w;
        // The version text is found at offset 5, after "head" and the length byte, so the stream
        // starts one byte earlier, at 4. The length 9 takes in the "ab" suffix, which the search
        // itself does not match, and leaves the stream at the format number.
        w.raw("head").u8(9).raw("1.0.1.4ab").i32(3005).raw("tail");
        LegacyStream in(w.bytes(), *kv::legacy::findLegacyVersion(w.bytes()) - 1, 0, "CP1252");
        EXPECT_EQ(in.text(), QStringLiteral("1.0.1.4ab"));
        EXPECT_EQ(in.int32(), 3005);
    }
    const QByteArray big5(kv::legacy::kLegacyBig5Marker);
    const QByteArray english(kv::legacy::kLegacyEnglishMarker);
    // The marker at the lower offset decides, whichever language it belongs to. In the first row
    // the English one at 2 wins although a Big5 one follows.
    const struct {
        QByteArray bytes;
        qsizetype offset;
        std::string codePage;
    } cases[] = {
        {"xx" + english + "yy" + big5, 2, "CP1252"},
        {"xxx" + big5 + english, 3, "BIG5"},
        {big5 + english, 0, "BIG5"},
    };
    for (const auto& c : cases) {
        const auto marker = kv::legacy::findLegacyMainFrameMarker(c.bytes);
        ASSERT_TRUE(marker);
        EXPECT_EQ(marker->offset, c.offset);
        EXPECT_EQ(marker->codePage, c.codePage);
    }
    EXPECT_FALSE(kv::legacy::findLegacyMainFrameMarker(QByteArray("&About K")));
}

TEST(LegacyArchive, ProjectsAreAcceptedByFormatAndAnchorsAndOtherwiseRefusedWithTheReason)
{
    const LegacyLayerSpec root = kv::test::legacyGroup("Layers");
    // Takes both ends of the accepted range, 3000 and 3008, with the number just outside each.
    for (int32_t format : {2999, 3000, 3004, 3005, 3007, 3008, 3009}) {
        const auto read = kv::legacy::readLegacyProject(LegacyProjectWriter::project(root, format), "/p/a.kvp");
        const bool accepted = format >= 3000 && format <= 3008;
        EXPECT_EQ(read.project.has_value(), accepted) << format << " " << read.error.toStdString();
        if (accepted) {
            EXPECT_EQ(read.project->format, format);
            EXPECT_EQ(read.project->root.record.name, QStringLiteral("Layers"));
        } else {
            EXPECT_TRUE(read.error.contains(QString::number(format))) << read.error.toStdString();
        }
    }
    // The Chinese program's project: its names are Big5.
    {
        LegacyMainFrameSpec frame;
        frame.big5 = true;
        // No code page is passed in: it has to follow from the marker in the main frame. The name
        // is two characters of two bytes each, and the last byte, 0x68, is also an ASCII letter,
        // so a wrong code page would give other text and not an error.
        const auto read = kv::legacy::readLegacyProject(
            LegacyProjectWriter::project(kv::test::legacyGroup("\xB9\xCF\xBC\x68"), 3008, frame), "/p/a.kvp");
        ASSERT_TRUE(read.project) << read.error.toStdString();
        EXPECT_EQ(read.project->root.record.name, QString::fromUtf8("\xE5\x9C\x96\xE5\xB1\xA4"));
    }
    const QByteArray good = LegacyProjectWriter::project(root);
    QByteArray noMarker = good;
    // The replacement has the same length, so everything else stays at its offset and only the
    // marker is lost.
    noMarker.replace(QByteArray("&About Ke"), QByteArray("&Abxut Ke"));
    // Cut so that the version text is at offset 0. There is then no length byte before it, and
    // stepping back one byte would leave the data.
    QByteArray versionFirst = good.mid(good.indexOf("1.0.1.4"));
    QByteArray noVersion = good;
    noVersion.replace(QByteArray("1.0.1.4"), QByteArray("1.0.1.5"));
    for (const QByteArray& bad : {noMarker, versionFirst, noVersion, QByteArray()}) {
        const auto read = kv::legacy::readLegacyProject(bad, "/p/a.kvp");
        EXPECT_FALSE(read.project);
        EXPECT_FALSE(read.error.isEmpty());
    }
}
