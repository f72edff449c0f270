// The self-painting progress bar: its message table, positions with
// wrap-around and marquee caps, and what it paints.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPicture>

#include "common/controls/CMemDC2.h"

#include "common/controls/CTextProgressCtrl.h"
#include "platform/framework/WindowMessages.h"

namespace {

// Magenta is a colour the control does not use here, so a pixel that is still magenta afterwards
// was never painted.
QImage paintOf(CTextProgressCtrl& ctrl)
{
    QImage img(ctrl.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::magenta);
    QPainter p(&img);
    ctrl.paint(p);
    return img;
}

}  // namespace

TEST(CTextProgressCtrl, MessageTable)
{
    CTextProgressCtrl ctrl;
    // Range: low word minimum, high word maximum; the old range comes back packed.
    EXPECT_EQ(ctrl.SendMessage(PBM_SETRANGE, 0, (100 << 16) | 0), (100 << 16) | 0);
    // The limits are packed as (maximum << 16) | minimum, here 10 to 200, and the answer is the
    // range set by the call before.
    EXPECT_EQ(ctrl.SendMessage(PBM_SETRANGE, 0, (200 << 16) | 10), (100 << 16) | 0);
    PBRANGE range;
    // A first parameter of 1 asks for the minimum as the return value and 0 for the maximum; the
    // structure, when given, gets both.
    EXPECT_EQ(ctrl.SendMessage(PBM_GETRANGE, 1, reinterpret_cast<intptr_t>(&range)), 10);
    EXPECT_EQ(range.iLow, 10);
    EXPECT_EQ(range.iHigh, 200);
    EXPECT_EQ(ctrl.SendMessage(PBM_GETRANGE, 0, 0), 200) << "no pair: nothing filled";
    EXPECT_EQ(ctrl.SendMessage(PBM_SETRANGE32, 0, 100), (200 << 16) | 10);

    // One message with its answer and the position it leaves. The setters answer with the old
    // value, so a result is normally the position of the row above; PBM_SETSTEP answers with the
    // old step, 10, and does not move the position.
    struct Step {
        unsigned msg;
        uintptr_t w;
        intptr_t result;
        int pos;
    } steps[] = {
        {PBM_SETPOS, 150, 0, 100},                         // clamped to the maximum
        {PBM_SETPOS, static_cast<uintptr_t>(-5), 100, 0},  // raised to the minimum
        {PBM_SETPOS, 95, 0, 95},
        {PBM_STEPIT, 0, 95, 5},  // 105 wraps to 5
        {PBM_SETSTEP, static_cast<uintptr_t>(-10), 10, 5},
        {PBM_STEPIT, 0, 5, 95},  // -5 wraps to 95
        {PBM_DELTAPOS, static_cast<uintptr_t>(-20), 95, 75},
        {PBM_GETPOS, 0, 75, 75},
    };
    // The rows share one control and must run in this order. The first answers 0 although the
    // range had begun at 10 shortly before, so that range left no position of 10 behind.
    for (const Step& s : steps) {
        EXPECT_EQ(ctrl.SendMessage(s.msg, s.w, 0), s.result) << std::hex << s.msg;
        EXPECT_EQ(ctrl.SendMessage(PBM_GETPOS), s.pos) << std::hex << s.msg;
    }

    // Colours keep what was stored; getters resolve the system default.
    EXPECT_EQ(ctrl.SendMessage(PBM_SETBARCOLOR, 0, 0x0000FF), static_cast<intptr_t>(kSystemDefaultColor));
    // Colours are packed with red in the lowest byte, so 0x0000FF is red. The answer is the colour
    // stored before.
    EXPECT_EQ(ctrl.SendMessage(PBM_SETBARCOLOR, 0, 0x00FF00), 0x0000FF);
    EXPECT_EQ(ctrl.SendMessage(TPCM_GETBARCOLOR), 0x00FF00);
    // Reading resolves the default to a real colour without storing it: the setter on the next
    // line still answers kSystemDefaultColor.
    EXPECT_NE(ctrl.SendMessage(TPCM_GETBKCOLOR), static_cast<intptr_t>(kSystemDefaultColor));
    EXPECT_EQ(ctrl.SendMessage(PBM_SETBKCOLOR, 0, 0x123456), static_cast<intptr_t>(kSystemDefaultColor));
    EXPECT_EQ(ctrl.SendMessage(TPCM_GETBKCOLOR), 0x123456);
    EXPECT_EQ(ctrl.SendMessage(TPCM_SETTEXTCOLOR, 0, 0x111111), static_cast<intptr_t>(kSystemDefaultColor));
    EXPECT_EQ(ctrl.SendMessage(TPCM_GETTEXTCOLOR), 0x111111);
    EXPECT_EQ(ctrl.SendMessage(TPCM_SETBARTEXTCOLOR, 0, 0x222222), static_cast<intptr_t>(kSystemDefaultColor));
    EXPECT_EQ(ctrl.SendMessage(TPCM_GETBARTEXTCOLOR), 0x222222);
    EXPECT_EQ(ctrl.SendMessage(TPCM_SETSHOWPERCENT, 1), 0);
    EXPECT_EQ(ctrl.SendMessage(TPCM_SETSHOWPERCENT, 1), 1);
    EXPECT_EQ(ctrl.SendMessage(TPCM_SETTEXTALIGN, 2), 1);
    EXPECT_EQ(ctrl.SendMessage(TPCM_SETTEXTALIGN, 0), 2);
    EXPECT_EQ(ctrl.SendMessage(0x1234), 0) << "other messages are not answered";

    // The same table through the program's window messages.
    EXPECT_EQ(kv::framework::sendMessage(&ctrl, PBM_GETPOS), 75);
}

TEST(CTextProgressCtrl, MarqueeCapsSweepsAndStops)
{
    CTextProgressCtrl ctrl;
    EXPECT_EQ(ctrl.SendMessage(TPCM_SETSHOWPERCENT, 1), 0);
    EXPECT_EQ(ctrl.SendMessage(PBM_SETMARQUEE, 1, 30), 1);
    EXPECT_TRUE(ctrl.style() & PBS_MARQUEE);
    EXPECT_TRUE(ctrl.timerRunning());
    // The answer is the old setting. It was 1 before the marquee began, so 0 shows that
    // PBM_SETMARQUEE reset it.
    EXPECT_EQ(ctrl.SendMessage(TPCM_SETSHOWPERCENT, 0), 0) << "marquee clears show percent";
    ctrl.SendMessage(PBM_SETPOS, 150);
    // The range ends at 100, and the block's 20 units are added so that it can leave completely on
    // the right: 100 + 20 = 120.
    EXPECT_EQ(ctrl.SendMessage(PBM_GETPOS), 120) << "the cap with a 20 % block";

    // The block sweeps from the minimum to the cap and back, a unit a tick.
    ctrl.SendMessage(PBM_SETPOS, 119);
    // The tick is called directly, so the test does not wait for the timer. 119 goes to 120, the
    // cap turns the direction, and the next tick gives 119.
    ctrl.onTimer(1);
    EXPECT_EQ(ctrl.SendMessage(PBM_GETPOS), 120);
    ctrl.onTimer(1);
    EXPECT_EQ(ctrl.SendMessage(PBM_GETPOS), 119);
    ctrl.SendMessage(PBM_SETPOS, 0);
    // The block was moving down before it was put at 0, so a step to 1 shows that the minimum
    // turns it round as well.
    ctrl.onTimer(1);
    EXPECT_EQ(ctrl.SendMessage(PBM_GETPOS), 1);

    EXPECT_EQ(ctrl.SendMessage(PBM_SETMARQUEE, 0, 0), 0);
    EXPECT_FALSE(ctrl.style() & PBS_MARQUEE);
    EXPECT_FALSE(ctrl.timerRunning());
    ctrl.SendMessage(PBM_SETPOS, 150);
    // Without the marquee the block's extra 20 units are gone and the maximum is the limit again.
    EXPECT_EQ(ctrl.SendMessage(PBM_GETPOS), 100);
}

TEST(CTextProgressCtrl, PaintsEdgeBarAndMarqueeBlock)
{
    CTextProgressCtrl ctrl;
    // A 2 pixel edge on each side leaves 100 pixels, x from 2 to 101, so with the default range of
    // 0 to 100 a unit is one pixel wide.
    ctrl.resize(104, 20);
    const QRgb face = ctrl.palette().color(QPalette::Button).rgb(), highlight = ctrl.palette().color(QPalette::Highlight).rgb();

    QImage img = paintOf(ctrl);
    EXPECT_EQ(img.pixel(0, 0), ctrl.palette().color(QPalette::Dark).rgb()) << "flat sunken edge";
    EXPECT_EQ(img.pixel(10, 10), face);
    EXPECT_EQ(img.pixel(90, 10), face);

    ctrl.SendMessage(PBM_SETPOS, 50);
    img = paintOf(ctrl);
    EXPECT_EQ(img.pixel(10, 10), highlight);
    EXPECT_EQ(img.pixel(50, 10), highlight);
    // At 50 the bar covers x from 2 to 51, which leaves 53 just outside it.
    EXPECT_EQ(img.pixel(53, 10), face);

    // Marquee with a 20 % block: at 100 the block covers the last fifth.
    ctrl.SendMessage(PBM_SETMARQUEE, 1, 1000);
    ctrl.SendMessage(PBM_SETPOS, 100);
    img = paintOf(ctrl);
    EXPECT_EQ(img.pixel(10, 10), face);
    // The block lies behind its position: at 100 it spans units 80 to 100, about x 82 to 101, so
    // 95 is inside and 80 is not.
    EXPECT_EQ(img.pixel(95, 10), highlight);
    EXPECT_EQ(img.pixel(80, 10), face);
    // The two ends of the sweep: at 0 the block is still wholly left of the bar area, at 120
    // wholly right of it, so the full row shows the background.
    for (int pos : {0, 120}) {
        ctrl.SendMessage(PBM_SETPOS, pos);
        img = paintOf(ctrl);
        for (int x = 2; x < 102; ++x) ASSERT_EQ(img.pixel(x, 10), face) << pos << " at " << x;
    }
    ctrl.SendMessage(PBM_SETMARQUEE, 0, 0);

    // An empty range paints nothing.
    ctrl.SendMessage(PBM_SETRANGE32, 5, 5);
    img = paintOf(ctrl);
    // The fill from paintOf is still there, so not even the background was drawn.
    EXPECT_EQ(img.pixel(10, 10), QColor(Qt::magenta).rgb());
}

TEST(CTextProgressCtrl, TextChangesColourAtTheBarEdgeAndShowsThePercentage)
{
    CTextProgressCtrl ctrl;
    // 200 pixels remain inside the edges. With a range of 8 a unit is 25 pixels, and position 1 is
    // 12.5 percent.
    ctrl.resize(204, 24);
    ctrl.SendMessage(PBM_SETRANGE32, 0, 8);
    ctrl.SendMessage(PBM_SETPOS, 1);
    ctrl.SendMessage(PBM_SETBARCOLOR, 0, 0x000000);
    // A black bar on white keeps pure red and pure green for the text alone, so the pixel search
    // below cannot mistake the bar for it.
    ctrl.SendMessage(PBM_SETBKCOLOR, 0, 0xFFFFFF);
    ctrl.SendMessage(TPCM_SETTEXTCOLOR, 0, 0x0000FF);     // red over the rest
    ctrl.SendMessage(TPCM_SETBARTEXTCOLOR, 0, 0x00FF00);  // green over the bar
    ctrl.SendMessage(TPCM_SETSHOWPERCENT, 1);
    ctrl.SendMessage(TPCM_SETTEXTALIGN, 0);
    // The trailing space belongs to the text; the control adds no gap of its own before the
    // percentage.
    ctrl.setWindowText("WWWWWWWW ");
    EXPECT_EQ(ctrl.shownText(), "WWWWWWWW 13%") << "12.5 goes up to 13, appended directly";
    QImage img = paintOf(ctrl);
    // The bar ends at 2 + trunc(200 / 8) = 27: text pixels left of it are green, right of it red.
    bool green = false, red = false;
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 200; ++x) {
            const QColor c = img.pixelColor(x, y);
            // Exact colours are compared, so blended pixels at the edges of the letters match
            // neither test and are passed over.
            if (c == QColor(0, 255, 0)) {
                green = true;
                EXPECT_LT(x, 27);
            }
            if (c == QColor(255, 0, 0)) {
                red = true;
                EXPECT_GE(x, 27);
            }
        }
    // Without these two checks an image with no text at all would pass the loop.
    EXPECT_TRUE(green);
    EXPECT_TRUE(red);
}

TEST(CMemDC2, OffScreenOnPicturesOfTheScreenDirectOnRecordings)
{
    QImage target(40, 20, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    {
        QPainter p(&target);
        // The rectangle covers x 10 to 29 and y 5 to 14 of the target, and drawing through memory
        // keeps the target's coordinates. At the end of the block memory is destroyed before p, so
        // its picture is copied while the target's painter is still active.
        CMemDC2 memory(&p, QRect(10, 5, 20, 10), QColor(Qt::blue));
        EXPECT_TRUE(memory.offScreen());
        memory.painter()->fillRect(QRect(10, 5, 5, 5), Qt::red);
        EXPECT_EQ(target.pixelColor(11, 6), QColor(Qt::white)) << "nothing reaches the target before the end";
    }
    EXPECT_EQ(target.pixelColor(11, 6), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(25, 12), QColor(Qt::blue)) << "the background fills the rest";
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::white)) << "outside the rectangle nothing changes";

    QPicture recording;
    QPainter p(&recording);
    // On a QPicture the caller's own painter is handed back, so the drawing is recorded as
    // commands and not as one bitmap.
    CMemDC2 direct(&p, QRect(0, 0, 10, 10), QColor(Qt::blue));
    EXPECT_FALSE(direct.offScreen());
    EXPECT_EQ(direct.painter(), &p);
}
