// The status bar while the mouse moves over the page layout: the view point
// and the paper position under it, in the page unit of the page set-up.
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>

#include "layout/LayoutPageSetup.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::test::LayoutProgram;

namespace {

struct PageUnitGuard {
    int kept = kv::layout::layoutPageSetup().Unit;
    ~PageUnitGuard() { kv::layout::layoutPageSetup().Unit = kept; }
};

}  // namespace

TEST_F(LayoutProgram, TheStatusBarShowsThePaperPositionUnderTheMouse)
{
    PageUnitGuard guard;
    paintPage();
    ASSERT_TRUE(layout->pageSetUp());
    const QRect sheet = layout->GetPageDeviceRect().normalized();
    const struct {
        int unit;
        const char* name;
        double mmPerUnit;
    } units[] = {{0, "Inches", 25.4}, {1, "Centimeters", 10.0}, {2, "Millimeters", 1.0}};
    static const QRegularExpression text(
        QStringLiteral("^Screen: (-?\\d+), (-?\\d+)  Paper: (-?[\\d.]+) (\\w+), (-?[\\d.]+) (\\w+)$"));
    for (const auto& u : units) {
        kv::layout::layoutPageSetup().Unit = u.unit;
        // The sheet's lower left corner is the page's origin; its upper right the A4 sheet's size.
        const struct {
            QPoint at;
            double xMm, yMm;
        } points[] = {{sheet.bottomLeft(), 0, 0}, {sheet.topRight(), 210, 297}, {sheet.center(), 105, 148.5}};
        for (const auto& p : points) {
            SCOPED_TRACE(testing::Message() << u.name << " at " << p.at.x() << "," << p.at.y());
            QMouseEvent move(QEvent::MouseMove, p.at, layout->mapToGlobal(p.at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(layout, &move);
            const QString shown = program.frame->statusPane(2)->text();
            const auto m = text.match(shown);
            ASSERT_TRUE(m.hasMatch()) << shown.toStdString();
            EXPECT_EQ(m.captured(1).toInt(), p.at.x());
            EXPECT_EQ(m.captured(2).toInt(), p.at.y());
            EXPECT_EQ(m.captured(4), QLatin1String(u.name));
            EXPECT_EQ(m.captured(6), QLatin1String(u.name));
            const QPointF page = layout->DeviceToPagePoint(QPointF(p.at));
            EXPECT_NEAR(m.captured(3).toDouble(), page.x() / u.mmPerUnit, 0.006);
            EXPECT_NEAR(m.captured(5).toDouble(), page.y() / u.mmPerUnit, 0.006);
            // Within a pixel or two of the sheet's own corners and centre.
            EXPECT_NEAR(page.x(), p.xMm, 2 * layout->pageMmPerPixel());
            EXPECT_NEAR(page.y(), p.yMm, 2 * layout->pageMmPerPixel());
        }
    }
}
