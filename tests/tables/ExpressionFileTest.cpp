// Expression files: their bytes, their limit, and loading and saving them
// through the file dialogs with a message naming a file that fails.
#include <gtest/gtest.h>

#include <QDir>

#include "tests/support/FileBytes.h"
#include "tests/support/TestFifo.h"
#include "tests/support/TestSupport.h"
#include "platform/files/AtomicFile.h"
#include "platform/framework/UiSeam.h"
#include "tables/ExpressionFile.h"
#include "tables/ExpressionFilePrompts.h"

using namespace kv::tables;
using namespace kv::framework;

namespace {
// Names such as missing.exp and absent.exp must not be written by any test here, since their
// checks need the file not to exist.
QString scratch(const char* name) { return QDir(QString::fromStdString(kv::test::scratchDir())).filePath(name); }
}  // namespace

TEST(ExpressionFile, WritesTwoBytesPerCharacterAndReadsThemBack)
{
    const QString path = scratch("one.exp");
    ASSERT_TRUE(WriteExpressionFile(path, QStringLiteral("a")));
    // The length is given because the bytes contain a zero, at which a plain C string would end.
    // The low byte of a character comes first, and no byte-order mark precedes it.
    EXPECT_EQ(kv::test::readAll(path), QByteArray("a\0", 2));

    // Line breaks, quotes and characters beyond Latin-1 (a surrogate pair too) survive as they are.
    const QString clause = QStringLiteral("[NAME] = 'O'Neil'\r\nOR [CITY] LIKE 'Zürich%' OR [X] = '\U0001F600'");
    ASSERT_TRUE(WriteExpressionFile(path, clause));
    // QString counts UTF-16 units, so the surrogate pair counts as two characters and takes four
    // bytes.
    EXPECT_EQ(kv::test::readAll(path).size(), clause.size() * 2);
    const auto back = ReadExpressionFile(path);
    ASSERT_TRUE(back.ok) << back.reason.toStdString();
    EXPECT_EQ(back.text, clause);

    // A shorter text truncates the file: nothing of the longer one stays behind.
    ASSERT_TRUE(WriteExpressionFile(path, QString()));
    EXPECT_TRUE(kv::test::readAll(path).isEmpty());
    // An empty file is a valid empty expression, not a failure.
    EXPECT_TRUE(ReadExpressionFile(path).ok);
}

TEST(ExpressionFile, ReadsUpToTheFirstZeroAndRefusesWhatPassesTheLimit)
{
    const QString path = scratch("bytes.exp");
    struct Case {
        const char* what;
        QByteArray bytes;
        bool ok;
        QString text;
    };
    // Two bytes for each character make this exactly as many characters as the limit allows.
    const QByteArray atLimit = QByteArray("x\0", 2).repeated(kExpressionFileMaxChars);
    // Reading ends at a zero character or at the end of the file, and only a text with more
    // characters than the limit before either is refused. So "q" and a zero followed by a
    // full-length text still gives "q". The byte-order mark literal is split because the hex
    // escape would otherwise take the letter a as another digit.
    const Case cases[] = {
        {"stops at a zero character", QByteArray("a\0b\0\0\0c\0", 8), true, "ab"},
        {"no byte-order mark is recognised", QByteArray("\xFF\xFE"
                                                        "a\0",
                                                        4),
         true, QString(QChar(0xFEFF)) + "a"},
        {"an odd last byte is a character's low half", QByteArray("a\0b", 3), true, "ab"},
        {"exactly the limit", atLimit, true, QString(kExpressionFileMaxChars, 'x')},
        {"the limit and a zero after it", atLimit + QByteArray("\0\0y\0", 4), true, QString(kExpressionFileMaxChars, 'x')},
        {"a zero inside the limit ends a longer file", QByteArray("q\0\0\0", 4) + atLimit, true, "q"},
        {"past the limit without a zero", atLimit + QByteArray("y\0", 2), false, {}},
    };
    for (const Case& c : cases) {
        kv::test::writeAll(path, c.bytes);
        const auto read = ReadExpressionFile(path);
        EXPECT_EQ(read.ok, c.ok) << c.what;
        if (c.ok) EXPECT_EQ(read.text, c.text) << c.what;
        else
            EXPECT_FALSE(read.reason.isEmpty()) << c.what;
    }

    // Writing past the limit is refused and leaves the old file as it was.
    ASSERT_TRUE(WriteExpressionFile(path, QStringLiteral("[A] = 1")));
    QString reason;
    // One character too many is refused before the old content is touched, so the short clause can
    // still be read back.
    EXPECT_FALSE(WriteExpressionFile(path, QString(kExpressionFileMaxChars + 1, 'z'), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(ReadExpressionFile(path).text, "[A] = 1");
}

TEST(ExpressionFile, RefusesWhatIsNotARegularFile)
{
    EXPECT_FALSE(ReadExpressionFile(scratch("missing.exp")).ok);
    EXPECT_FALSE(ReadExpressionFile(QString::fromStdString(kv::test::scratchDir())).ok);
    // Opening a named pipe for reading normally waits until a writer comes, which would hang the
    // program, so the refusal has to come without waiting.
    kv::test::TestFifo fifo(scratch("pipe.exp").toStdString());
    EXPECT_FALSE(ReadExpressionFile(QString::fromStdString(fifo.path())).ok);
    EXPECT_FALSE(fifo.releasedAReader());
}

// Only the ending counts, in any letter case. Another extension is kept and the new one goes after
// it, and a name that already ends in it stays as typed.
TEST(ExpressionFile, AppendsTheExtensionUnlessTheNameEndsInIt)
{
    EXPECT_EQ(WithExpressionExtension("/d/query"), "/d/query.exp");
    EXPECT_EQ(WithExpressionExtension("/d/query.txt"), "/d/query.txt.exp");
    EXPECT_EQ(WithExpressionExtension("/d/QUERY.EXP"), "/d/QUERY.EXP");
    EXPECT_EQ(WithExpressionExtension("/d/q.Exp"), "/d/q.Exp");
}

TEST(ExpressionFilePrompts, SaveAsksForTheFileAndLoadReadsItBack)
{
    ScopedResponders responders;
    std::vector<FileDialogRequest> asked;
    // The name has no extension on purpose: saving has to add it, and loading has to find the same
    // file from the same answer.
    const QString typed = scratch("typed");
    UiSeam::setFileResponder([&](const FileDialogRequest& r) {
        asked.push_back(r);
        return FileDialogResult{true, {typed}, 1};
    });
    ASSERT_TRUE(SaveExpressionWithDialog(kCalculateExpressionFiles, QStringLiteral("[POP] * 2"), nullptr));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].open);
    EXPECT_EQ(asked[0].filter, "Calculate Expressions (*.exp)|*.exp||");
    EXPECT_EQ(asked[0].fileName, "Calculate.exp");
    // Nine characters give 18 bytes. The literal is split before the 2 because a zero escape
    // followed by that digit would be read as one octal escape.
    EXPECT_EQ(kv::test::readAll(typed + ".exp"), QByteArray("[\0P\0O\0P\0]\0 \0*\0 \0"
                                                            "2\0",
                                                            18));

    // The text was saved as a Calculate expression and is loaded as an SQL one: the two kinds
    // differ in what the dialog shows, not in the bytes of the file.
    const auto loaded = LoadExpressionWithDialog(kSqlExpressionFiles, nullptr);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[1].open);
    EXPECT_EQ(asked[1].filter, "SQL Expressions (*.exp)|*.exp||");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, "[POP] * 2");
    EXPECT_TRUE(UiSeam::messages().empty());
}

TEST(ExpressionFilePrompts, FailuresNameTheFileAndCancelDoesNothing)
{
    ScopedResponders responders;
    // The message counts below add up over the whole test, from 1 to 2, so the log has to start
    // empty.
    UiSeam::clearLog();
    QString chosen = scratch("absent.exp");
    bool accept = true;
    // Both variables are captured by reference, so changing them later changes the answer without
    // setting a new responder.
    UiSeam::setFileResponder([&](const FileDialogRequest&) { return FileDialogResult{accept, {chosen}, 1}; });
    UiSeam::setMessageResponder([](const MessageRequest&) { return IDOK; });

    EXPECT_FALSE(LoadExpressionWithDialog(kSqlExpressionFiles, nullptr));
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages().back().text.contains(chosen));

    // A disk that fills up: the message names the file, and the old file stays whole.
    chosen = scratch("kept.exp");
    ASSERT_TRUE(WriteExpressionFile(chosen, QStringLiteral("[A] = 1")));
    {
        // The fault lasts only for this block. Writing straight into kept.exp would already have
        // cut the old text when the fault strikes, so the old clause read back below shows that
        // the file is replaced only by a complete one.
        kv::files::ScopedWriteFault full(kv::files::ScopedWriteFault::At::Write, 2);
        EXPECT_FALSE(SaveExpressionWithDialog(kSqlExpressionFiles, QStringLiteral("[B] = 2"), nullptr));
    }
    ASSERT_EQ(UiSeam::messages().size(), 2u);
    EXPECT_TRUE(UiSeam::messages().back().text.contains(chosen));
    EXPECT_EQ(ReadExpressionFile(chosen).text, "[A] = 1");

    accept = false;
    EXPECT_FALSE(LoadExpressionWithDialog(kSqlExpressionFiles, nullptr));
    EXPECT_FALSE(SaveExpressionWithDialog(kSqlExpressionFiles, QStringLiteral("x"), nullptr));
    // Cancelling returns the same empty or false result as a failure; the only difference is that
    // no message is added.
    EXPECT_EQ(UiSeam::messages().size(), 2u);
}
