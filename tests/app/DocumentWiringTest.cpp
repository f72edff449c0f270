// The application, its frame and the document working together: the
// customisation lock travelling with the document, the frame's extension
// commands at a reset, and the printer defaults of print setup and print.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "resources/ids/Ids.h"
#include "tests/app/AppTestSupport.h"
#include "tests/document/PrintedMapSupport.h"
#include "tests/support/PdfPicture.h"
#include "tests/support/TestSupport.h"
#include "app/CMainFrame.h"
#include "app/PrinterDefaults.h"
#include "common/text/StoredPassword.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/ComObject.h"
#include "platform/framework/ControlId.h"

using namespace kv::framework;
using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// Reads the lock from the file itself, not from the running application. A file that does not load
// gives a marker text instead of an empty string, so it cannot pass for a document that carries no
// lock.
QString storedLock(const QString& path)
{
    auto xml = CreateXmlDocument();
    if (!LoadXmlFile(xml, path.toStdString())) return QStringLiteral("<unreadable>");
    return QString::fromStdString(
        GetXmlNodeTextString(GetDocumentElement(xml).child("Doc").child("General").child("CustomPWD")));
}

// Answers each dialog with OK from now on until another responder is set, typing into the field
// with id 1262 if the dialog has one. Only the pointer is captured, so the text must outlive the
// responder; the callers pass string literals.
void answerPassword(const char* typed)
{
    UiSeam::setDialogResponder([typed](QDialog& d) {
        for (auto* edit : d.findChildren<QLineEdit*>())
            if (controlId(edit) == 1262) edit->setText(QString::fromUtf8(typed));
        return IDOK;
    });
}

// The least a command can be: fixed answers, no reaction to a click, and automation calls refused
// with E_NOTIMPL. It only has to fill places in a Bar.
class Command : public kv::com::ComObject<IKvCommand> {
public:
    // Zero type descriptions is a successful answer, and it agrees with GetTypeInfo below, which
    // has none to give.
    HRESULT GetTypeInfoCount(uint32_t* n) override
    {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, const std::string*, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, kv::com::Variant*, EXCEPINFO*, uint32_t*) override
    {
        return E_NOTIMPL;
    }
    std::string caption() override { return "Run"; }
    std::string tooltip() override { return {}; }
    std::string message() override { return {}; }
    bool enabled() override { return true; }
    bool checked() override { return false; }
    int32_t bitmap() override { return 0; }
    std::string name() override { return "Run"; }
    std::string category() override { return {}; }
    void click(IUnknown*) override {}
    void onCreate(IUnknown*) override {}
};

// A collection of n separate commands with the same caption. Tests tell them apart by the ids they
// are given, not by their text.
class Bar : public kv::com::ComObject<ICommandCollection> {
public:
    explicit Bar(int n)
    {
        for (int i = 0; i < n; ++i) items_.push_back(kv::com::make<Command>().query<IKvCommand>());
    }
    int32_t commandCount() override { return int32_t(items_.size()); }
    // at() throws for an index outside the list. A negative index turns into a very large size_t
    // and is refused in the same way.
    ComPtr<IKvCommand> command(int32_t i) override { return items_.at(size_t(i)); }

private:
    std::vector<ComPtr<IKvCommand>> items_;
};

}  // namespace

// Follows one lock through its life: set in the application, saved, dropped by a new document,
// brought back by opening the file, and removed by the right password. Each step relies on the
// state left by the one before, so the order matters.
TEST_F(AppTest, CustomizationLockTravelsWithTheDocumentAndAResetClearsIt)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    auto* doc = qobject_cast<CKestrava3Doc*>(app.document());
    ASSERT_TRUE(doc);
    const QString path = kv::test::scratchFile("locked.kvd");

    // The application holds the lock in its encoded form; the plain password must not appear in
    // the file, as the checks after the save show.
    app.customizationLock = EncodeStoredPassword(QStringLiteral("Secret1"));
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // Kept for comparison after the file is opened again: the lock must come back as the very text
    // that was written, not merely as one for the same password.
    const QString written = storedLock(path);
    EXPECT_TRUE(kv::text::isProtectedPassword(written)) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("Secret1")));

    // A new document carries no lock and forgets that one was opened.
    app.customizationOpened = 1;
    ASSERT_TRUE(app.OnFileNew());
    EXPECT_TRUE(app.customizationLock.isEmpty());
    EXPECT_EQ(app.customizationOpened, 0);
    // With no lock the check passes at once; no password answer has been set up to this point.
    EXPECT_TRUE(app.CheckCustomizationPassword());

    ASSERT_TRUE(app.OpenDocumentFile(path));
    EXPECT_EQ(app.customizationLock, written);
    {
        // A wrong password first, then the right one. The refusal must leave the lock as it was,
        // or the second attempt would have nothing to open.
        ScopedResponders scope;
        answerPassword("secret1");  // case matters
        EXPECT_FALSE(app.CheckCustomizationPassword());
        EXPECT_EQ(app.customizationLock, written);
        answerPassword("Secret1");
        EXPECT_TRUE(app.CheckCustomizationPassword());
    }
    // The right password does two things: it removes the lock from the application and records the
    // opening as 1.
    EXPECT_TRUE(app.customizationLock.isEmpty());
    EXPECT_EQ(app.customizationOpened, 1);
    // Opened: the next save carries no lock.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // Empty also means that the file was read, since storedLock() answers with its marker when
    // loading fails.
    EXPECT_TRUE(storedLock(path).isEmpty());
    // Ends what InitInstance() began.
    app.ExitInstance();
}

// Extension commands take ids upward from kFirstId. A reset must both forget the commands and
// start the count again, otherwise the ids would climb with each document.
TEST_F(AppTest, DocumentResetReleasesExtensionCommandIds)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    ASSERT_TRUE(frame);
    auto bar = kv::com::make<Bar>(3);
    QMenu button;
    frame->FillExtensionMenuButton(bar.query<ICommandBar>().get(), &button, nullptr);
    ASSERT_EQ(button.actions().size(), 3);
    // Three commands hold kFirstId, kFirstId + 1 and kFirstId + 2, so the next free id is kFirstId
    // + 3 and the last one in use is checked below.
    EXPECT_EQ(frame->extensionCommands().nextId(), ExtensionCommandList::kFirstId + 3);
    EXPECT_TRUE(frame->extensionCommands().command(ExtensionCommandList::kFirstId + 2));

    // Opening a document resets the frame as a new document does.
    const QString path = kv::test::scratchFile("plain.kvd");
    ASSERT_TRUE(qobject_cast<CKestrava3Doc*>(app.document())->OnSaveDocument(path));
    ASSERT_TRUE(app.OpenDocumentFile(path));
    // Three separate signs of the reset: the list is empty, the count is back at its start, and
    // the first id no longer leads to a command.
    EXPECT_EQ(frame->extensionCommands().size(), 0u);
    EXPECT_EQ(frame->extensionCommands().nextId(), ExtensionCommandList::kFirstId);
    EXPECT_FALSE(frame->extensionCommands().command(ExtensionCommandList::kFirstId));

    QMenu again;
    // Filled once more so that the new document has something to release. Without this the check
    // below would pass on what opening the file had already reset.
    frame->FillExtensionMenuButton(bar.query<ICommandBar>().get(), &again, nullptr);
    ASSERT_TRUE(app.OnFileNew());
    EXPECT_EQ(frame->extensionCommands().nextId(), ExtensionCommandList::kFirstId);
    app.ExitInstance();
}

// The page size is in millimetres. From it the application works out a paper code and an
// orientation, 1 for portrait and 2 for landscape, and gives both to the printer it makes.
TEST_F(AppTest, PrinterDefaultsTakeThePaperOfThePageSize)
{
    struct Case {
        double width, height;
        short paper, orientation;
        QPageSize::PageSizeId expected;
    };
    // A 297 by 210 page is an A4 sheet on its side: the code stays 9, as for 210 by 297, and only
    // the orientation turns to 2. Likewise 420 by 297 is A3, code 8, in landscape.
    const Case cases[] = {
        {210, 297, 9, 1, QPageSize::A4},
        {297, 210, 9, 2, QPageSize::A4},
        {215.9, 279.4, 1, 1, QPageSize::Letter},
        {420, 297, 8, 2, QPageSize::A3},
    };
    // InitInstance() is not called: the page size is set by hand below, and no frame or document
    // is needed.
    CKestrava3App app;
    for (const Case& c : cases) {
        // Drops the printer kept from the round before; otherwise GetPrinterDefaults() would hand
        // that one out again with its old paper.
        SetAppPrinterDefaults(nullptr);
        app.pageWidth = c.width;
        app.pageHeight = c.height;
        EXPECT_EQ(app.DefaultPaperCode(), c.paper) << c.width;
        EXPECT_EQ(app.DefaultOrientation(), c.orientation) << c.width;
        QPrinter* p = app.GetPrinterDefaults();
        ASSERT_TRUE(p);
        // The printer just made is also the one kept for the whole program, not a copy.
        EXPECT_EQ(p, GetAppPrinterDefaults());
        EXPECT_EQ(p->pageLayout().pageSize().id(), c.expected) << c.width;
        EXPECT_EQ(p->pageLayout().orientation(), c.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
        // Made once: later calls keep what print setup chose.
        p->setPageOrientation(QPageLayout::Landscape);
        // Telling in the portrait cases, where a printer made afresh would be portrait again.
        EXPECT_EQ(app.GetPrinterDefaults()->pageLayout().orientation(), QPageLayout::Landscape);
    }
    // A page of no standard paper keeps the printer's paper but takes the orientation.
    SetAppPrinterDefaults(nullptr);
    app.pageWidth = 123;
    app.pageHeight = 77;
    // 123 by 77 matches no known paper, which gives code 0. The width is the greater side, so the
    // orientation is still landscape.
    EXPECT_EQ(app.DefaultPaperCode(), 0);
    ASSERT_TRUE(app.GetPrinterDefaults());
    EXPECT_EQ(app.GetPrinterDefaults()->pageLayout().orientation(), QPageLayout::Landscape);
    // The kept printer lives outside the application object, so it is dropped here and cannot
    // reach a later test.
    SetAppPrinterDefaults(nullptr);
}

// Prints twice: the first dialog is cancelled, to see what the command prepares before asking, and
// the second is accepted with a PDF file as the printer. The page is then turned into a picture
// and compared with the map.
TEST_F(AppTest, PrintCommandPrintsTheMapViewOnThePrinterDefaults)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    // The countries and a marker at the centre of the map, to be found on the paper.
    CKestrava3View* view = app.mainFrame()->mapViewWnd();
    ASSERT_TRUE(view->AddDataFileToMap(nullptr, QString::fromStdString(kv::test::samplePath("world.gpkg")), true));
    view->FullExtent();
    // The same 24 is given to the check of the printed page at the end; change both together.
    ASSERT_TRUE(kv::test::AddMarkerAtViewCentre(*view, 24));
    SetAppPrinterDefaults(nullptr);
    const QString pdf = kv::test::scratchFile("printed.pdf");
    // A file left by an earlier run would let the size check pass without anything having been
    // printed.
    QFile::remove(pdf);
    {
        ScopedResponders scope;
        int asked = 0;
        // Cancel, counted: the command must ask exactly once, and the printer defaults must exist
        // afterwards although nothing was printed.
        UiSeam::setDialogResponder([&](QDialog&) {
            ++asked;
            return IDCANCEL;
        });
        app.OnCmdMsg(ID_FILE_PRINT);
        EXPECT_EQ(asked, 1);
        ASSERT_TRUE(GetAppPrinterDefaults()) << "print makes the printer defaults";
        EXPECT_EQ(GetAppPrinterDefaults()->pageLayout().pageSize().id(), QPageSize::A4);
    }
    {
        ScopedResponders scope;
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* dialog = qobject_cast<QPrintDialog*>(&d);
            EXPECT_TRUE(dialog);
            // EXPECT_TRUE does not leave the lambda, and ASSERT_TRUE cannot be used where a value
            // is returned, so a null dialog is turned away by hand.
            if (!dialog) return IDCANCEL;
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(pdf);
            // Accepting applies the dialog's own choice; the test's file stays by being set after.
            QObject::connect(dialog, &QDialog::accepted, [dialog, pdf] {
                // Runs when the dialog is accepted, not here, so it holds its own copies of the
                // pointer and the path.
                dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
                dialog->printer()->setOutputFileName(pdf);
            });
            return IDOK;
        });
        app.OnCmdMsg(ID_FILE_PRINT);
        EXPECT_TRUE(UiSeam::messages().empty());
    }
    // A rough check that a page with content was written, made before the file is read as a
    // picture.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    // The colour is taken from the layer and not written into the test, so the paper is compared
    // with the map's own drawing.
    const QColor countries = kv::test::LayerColour(view->GetActiveMap().query<ILayerGroup>()->layer(0).get());
    kv::test::ExpectPrintedMapWithMarker(kv::test::PdfPagePicture(pdf, 100), 100, countries, 24);
    SetAppPrinterDefaults(nullptr);
    app.ExitInstance();
}

// A bookmark kept in its own coordinate system (the map's projection cannot
// hold it) cannot be shown: going to it says so in words, naming it; the
// result code goes to the message's details, and the map stays where it was.
TEST_F(AppTest, ABookmarkTheMapCannotShowIsNamedInWordsAndTheMapStays)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.mainFrame();
    auto* doc = qobject_cast<CKestrava3Doc*>(app.document());
    ASSERT_TRUE(frame && doc);
    CKestrava3View* view = frame->mapViewWnd();
    auto t = view->displayTransformation();
    ASSERT_TRUE(t);
    // A view of one hemisphere: the far side of the globe is not in it.
    t->setSpatialReference(kv::engine::spatialReferenceFromText("+proj=ortho +lat_0=0 +lon_0=-40 +datum=WGS84").get());
    view->ZoomToExtent({-1e6, -1e6, 1e6, 1e6}, false);
    // Taken after the zoom, as the extent that the failed command must leave alone.
    const WKSEnvelope before = t->visibleBounds();
    // Degrees of longitude and latitude, so the box below runs from 100 to 120 east and from 10
    // south to 5 north.
    auto geographic = kv::engine::spatialReferenceFromCode(4326);
    // The projection is centred on longitude -40 and shows 90 degrees to either side, from -130 to
    // 50. Longitudes 100 to 120 are 140 to 160 degrees from the centre, so no corner of the box
    // can be projected.
    doc->activeBookmarks->push_back(
        std::make_unique<CBookmark>("Far side", kv::engine::makeEnvelope(100, -10, 120, 5, geographic.get())));

    // Emptied so that the count of one below covers only what this command says.
    UiSeam::clearLog();
    // The first bookmark command goes to the first entry of the list, so the test relies on the
    // new document having no bookmarks of its own. The command counts as carried out even though
    // the bookmark cannot be shown.
    EXPECT_TRUE(frame->router()->execute(CKestrava3Doc::kFirstBookmarkCommand));
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    const MessageRequest& m = UiSeam::messages().front();
    EXPECT_TRUE(m.text.contains(QStringLiteral("\"Far side\" cannot be shown"))) << m.text.toStdString();
    // Failure codes have their top bit set and so begin with 8 in hexadecimal; none may stand in
    // the main text.
    EXPECT_FALSE(m.text.contains(QStringLiteral("0x8"))) << "words, not codes: " << m.text.toStdString();
    EXPECT_TRUE(m.details.contains(QStringLiteral("Result code"))) << m.details.toStdString();
    const WKSEnvelope after = t->visibleBounds();
    // The left and upper sides are enough to notice a shift in either direction or a zoom about
    // the centre.
    EXPECT_DOUBLE_EQ(after.minx, before.minx);
    EXPECT_DOUBLE_EQ(after.maxy, before.maxy);
    doc->SetModifiedFlag(false);
    app.ExitInstance();
}
