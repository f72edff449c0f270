// Scrolling the page with the keys: Page Up and Down, Home and End (with Ctrl
// to the sheet's ends) and the arrows, which leave selected graphics alone;
// Ctrl+Tab moves on to the next map.
#include <QScrollBar>
#include <QTest>

#include "app/CMainFrame.h"
#include "layout/PageScroll.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::layout::ScrollCode;
using kv::layout::ScrollPosition;
using kv::layout::ScrollRange;
using kv::layout::ScrollRangeOf;
using kv::test::LayoutProgram;
using namespace kv::ids;

TEST(PageScroll, RangesAndRequestsStayOnTheSheet)
{
    // A sheet from -500 to 1500 pixels in a window of 600.
    const ScrollRange r = ScrollRangeOf(-500, 1500, 600);
    EXPECT_EQ(r.page, 600);
    EXPECT_EQ(r.maximum, 2000);
    EXPECT_EQ(r.position, 500);
    // A sheet smaller than the window has nothing to scroll to.
    const ScrollRange small = ScrollRangeOf(50, 450, 600);
    EXPECT_EQ(small.page, 401);
    EXPECT_EQ(small.position, -50);

    struct Case {
        ScrollRange range;
        ScrollCode code;
        int track;
        int position;
    };
    const Case cases[] = {
        {{500, 101, 2000}, ScrollCode::LineUp, 0, 450},  // a line is half a page
        {{500, 101, 2000}, ScrollCode::LineDown, 0, 550},
        {{500, 600, 2000}, ScrollCode::PageUp, 0, 0},     // not before the start
        {{500, 600, 2000}, ScrollCode::PageDown, 0, 1100},
        {{1200, 600, 2000}, ScrollCode::PageDown, 0, 1401},  // not past the end
        {{500, 600, 2000}, ScrollCode::Top, 0, 0},
        {{500, 600, 2000}, ScrollCode::Bottom, 0, 1401},
        {{500, 600, 2000}, ScrollCode::ThumbTrack, 700, 700},
        {{-50, 401, 400}, ScrollCode::LineDown, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollPosition(c.range, c.code, c.track), c.position)
            << "from " << c.range.position << " page " << c.range.page << " code " << int(c.code);
}

TEST_F(LayoutProgram, ScrollKeysMoveTheSheetByPagesAndLinesAndToItsEnds)
{
    paintPage();
    layout->SetPaperScale(300);
    ASSERT_EQ(layout->zoomPercent(), 300);
    layout->setFocus();
    const int height = layout->pageTransformation()->deviceFrame().height();
    const int width = layout->pageTransformation()->deviceFrame().width();
    auto sheet = [&] { return layout->GetPageDeviceRect().normalized(); };
    ASSERT_GT(sheet().height(), 3 * height) << "the sheet is taller than the window";

    // Ctrl+Page Up: the sheet's top edge at the window's top.
    QTest::keyClick(layout, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_NEAR(sheet().top(), 0, 1);
    const int entries = layout->zoomHistory().size();
    QTest::keyClick(layout, Qt::Key_PageDown);
    EXPECT_NEAR(sheet().top(), -height, 1) << "a page is the window's height";
    EXPECT_EQ(layout->zoomHistory().size(), entries + 1) << "a scroll is a place in the history";
    QTest::keyClick(layout, Qt::Key_Down);
    EXPECT_NEAR(sheet().top(), -height - height / 2, 1) << "a line is half the window";
    QTest::keyClick(layout, Qt::Key_Up);
    EXPECT_NEAR(sheet().top(), -height, 1);
    // Ctrl+End: the sheet's right edge at the window's right edge.
    QTest::keyClick(layout, Qt::Key_End, Qt::ControlModifier);
    EXPECT_NEAR(sheet().right(), width - 1, 1);
    QTest::keyClick(layout, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_NEAR(sheet().left(), 0, 1);
    QTest::keyClick(layout, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_NEAR(sheet().bottom(), height - 1, 1) << "Ctrl+Page Down: the sheet's bottom edge at the window's bottom";

    // With graphics selected the arrows do not scroll.
    auto layer = layout->graphicsLayer();
    layer.query<IElementSelection>()->select(layer->element(0).get());
    const QRect before = sheet();
    QTest::keyClick(layout, Qt::Key_Up);
    EXPECT_EQ(sheet(), before);
    QTest::keyClick(layout, Qt::Key_PageUp);
    EXPECT_NEAR(sheet().top(), before.top() + height, 1) << "Page Up still scrolls";
}

TEST_F(LayoutProgram, CtrlTabWithOneMapGoesBackToTheMap)
{
    paintPage();
    ASSERT_TRUE(program.frame->layoutShown());
    QTest::keyClick(layout, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(program.frame->layoutShown());
}

TEST_F(LayoutProgram, TheScrollBarsShowWhereTheSheetIsAndScrollIt)
{
    paintPage();
    layout->SetPaperScale(300);
    layout->repaint();
    QScrollBar* v = layout->verticalBar();
    QScrollBar* h = layout->horizontalBar();
    ASSERT_TRUE(v && h);
    EXPECT_TRUE(v->isVisible() && h->isVisible());
    // After the painting the bars hold the ranges of the sheet in the window.
    for (auto [bar, range] : {std::pair{v, layout->verticalScroll()}, std::pair{h, layout->horizontalScroll()}}) {
        EXPECT_TRUE(bar->isEnabled()) << "at 300 % the sheet is larger than the window";
        EXPECT_EQ(bar->maximum(), range.maximum - range.page + 1);
        EXPECT_EQ(bar->pageStep(), range.page);
        EXPECT_EQ(bar->value(), range.position);
    }
    // A page down on the vertical bar moves the sheet up by the window's height.
    const int height = layout->pageTransformation()->deviceFrame().height();
    const int top = layout->GetPageDeviceRect().normalized().top();
    v->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_NEAR(layout->GetPageDeviceRect().normalized().top(), top - height, 1);
    layout->repaint();
    EXPECT_EQ(v->value(), layout->verticalScroll().position);
    // The thumb dragged to the top shows the sheet's top edge at the window's top.
    v->setSliderDown(true);
    v->setSliderPosition(0);
    v->setSliderDown(false);
    EXPECT_NEAR(layout->GetPageDeviceRect().normalized().top(), 0, 1);

    // The whole sheet in the window: nothing to scroll.
    run(ID_LAYOUT_FULL_EXTENT);
    layout->repaint();
    EXPECT_FALSE(v->isEnabled());
    EXPECT_FALSE(h->isEnabled());
}
