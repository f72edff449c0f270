// The page saved with the document and reopened as it was left; a page that
// cannot be read leaves the rest of the document open and is said.
#include <QFile>

#include "engine/elements/IGraphicsLayer.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "layout/PageLimits.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::test::LayoutProgram;
using kv::test::savedPath;

TEST_F(LayoutProgram, ThePageReopensAsItWasLeft)
{
    layout->ResetLayout();
    layout->setPageSize(297, 210);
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

TEST_F(LayoutProgram, APageThatCannotBeReadStartsAfreshAndIsSaid)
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

    kv::framework::UiSeam::clearLog();
    ASSERT_TRUE(program.doc->OnOpenDocument(path)) << "the document still opens";
    EXPECT_EQ(program.view->GetActiveMap().query<ILayerGroup>()->count(), 1) << "its map is there";
    bool said = false;
    for (const auto& m : kv::framework::UiSeam::messages())
        if (m.text.contains(QStringLiteral("page layout")) && m.text.contains(QStringLiteral("broken-page.kvd")))
            said = true;
    EXPECT_TRUE(said);
    EXPECT_FALSE(layout->pageSetUp());
    paintPage();
    EXPECT_EQ(layout->graphicsLayer()->count(), 6) << "the default page";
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
