// Printing and the page for automation clients in the running program: the
// map view printed under the job name a client gives, print jobs held open on
// the map view or the page with a sheet for every page asked, the print setup
// that the next job follows, and a client's graphics of the moment on the page.
#include <QFile>
#include <QPrinter>
#include <QRadioButton>
#include <iostream>
#include <QCheckBox>
#include <QDialog>

#include "app/WithoutAutomation.h"
#include "automation/AutomationObjects.h"
#include "platform/framework/UiSeam.h"
#include "tests/app/AppTestSupport.h"
#include "tests/automation/DispatchCalls.h"
#include "tests/support/PdfPicture.h"

using kv::com::Variant;
using kv::framework::UiSeam;

namespace {

// Whether the PDF file carries the document name as its title (written as
// UTF-16, high byte first).
bool titledAs(const QString& path, const QString& name)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray wide;
    for (const QChar c : name) {
        wide.append(char(c.unicode() >> 8));
        wide.append(char(c.unicode() & 0xFF));
    }
    return f.readAll().contains(wide);
}

// The running program without a server on the bus of whoever runs the
// tests; its printer writes into a file.
struct PrintingProgram : AppTest {
    kv::framework::ScopedResponders responders;
    std::unique_ptr<CKestrava3App> app;
    QPrinter* printer = nullptr;
    WithoutAutomation noServer;
    kv::framework::ScopedInterface<IAutomationServer> withoutServer{automationServerSlot(), noServer};

    void SetUp() override
    {
        AppTest::SetUp();
        app = std::make_unique<CKestrava3App>(QStringList{QStringLiteral("Kestrava")});
        ASSERT_TRUE(app->InitInstance());
        printer = app->GetPrinterDefaults();
        ASSERT_TRUE(printer);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(kv::test::scratchFile("printer.pdf"));
        QFile::remove(printer->outputFileName());
        printer->setPageOrientation(QPageLayout::Portrait);
    }
    void TearDown() override
    {
        if (app) app->ExitInstance();
        app.reset();
        AppTest::TearDown();
    }
    IDispatch* mapView() { return kv::automation::AutomationObjects::program().mapViewObject().get(); }
    // Calls a member of the map view object; why it failed goes to the test's output.
    HRESULT invoke(const char* name, std::vector<Variant> args, Variant* result = nullptr)
    {
        EXCEPINFO info;
        const HRESULT hr = kv::test::callMember(mapView(), name, DISPATCH_METHOD, std::move(args), result, &info);
        if (FAILED(hr)) std::cout << name << ": " << info.bstrDescription << std::endl;
        return hr;
    }
};

}  // namespace

TEST_F(PrintingProgram, TheMapViewPrintsUnderTheJobNameTheClientGives)
{
    ASSERT_TRUE(mapView());
    const QString before = printer->docName();
    ASSERT_EQ(invoke("PrintPaper", {Variant("Harbour survey"), Variant(false)}), S_OK);
    EXPECT_EQ(kv::test::PdfSheetSizes(printer->outputFileName()).size(), 1u);
    EXPECT_TRUE(titledAs(printer->outputFileName(), QStringLiteral("Harbour survey")));
    // The name was the job's only: the printer's own is as it was.
    EXPECT_EQ(printer->docName(), before);
}

TEST_F(PrintingProgram, APrintJobPrintsASheetForEveryPageOfTheMapOrThePage)
{
    ASSERT_TRUE(mapView());
    const QString mapJob = printer->outputFileName();
    const QString pageJob = kv::test::scratchFile("page job.pdf");
    QFile::remove(pageJob);
    // Without a job a page prints nothing.
    ASSERT_EQ(invoke("PrintPage", {}), S_OK);
    EXPECT_FALSE(QFile::exists(mapJob));

    // The map view's job, on the application's printer under the client's name.
    ASSERT_EQ(invoke("StartPrint", {Variant("Two sheets of the map"), Variant(false)}), S_OK);
    ASSERT_EQ(invoke("PrintPage", {}), S_OK);
    ASSERT_EQ(invoke("PrintPage", {}), S_OK);
    ASSERT_EQ(invoke("EndPrint", {}), S_OK);
    EXPECT_EQ(kv::test::PdfSheetSizes(mapJob).size(), 2u);
    EXPECT_TRUE(titledAs(mapJob, QStringLiteral("Two sheets of the map")));

    // The page's job, into a file the client names; the map's job is over.
    // The page is laid out when it is first drawn.
    app->mainFrame()->OnLayoutView();
    app->mainFrame()->layoutView()->grab();
    ASSERT_EQ(invoke("StartPrint", {Variant(pageJob.toStdString()), Variant(true)}), S_OK);
    ASSERT_EQ(invoke("PrintPage", {}), S_OK);
    ASSERT_EQ(invoke("EndPrint", {}), S_OK);
    EXPECT_EQ(kv::test::PdfSheetSizes(pageJob).size(), 1u);
    EXPECT_EQ(kv::test::PdfSheetSizes(mapJob).size(), 2u);
    ASSERT_EQ(invoke("PrintPage", {}), S_OK);
    EXPECT_EQ(kv::test::PdfSheetSizes(pageJob).size(), 1u) << "the ended job printed again";

    // A job that cannot start is refused, not left for pages that go nowhere.
    EXPECT_NE(invoke("StartPrint", {Variant("/proc/no-such-place/job.pdf"), Variant(false)}), S_OK);
}

TEST_F(PrintingProgram, TheNextJobFollowsAConfirmedPrintSetup)
{
    ASSERT_TRUE(mapView());
    const QString job = kv::test::scratchFile("turned.pdf");
    // Cancelled: nothing changes and the answer is false.
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDCANCEL; });
    Variant answer;
    ASSERT_EQ(invoke("PrintSetup", {}, &answer), S_OK);
    EXPECT_FALSE(answer.toBool());
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);

    UiSeam::setDialogResponder([](QDialog& d) {
        auto* custom = d.findChild<QCheckBox*>(QStringLiteral("useCustomPage"));
        auto* landscape = d.findChild<QRadioButton*>(QStringLiteral("printerLandscape"));
        EXPECT_TRUE(custom && landscape);
        if (!custom || !landscape) return kv::framework::IDCANCEL;
        custom->setChecked(false);
        landscape->setChecked(true);
        return kv::framework::IDOK;
    });
    ASSERT_EQ(invoke("PrintSetup", {}, &answer), S_OK);
    EXPECT_TRUE(answer.toBool());
    QFile::remove(job);
    ASSERT_EQ(invoke("StartPrint", {Variant(job.toStdString()), Variant(false)}), S_OK);
    ASSERT_EQ(invoke("PrintPage", {}), S_OK);
    ASSERT_EQ(invoke("EndPrint", {}), S_OK);
    const auto sheets = kv::test::PdfSheetSizes(job);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_GT(sheets[0].width(), sheets[0].height()) << "the sheet was not turned";
}

TEST_F(PrintingProgram, AClientsGraphicsOnThePageAreDrawnAboveIt)
{
    CMainFrame* frame = app->mainFrame();
    ASSERT_TRUE(frame && frame->layoutView());
    frame->OnLayoutView();
    auto layout = kv::automation::AutomationObjects::program().layout();
    ASSERT_TRUE(layout);
    kv::com::ComPtr<IDispatch> tracking = kv::test::get(layout.get(), "TrackingLayer").dispatchValue();
    ASSERT_TRUE(tracking);
    auto redPixels = [&] {
        const QImage shot = frame->layoutView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) red += shot.pixel(x, y) == qRgb(255, 0, 0);
        return red;
    };
    EXPECT_EQ(redPixels(), 0);
    // Page millimetres; the colour is a COLORREF (red in the low byte).
    ASSERT_EQ(kv::test::callMember(tracking.get(), "AddRectangle", DISPATCH_METHOD,
                                   {Variant(40.0), Variant(60.0), Variant(170.0), Variant(240.0), Variant(0x0000FFu)}),
              S_OK);
    EXPECT_EQ(kv::test::get(tracking.get(), "ElementCount").toInt32(), 1);
    EXPECT_GT(redPixels(), 100);
    ASSERT_EQ(kv::test::callMember(tracking.get(), "DeleteAllElements", DISPATCH_METHOD, {}), S_OK);
    EXPECT_EQ(redPixels(), 0);
    // The page's display and track target are objects too.
    EXPECT_TRUE(kv::test::get(layout.get(), "Display").dispatchValue());
    EXPECT_TRUE(kv::test::get(layout.get(), "TrackTarget").dispatchValue());
}
