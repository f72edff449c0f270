// The program run as a script runs it: /xm and /xp write the map or the page
// of a document without showing it, the map at the size of the map window
// the document was saved from; when nothing is written the program says why
// on the standard error and ends with an exit code other than 0.
#include <clocale>
#include <cstring>
#include <locale.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

#include "document/SampleDocument.h"
#include "layout/DefaultPageLayout.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/SmallDisk.h"

using kv::test::LayoutProgram;
using kv::test::savedPath;

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString standardError;
};

// A command, with the test's settings folder and screen.
ProgramRun runCommand(const QString& command, const QStringList& arguments)
{
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(command, arguments);
    ProgramRun run;
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished();
        run.standardError = QStringLiteral("the program did not end");
        return run;
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
    run.standardError = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

// The program itself.
ProgramRun runProgram(const QStringList& arguments) { return runCommand(QStringLiteral(KV_PROGRAM_PATH), arguments); }

constexpr int kNoSmallDisk = 125;

// The program in a user and mount space of its own, where a small file
// system filled up is mounted on folder (unseen outside); exit code
// kNoSmallDisk when the system allows no such space.
ProgramRun runProgramOnFullDisk(const QString& folder, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        return {kNoSmallDisk, QStringLiteral("unshare is not installed")};
    const QString script = QStringLiteral(
        "mount -t tmpfs -o size=256k tmpfs \"$0\" 2>/dev/null || { echo 'no small disk can be mounted' >&2; exit 125; }; "
        "cat /dev/zero > \"$0/filler\" 2>/dev/null; exec \"$@\"");
    ProgramRun run = runCommand(QStringLiteral("unshare"),
                                QStringList{QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"),
                                            QStringLiteral("sh"), QStringLiteral("-c"), script, folder,
                                            QStringLiteral(KV_PROGRAM_PATH)} +
                                    arguments);
    // A system that allows no user spaces.
    if (run.exitCode != 0 && run.standardError.startsWith(QStringLiteral("unshare:"))) run.exitCode = kNoSmallDisk;
    return run;
}

// The share of the pixels of the default page's main map frame, on an A4
// sheet exported at dpi, that are neither white nor grey: the map drawn in it.
double colouredShareOfMainFrame(const QImage& page, int dpi)
{
    const kv::layout::DefaultPageLayout d = kv::layout::ComputeDefaultPageLayout({0, 297, 210, 0, 0}, 210, 297, 1);
    const double px = dpi / 25.4;
    const QRect frame(QPoint(int(d.frame.minx * px) + 2, int((297 - d.frame.maxy) * px) + 2),
                      QPoint(int(d.frame.maxx * px) - 2, int((297 - d.frame.miny) * px) - 2));
    int coloured = 0;
    for (int y = frame.top(); y <= frame.bottom(); ++y)
        for (int x = frame.left(); x <= frame.right(); ++x)
            coloured += QColor(page.pixel(x, y)).hsvSaturation() > 40;
    return double(coloured) / (frame.width() * frame.height());
}

}  // namespace

// A document whose page was never shown stores no page; exported, it comes
// out as the page the page view shows first, with its map drawn.
TEST_F(LayoutProgram, TheCommandLineExportsTheFirstPageOfADocumentWhosePageWasNeverShown)
{
    // The sheet a document without one is exported on.
    layout->ResetLayout();
    layout->setOwnPageSize(210, 297);
    paintPage();
    const QString shown = savedPath("page-shown.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(shown));
    static const QRegularExpression stored(QStringLiteral("(<Layout>.*</Layout>)"),
                                           QRegularExpression::DotMatchesEverythingOption);
    const QString never = kv::test::copyWithChange(shown, "page-never-shown.kvd", stored, QStringLiteral("<Layout/>"));
    ASSERT_FALSE(never.isEmpty());
    const QString sample = savedPath("sample.kvd");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), sample, &error)) << error.toStdString();

    QImage shownPage;
    struct Case {
        const char* what;
        QString document;
    } cases[] = {{"the page shown and saved", shown}, {"the page never shown", never}, {"the sample", sample}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = savedPath("first-page.png");
        QFile::remove(out);
        const ProgramRun run = runProgram({QStringLiteral("/xp"), c.document, out, QStringLiteral("50")});
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QImage page(out);
        ASSERT_EQ(page.size(), QSize(413, 585)) << "an A4 sheet";
        EXPECT_GT(colouredShareOfMainFrame(page, 50), 0.05) << "the map in the main frame";
        if (shownPage.isNull()) {
            shownPage = page;
        } else if (c.document == never) {
            int differing = 0;
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x) differing += page.pixel(x, y) != shownPage.pixel(x, y);
            EXPECT_LT(differing, page.width() * page.height() / 200) << "the page the page view builds";
        }
    }
}

TEST_F(LayoutProgram, TheCommandLineExportsTheMapAtTheSizeOfTheWindowItWasSavedFrom)
{
    paintPage();
    const QString doc = savedPath("command-line-map.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(doc));
    const QSize window = program.view->controlDisplay()->transformation()->deviceFrame().size();
    ASSERT_GT(window.width(), 200);
    ASSERT_GT(window.height(), 200);

    struct Case {
        const char* dpi;
        QSize size;
    } cases[] = {{"96", window}, {"192", window * 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpi);
        const QString out = savedPath("command-line-map.png");
        QFile::remove(out);
        const ProgramRun run = runProgram({QStringLiteral("/xm"), doc, out, QString::fromLatin1(c.dpi)});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_EQ(QImage(out).size(), c.size);
    }
    // The page comes out at the sheet's size.
    const QString page = savedPath("command-line-page.png");
    const ProgramRun run = runProgram({QStringLiteral("/xp"), doc, page, QStringLiteral("50")});
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    double w = 0, h = 0;
    layout->GetPaperSize(w, h);
    EXPECT_EQ(QImage(page).size(), QSize(qRound(w * 50 / 25.4), qRound(h * 50 / 25.4)));
}

TEST_F(LayoutProgram, ACommandLineJobWithoutASessionBusSaysNothingOfClients)
{
    paintPage();
    const QString doc = savedPath("command-line-no-bus.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(doc));
    const QByteArray before = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestrava-no-bus");
    const QString png = savedPath("command-line-no-bus.png");
    const ProgramRun run = runProgram({QStringLiteral("/xm"), doc, png, QStringLiteral("30")});
    if (before.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", before);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_FALSE(QImage(png).isNull());
    // A print or export job serves no clients: the missing bus is no news.
    EXPECT_FALSE(run.standardError.contains(QLatin1String("Automation"))) << run.standardError.toStdString();
}

TEST_F(LayoutProgram, TheCommandLineSaysWhyNothingWasExportedAndEndsWithAnError)
{
    paintPage();
    const QString doc = savedPath("command-line.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(doc));
    // A sheet far larger than a page may be.
    static const QRegularExpression width(QStringLiteral("<Paper>(?:(?!</Paper>).)*<Width>([^<]*)</Width>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QString huge = kv::test::copyWithChange(doc, "command-line-huge.kvd", width, QStringLiteral("600000000"));
    ASSERT_FALSE(huge.isEmpty());
    // A page emptied of every element.
    layout->graphicsLayer()->removeAll();
    const QString empty = savedPath("command-line-empty.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(empty));

    const QString png = savedPath("command-line-refused.png");
    struct Case {
        const char* what;
        QStringList arguments;
        const char* reason;
    } cases[] = {
        {"a missing document", {QStringLiteral("/xm"), savedPath("gone.kvd"), png}, "does not exist"},
        {"a folder that is not there", {QStringLiteral("/xm"), doc, savedPath("no-such-folder/map.png")}, "cannot be written"},
        {"a format the program does not write", {QStringLiteral("/xm"), doc, savedPath("map.xyz")}, "exported to"},
        {"a page with nothing on it", {QStringLiteral("/xp"), empty, png}, "page layout is empty"},
        {"a page larger than a page may be", {QStringLiteral("/xp"), huge, png}, "larger than a page may be"},
        {"no file to write", {QStringLiteral("/xm"), doc}, "name the document and the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(png);
        const ProgramRun run = runProgram(c.arguments);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(run.standardError.contains(QLatin1String(c.reason))) << run.standardError.toStdString();
        EXPECT_FALSE(QFile::exists(png));
    }
}

TEST_F(LayoutProgram, TheCommandLineExportToAFullDiskEndsWithAnError)
{
    paintPage();
    const QString doc = savedPath("command-line-full.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(doc));
    // A small disk of its own, filled up: mounted here where that is
    // allowed, else in a mount space of the program's own.
    kv::test::SmallDisk disk(256);
    ProgramRun run;
    QString out;
    if (disk.mounted()) {
        ASSERT_TRUE(disk.fill());
        out = QString::fromStdString(disk.path()) + QStringLiteral("/map.tif");
        run = runProgram({QStringLiteral("/xm"), doc, out, QStringLiteral("96")});
        EXPECT_FALSE(QFile::exists(out));
    } else {
        const QString folder = savedPath("command-line-full-disk");
        ASSERT_TRUE(QDir().mkpath(folder));
        out = folder + QStringLiteral("/map.tif");
        run = runProgramOnFullDisk(folder, {QStringLiteral("/xm"), doc, out, QStringLiteral("96")});
        if (run.exitCode == kNoSmallDisk) GTEST_SKIP() << run.standardError.toStdString();
    }
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.standardError.contains(out)) << run.standardError.toStdString();
    // The reason is the system's words in the language of the environment, or
    // the journaled swap's own fixed words when the full disk stops the swap.
    const locale_t environment = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    const QString reason = environment ? QString::fromLocal8Bit(strerror_l(ENOSPC, environment)) : qt_error_string(ENOSPC);
    if (environment) freelocale(environment);
    EXPECT_TRUE(run.standardError.contains(reason) || run.standardError.contains(QStringLiteral("No space left on device")))
        << run.standardError.toStdString();
}
