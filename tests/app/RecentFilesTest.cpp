// The recent-file list in the running program: documents opened or saved go
// first in the File menu (five at most), each entry opens its document after
// the save prompt, and a document that has gone is reported and leaves the
// list. The command line opens a document, prints one (/p, /pt) and names a
// document it cannot find.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPrinter>
#include <map>
#include <string>

#include "app/PrinterDefaults.h"
#include "document/CKestrava3Doc.h"
#include "document/IDocumentFrame.h"
#include "document/IDocumentHost.h"
#include "document/SampleDocument.h"
#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/document/PrintedMapSupport.h"
#include "tests/support/PdfPicture.h"

using namespace kv::framework;
using namespace kv::ids;

namespace {

QString scratch(const QString& name) { return QDir(QString::fromStdString(kv::test::scratchDir())).filePath(name); }

QMenu* fileMenu(CMainFrame* frame)
{
    const QList<QAction*> top = frame->menuBarWnd()->actions();
    return top.isEmpty() ? nullptr : top.front()->menu();
}

// The File menu as it opens: its recent-file entries, in order.
QList<QAction*> recentEntries(CMainFrame* frame)
{
    QMenu* menu = fileMenu(frame);
    frame->router()->updateMenu(menu);
    QList<QAction*> entries;
    for (QAction* a : menu->actions()) {
        const int id = CommandRouter::commandId(a);
        if (id >= ID_FILE_MRU_FILE1 && id <= ID_FILE_MRU_LAST && a->isEnabled()) entries << a;
    }
    return entries;
}

QString sampleDocument(const char* name)
{
    const QString path = scratch(QString::fromUtf8(name));
    QString error;
    EXPECT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), path, &error)) << error.toStdString();
    return path;
}

bool told(const QString& part)
{
    for (const MessageRequest& m : UiSeam::messages())
        if (m.text.contains(part)) return true;
    return false;
}

}  // namespace

TEST_F(AppTest, RecentFilesAreListedInTheFileMenuAndReopenTheirDocuments)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    auto* doc = qobject_cast<CKestrava3Doc*>(app.document());
    ASSERT_TRUE(frame && doc);
    QList<QAction*> entries = recentEntries(frame);
    EXPECT_TRUE(entries.isEmpty());
    // The empty list shows the menu's own item, disabled.
    bool placeholder = false;
    for (QAction* a : fileMenu(frame)->actions())
        if (CommandRouter::commandId(a) == ID_FILE_MRU_FILE1) placeholder = !a->isEnabled() && a->text() == "Recent File";
    EXPECT_TRUE(placeholder);

    // Six documents saved: the five newest are listed, newest first.
    QStringList saved;
    for (int i = 1; i <= 6; ++i) {
        saved << scratch(QStringLiteral("recent-%1.kvd").arg(i));
        ASSERT_TRUE(doc->OnSaveDocument(saved.back()));
    }
    entries = recentEntries(frame);
    ASSERT_EQ(entries.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(entries[i]->text().startsWith(QStringLiteral("&%1 ").arg(i + 1))) << entries[i]->text().toStdString();
        EXPECT_TRUE(entries[i]->text().endsWith(QFileInfo(saved[5 - i]).fileName())) << entries[i]->text().toStdString();
    }

    // A modified document asks first: Cancel keeps it and the list as they were.
    addSampleLayer(frame, "world.shp");
    ASSERT_TRUE(doc->IsModified());
    int prompts = 0;
    int answer = IDCANCEL;
    UiSeam::setMessageResponder([&](const MessageRequest& r) {
        if ((r.flags & 0xF) == MB_YESNOCANCEL) ++prompts;
        return answer;
    });
    entries[3]->trigger();  // recent-3.kvd
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(doc->GetPathName(), saved[5]);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(recentEntries(frame).size(), 5);

    // No: the changes go and the chosen document opens and moves to the front.
    answer = IDNO;
    recentEntries(frame)[3]->trigger();
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(doc->GetPathName(), saved[2]);
    EXPECT_FALSE(doc->IsModified());
    entries = recentEntries(frame);
    ASSERT_EQ(entries.size(), 5);
    EXPECT_TRUE(entries[0]->text().endsWith("recent-3.kvd"));
    EXPECT_TRUE(entries[1]->text().endsWith("recent-6.kvd"));

    // A document that has gone is named and leaves the list; the open one stays.
    ASSERT_TRUE(QFile::remove(saved[4]));
    UiSeam::clearLog();
    entries[2]->trigger();  // recent-5.kvd
    EXPECT_TRUE(told(saved[4]));
    EXPECT_EQ(doc->GetPathName(), saved[2]);
    entries = recentEntries(frame);
    ASSERT_EQ(entries.size(), 4);
    for (QAction* a : entries) EXPECT_FALSE(a->text().endsWith("recent-5.kvd"));
    app.ExitInstance();

    // The next run finds the same list in the profile.
    CKestrava3App again({QStringLiteral("Kestrava")});
    ASSERT_TRUE(again.InitInstance());
    ASSERT_NE(again.recentFileList(), nullptr);
    EXPECT_EQ(again.recentFileList()->files(), QStringList({saved[2], saved[5], saved[3], saved[1]}));
    again.ExitInstance();
}

TEST_F(AppTest, CommandLinePrintsTheDocumentWithoutShowingTheFrameAndEnds)
{
    const QString document = sampleDocument("print-me.kvd");
    const QString onDefaults = scratch("printed-on-defaults.pdf");
    const QString onNamed = scratch("printed-on-named.pdf");
    {
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(onDefaults);
        SetAppPrinterDefaults(std::move(printer));
    }
    // The colours the document's layers draw with, as the printing program has them.
    std::map<std::string, QColor> colours;
    auto noteColours = [&](CKestrava3App& app) {
        ASSERT_TRUE(app.mainFrame() && app.mainFrame()->mapViewWnd());
        auto group = app.mainFrame()->mapViewWnd()->GetActiveMap().query<ILayerGroup>();
        for (int i = 0; group && i < group->count(); ++i)
            colours[group->layer(i)->name()] = kv::test::LayerColour(group->layer(i).get());
    };
    {
        CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("/p"), document});
        EXPECT_FALSE(app.InitInstance());
        EXPECT_FALSE(app.mainWindowShown);
        EXPECT_EQ(app.document()->GetPathName(), document);
        noteColours(app);
        app.ExitInstance();
    }
    EXPECT_GT(QFileInfo(onDefaults).size(), 1000);
    {
        CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("/pt"), document, onNamed});
        EXPECT_FALSE(app.InitInstance());
        app.ExitInstance();
    }
    EXPECT_GT(QFileInfo(onNamed).size(), 1000);
    // Both papers show the sample's world: the countries, the rivers' lines
    // and the cities' markers, each in its colour.
    ASSERT_EQ(colours.size(), 3u);
    for (const QString& pdf : {onDefaults, onNamed}) {
        const QImage page = kv::test::PdfPagePicture(pdf, 150);
        ASSERT_FALSE(page.isNull()) << pdf.toStdString();
        const int all = page.width() * page.height();
        EXPECT_GT(kv::test::PixelsOf(page, colours.at("Countries")), all / 30) << pdf.toStdString();
        EXPECT_GT(kv::test::PixelsOf(page, colours.at("Rivers"), 40), 100) << pdf.toStdString();
        EXPECT_GT(kv::test::PixelsOf(page, colours.at("Cities"), 12), 100) << pdf.toStdString();
    }
    // The command line is told why on the standard error (no box, no one is there to close it).
    {
        CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("/pt"), document, QStringLiteral("NoSuchPrinter")});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.InitInstance());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("NoSuchPrinter"), std::string::npos);
        EXPECT_EQ(app.ExitInstance(), 1);
    }
    // Without a document nothing prints, and the user is told so.
    for (const char* flag : {"/p", "/pt"}) {
        CKestrava3App app({QStringLiteral("Kestrava"), QString::fromUtf8(flag)});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.InitInstance()) << flag;
        EXPECT_FALSE(app.mainWindowShown);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("Nothing was printed"), std::string::npos) << flag;
        EXPECT_EQ(app.ExitInstance(), 1);
    }
    SetAppPrinterDefaults(nullptr);
}

TEST_F(AppTest, ADocumentBuiltAfterTheProgramEndedReachesNoneOfItsClosedFrame)
{
    // A run with its frame, ended: what the frame lent the map view goes with it.
    {
        CKestrava3App app({QStringLiteral("Kestrava")});
        ASSERT_TRUE(app.InitInstance());
        addSampleLayer(app.mainFrame(), "world.shp");
        app.document()->SetModifiedFlag(false);
        app.ExitInstance();
    }
    // Nothing of it is left to be called: not its frame, not the program.
    EXPECT_FALSE(documentFrame().frameShown());
    EXPECT_FALSE(documentFrame().graphicStyles());
    EXPECT_FALSE(documentHost().canEditDocumentProperties());
    EXPECT_FALSE(documentHost().buildPyramids(nullptr)) << "no setting of the ended program is asked";
    // A document built afterwards without a frame activates its map frames.
    const QString path = sampleDocument("after-the-frame.kvd");
    EXPECT_GT(QFileInfo(path).size(), 0);
}

TEST_F(AppTest, ADocumentNamedOnTheCommandLineThatIsMissingIsNamedInAMessage)
{
    const QString missing = scratch("nowhere/missing.kvd");
    UiSeam::clearLog();
    CKestrava3App app({QStringLiteral("Kestrava"), missing});
    ASSERT_TRUE(app.InitInstance());
    EXPECT_TRUE(told(missing));
    EXPECT_FALSE(app.startupNotes().join(' ').contains(QStringLiteral("Unknown")));
    // The program goes on with a new document.
    EXPECT_TRUE(app.mainWindowShown);
    EXPECT_TRUE(app.document()->GetPathName().isEmpty());
    app.ExitInstance();
}
