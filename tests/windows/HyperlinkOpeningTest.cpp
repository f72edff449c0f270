/*
 * Checks which link texts may leave the program and what exactly is handed on. ClassifyHyperlink
 * sorts a text into a verdict and a URL, and the tables try it with schemes, paths, file kinds and
 * mail fields. OpenHyperlink acts on the text: it either passes a URL to the desktop or shows a
 * message, and FakeUrlHandler and the message log of UiSeam record which of the two happened. Both
 * recorders have to be set up before the call, and the log is cleared so that message counts start
 * from zero. The fixture lays out real files, since the verdict depends on their content,
 * permissions and link targets.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/framework/UiSeam.h"
#include "tests/support/TestSupport.h"
#include "tests/windows/FakeUrlHandler.h"
#include "windows/HyperlinkOpening.h"

using kv::framework::UiSeam;
using kv::windows::LinkVerdict;

namespace {

// Writes the bytes as they are, replacing an existing file, and returns the full path. The owner's
// execute bit is added to the permissions the file already has, so it stays readable.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes, bool executable = false)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

// Builds the folder anew for each test, so files written by one test cannot change the verdicts of
// another.
struct Links : ::testing::Test {
    QString folder;
    void SetUp() override
    {
        folder = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/links");
        // Old symbolic links must go as well: QFile::link does not overwrite an existing name.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + QStringLiteral("/sub"));
        writeFile(folder, QStringLiteral("report.pdf"), "%PDF-1.4\n%%EOF\n");
        writeFile(folder, QStringLiteral("notes.txt"), "plain words\n");
        writeFile(folder, QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n", true);
        // The literal is in two parts because E is a hex digit and \x7FE would be read as one
        // escape. The file has no suffix and no execute bit, so its leading bytes are what mark it
        // as a program.
        writeFile(folder, QStringLiteral("tool"), "\x7F" "ELF\x02\x01\x01", false);
        writeFile(folder, QStringLiteral("setup.exe"), "MZ\x90", false);
        // Harmless by its name but executable, so a check of the suffix alone would let it
        // through.
        writeFile(folder, QStringLiteral("looks.txt"), "#!/bin/sh\nrm -rf ~\n", true);
        writeFile(folder, QStringLiteral("launcher.desktop"), "[Desktop Entry]\nExec=xterm\n");
        // Links dressed as documents that lead to programs.
        QFile::link(QStringLiteral("/bin/sh"), folder + QStringLiteral("/shell.pdf"));
        // The link sits in another folder and has a text suffix; only following it to run.sh shows
        // what would be opened.
        QFile::link(folder + QStringLiteral("/run.sh"), folder + QStringLiteral("/sub/run.txt"));
        // The counterpart: a link that leads to a document is still accepted, so links are not
        // refused as such.
        QFile::link(folder + QStringLiteral("/report.pdf"), folder + QStringLiteral("/sub/report-link.pdf"));
    }
};

}  // namespace

TEST_F(Links, OnlyWebMailAndDocumentFilesAreHandedOn)
{
    const QString pdf = folder + QStringLiteral("/report.pdf");
    const struct {
        QString text;
        LinkVerdict verdict;
    } cases[] = {
        {QStringLiteral("http://example.org/a?b=1"), LinkVerdict::WebOrMail},
        {QStringLiteral("  HTTPS://example.org/  "), LinkVerdict::WebOrMail},
        {QStringLiteral("mailto:someone@example.org"), LinkVerdict::WebOrMail},
        {QStringLiteral("http://"), LinkVerdict::OtherScheme},
        {QStringLiteral("mailto:"), LinkVerdict::OtherScheme},
        {QStringLiteral("ftp://example.org/file"), LinkVerdict::OtherScheme},
        {QStringLiteral("javascript:alert(1)"), LinkVerdict::OtherScheme},
        {QStringLiteral("smb://server/share/x.doc"), LinkVerdict::OtherScheme},
        {QStringLiteral("vbscript:msgbox"), LinkVerdict::OtherScheme},
        {QStringLiteral("data:text/html,<b>x</b>"), LinkVerdict::OtherScheme},
        {QStringLiteral("shell:startup"), LinkVerdict::OtherScheme},
        {pdf, LinkVerdict::DocumentFile},
        {QUrl::fromLocalFile(pdf).toString(), LinkVerdict::DocumentFile},
        {QStringLiteral("notes.txt"), LinkVerdict::DocumentFile},  // from the document's folder
        {QStringLiteral("sub/../report.pdf"), LinkVerdict::DocumentFile},
        {folder + QStringLiteral("/missing.pdf"), LinkVerdict::MissingFile},
        {QStringLiteral("file:///nowhere/at/all.pdf"), LinkVerdict::MissingFile},
        {QStringLiteral("C:\\Docs\\plan.pdf"), LinkVerdict::MissingFile},
        {QStringLiteral(""), LinkVerdict::MissingFile},
        {folder + QStringLiteral("/run.sh"), LinkVerdict::NotADocument},
        {folder + QStringLiteral("/tool"), LinkVerdict::NotADocument},       // a program by its content
        {folder + QStringLiteral("/setup.exe"), LinkVerdict::NotADocument},  // a program by its name
        {folder + QStringLiteral("/looks.txt"), LinkVerdict::NotADocument},  // runnable, whatever its name
        {folder + QStringLiteral("/launcher.desktop"), LinkVerdict::NotADocument},
        {QUrl::fromLocalFile(folder + QStringLiteral("/run.sh")).toString(), LinkVerdict::NotADocument},
        {folder + QStringLiteral("/sub"), LinkVerdict::NotADocument},
        {folder + QStringLiteral("/shell.pdf"), LinkVerdict::NotADocument},  // a link to a program
        {QStringLiteral("sub/run.txt"), LinkVerdict::NotADocument},
        {QUrl::fromLocalFile(folder + QStringLiteral("/shell.pdf")).toString(), LinkVerdict::NotADocument},
        {folder + QStringLiteral("/sub/report-link.pdf"), LinkVerdict::DocumentFile},
        // File URLs: relative ones start from the document's folder, other machines are refused.
        {QStringLiteral("file:notes.txt"), LinkVerdict::DocumentFile},
        {QStringLiteral("file:run.sh"), LinkVerdict::NotADocument},
        {QStringLiteral("file:sub/run.txt"), LinkVerdict::NotADocument},
        {QStringLiteral("file://localhost") + pdf, LinkVerdict::DocumentFile},
        {QStringLiteral("FILE://") + pdf, LinkVerdict::DocumentFile},
        {QStringLiteral("file://server/share") + pdf, LinkVerdict::OtherScheme},
        {QStringLiteral("file:///bin/sh"), LinkVerdict::NotADocument},
    };
    // Verdicts are compared as int so that a failure prints a readable number.
    for (const auto& c : cases)
        EXPECT_EQ(int(kv::windows::ClassifyHyperlink(c.text, folder).verdict), int(c.verdict)) << c.text.toStdString();
    // Without a document folder a relative path names nothing.
    EXPECT_EQ(int(kv::windows::ClassifyHyperlink(QStringLiteral("notes.txt")).verdict), int(LinkVerdict::MissingFile));
    // The relative file URL has to behave like the bare relative path above; neither may fall back
    // to the working directory.
    EXPECT_EQ(int(kv::windows::ClassifyHyperlink(QStringLiteral("file:notes.txt")).verdict), int(LinkVerdict::MissingFile));
    // What is handed on is the document itself, not the link's text.
    EXPECT_EQ(kv::windows::ClassifyHyperlink(folder + QStringLiteral("/sub/report-link.pdf"), folder).url,
              QUrl::fromLocalFile(QFileInfo(pdf).canonicalFilePath()));
}

// Three accepted links come first, which proves that the handler records; only then does an
// unchanged count for the refused ones mean something.
TEST_F(Links, RefusedLinksAreNamedInAMessageAndReachNoHandler)
{
    kv::framework::ScopedResponders responders;
    // Takes over the schemes while it is in scope, so no browser or mail program starts during the
    // test.
    kv::test::FakeUrlHandler handler;
    UiSeam::clearLog();
    EXPECT_TRUE(kv::windows::OpenHyperlink(QStringLiteral("https://example.org/x")));
    EXPECT_TRUE(kv::windows::OpenHyperlink(QStringLiteral("mailto:a@example.org")));
    EXPECT_TRUE(kv::windows::OpenHyperlink(folder + QStringLiteral("/report.pdf")));
    // ASSERT because the lines below index the vector, which would be undefined with fewer
    // entries.
    ASSERT_EQ(handler.opened.size(), 3u);
    EXPECT_EQ(handler.opened[0], QUrl(QStringLiteral("https://example.org/x")));
    EXPECT_EQ(handler.opened[1].scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(handler.opened[2], QUrl::fromLocalFile(folder + QStringLiteral("/report.pdf")));
    EXPECT_TRUE(UiSeam::messages().empty());

    // One sample for each way of being refused: two schemes, a program and a file that does not
    // exist.
    for (const QString& bad : {QStringLiteral("ftp://example.org/f"), QStringLiteral("javascript:alert(1)"),
                               folder + QStringLiteral("/run.sh"), folder + QStringLiteral("/gone.pdf")}) {
        // Cleared on each turn, so the count of exactly one message belongs to this link.
        UiSeam::clearLog();
        EXPECT_FALSE(kv::windows::OpenHyperlink(bad)) << bad.toStdString();
        ASSERT_EQ(UiSeam::messages().size(), 1u) << bad.toStdString();
        // The message must contain the full text of the link, so the user can tell which one was
        // refused.
        EXPECT_TRUE(UiSeam::messages()[0].text.contains(bad)) << UiSeam::messages()[0].text.toStdString();
    }
    // Still the three from the accepted links, so none of the refused ones got through.
    EXPECT_EQ(handler.opened.size(), 3u);
}

// The list works by admission: an unknown suffix such as xyz is refused, and so is a name without
// one, like README or one that ends in a dot. Only the last suffix counts, so report.pdf.jnlp is
// judged as jnlp. Upper and lower case are alike for ASCII letters, but the Kelvin sign must not
// pass for a k.
TEST_F(Links, OnlyKindsOnTheListAreHandedOnWhateverTheirCase)
{
    // Files that no program marks as one, of kinds the desktop would run,
    // install or hand to a launcher, and of kinds it opens for viewing.
    const struct {
        // UTF-8, because the row with the Kelvin sign spells it as three bytes.
        const char* name;
        // Content that fits the name, so a refusal cannot be put down to a mismatch between the
        // two. The same PK bytes are accepted as docx and kmz but refused as pyz.
        QByteArray bytes;
        LinkVerdict verdict;
    } cases[] = {
        {"start.jnlp", "<?xml version=\"1.0\"?><jnlp spec=\"1.0\"></jnlp>\n", LinkVerdict::NotADocument},
        {"tool.pyz", "PK\x03\x04", LinkVerdict::NotADocument},
        {"app.flatpakref", "[Flatpak Ref]\nName=org.example.App\n", LinkVerdict::NotADocument},
        {"menu.desktop", "[Desktop Entry]\nExec=xterm\n", LinkVerdict::NotADocument},
        {"setup.sh", "echo hi\n", LinkVerdict::NotADocument},
        {"README", "plain words\n", LinkVerdict::NotADocument},
        {"notes.", "plain words\n", LinkVerdict::NotADocument},
        {"data.xyz", "plain words\n", LinkVerdict::NotADocument},
        {"report.pdf.jnlp", "<jnlp/>\n", LinkVerdict::NotADocument},
        // "K" as the Kelvin sign, which only Unicode folding makes a "k".
        {"map.\xE2\x84\xAAmz", "PK\x03\x04", LinkVerdict::NotADocument},
        {"REPORT.PDF", "%PDF-1.4\n%%EOF\n", LinkVerdict::DocumentFile},
        {"Photo.JPG", "\xFF\xD8\xFF\xE0", LinkVerdict::DocumentFile},
        {"plan.docx", "PK\x03\x04", LinkVerdict::DocumentFile},
        // Opened in a browser, a local page or drawing may run script that reads other local files.
        {"page.html", "<html><body>x</body></html>\n", LinkVerdict::NotADocument},
        {"page.HTM", "<html><body>x</body></html>\n", LinkVerdict::NotADocument},
        {"drawing.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>x()</script></svg>\n", LinkVerdict::NotADocument},
        {"styled.xml", "<?xml-stylesheet type=\"text/xsl\" href=\"s.xsl\"?><a/>\n", LinkVerdict::NotADocument},
        {"notes.TxT", "plain words\n", LinkVerdict::DocumentFile},
        {"track.gpx", "<gpx/>\n", LinkVerdict::DocumentFile},
        {"places.kmz", "PK\x03\x04", LinkVerdict::DocumentFile},
        {"clip.mp4", "....ftypisom", LinkVerdict::DocumentFile},
    };
    for (const auto& c : cases) {
        // Written without the execute bit, so a refusal here comes from the kind of file and not
        // from its permissions.
        const QString path = writeFile(folder, QString::fromUtf8(c.name), c.bytes);
        EXPECT_EQ(int(kv::windows::ClassifyHyperlink(path, folder).verdict), int(c.verdict)) << c.name;
        EXPECT_EQ(int(kv::windows::ClassifyHyperlink(QUrl::fromLocalFile(path).toString(), folder).verdict),
                  int(c.verdict))
            << c.name;
    }

    // A refused kind is named in the message and reaches no handler.
    kv::framework::ScopedResponders responders;
    kv::test::FakeUrlHandler handler;
    UiSeam::clearLog();
    // Written by the loop above. The file exists, so the message is about its kind and not about a
    // missing file.
    const QString launcher = folder + QStringLiteral("/start.jnlp");
    EXPECT_FALSE(kv::windows::OpenHyperlink(launcher));
    EXPECT_TRUE(handler.opened.empty());
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages()[0].text.contains(launcher)) << UiSeam::messages()[0].text.toStdString();
}

// Fields are kept by name, not dropped by name: subject, body, cc and bcc stay, and others such as
// in-reply-to go. Names match in either case but keep their spelling, as CC does. An extra to
// field is removed too, leaving the address before the question mark as the main recipient.
TEST_F(Links, AMailAddressIsHandedOnWithItsSubjectBodyAndCopiesOnly)
{
    const struct {
        const char* link;
        // The URL expected after the fields are filtered. When none is left, the question mark
        // goes as well, and a fragment after # is cut off. The name %61ttach is attach with its a
        // percent-encoded, so names have to be decoded before they are compared.
        const char* handedOn;
    } cases[] = {
        {"mailto:a@example.org", "mailto:a@example.org"},
        {"mailto:a@example.org?subject=Plan%20A&body=See%20the%20map", "mailto:a@example.org?subject=Plan%20A&body=See%20the%20map"},
        {"mailto:a@example.org?attach=/home/u/.ssh/id_rsa&subject=Hi", "mailto:a@example.org?subject=Hi"},
        {"mailto:a@example.org?Attachment=%2Fetc%2Fpasswd&CC=b@example.org&BCC=c@example.org",
         "mailto:a@example.org?CC=b@example.org&BCC=c@example.org"},
        {"mailto:a@example.org?attach=x&X-Mailer=y&to=d@example.org&in-reply-to=z", "mailto:a@example.org"},
        {"mailto:a@example.org?%61ttach=x&body=b", "mailto:a@example.org?body=b"},
        {"mailto:a@example.org?subject=x#attach=y", "mailto:a@example.org?subject=x"},
    };
    for (const auto& c : cases) {
        // No folder is passed, as a mail address does not depend on one.
        const auto decision = kv::windows::ClassifyHyperlink(QString::fromLatin1(c.link));
        EXPECT_EQ(int(decision.verdict), int(LinkVerdict::WebOrMail)) << c.link;
        // Compared fully encoded, so that %20 in a subject has to survive as %20 and is not shown
        // as a space.
        EXPECT_EQ(decision.url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.handedOn)) << c.link;
    }

    // What reaches the desktop's mail program.
    kv::framework::ScopedResponders responders;
    kv::test::FakeUrlHandler handler;
    // Repeats one case through OpenHyperlink, to show that the filtered URL is passed on and not
    // the text of the link.
    EXPECT_TRUE(kv::windows::OpenHyperlink(QStringLiteral("mailto:a@example.org?attach=/etc/passwd&subject=Hi")));
    ASSERT_EQ(handler.opened.size(), 1u);
    // Only the subject is left in the query; the attach field never reaches the handler.
    EXPECT_EQ(handler.opened[0].query(), QStringLiteral("subject=Hi"));
}

#include "HyperlinkOpeningTest.moc"
