// Printing the page: the band plan, the sheet on a PDF printer, print setup
// giving the page its size and turn, the preview, and documents printed from
// their files without being opened.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QRadioButton>
#include <QRegularExpression>

#include "common/strings/LocalizedStrings.h"
#include "engine/carto/FillSymbols.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/IGraphicsLayer.h"
#include "layout/CDlgPrintSetup.h"
#include "layout/LayoutPageSetup.h"
#include "layout/OffscreenDocument.h"
#include "layout/PrintBands.h"
#include "layout/PrintLayoutPage.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/PdfPicture.h"

using kv::framework::UiSeam;
using kv::test::LayoutProgram;

namespace {

// One scratch folder for the files of a test.
QString printScratchPath(const char* name)
{
    // The folder is looked up once and shared by the tests in this file, so each test needs file
    // names of its own.
    static const QString dir = QString::fromStdString(kv::test::scratchDir());
    return dir + QLatin1Char('/') + name;
}

// PDF sizes are in points, 72 to the inch: 297 mm is 297 x 72 / 25.4, about 841.9 points.
constexpr double kPointsPerMm = 72 / 25.4;

// Expects exactly one sheet, within one point (about 0.35 mm) on each side. A failed ASSERT leaves
// this helper only; the calling test goes on.
void expectPdfSheet(const QString& path, double widthMm, double heightMm)
{
    const auto pages = kv::test::PdfSheetSizes(path);
    ASSERT_EQ(pages.size(), 1u) << path.toStdString();
    EXPECT_NEAR(pages[0].width(), widthMm * kPointsPerMm, 1.0);
    EXPECT_NEAR(pages[0].height(), heightMm * kPointsPerMm, 1.0);
}

// The responders set by the tests capture locals by reference, so they must not outlive the test.
// The destructor also runs when an ASSERT returns early.
struct ResponderReset {
    ~ResponderReset() { UiSeam::setDialogResponder(nullptr); }
};

// Follows a job through its states: PrintPage prints only between StartPrint and EndPrint, each
// call adds one sheet to the open job, and a second StartPrint closes the first job.
TEST_F(LayoutProgram, APrintJobPrintsASheetForEveryPageAskedUntilItEnds)
{
    layout->ResetLayout();
    layout->setOwnPageSize(297, 210);
    paintPage();
    // The application's printer writes files here.
    auto usePrinterFile = [](const QString& path) {
        // The application takes ownership of the printer, so each job gets a new one with its own
        // file.
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        SetAppPrinterDefaults(std::move(printer));
    };
    auto pdfText = [](const QString& path) {
        QProcess text;
        // Needs the pdftotext tool on the path; "-" sends the text to standard output. If the tool
        // cannot start, the wait returns false and the test fails.
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished());
        return QString::fromUtf8(text.readAllStandardOutput());
    };
    EXPECT_FALSE(layout->PrintPage()) << "no job, no sheet";

    const QString first = printScratchPath("job-1.pdf"), second = printScratchPath("job-2.pdf");
    // Files left from an earlier run are removed, so the sheet counts below can only come from
    // this one.
    QFile::remove(first);
    QFile::remove(second);
    usePrinterFile(first);
    ASSERT_TRUE(layout->StartPrint(QStringLiteral("First job")));
    EXPECT_TRUE(layout->PrintPage());
    EXPECT_TRUE(layout->PrintPage());
    // A new job ends the one still open: its two sheets are on paper.
    usePrinterFile(second);
    // The default printer has already been replaced while the first job is open, and that job must
    // still finish into its own file. Its sheets are counted before EndPrint is called, so
    // StartPrint itself has to have closed it.
    ASSERT_TRUE(layout->StartPrint(QStringLiteral("Second job")));
    const auto pages = kv::test::PdfSheetSizes(first);
    ASSERT_EQ(pages.size(), 2u);
    for (const QSizeF& page : pages) {
        EXPECT_NEAR(page.width(), 297 * kPointsPerMm, 1.0);
        EXPECT_NEAR(page.height(), 210 * kPointsPerMm, 1.0);
    }
    // Finding the localized title in the extracted text shows that it reached the PDF as text, not
    // merely as a picture.
    EXPECT_TRUE(pdfText(first).contains(LoadLocalizedString(kv::ids::IDS_LAYOUT))) << "the page's title is printed";
    EXPECT_TRUE(layout->PrintPage());
    EXPECT_TRUE(layout->printJobOpen());
    layout->EndPrint();
    EXPECT_FALSE(layout->printJobOpen());
    EXPECT_EQ(kv::test::PdfSheetSizes(second).size(), 1u);
    EXPECT_FALSE(layout->PrintPage()) << "the job has ended";

    // A printer that cannot start gives no job.
    usePrinterFile(printScratchPath("missing/job.pdf"));
    // The target folder does not exist, so the file cannot be opened. The failed start must leave
    // no half-open job: printJobOpen stays false and PrintPage refuses.
    EXPECT_FALSE(layout->StartPrint(QStringLiteral("Nowhere")));
    EXPECT_FALSE(layout->printJobOpen());
    EXPECT_FALSE(layout->PrintPage());
}

}  // namespace

// A band is limited by its pixels at three bytes each. For the large sheet a row takes 19866 x 3 =
// 59598 bytes, so 256 MB holds 4504 rows; 28086 rows then need 7 bands, and sharing them out
// evenly gives 4013 rows a band. The small sheet needs about 104 MB and stays whole.
TEST(PrintBands, APageIsCutIntoBandsUnder256MegabytesThatOverlapByATenthOfAnInch)
{
    struct Case {
        int width, height, dpi;
        int rowsPerBand, bands, overlap, inner;
    };
    // The overlap is a tenth of the resolution, cut to whole pixels, and inner is half of it
    // rounded up: 55 dpi gives 5 and 3. The resolution does not change the number of bands, only
    // the overlap.
    const Case cases[] = {
        {4960, 7016, 600, 7016, 1, 60, 30},   // A4 at 600 dpi: one band
        {19866, 28086, 600, 4013, 7, 60, 30}, // A0 at 600 dpi
        {19866, 28086, 300, 4013, 7, 30, 15},
        {19866, 28086, 55, 4013, 7, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.dpi);
        // The last two arguments are the page values at the bottom and the top of the sheet, here
        // 0 and 1189.
        const auto plan = kv::layout::PlanPrintBands(c.width, c.height, c.dpi, 0, 1189);
        EXPECT_EQ(plan.rowsPerBand, c.rowsPerBand);
        ASSERT_EQ(int(plan.bands.size()), c.bands);
        EXPECT_EQ(plan.overlap, c.overlap);
        EXPECT_EQ(plan.inner, c.inner);
        // The painted rows cover the sheet without a gap; every band's page
        // values follow its rows, so what a band edge cuts lines up.
        const double perRow = 1189.0 / c.height;
        // Holds the first row not yet painted. Each band must start at or above it and end below
        // it, so bands may overlap but leave no gap, and none is empty of new rows.
        int painted = 0;
        for (const auto& b : plan.bands) {
            EXPECT_LE(b.drawTop, painted);
            EXPECT_GT(b.drawBottom, painted);
            painted = b.drawBottom;
            // The frame is what a band draws into and the draw rows are what it keeps, so the
            // frame must enclose them.
            EXPECT_LE(b.frameTop, b.drawTop);
            EXPECT_GE(b.frameBottom, b.drawBottom);
            // The overlap rows come on top of the size limit, so a frame may exceed 256 MB by up
            // to four overlaps of rows, 240 rows at 600 dpi.
            EXPECT_LT(int64_t(b.frameBottom - b.frameTop) * c.width * 3, int64_t(0x10000000) + int64_t(4 * c.overlap) * c.width * 3);
            // Page values run upwards while rows run downwards, so the value falls by perRow with
            // each row from 1189 at row 0.
            EXPECT_NEAR(b.yTop, 1189 - b.frameTop * perRow, 1e-6);
            EXPECT_NEAR(b.yBottom, 1189 - b.frameBottom * perRow, 1e-6);
        }
        EXPECT_EQ(painted, c.height);
        // The ends are compared exactly, without a tolerance: the first band starts at the page's
        // top and the last ends at its bottom.
        EXPECT_EQ(plan.bands.front().yTop, 1189);
        EXPECT_EQ(plan.bands.back().yBottom, 0);
    }
}

TEST_F(LayoutProgram, ThePagePrintsWholeOnASheetOfItsSize)
{
    layout->ResetLayout();
    layout->setOwnPageSize(297, 210);
    paintPage();
    // On a picture of the sheet at 50 dpi the map's squares are drawn inside
    // the page's frame, and paper outside the elements stays white.
    const QSize sheet(int(297 / 25.4 * 50), int(210 / 25.4 * 50));
    // At 50 dpi the sheet is cut to 584 x 413 pixels, so one pixel is about half a millimetre.
    QImage picture(sheet, QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        // The inner scope ends the painter before the picture's pixels are read.
        QPainter p(&picture);
        kv::layout::PrintLayoutPage(p, sheet, 50, layout->graphicsLayer().get(), 297, 210);
    }
    int dark = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) dark += qGray(picture.pixel(x, y)) < 128;
    // Asks for more dark pixels than two full rows of the sheet hold, 1168 here, so a few stray
    // marks would not pass.
    EXPECT_GT(dark, sheet.width() * 2) << "border, frame and map are drawn";
    EXPECT_EQ(picture.pixel(1, 1), qRgb(255, 255, 255));

    const QString pdf = printScratchPath("page-print.pdf");
    QFile::remove(pdf);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The page is 297 x 210, while the printer is expected to be A4 portrait afterwards. The job
    // therefore has to set its own sheet and put the printer's layout back.
    ASSERT_TRUE(layout->PrintToPrinter(printer));
    expectPdfSheet(pdf, 297, 210);
    // The printer keeps its own paper after the job.
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);

    // File > Print while the page is shown prints the page.
    ResponderReset reset;
    const QString chosen = printScratchPath("page-print-command.pdf");
    QFile::remove(chosen);
    // The responder stands in for the user: it is handed the dialog and its return value is the
    // button pressed.
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* dialog = qobject_cast<QPrintDialog*>(&d);
        EXPECT_TRUE(dialog);
        // An ASSERT cannot be used in a lambda that returns a value, so the check is an EXPECT
        // followed by a return that cancels the dialog.
        if (!dialog) return kv::framework::IDCANCEL;
        // The file is set when the dialog is accepted, not while the responder runs. The pointer
        // and the path are captured by value because the connection outlasts the responder's own
        // locals.
        QObject::connect(dialog, &QDialog::accepted, [dialog, chosen] {
            dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
            dialog->printer()->setOutputFileName(chosen);
        });
        return kv::framework::IDOK;
    });
    ASSERT_TRUE(enabled(kv::ids::ID_FILE_PRINT));
    ASSERT_TRUE(run(kv::ids::ID_FILE_PRINT));
    expectPdfSheet(chosen, 297, 210);
}

// The steps build on each other: each case starts from the page the case before it left, and the
// later parts rely on the custom Letter page, 215.9 mm wide, from the last case.
TEST_F(LayoutProgram, PrintSetupTurnsThePageAndGivesItAPaperOfItsOwn)
{
    ResponderReset reset;
    paintPage();
    ASSERT_EQ(layout->pageRect().right, 210);
    struct Case {
        const char* what;
        bool custom;
        int paper;       // standard paper chosen, -1 none
        bool landscape;  // of the layout page, or of the printer without custom page
        double width, height;
    };
    // The printer cases turn the 210 x 297 sheet. For the custom ones the paper number is a row of
    // the standard papers: row 3 in landscape is 16.54 x 25.4 = 420.116 wide and 11.69 x 25.4 =
    // 296.926 high.
    const Case cases[] = {
        {"printer turned to landscape", false, -1, true, 297, 210},
        {"printer back to portrait", false, -1, false, 210, 297},
        // Standard papers are kept in inches: A3 is 16.54 x 11.69 in.
        {"custom A3 landscape", true, 3, true, 420.116, 296.926},
        {"custom Letter portrait", true, 7, false, 215.9, 279.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto* custom = d.findChild<QCheckBox*>(QStringLiteral("useCustomPage"));
            EXPECT_TRUE(custom);
            if (!custom) return kv::framework::IDCANCEL;
            custom->setChecked(c.custom);
            if (c.custom) {
                auto* paper = d.findChild<QComboBox*>(QStringLiteral("standardPaper"));
                paper->setCurrentIndex(c.paper);
                // Setting the index from code does not raise activated, which Qt sends only for a
                // user's choice, so the test sends it by hand.
                Q_EMIT paper->activated(c.paper);
                // click() acts like the mouse and raises the clicked signal, which setChecked
                // would not do.
                d.findChild<QRadioButton*>(QString::fromLatin1(c.landscape ? "landscape" : "portrait"))->click();
            } else {
                d.findChild<QRadioButton*>(QString::fromLatin1(c.landscape ? "printerLandscape" : "printerPortrait"))->click();
            }
            return kv::framework::IDOK;
        });
        ASSERT_TRUE(enabled(kv::ids::ID_FILE_PRINT_SETUP));
        ASSERT_TRUE(run(kv::ids::ID_FILE_PRINT_SETUP));
        // The page's left and bottom are 0, so its right and top are its width and height.
        EXPECT_NEAR(layout->pageRect().right, c.width, 0.01);
        EXPECT_NEAR(layout->pageRect().top, c.height, 0.01);
        EXPECT_EQ(kv::layout::layoutPageSetup().UseCustomPage, c.custom);
    }
    // Cancel changes nothing, not even the stored custom size it offered.
    UiSeam::setDialogResponder([](QDialog& d) {
        d.findChild<QRadioButton*>(QStringLiteral("landscape"))->click();
        return kv::framework::IDCANCEL;
    });
    // The page setup is one object shared by the program and reached by reference, so a copy is
    // taken here and put back after the Cancel check.
    const kv::layout::LayoutPageSetup kept = kv::layout::layoutPageSetup();
    // With no stored width, a size the dialog fills in for itself would show up as a change. After
    // Cancel the width must still be 0, and the page must still be the Letter sheet from the last
    // case.
    kv::layout::layoutPageSetup().customWidth = 0;
    ASSERT_TRUE(run(kv::ids::ID_FILE_PRINT_SETUP));
    EXPECT_NEAR(layout->pageRect().right, 215.9, 0.01);
    EXPECT_EQ(kv::layout::layoutPageSetup().customWidth, 0);
    kv::layout::layoutPageSetup() = kept;

    // A page of its own without a size, or larger than a page may be, is
    // refused: the dialog stays open.
    for (const char* typed : {"0", "abc", "-5", "600000000"}) {
        SCOPED_TRACE(typed);
        // Clears the messages of the round before, which would otherwise satisfy the search below.
        UiSeam::clearLog();
        UiSeam::setDialogResponder([&](QDialog& d) {
            d.findChild<QCheckBox*>(QStringLiteral("useCustomPage"))->setChecked(true);
            d.findChild<QLineEdit*>(QStringLiteral("width"))->setText(QString::fromLatin1(typed));
            return kv::framework::IDOK;
        });
        ASSERT_TRUE(run(kv::ids::ID_FILE_PRINT_SETUP));
        EXPECT_NEAR(layout->pageRect().right, 215.9, 0.01) << "the page keeps its size";
        bool said = false;
        for (const auto& m : UiSeam::messages()) said = said || m.text.contains(QStringLiteral("at least 1 mm"));
        EXPECT_TRUE(said);
    }

    // The map view's Print Setup edits the same page.
    program.frame->OnMapView();
    // With the custom page off, the sheet comes from the printer again: A4 turned to landscape is
    // 297 wide, and the turn is stored in the application's printer defaults.
    UiSeam::setDialogResponder([](QDialog& d) {
        d.findChild<QCheckBox*>(QStringLiteral("useCustomPage"))->setChecked(false);
        d.findChild<QRadioButton*>(QStringLiteral("printerLandscape"))->click();
        return kv::framework::IDOK;
    });
    ASSERT_TRUE(run(kv::ids::ID_FILE_PRINT_SETUP));
    EXPECT_NEAR(layout->pageRect().right, 297, 0.01);
    EXPECT_EQ(program.app->GetPrinterDefaults()->pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(LayoutProgram, PrintSetupShowsSizesInTheChosenUnits)
{
    ResponderReset reset;
    // Starts from default values, since the setup is shared and may hold what was set before.
    kv::layout::layoutPageSetup() = {};
    // Unit 2 shows millimetres; in the unit boxes, index 0 is inches and index 1 centimetres.
    kv::layout::layoutPageSetup().Unit = 2;
    UiSeam::setDialogResponder([](QDialog& d) {
        auto* paper = d.findChild<QComboBox*>(QStringLiteral("standardPaper"));
        auto* width = d.findChild<QLineEdit*>(QStringLiteral("width"));
        auto* height = d.findChild<QLineEdit*>(QStringLiteral("height"));
        auto* widthUnit = d.findChild<QComboBox*>(QStringLiteral("widthUnit"));
        auto* custom = d.findChild<QCheckBox*>(QStringLiteral("useCustomPage"));
        auto* margin = d.findChild<QCheckBox*>(QStringLiteral("showPrinterMargin"));
        // Letter in millimetres, then its width in inches and centimetres.
        custom->setChecked(true);
        paper->setCurrentIndex(7);
        Q_EMIT paper->activated(7);
        EXPECT_EQ(width->text(), QStringLiteral("215.9"));
        EXPECT_EQ(height->text(), QStringLiteral("279.4"));
        // Only the width box changes its unit; the height stays in millimetres. The same 215.9 mm
        // reads 8.5 in inches and 21.59 in centimetres.
        widthUnit->setCurrentIndex(0);
        Q_EMIT widthUnit->activated(0);
        EXPECT_EQ(width->text(), QStringLiteral("8.5"));
        widthUnit->setCurrentIndex(1);
        Q_EMIT widthUnit->activated(1);
        EXPECT_EQ(width->text(), QStringLiteral("21.59"));
        // Turning the page swaps the values, each in its own box's unit.
        d.findChild<QRadioButton*>(QStringLiteral("landscape"))->click();
        // The old height of 279.4 mm becomes the width, shown as 27.94 cm, and the old width of
        // 21.59 cm becomes the height, shown as 215.9 mm.
        EXPECT_EQ(width->text(), QStringLiteral("27.94"));
        EXPECT_EQ(height->text(), QStringLiteral("215.9"));
        // Typing makes the page a custom one; choosing "Custom" keeps the numbers.
        widthUnit->setCurrentIndex(0);
        Q_EMIT widthUnit->activated(0);
        // Changing the text moves the paper list to row 9, "Custom", because 8.27 no longer
        // matches the chosen paper.
        width->setText(QStringLiteral("8.27"));
        EXPECT_EQ(paper->currentIndex(), 9);
        Q_EMIT paper->activated(9);
        EXPECT_EQ(width->text(), QStringLiteral("8.27"));
        // A custom page shows no printer margin.
        custom->setChecked(false);
        // The margin box can be ticked only while the custom page is off; turning that on must
        // both clear and disable it.
        margin->setChecked(true);
        custom->setChecked(true);
        EXPECT_FALSE(margin->isChecked());
        EXPECT_FALSE(margin->isEnabled());
        return kv::framework::IDOK;
    });
    ASSERT_TRUE(run(kv::ids::ID_FILE_PRINT_SETUP));
    const auto& setup = kv::layout::layoutPageSetup();
    // Sizes are stored in millimetres whatever the box shows: 8.27 in is 210.058 mm. The stored
    // unit is the width box's last one, inches, although the height was still in millimetres.
    EXPECT_NEAR(setup.customWidth, 210.058, 1e-9);
    EXPECT_NEAR(setup.customHeight, 215.9, 1e-9);
    EXPECT_EQ(setup.Unit, 0);
    EXPECT_EQ(setup.Size, 9);
    EXPECT_EQ(setup.customOrientation, 1);
    EXPECT_FALSE(setup.ShowPrinterMargin);
}

TEST_F(LayoutProgram, PrintPreviewShowsTheSheet)
{
    ResponderReset reset;
    layout->ResetLayout();
    layout->setOwnPageSize(297, 210);
    paintPage();
    // Set only inside the responder, so the test also fails if no preview dialog appears.
    bool shown = false;
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto* preview = d.findChild<QPrintPreviewWidget*>();
        EXPECT_TRUE(preview);
        if (!preview) return kv::framework::IDCANCEL;
        // Builds the preview now, so that the page count and the orientation can be read before
        // the dialog is cancelled.
        preview->updatePreview();
        shown = preview->pageCount() == 1 && preview->orientation() == QPageLayout::Landscape;
        return kv::framework::IDCANCEL;
    });
    ASSERT_TRUE(enabled(kv::ids::ID_FILE_PRINT_PREVIEW));
    ASSERT_TRUE(run(kv::ids::ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(shown);
}

// Saves an A3 landscape page, starts a new document, then loads and prints the saved file. The
// open document's path and layer count are noted beforehand and compared at the end.
TEST_F(LayoutProgram, ADocumentFilePrintsWithoutBeingOpened)
{
    layout->ResetLayout();
    layout->setOwnPageSize(420, 297);
    paintPage();
    const QString path = printScratchPath("offscreen.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    // Another document is open meanwhile; it stays as it is.
    program.doc->OnNewDocument();
    const QString openPath = program.doc->GetPathName();
    const int openLayers = program.view->GetActiveMap().query<ILayerGroup>()->count();

    kv::layout::OffscreenDocument doc;
    QString error;
    ASSERT_TRUE(kv::layout::LoadDocumentOffscreen(*program.view, path, doc, &error)) << error.toStdString();
    ASSERT_FALSE(doc.frames.empty());
    EXPECT_EQ(doc.paperWidth, 420);
    EXPECT_EQ(doc.paperHeight, 297);
    EXPECT_EQ(doc.frames.front()->Map.query<ILayerGroup>()->count(), 1) << "the document's own map";
    // Its page's map frame shows the document's map, not the open one.
    bool bound = false;
    // Two interface pointers to one object may differ, but their IUnknown pointers are the same,
    // so identity is compared through IUnknown.
    for (int32_t i = 0; i < doc.graphicsLayer->count(); ++i)
        if (auto f = doc.graphicsLayer->element(i).query<IMapFrameElement>())
            bound = f->map().query<IUnknown>().get() == doc.frames.front()->Map.query<IUnknown>().get();
    EXPECT_TRUE(bound);
    // An id that matches no frame falls back to the first frame instead of returning null.
    EXPECT_EQ(kv::layout::FindMapFrameById(doc.frames, 12345), doc.frames.front().get()) << "an unknown id";

    const QString pdf = printScratchPath("offscreen.pdf");
    QFile::remove(pdf);
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Takes the path and not the document loaded above, so printing loads the file again by
    // itself.
    ASSERT_TRUE(kv::layout::PrintDocumentFile(*program.view, path, printer, &error)) << error.toStdString();
    expectPdfSheet(pdf, 420, 297);
    EXPECT_EQ(program.doc->GetPathName(), openPath);
    EXPECT_EQ(program.view->GetActiveMap().query<ILayerGroup>()->count(), openLayers);
}

// Builds three faulty files and names a fourth that does not exist. Printing and exporting must
// each refuse all four, give the reason and leave no output file.
TEST_F(LayoutProgram, ADocumentFileThatCannotBeReadWholeStopsThePrintAndIsNamed)
{
    paintPage();
    const QString good = printScratchPath("whole.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(good));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved document serves as the template that the damaged one is made from.
    const QByteArray xml = f.readAll();
    f.close();
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    };
    // A second map frame whose map is missing.
    QString frameless = QString::fromUtf8(xml);
    const QString frame = QStringLiteral("<MapFrame Index=\"1\" BkColor=\"16777215\" ROP2=\"13\"></MapFrame>");
    static const QRegularExpression emptyMaps(QStringLiteral("<Maps([^>]*)/>"));
    static const QRegularExpression maps(QStringLiteral("<Maps([^>]*)>"));
    // The self-closing form must be tried first: the other pattern also matches it, taking the
    // slash as part of the attributes, and would put the frame after an element that is already
    // closed. The \1 keeps the attributes in both cases.
    if (frameless.contains(emptyMaps))
        frameless.replace(emptyMaps, QStringLiteral("<Maps\\1>") + frame + QStringLiteral("</Maps>"));
    else
        frameless.replace(maps, QStringLiteral("<Maps\\1>") + frame);
    // Makes sure the frame went in; without it the file would be a sound document and the refusal
    // below would test nothing.
    ASSERT_TRUE(frameless.contains(frame));
    write(printScratchPath("frameless.kvd"), frameless.toUtf8());
    write(printScratchPath("not-xml.kvd"), "this is no document");
    // A document whose page was emptied of every element.
    layout->graphicsLayer()->removeAll();
    ASSERT_TRUE(program.doc->OnSaveDocument(printScratchPath("no-page.kvd")));
    struct Case {
        const char* file;
        const char* reason;
    };
    const Case cases[] = {
        {"frameless.kvd", "has no map"},
        {"not-xml.kvd", "XML"},
        {"missing.kvd", "does not exist"},
        {"no-page.kvd", "page layout is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString pdf = printScratchPath("refused.pdf");
        // Removed before each case, so that a file found afterwards could only have been written
        // by the refused print.
        QFile::remove(pdf);
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QString error;
        EXPECT_FALSE(kv::layout::PrintDocumentFile(*program.view, printScratchPath(c.file), printer, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.file))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(pdf)) << "nothing printed";
        // Exporting the page refuses the same files, and writes nothing.
        const QString png = printScratchPath("refused.png");
        QFile::remove(png);
        // The print's message holds the same reason, so it is cleared to make sure that the export
        // sets its own.
        error.clear();
        EXPECT_FALSE(kv::layout::ExportDocumentFile(*program.view, printScratchPath(c.file), true, png, 96, false, 0, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(png)) << "nothing exported";
    }
}

TEST_F(LayoutProgram, TheCommandLinePrintsADocumentsPageWithoutShowingIt)
{
    layout->ResetLayout();
    layout->setOwnPageSize(297, 210);
    paintPage();
    const QString path = printScratchPath("command-line.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    // The fixture's application is shut down and destroyed before the test builds another one in
    // the same process.
    program.app->ExitInstance();
    program.app.reset();

    const QString pdf = printScratchPath("command-line.pdf");
    QFile::remove(pdf);
    {
        CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("/pp"), path, pdf});
        // A false result from InitInstance means that the message loop is not to be entered, so
        // the program goes straight on to ExitInstance.
        EXPECT_FALSE(app.InitInstance()) << "the program ends after printing";
        EXPECT_FALSE(app.mainWindowShown);
        EXPECT_TRUE(app.document()->GetPathName().isEmpty()) << "the document was not opened";
        app.ExitInstance();
    }
    expectPdfSheet(pdf, 297, 210);
    {
        // The command line is told on the standard error: no box waits for no one.
        UiSeam::clearLog();
        CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("/pp"), printScratchPath("gone.kvd"), pdf});
        // The capture has to start before InitInstance, which writes the message, and ends when
        // the text is fetched.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.InitInstance());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("gone.kvd"), std::string::npos);
        EXPECT_TRUE(UiSeam::messages().empty());
        // The failure also reaches the caller as exit code 1.
        EXPECT_EQ(app.ExitInstance(), 1);
    }
}

TEST_F(LayoutProgram, ADocumentFileExportsItsPageOrMapWithoutBeingOpened)
{
    layout->ResetLayout();
    layout->setOwnPageSize(420, 297);
    paintPage();
    const QString path = printScratchPath("export-me.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    program.doc->OnNewDocument();

    // The page of an A3 landscape sheet at 100 dpi.
    const QString page = printScratchPath("export-page.png");
    QString error;
    ASSERT_TRUE(kv::layout::ExportDocumentFile(*program.view, path, true, page, 100, false, 0, &error))
        << error.toStdString();
    // Pixels are rounded to the nearest: 420 / 25.4 x 100 = 1653.5 gives 1654, and 297 / 25.4 x
    // 100 = 1169.3 gives 1169.
    EXPECT_EQ(QImage(page).size(), QSize(1654, 1169));
    // A map id no frame has exports the main map, at the map window's size.
    const QString map = printScratchPath("export-map.png");
    ASSERT_TRUE(kv::layout::ExportDocumentFile(*program.view, path, false, map, 96, false, 987654, &error))
        << error.toStdString();
    // A map export takes its size from the device frame of the open view, not from the page.
    const QRect window = program.view->controlDisplay()->transformation()->deviceFrame();
    EXPECT_EQ(QImage(map).size(), window.size());

    // From the command line, and a document that cannot be read whole writes nothing.
    program.app->ExitInstance();
    program.app.reset();
    const QString commandLine = printScratchPath("export-command-line.png");
    {
        CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("/xp"), path, commandLine, QStringLiteral("50")});
        EXPECT_FALSE(app.InitInstance());
        EXPECT_FALSE(app.mainWindowShown);
        app.ExitInstance();
    }
    // The last argument is the resolution. At 50 dpi, 826.8 x 584.6 rounds to 827 x 585.
    EXPECT_EQ(QImage(commandLine).size(), QSize(827, 585));
    {
        UiSeam::clearLog();
        const QString refused = printScratchPath("export-refused.png");
        CKestrava3App app({QStringLiteral("Kestrava"), QStringLiteral("/xm"), printScratchPath("gone.kvd"), refused});
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.InitInstance());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("gone.kvd"), std::string::npos);
        EXPECT_TRUE(UiSeam::messages().empty());
        EXPECT_FALSE(QFile::exists(refused));
        EXPECT_EQ(app.ExitInstance(), 1);
    }
}

TEST(PrintLayoutPage, APagePrintedInManyBandsLinesUpAsIfPrintedWhole)
{
    // An A4 sheet on a sheet of A0's pixels at 600 dpi prints in seven bands;
    // painted a twentieth of that size, each band's rows must show the same
    // sheet: a red box 20 mm in from every edge.
    auto layer = kv::com::make<kv::engine::GraphicsLayer>();
    auto box = kv::com::make<kv::engine::RectangleElement>();
    // On the 210 x 297 page this leaves 20 mm on every side: 210 - 20 = 190 and 277 = 297 - 20.
    box->setBox({20, 20, 190, 277});
    auto fill = kv::com::make<kv::engine::SimpleFillSymbol>();
    fill->setColor(0x0000FF);  // red, as the colour is stored
    fill->setOutline(nullptr);
    box->setSymbol(fill.get());
    layer->add(box.get());
    const QSize physical(19866, 28086);
    // With a single band the test would prove nothing, so it stops here unless the sheet is really
    // cut.
    ASSERT_GT(kv::layout::PlanPrintBands(physical.width(), physical.height(), 600, 0, 297).bands.size(), 1u);
    QImage image(physical / 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The page is laid out in full-size pixels and the painter shrinks them by 20, which keeps
        // the seven bands but needs a picture of only 993 x 1404.
        painter.scale(0.05, 0.05);
        kv::layout::PrintLayoutPage(painter, physical, 600, layer.get(), 210, 297);
    }
    // Where the sheet lies on the paper (the paper is wider in shape).
    const double pxPerMm = std::min(image.width() / 210.0, image.height() / 297.0);
    // The height sets the scale: 1404 / 297 = 4.727 pixels per mm. The sheet is centred with about
    // 0.14 pixels to its left, and 20 mm more put the box's edge near 94.7.
    const double left = (image.width() - 210 * pxPerMm) / 2 + 20 * pxPerMm;
    // Returns -1 for a row without red, which is far enough from the expected edge to fail the
    // check.
    auto firstRed = [&](int y) {
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 100) return x;
        return -1;
    };
    // A band is about 200 rows high in the small picture, so steps of 37 test every band at least
    // twice. Leaving out a tenth at the top and bottom keeps the rows inside the box, which spans
    // about 95 to 1309.
    for (int y = int(image.height() * 0.1); y < int(image.height() * 0.9); y += 37) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(firstRed(y), left, 1.5) << "the box's left edge in every band";
    }
}

TEST_F(LayoutProgram, APageInDraftModePrintsItsMapsNotGreyBoxes)
{
    paintPage();
    // Taken before draft mode is switched on, as the picture to compare with.
    const QImage normal = layout->RenderPageImage(60);
    ASSERT_TRUE(run(kv::ids::ID_LAYOUT_TOGGLE_DRAFT_MODE));
    ASSERT_TRUE(layout->draftMode());
    // Drawn for paper, the page in draft mode is the page as it is.
    const QImage printed = layout->RenderPageImage(60);
    // Two null images compare equal, so an empty result has to be ruled out first.
    ASSERT_FALSE(printed.isNull());
    EXPECT_EQ(printed, normal) << "the frames show their maps, not draft boxes";
}

TEST_F(LayoutProgram, PrintDirectToThePdfPrinterAsksForTheFile)
{
    ResponderReset reset;
    paintPage();
    QPrinter* used = program.app->GetPrinterDefaults();
    ASSERT_TRUE(used);
    used->setOutputFormat(QPrinter::PdfFormat);
    // A PDF printer without a file name has nowhere to write, which is what makes the command ask
    // for a file.
    used->setOutputFileName(QString());
    const QString pdf = printScratchPath("direct.pdf");
    QFile::remove(pdf);
    int asked = 0;
    UiSeam::setFileResponder([&](const kv::framework::FileDialogRequest& r) {
        ++asked;
        // The request must be for saving a file, not for opening one.
        EXPECT_FALSE(r.open);
        return kv::framework::FileDialogResult{true, {pdf}, 1};
    });
    ASSERT_TRUE(run(kv::ids::ID_FILE_PRINT_DIRECT));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(QFile::exists(pdf)) << "the page printed into the chosen file";
    // The chosen name holds for this print only; the application's printer must not keep it.
    EXPECT_TRUE(used->outputFileName().isEmpty()) << "the next print asks again";
    // ResponderReset clears the dialog responder only, so the file responder, which refers to this
    // test's locals, is cleared here.
    UiSeam::setFileResponder(nullptr);
}
