// The page saved with the document and reopened as it was left; a page that
// cannot be read leaves the rest of the document open and is said.
#include <QFile>
#include <QTransform>
#include <limits>

#include "engine/elements/GroupElement.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/elements/PointElements.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "layout/PageLimits.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::test::LayoutProgram;
using kv::test::savedPath;

TEST_F(LayoutProgram, ThePageReopensAsItWasLeft)
{
    layout->ResetLayout();
    layout->setOwnPageSize(297, 210);
    paintPage();
    ASSERT_TRUE(run(kv::ids::ID_LAYOUT_TOGGLE_DRAFT_MODE));
    layout->SetPaperScale(150);
    auto frame = layout->graphicsLayer()->element(1);
    frame->applyTransform(QTransform::fromTranslate(5, -7));
    const WKSEnvelope box = frame->bounds();
    const WKSEnvelope extent = frame.query<IMapFrameElement>()->mapExtent();
    const int count = layout->graphicsLayer()->count();
    const QString path = savedPath("page.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));

    ASSERT_TRUE(program.doc->OnOpenDocument(path));
    // A stored page is set up at once: no default page is built over it.
    ASSERT_TRUE(layout->pageSetUp());
    EXPECT_EQ(layout->pageRect().right, 297);
    EXPECT_EQ(layout->pageRect().top, 210);
    EXPECT_TRUE(layout->draftMode());
    paintPage();
    auto layer = layout->graphicsLayer();
    ASSERT_EQ(layer->count(), count);
    auto back = layer->element(1);
    ASSERT_TRUE(back.query<IMapFrameElement>());
    EXPECT_DOUBLE_EQ(back->bounds().minx, box.minx);
    EXPECT_DOUBLE_EQ(back->bounds().maxy, box.maxy);
    EXPECT_DOUBLE_EQ(back.query<IMapFrameElement>()->mapExtent().maxx, extent.maxx);
    EXPECT_TRUE(back.query<IMapFrameElement>()->draftMode());
    // The frame shows the document's map again.
    EXPECT_EQ(back.query<IMapFrameElement>()->map().query<IUnknown>().get(),
              program.view->GetActiveMap().query<IUnknown>().get());
    EXPECT_TRUE(layer->element(2).query<ITextElement>());
}

TEST_F(LayoutProgram, APageWithAnElementThatCannotBeReadKeepsTheRestAndSaysWhich)
{
    paintPage();
    const QString path = savedPath("broken-page.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray xml = f.readAll();
    f.close();
    const int at = xml.indexOf("<Box>");
    ASSERT_GT(at, 0);
    xml.insert(at + 5, "x ");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
    f.close();

    const int32_t before = layout->graphicsLayer()->count();

    kv::framework::UiSeam::clearLog();
    ASSERT_TRUE(program.doc->OnOpenDocument(path)) << "the document still opens";
    EXPECT_EQ(program.view->GetActiveMap().query<ILayerGroup>()->count(), 1) << "its map is there";
    // Only the damaged element is left out, named; the page keeps the rest
    // (a map without a frame gets a new one).
    QString told;
    for (const auto& m : kv::framework::UiSeam::messages()) told += m.text;
    EXPECT_TRUE(told.contains(QStringLiteral("The page layout of \"broken-page.kvd\": Element ")) &&
                told.contains(QStringLiteral("was left out")))
        << told.toStdString();
    EXPECT_TRUE(layout->pageSetUp());
    paintPage();
    EXPECT_EQ(layout->graphicsLayer()->count(), before) << told.toStdString();
}

TEST_F(LayoutProgram, APageLargerThanAPageMayBeIsRefusedWhenReadAndSaid)
{
    paintPage();
    const QString path = savedPath("large-page.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    using kv::test::copyWithChange;
    static const QRegularExpression width(QStringLiteral("<Paper>(?:(?!</Paper>).)*<Width>([^<]*)</Width>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression box(QStringLiteral("<Box>([^<]*)</Box>"));
    struct Case {
        const char* file;
        QString copy;
    } cases[] = {
        {"wide-sheet.kvd", copyWithChange(path, "wide-sheet.kvd", width, QStringLiteral("600000000"))},
        {"far-frame.kvd", copyWithChange(path, "far-frame.kvd", box, QStringLiteral("10 10 600000000 200"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_FALSE(c.copy.isEmpty());
        kv::framework::UiSeam::clearLog();
        ASSERT_TRUE(program.doc->OnOpenDocument(c.copy)) << "the document still opens";
        bool said = false;
        for (const auto& m : kv::framework::UiSeam::messages())
            said = said || (m.text.contains(QLatin1String(c.file)) && m.text.contains(QStringLiteral("larger than a page may be")));
        EXPECT_TRUE(said);
        // The page starts afresh instead of taking the stored one.
        EXPECT_FALSE(layout->pageSetUp());
        paintPage();
        EXPECT_LE(layout->pageRect().right, kv::layout::kMaxPageSideMm);
        auto layer = layout->graphicsLayer();
        for (int32_t i = 0; i < layer->count(); ++i) EXPECT_LE(layer->element(i)->bounds().maxx, kv::layout::kMaxElementReachMm);
    }
}

// What a page's element may be, as the reader and every edit of the page
// hold it: a box within the page limits, in numbers, for a group's members too.
TEST(PageLimits, AnElementMayStandOnAPageOnlyWithABoxInNumbersWithinTheLimits)
{
    using kv::com::ComPtr;
    // Placed at its point by a move: a text cannot be set at no number, but a
    // move of no number (or an endless one) takes it there.
    auto text = [](double x, double y) {
        auto t = kv::com::make<kv::engine::TextElement>();
        t->setText("A");
        t->setAnchor(0, 0);
        t->applyTransform(QTransform::fromTranslate(x, y));
        return ComPtr<IMapElement>(t.query<IMapElement>());
    };
    auto group = [](std::initializer_list<ComPtr<IMapElement>> members) {
        auto g = kv::com::make<kv::engine::GroupElement>();
        for (const auto& m : members) g->addMember(m.get());
        return ComPtr<IMapElement>(g.query<IMapElement>());
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        ComPtr<IMapElement> element;
        bool may;
    } cases[] = {
        {"a text on the sheet", text(100, 100), true},
        {"a text at the farthest reach", text(kv::layout::kMaxElementReachMm - 50, 0), true},
        {"a text farther off", text(kv::layout::kMaxElementReachMm + 50, 0), false},
        {"a text at no number", text(nan, nan), false},
        {"a text at no number across", text(nan, 100), false},
        {"a text at infinity", text(inf, 100), false},
        {"an empty group", group({}), true},
        {"a group of texts on the sheet", group({text(10, 10), text(100, 200)}), true},
        {"a group holding a text at no number", group({text(10, 10), text(nan, nan)}), false},
        {"a group wider than a page", group({text(-6e4, 0), text(6e4, 0)}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string why = kv::layout::ElementBeyondLimits(c.element.get());
        EXPECT_EQ(why.empty(), c.may) << why;
        if (c.may) EXPECT_NO_THROW(kv::layout::CheckStoredElement(c.element.get()));
        else EXPECT_THROW(kv::layout::CheckStoredElement(c.element.get()), kv::com::ComError);
    }
}

// A sheet the page takes from a printer's paper, or is given, is no larger
// than a page may be: the document saved with it opens again.
TEST_F(LayoutProgram, APageTakesNoSheetLargerThanAPageMayBeAndOpensAgain)
{
    const struct {
        const char* what;
        double width, height;  // given to the page; -1: the printer's paper
    } cases[] = {
        {"the printer's paper of 300 by 400 m", -1, -1},
        {"a sheet of 300 by 400 m given", 300000, 400000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto printer = std::make_unique<QPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        ASSERT_TRUE(printer->setPageSize(QPageSize(QSizeF(300000, 400000), QPageSize::Millimeter, QString(),
                                                   QPageSize::ExactMatch)));
        printer->setPageOrientation(QPageLayout::Portrait);
        SetAppPrinterDefaults(std::move(printer));
        layout->ResetLayout();
        layout->setOwnPageSize(c.width, c.height);
        paintPage();
        double width = 0, height = 0;
        layout->GetPaperSize(width, height);
        EXPECT_EQ(width, kv::layout::kMaxPageSideMm);
        EXPECT_EQ(height, kv::layout::kMaxPageSideMm);

        const QString path = savedPath("large-paper.kvd");
        ASSERT_TRUE(program.doc->OnSaveDocument(path));
        kv::framework::UiSeam::clearLog();
        ASSERT_TRUE(program.doc->OnOpenDocument(path));
        for (const auto& m : kv::framework::UiSeam::messages()) ADD_FAILURE() << m.text.toStdString();
        EXPECT_TRUE(layout->pageSetUp()) << "the stored page, not a default one";
        layout->GetPaperSize(width, height);
        EXPECT_EQ(width, kv::layout::kMaxPageSideMm);
    }
}
