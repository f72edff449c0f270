// The ramp list paints each ramp and tells the chosen one.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include "common/controls/ColorRampCombo.h"

using kv::engine::ColorRamp;
using kv::engine::colorRef;

TEST(ColorRampCombo, ListsThePresetsAndTellsTheChosenRamp)
{
    ColorRampCombo all;
    ASSERT_EQ(size_t(all.count()), ColorRamp::presets().size());
    // A new box already has a choice, the first preset.
    EXPECT_EQ(all.ramp().name(), ColorRamp::presets().front().name());
    // Attached after construction, so the initial choice is not counted and the one signal comes
    // from setRamp.
    QSignalSpy changed(&all, &ColorRampCombo::rampChanged);
    ASSERT_TRUE(all.setRamp("Blue to Red"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(all.ramp().colors(4), ColorRamp::preset("Blue to Red").colors(4));
    // An unknown name answers false and keeps the earlier choice.
    EXPECT_FALSE(all.setRamp("no such ramp"));
    EXPECT_EQ(all.ramp().name(), "Blue to Red");
    EXPECT_FALSE(all.itemIcon(0).isNull()) << "each item shows its ramp";

    ColorRampCombo smooth(nullptr, ColorRampCombo::Kinds::Smooth);
    for (int i = 0; i < smooth.count(); ++i) EXPECT_FALSE(smooth.rampAt(i).isPalette());
    // addRamp answers with the index of the new item, which rampAt takes.
    const int own = smooth.addRamp(ColorRamp::twoColor("Mine", 1, 2));
    EXPECT_EQ(smooth.rampAt(own).name(), "Mine");
    EXPECT_TRUE(ColorRampCombo(nullptr, ColorRampCombo::Kinds::Palettes).ramp().isPalette());
}

TEST(ColorRampCombo, PaintsTheRampFromLeftToRight)
{
    QImage image(100, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        ColorRampCombo::paintRamp(p, image.rect(), ColorRamp::twoColor("r", colorRef(255, 0, 0), colorRef(0, 0, 255)));
    }
    // Read a few pixels in, clear of the frame. At x = 3 a ramp over 100 pixels has lost about 3
    // percent of its red, roughly 247 of 255, so 230 leaves room for rounding.
    EXPECT_GT(QColor(image.pixel(3, 5)).red(), 230);
    EXPECT_GT(QColor(image.pixel(96, 5)).blue(), 230);
    EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(96, 96, 96)) << "framed";
}
