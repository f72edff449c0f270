// Printing from the command line (/p, /pt) has no one to close a box: when
// nothing is printed the reason goes to the standard error, no box is shown
// and the program ends with exit code 1.
#include <QPrinterInfo>

#include "app/PrinterDefaults.h"
#include "document/CKestrava3Doc.h"
#include "tests/app/AppTestSupport.h"

using kv::framework::UiSeam;

TEST_F(AppTest, ACommandLinePrintThatFailsSaysWhyOnTheStandardErrorWithoutABox)
{
    const QString doc = kv::test::scratchFile("command-line-print.kvd");
    {
        CKestrava3App app({QStringLiteral("Kestrava")});
        ASSERT_TRUE(app.InitInstance());
        ASSERT_TRUE(qobject_cast<CKestrava3Doc*>(app.document())->OnSaveDocument(doc));
        app.ExitInstance();
    }
    const bool computerHasPrinters = !QPrinterInfo::availablePrinterNames().isEmpty();
    const struct {
        const char* what;
        QStringList arguments;
        const char* reason;
        bool withoutPrinters;  // only said on a computer without printers
    } cases[] = {
        {"a printer that is not there", {QStringLiteral("/pt"), doc, QStringLiteral("No Such Printer")},
         "The printer \"No Such Printer\" was not found", false},
        {"a PDF file in a folder that is not there",
         {QStringLiteral("/pt"), doc, kv::test::scratchFile("no-such-folder/map.pdf")}, "could not be printed on", false},
        {"no document named", {QStringLiteral("/p")}, "name the document to print", false},
        {"no printer on the computer", {QStringLiteral("/p"), doc}, "this computer has no printer", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withoutPrinters && computerHasPrinters) continue;
        SetAppPrinterDefaults(nullptr);
        UiSeam::clearLog();
        CKestrava3App app(QStringList{QStringLiteral("Kestrava")} + c.arguments);
        testing::internal::CaptureStderr();
        const bool running = app.InitInstance();
        const int exitCode = app.ExitInstance();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(running);
        EXPECT_EQ(exitCode, 1);
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        for (const auto& m : UiSeam::messages()) ADD_FAILURE() << "a box: " << m.text.toStdString();
    }
    SetAppPrinterDefaults(nullptr);
}
