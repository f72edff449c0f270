// The page in the view: its paper, Full Extent, the zoom clamp and the zoom
// history, through the program's page-layout view and its commands.
#include <QPageSize>
#include <QPrinter>

#include "layout/PageZoomHistory.h"
#include "resources/ids/Ids.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::layout::PageZoomHistory;
using kv::test::LayoutProgram;
using namespace kv::ids;

namespace {

void expectRect(const CKvVovRect& r, double l, double t, double rt, double b)
{
    EXPECT_NEAR(r.left, l, 1e-9);
    EXPECT_NEAR(r.top, t, 1e-9);
    EXPECT_NEAR(r.right, rt, 1e-9);
    EXPECT_NEAR(r.bottom, b, 1e-9);
}

}  // namespace

TEST_F(LayoutProgram, WithoutPrinterTheSheetIsPortraitA4AndFullExtentWidensItByAThirtieth)
{
    layout->setLandscape(true);
    paintPage();
    ASSERT_TRUE(layout->pageSetUp());
    double w = 0, h = 0;
    EXPECT_EQ(layout->GetPaperSize(w, h), 0);
    EXPECT_EQ(w, 210);
    EXPECT_EQ(h, 297);
    expectRect(layout->pageRect(), 0, 297, 210, 0);
    ASSERT_TRUE(run(ID_LAYOUT_FIXED_ZOOM_IN));
    ASSERT_TRUE(run(ID_LAYOUT_FULL_EXTENT));
    expectRect(layout->requestedArea(), -7, 306.9, 217, -9.9);
    // The sheet is drawn whole inside the view.
    const QRect sheet = layout->GetPageDeviceRect().normalized();
    EXPECT_TRUE(layout->rect().contains(sheet)) << sheet.x() << "," << sheet.y() << " " << sheet.width() << "x"
                                                << sheet.height();
}

TEST_F(LayoutProgram, ThePrinterPaperSetsTheSheetAndLandscapeTurnsIt)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setPageSize(QPageSize(QPageSize::A3));
    SetAppPrinterDefaults(std::move(printer));
    layout->ResetLayout();
    layout->setLandscape(true);
    double w = 0, h = 0;
    EXPECT_EQ(layout->GetPaperSize(w, h), 8);
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 297);
    // Found once, the size is kept until the page is reset.
    SetAppPrinterDefaults(nullptr);
    EXPECT_EQ(layout->GetPaperSize(w, h), 0);
    EXPECT_EQ(w, 420);
    paintPage();
    expectRect(layout->pageRect(), 0, 297, 420, 0);
}

TEST_F(LayoutProgram, ZoomStaysBetweenTenAndAThousandPercent)
{
    paintPage();
    struct Case {
        const char* what;
        CKvVovRect area;
        int percent;
    };
    const Case cases[] = {
        {"a whole field of sheets", {-20000, 20000, 20000, -20000, 0}, 10},
        {"a millimetre", {100, 100.2, 100.2, 100, 0}, 1000},
    };
    for (const Case& c : cases) {
        layout->SetVisibleArea(true, false, c.area);
        EXPECT_EQ(layout->zoomPercent(), c.percent) << c.what;
    }
    // An all-zero rectangle changes nothing.
    const CKvVovRect before = layout->visibleArea();
    layout->SetVisibleArea(true, false, {});
    expectRect(layout->visibleArea(), before.left, before.top, before.right, before.bottom);
    layout->SetPaperScale(150);
    EXPECT_EQ(layout->zoomPercent(), 150);
    layout->SetPaperScale(5);
    EXPECT_EQ(layout->zoomPercent(), 10);
    // 100 % shows a page millimetre as a screen millimetre.
    layout->SetPaperScale(100);
    EXPECT_NEAR(layout->GetPaperScale(), 1.0, 1e-9);
}

TEST_F(LayoutProgram, PreviousAndNextStepTheHistoryOfTheCommands)
{
    paintPage();
    // Setting the page up records the first entry: nothing to step to yet.
    EXPECT_EQ(layout->zoomHistory().size(), 1);
    EXPECT_FALSE(enabled(ID_LAYOUT_PREVIOUS_EXTENT));
    EXPECT_FALSE(enabled(ID_LAYOUT_NEXT_EXTENT));
    const CKvVovRect first = layout->visibleArea();
    ASSERT_TRUE(run(ID_LAYOUT_FIXED_ZOOM_IN));
    const CKvVovRect zoomed = layout->visibleArea();
    EXPECT_GT(layout->zoomPercent(), 0);
    EXPECT_LT(kv::layout::RectWidth(zoomed), kv::layout::RectWidth(first));
    EXPECT_TRUE(enabled(ID_LAYOUT_PREVIOUS_EXTENT));
    ASSERT_TRUE(run(ID_LAYOUT_PREVIOUS_EXTENT));
    EXPECT_NEAR(kv::layout::RectWidth(layout->visibleArea()), kv::layout::RectWidth(first), 1e-6);
    EXPECT_FALSE(enabled(ID_LAYOUT_PREVIOUS_EXTENT));
    EXPECT_TRUE(enabled(ID_LAYOUT_NEXT_EXTENT));
    ASSERT_TRUE(run(ID_LAYOUT_NEXT_EXTENT));
    EXPECT_NEAR(kv::layout::RectWidth(layout->visibleArea()), kv::layout::RectWidth(zoomed), 1e-6);
    EXPECT_FALSE(enabled(ID_LAYOUT_NEXT_EXTENT));
    // A new view after stepping back drops the entries that followed.
    ASSERT_TRUE(run(ID_LAYOUT_PREVIOUS_EXTENT));
    ASSERT_TRUE(run(ID_LAYOUT_FIXED_ZOOM_OUT));
    EXPECT_EQ(layout->zoomHistory().size(), 2);
    EXPECT_EQ(layout->zoomHistory().position(), 1);
}

TEST(PageZoomHistory, RecordsOncePerPlaceDropsTheTailAndKeepsAThousand)
{
    PageZoomHistory h;
    EXPECT_EQ(h.back(), nullptr);
    EXPECT_TRUE(h.record({0, 10, 10, 0, 0.001}));
    // Same centre and scale: one entry, even for another size.
    EXPECT_FALSE(h.record({-5, 15, 15, -5, 0.001}));
    EXPECT_TRUE(h.record({0, 10, 10, 0, 0.002}));
    EXPECT_TRUE(h.record({10, 10, 20, 0, 0.002}));
    ASSERT_NE(h.back(), nullptr);
    ASSERT_NE(h.back(), nullptr);
    EXPECT_EQ(h.position(), 0);
    EXPECT_TRUE(h.record({50, 60, 60, 50, 0.003}));
    EXPECT_EQ(h.size(), 2);
    EXPECT_EQ(h.at(1).left, 50);

    PageZoomHistory full;
    for (int i = 0; i < PageZoomHistory::kMaxEntries + 1; ++i) full.record({double(i), 1, double(i) + 1, 0, 0.001});
    EXPECT_EQ(full.size(), PageZoomHistory::kMaxEntries);
    EXPECT_EQ(full.at(0).left, 1) << "the 1001st entry pushes the first out";
    EXPECT_EQ(full.position(), PageZoomHistory::kMaxEntries - 1);
}

namespace {

// The extent of the dark pixels of a picture inside a rectangle.
QRect inkIn(const QImage& image, const QRect& area)
{
    QRect ink;
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    return ink;
}

}  // namespace

TEST_F(LayoutProgram, TheTitleZoomsWithThePageOnTheScreenAndUnderTheMouse)
{
    paintPage();
    auto title = pageElementOf<ITextElement>();
    ASSERT_TRUE(title);
    // The title alone on the sheet, so that its ink is all the ink there.
    auto layer = layout->graphicsLayer();
    for (int32_t i = layer->count(); i-- > 0;)
        if (!kv::com::sameObject(layer->element(i), title)) layer->remove(layer->element(i).get());
    auto selection = layer.query<IElementSelection>();
    const WKSPoint anchor = title.query<ITextElement>()->anchor();

    struct Seen {
        QRect ink;
        QPoint centre;
    };
    // The page at a zoom with the title in the middle of the view.
    auto showAt = [&](int percent) {
        layout->SetPaperScale(percent);
        CKvVovRect area = layout->visibleArea();
        const double w = area.right - area.left, h = area.top - area.bottom;
        area.left = anchor.x - w / 2;
        area.right = anchor.x + w / 2;
        area.top = anchor.y + h / 2;
        area.bottom = anchor.y - h / 2;
        layout->SetVisibleArea(false, false, area);
        EXPECT_EQ(layout->zoomPercent(), percent);
        const QImage screen = paintPage();
        const QPoint centre = layout->pageTransformation()->mapToDevice(anchor.x, anchor.y).toPoint();
        // Inside the sheet's edge, which is drawn black.
        const QRect paper = layout->GetPageDeviceRect().normalized().adjusted(6, 6, -6, -6);
        return Seen{inkIn(screen, QRect(centre - QPoint(390, 150), QSize(780, 300)) & paper), centre};
    };
    const Seen full = showAt(100);
    ASSERT_GT(full.ink.width(), 40) << "the title is drawn";
    // Clicks left and right of the title's middle, as far as fractions of
    // its width at 100 %.
    auto picks = [&](const Seen& seen, double fraction) {
        selection->clearSelection();
        layout->SelectElementsAt(seen.centre + QPoint(int(fraction * full.ink.width()), 0), false);
        return selection->isSelected(title.get());
    };
    EXPECT_TRUE(picks(full, 0));
    EXPECT_FALSE(picks(full, 0.8));

    const Seen quarter = showAt(25);
    EXPECT_NEAR(double(quarter.ink.width()) / full.ink.width(), 0.25, 0.05);
    EXPECT_NEAR(double(quarter.ink.height()) / full.ink.height(), 0.25, 0.07);
    EXPECT_TRUE(picks(quarter, 0));
    EXPECT_FALSE(picks(quarter, 0.4)) << "beside the small title";

    const Seen twice = showAt(200);
    EXPECT_NEAR(double(twice.ink.width()) / full.ink.width(), 2, 0.1);
    EXPECT_NEAR(double(twice.ink.height()) / full.ink.height(), 2, 0.15);
    EXPECT_TRUE(picks(twice, 0.8)) << "on the large title";
}
