// Layout templates: the file rules (header, names that stay in their folder,
// generated names, thumbnail sizes), applying a template as one undo step
// with its frames bound to the document's maps, refusing files that are no
// template or hold unknown classes without touching the page, writing
// failures reported, Save As Template and the Layout Template dialog.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>

#include "app/CKestrava3App.h"
#include "app/PrinterDefaults.h"
#include "common/xml/XmlDocument.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/elements/NorthArrowElement.h"
#include "engine/geometry/Geometries.h"
#include "layout/CTemplateDlg.h"
#include "layout/LayoutTemplateFiles.h"
#include "layout/PageElements.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::test::LayoutProgram;
using namespace kv::ids;

namespace {

// Joins the name to the tests' scratch folder. The name may hold a subfolder, as in
// missing-folder/x.lyt; nothing is created here.
QString scratch(const QString& name) { return QDir(QString::fromStdString(kv::test::scratchDir())).filePath(name); }

// Replaces whatever the file held. The ASSERT leaves this helper alone, so a test that calls it
// runs on after a failed open, with the failure recorded.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file, so callers check for
// content instead of relying on an error.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(LayoutTemplateFiles, NamesStayInTheirFolder)
{
    struct Case {
        const char* name;
        bool safe;
    };
    // Both kinds of slash, control characters, blank names and a leading dot are refused, the dot
    // even behind a space. A dot inside the name or at its end is fine.
    const Case cases[] = {
        {"Portrait A4", true},   {"Karte für Ämter", true}, {"../outside", false}, {"..", false},
        {"a/b", false},          {"a\\b", false},          {"", false},           {"   ", false},
        {"tab\there", false},    {"v1.2 map", true},         {".hidden", false},    {" .hidden", false},
        {"map.", true},
    };
    for (const Case& c : cases) EXPECT_EQ(kv::layout::IsSafeTemplateName(QString::fromUtf8(c.name)), c.safe) << c.name;
}

TEST(LayoutTemplateFiles, GeneratedNamesTakeTheFirstFreeNumber)
{
    const QString folder = scratch(QStringLiteral("generated-names"));
    QDir().mkpath(folder);
    // Asked before any file is written: with nothing taken, numbering starts at 0001.
    EXPECT_EQ(kv::layout::NextUserTemplateName(folder), QStringLiteral("User0001"));
    writeFile(folder + QStringLiteral("/User0001.lyt"), "x");
    // Leaves 0002 free between two taken numbers, so the answer has to be the gap and not 0004,
    // one past the highest.
    writeFile(folder + QStringLiteral("/User0003.lyt"), "x");
    EXPECT_EQ(kv::layout::NextUserTemplateName(folder), QStringLiteral("User0002"));
}

TEST(LayoutTemplateFiles, ThumbnailsAre135PixelsAlongTheLongerSide)
{
    // The longer side becomes 135 and the other follows in proportion: 297 * 135 / 420 is 95.46,
    // which gives 95.
    EXPECT_EQ(kv::layout::ThumbnailSize(420, 297), QSize(135, 95));
    EXPECT_EQ(kv::layout::ThumbnailSize(210, 297), QSize(95, 135));
    EXPECT_EQ(kv::layout::ThumbnailSize(100, 100), QSize(135, 135));
    // A sheet with a side of zero has no proportion to keep; the result is an empty size that
    // callers can test for.
    EXPECT_TRUE(kv::layout::ThumbnailSize(0, 297).isEmpty());
}

TEST(LayoutTemplateFiles, OnlyTemplatesWithTheHeaderAreRead)
{
    struct Case {
        const char* xml;
        bool accepted;
    };
    // The header's text is compared without regard to case, but its version must match exactly.
    // The element names do mind case (Root is refused), and the header must lie inside Doc.
    const Case cases[] = {
        {"<root><Doc><Header>Kestrava Layout Template 3.0.0.1</Header></Doc></root>", true},
        {"<root><Doc><Header>KESTRAVA LAYOUT TEMPLATE 3.0.0.1</Header></Doc></root>", true},
        {"<root><Doc><Header>Kestrava Layout Template 3.0.0.2</Header></Doc></root>", false},
        {"<root><Doc/></root>", false},
        {"<Root><Doc><Header>Kestrava Layout Template 3.0.0.1</Header></Doc></Root>", false},
        {"<root><Header>Kestrava Layout Template 3.0.0.1</Header></root>", false},
    };
    for (const Case& c : cases) {
        XmlDocumentPtr doc = CreateXmlDocument();
        ASSERT_TRUE(LoadXmlText(doc, c.xml));
        EXPECT_EQ(bool(kv::layout::TemplateDocElement(doc)), c.accepted) << c.xml;
    }
}

namespace {

// Fixture for tests that need a running program with a painted page. The helpers read the page
// afresh at each call, so their results can be compared before and after a template is applied.
struct Templates : LayoutProgram {
    void SetUp() override
    {
        LayoutProgram::SetUp();
        // A fatal failure in the base SetUp returns from that function only; without this check
        // the lines below would use a layout that may not be there.
        if (HasFatalFailure()) return;
        // The program's own templates, as they lie beside the program.
        CKestrava3App::SetProgramFolder(QString::fromStdString(kv::test::sourceDir()) + QStringLiteral("/data"));
        // Painting puts the default page in place, so tests start with elements and one map frame
        // to save.
        paintPage();
    }
    void TearDown() override
    {
        // The program folder and the responders are static and outlive the fixture. The responders
        // also hold references to locals of the test body, which are gone by now, so they are
        // dropped before the base teardown runs.
        CKestrava3App::SetProgramFolder({});
        UiSeam::setDialogResponder({});
        UiSeam::setMessageResponder({});
        LayoutProgram::TearDown();
    }
    // Returns the elements themselves, not copies. Comparing two such lists therefore asks whether
    // the page holds the same objects in the same order, not whether they look alike.
    std::vector<ComPtr<IMapElement>> pageElements() const
    {
        std::vector<ComPtr<IMapElement>> out;
        for (int32_t i = 0; i < layout->graphicsLayer()->count(); ++i) out.push_back(layout->graphicsLayer()->element(i));
        return out;
    }
    // Counts the page's frames bound to this map id; a frame that offers no binding is passed
    // over.
    int framesOf(int32_t mapId) const
    {
        int n = 0;
        for (const auto& e : layout->CollectMapFrameElements())
            if (auto b = e.query<IMapFrameBinding>(); b && b->mapId() == mapId) ++n;
        return n;
    }
    // Searches all messages logged since the last clearLog, so a test clears the log first when an
    // earlier message could match.
    bool messageSaid(const QString& part) const
    {
        for (const auto& m : UiSeam::messages())
            if (m.text.contains(part)) return true;
        return false;
    }
};

}  // namespace

TEST_F(Templates, ApplyingPutsTheTemplatesPageAndIsOneUndoStep)
{
    // A landscape template with a moved title.
    layout->setOwnPageSize(297, 210);
    layout->setLandscape(true);
    // Called after size and orientation are set, since it carries both over to the page; the
    // default page is then built to fit that sheet.
    layout->FitPageToPaper();
    layout->BuildDefaultPage();
    const QString path = scratch(QStringLiteral("landscape.lyt"));
    QString error;
    ASSERT_TRUE(layout->SaveTemplate(path, &error)) << error.toStdString();
    const auto templatePage = pageElements();
    const QByteArray saved = readFile(path);
    // The tag is matched letter for letter as the file stores it.
    EXPECT_TRUE(saved.contains("<Lanscape>True</Lanscape>"));
    EXPECT_FALSE(saved.contains("<Thumbnail>")) << "only Save As Template adds a picture";

    // Back to a portrait page, then the template.
    layout->setOwnPageSize(210, 297);
    layout->setLandscape(false);
    layout->FitPageToPaper();
    layout->BuildDefaultPage();
    const auto portraitPage = pageElements();
    // Counted after the portrait page is built, so that the difference below comes from
    // LoadTemplate alone.
    const int stepsBefore = layout->undoRecord().stepCount();
    ASSERT_TRUE(layout->LoadTemplate(path, &error)) << error.toStdString();
    EXPECT_EQ(layout->pageRect().right, 297);
    EXPECT_EQ(layout->pageRect().top, 210);
    EXPECT_TRUE(layout->landscape());
    // Loading makes new elements from the file, so the numbers are compared and not the objects.
    ASSERT_EQ(pageElements().size(), templatePage.size());
    EXPECT_EQ(layout->undoRecord().stepCount(), stepsBefore + 1);
    // The template's frame shows the document's map.
    const auto frames = layout->CollectMapFrameElements();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].query<IMapFrameElement>()->map().query<IUnknown>().get(),
              program.view->GetActiveMap().query<IUnknown>().get());
    EXPECT_TRUE(program.doc->IsModified());

    // Undo brings the portrait sheet and its very elements back; redo the template.
    ASSERT_TRUE(run(ID_EDIT_UNDO));
    EXPECT_EQ(layout->pageRect().right, 210);
    EXPECT_FALSE(layout->landscape());
    // Here the objects are compared: undo must put back the elements that were on the page, not
    // copies of them.
    EXPECT_EQ(pageElements(), portraitPage);
    ASSERT_TRUE(run(ID_EDIT_REDO));
    EXPECT_EQ(layout->pageRect().right, 297);
    EXPECT_EQ(pageElements().size(), templatePage.size());
}

TEST_F(Templates, FramesWithoutAMapGoAndMapsWithoutAFrameKeepTheirsBesideTheSheet)
{
    // The default page as a template of one frame.
    const QString one = scratch(QStringLiteral("one-frame.lyt"));
    ASSERT_TRUE(layout->SaveTemplate(one));
    // A template with a second frame (for a map this document lacks) and a
    // north arrow of that frame.
    auto second = kv::com::make<kv::engine::MapFrameElement>();
    second->setGeometry(kv::engine::makeEnvelope(20, 20, 80, 80).get());
    // No map of the document has this id, so loading finds nothing to bind the frame to.
    second->setMapId(4242);
    layout->graphicsLayer()->add(static_cast<IMapElement*>(second.get()));
    auto arrow = kv::com::make<kv::engine::NorthArrowElement>();
    arrow->setGeometry(kv::engine::makeEnvelope(60, 60, 70, 70).get());
    // Ties the arrow to the second frame. When that frame goes, the arrow must not stay behind
    // pointing at it.
    arrow->setMapFrame(static_cast<IMapElement*>(second.get()));
    layout->graphicsLayer()->add(static_cast<IMapElement*>(arrow.get()));
    const QString two = scratch(QStringLiteral("two-frames.lyt"));
    ASSERT_TRUE(layout->SaveTemplate(two));

    // The page still holds both frames at this point; loading replaces them with what the file
    // yields for a document of one map.
    ASSERT_TRUE(layout->LoadTemplate(two));
    const int32_t mapId = program.view->GetMapFrame(0)->MapID;
    EXPECT_EQ(layout->CollectMapFrameElements().size(), 1u) << "the frame without a map went";
    EXPECT_EQ(framesOf(mapId), 1);
    for (const auto& s : layout->CollectSurroundElements()) {
        auto frame = s.query<IMapSurround>()->mapFrame();
        ASSERT_TRUE(frame) << "every surround left follows a frame of the page";
        EXPECT_EQ(frame.query<IMapFrameBinding>()->mapId(), mapId);
    }

    // Now the document has two maps and the template one frame: the second
    // map's frame is put beside the sheet, at least 50 millimetres wide.
    ASSERT_TRUE(run(ID_INSERT_MAP_FRAME));
    ASSERT_EQ(program.view->frameCount(), 2);
    const int32_t secondMap = program.view->GetMapFrame(1)->MapID;
    // Adds a frame only if the command has not placed one itself, so the second map has exactly
    // one frame before loading.
    if (framesOf(secondMap) == 0) layout->AddMapFrameElement(program.view->GetMapFrame(1)->Map.get());
    ASSERT_EQ(framesOf(secondMap), 1);
    // The template's single frame goes to the first map. The second map finds none in the file and
    // gets its own.
    ASSERT_TRUE(layout->LoadTemplate(one));
    ASSERT_EQ(framesOf(secondMap), 1);
    ASSERT_EQ(framesOf(program.view->GetMapFrame(0)->MapID), 1);
    for (const auto& e : layout->CollectMapFrameElements()) {
        if (e.query<IMapFrameBinding>()->mapId() != secondMap) continue;
        const WKSEnvelope b = e->bounds();
        // The frame starts a fifteenth of the sheet's width beyond its right edge: for a sheet 210
        // wide, at 224.
        EXPECT_NEAR(b.minx, layout->pageRect().right * 16 / 15, 1e-9);
        EXPECT_GE(b.maxx - b.minx, 50);
        EXPECT_GE(b.maxy - b.miny, 50);
    }
}

TEST_F(Templates, AFileThatIsNoUsableTemplateLeavesThePageAsItWas)
{
    const auto page = pageElements();
    const QString good = scratch(QStringLiteral("good.lyt"));
    ASSERT_TRUE(layout->SaveTemplate(good));
    // The first three broken files start from this good one and differ from it in one respect, so
    // a refusal can be put down to that change.
    QByteArray xml = readFile(good);
    ASSERT_FALSE(xml.isEmpty());
    struct Case {
        const char* name;
        QByteArray content;
    };
    QByteArray unknownClass = xml;
    const int at = unknownClass.indexOf("clsid=\"");
    ASSERT_GT(at, 0);
    // Seven is the length of clsid=" so the prefix lands inside the quotes and turns the class
    // into one nobody knows.
    unknownClass.insert(at + 7, "Outside.");
    // A stored object of another kind (here the symbol nested in the first
    // element) named as an element is refused, not made and dropped.
    QByteArray notAnElement = xml;
    const int element = notAnElement.indexOf("<Element clsid=\"");
    ASSERT_GE(element, 0);
    // sizeof counts the closing null of the literal, hence the minus one: the value starts 16
    // characters after the tag opens.
    const int valueAt = element + int(sizeof("<Element clsid=\"")) - 1;
    const int valueEnd = notAnElement.indexOf('"', valueAt);
    // Searching from the end of the element's own class id finds the next one, which belongs to an
    // object stored inside it.
    const int nested = notAnElement.indexOf("clsid=\"{", valueEnd);
    ASSERT_GT(nested, 0);
    const QByteArray nestedClass = notAnElement.mid(nested + 7, notAnElement.indexOf('"', nested + 7) - nested - 7);
    notAnElement.replace(valueAt, valueEnd - valueAt, nestedClass);
    QByteArray wrongVersion = xml;
    // Gives the version that the header test above also refuses.
    wrongVersion.replace("3.0.0.1", "3.0.0.2");
    const Case cases[] = {
        {"unknown-class.lyt", unknownClass},
        {"not-an-element.lyt", notAnElement},
        {"wrong-version.lyt", wrongVersion},
        {"not-xml.lyt", "<root><Doc>"},
    };
    for (const Case& c : cases) {
        const QString path = scratch(QString::fromUtf8(c.name));
        writeFile(path, c.content);
        QString error;
        EXPECT_FALSE(layout->LoadTemplate(path, &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.name))) << error.toStdString();
        // The same objects must still be there, so a page cleared and rebuilt alike would fail as
        // well.
        EXPECT_EQ(pageElements(), page) << c.name;
    }
}

TEST_F(Templates, AFailedWriteIsReportedNamingTheFile)
{
    QDir folder(scratch(QStringLiteral("locked")));
    QDir().mkpath(folder.path());
    // Takes away write permission but leaves the folder readable and open to enter, so creating a
    // file in it is what fails.
    QFile(folder.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    // (Permissions do not hold for the superuser.)
    if (QFileInfo(folder.path()).isWritable() == false) {
        EXPECT_FALSE(layout->SaveTemplate(folder.filePath(QStringLiteral("new.lyt")), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("new.lyt")));
    }
    // Saving does not create the missing folder. This failure does not depend on permissions, so
    // it is checked for the superuser too.
    EXPECT_FALSE(layout->SaveTemplate(scratch(QStringLiteral("missing-folder/x.lyt")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("x.lyt")));
    // Without write permission given back, a later run or a cleanup could not change what the
    // folder holds.
    QFile(folder.path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(Templates, ApplyingKeepsThePrintersPaper)
{
    auto printer = std::make_unique<QPrinter>();
    printer->setPageSize(QPageSize(QPageSize::Letter));
    // The printer is handed over here and the local pointer is empty afterwards, so the check
    // below asks the program for it.
    SetAppPrinterDefaults(std::move(printer));
    const QString path = scratch(QStringLiteral("any.lyt"));
    ASSERT_TRUE(layout->SaveTemplate(path));
    ASSERT_TRUE(layout->LoadTemplate(path));
    EXPECT_EQ(GetAppPrinterDefaults()->pageLayout().pageSize().id(), QPageSize::Letter);
}

TEST_F(Templates, SaveAsTemplateWritesTheUsersFolderWithNameAndPicture)
{
    QString typed;
    // Captures typed by reference: setting it before each command decides what the next dialog is
    // answered with.
    UiSeam::setDialogResponder([&typed](QDialog& dialog) {
        if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setText(typed);
        return int(kv::framework::IDOK);
    });
    // Message boxes are answered at once, so a refused name does not leave the command waiting.
    UiSeam::setMessageResponder([](const kv::framework::MessageRequest&) { return int(kv::framework::IDOK); });
    const QString folder = kv::layout::UserLayoutTemplateFolder();

    // An empty name asks for a generated one; in a folder without earlier templates that is
    // User0001.
    typed = QString();
    // The page's selection stays as it was (the picture leaves it out).
    auto selection = layout->graphicsLayer().query<IElementSelection>();
    selection->selectAll();
    const int32_t selected = selection->selectedCount();
    ASSERT_TRUE(run(ID_LAYOUT_SAVE_AS_TEMPLATE));
    EXPECT_EQ(selection->selectedCount(), selected);
    // The folder's path already ends in a separator, so the file name is appended directly.
    const QByteArray first = readFile(folder + QStringLiteral("User0001.lyt"));
    EXPECT_TRUE(first.contains("<Name>User0001</Name>"));
    EXPECT_TRUE(first.contains("<Thumbnail>"));
    QImage thumbnail;
    ASSERT_TRUE(CTemplateDlg::ReadTemplateFile(folder + QStringLiteral("User0001.lyt"), &thumbnail));
    // The picture has the proportions of a portrait sheet: 210 by 297 gives 95 by 135.
    EXPECT_EQ(thumbnail.size(), QSize(95, 135));

    // A name that would leave the folder is refused; a taken one too.
    UiSeam::clearLog();
    typed = QStringLiteral("../escaped");
    // The command counts as carried out even when the name is refused; the refusal shows in the
    // message and the absent file.
    ASSERT_TRUE(run(ID_LAYOUT_SAVE_AS_TEMPLATE));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("../escaped.lyt")));
    EXPECT_TRUE(messageSaid(QStringLiteral("escaped")));
    UiSeam::clearLog();
    typed = QStringLiteral("User0001");
    ASSERT_TRUE(run(ID_LAYOUT_SAVE_AS_TEMPLATE));
    EXPECT_TRUE(messageSaid(QStringLiteral("The file has exsited")));
    // Comparing the whole content shows that the refused save did not write over the existing
    // template.
    EXPECT_EQ(readFile(folder + QStringLiteral("User0001.lyt")), first);
}

TEST_F(Templates, TheDialogListsPicturedTemplatesAndAppliesTheChosenOne)
{
    const QString folder = kv::layout::UserLayoutTemplateFolder();
    layout->setOwnPageSize(297, 210);
    layout->setLandscape(true);
    layout->FitPageToPaper();
    // The last argument asks for the picture, which SaveTemplate leaves out and the dialog needs
    // for listing.
    ASSERT_TRUE(layout->WriteTemplate(folder + QStringLiteral("Wide.lyt"), QStringLiteral("Wide"), true));
    // Without a picture a template is not listed (it still applies).
    ASSERT_TRUE(layout->SaveTemplate(folder + QStringLiteral("Bare.lyt")));
    // Back to portrait, so a width of 297 at the end can only come from the chosen template.
    layout->setOwnPageSize(210, 297);
    layout->setLandscape(false);
    layout->FitPageToPaper();

    int shown = 0;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dialog = qobject_cast<CTemplateDlg*>(&d);
        if (!dialog) return int(kv::framework::IDCANCEL);
        // The tab is chosen first, because the index given to selectTemplate below is meant for
        // the user's templates on this tab.
        dialog->setTab(1);
        // The whole list is compared, so a pictured template left in the user's folder by another
        // test would fail this too.
        EXPECT_EQ(dialog->templatePaths(1), QStringList{folder + QStringLiteral("Wide.lyt")});
        // The program's own templates are listed on the first tab.
        EXPECT_FALSE(dialog->templatePaths(0).isEmpty());
        ++shown;
        dialog->selectTemplate(0);
        return int(kv::framework::IDOK);
    });
    ASSERT_TRUE(run(ID_LAYOUT_CHOOSE_TEMPLATE));
    // Shows that the responder met the template dialog once; otherwise its expectations might
    // never have run.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(layout->pageRect().right, 297);
}

TEST_F(Templates, TheProgramsTemplatesApply)
{
    const QDir folder(kv::layout::StandardLayoutTemplateFolder());
    const QStringList files = folder.entryList({QStringLiteral("*.lyt")}, QDir::Files);
    // With an empty folder the loop would check nothing and the test would pass.
    ASSERT_FALSE(files.isEmpty()) << folder.path().toStdString();
    for (const QString& f : files) {
        QString error;
        EXPECT_TRUE(CTemplateDlg::ReadTemplateFile(folder.filePath(f), nullptr)) << f.toStdString();
        // The templates are applied one after another to the same page, so a frame left over from
        // the one before would raise the count below above one.
        EXPECT_TRUE(layout->LoadTemplate(folder.filePath(f), &error)) << error.toStdString();
        EXPECT_EQ(layout->CollectMapFrameElements().size(), 1u) << f.toStdString();
    }
}
