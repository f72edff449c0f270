// The symbol button (a pick goes through the selector, answered through the
// UiSeam, and the parent hears of a different symbol only) and the tip window.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "common/controls/CSymbolButton.h"
#include "common/controls/CToolTipEx.h"
#include "common/controls/SymbolSelection.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/StyleFile.h"
#include "engine/control/NavigationTools.h"
#include "engine/control/SymbolSelectorDialog.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;

namespace {

// A parent that counts the symbol-changed messages it gets.
class Page : public QWidget {
public:
    int changes = 0;
    bool event(QEvent* e) override
    {
        if (kv::framework::windowMessageOf(e) == kv::framework::WM_KV_SYMBOL_CHANGED) {
            ++changes;
            return true;
        }
        return QWidget::event(e);
    }
};

}  // namespace

TEST(CSymbolButton, PickingAnotherSymbolTellsTheParentOnce)
{
    kv::engine::registerCartoClasses();
    kv::engine::registerControlClasses();
    kv::engine::setShippedStylesFolder(kv::test::sourceDir() + "/data/Styles");
    kv::framework::ScopedResponders responders;
    Page page;
    auto* button = new CSymbolButton(&page);
    button->resize(80, 30);
    auto fill = kv::com::make<kv::engine::SimpleFillSymbol>();
    fill->setColor(0x0000FF);
    button->setSymbol(fill.get());

    // The preview is the symbol's colour inside the frame.
    QImage img(80, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    button->render(&img);
    EXPECT_EQ(img.pixelColor(40, 15), QColor(255, 0, 0));

    // Cancel, then the same symbol taken unchanged: nothing changes, nothing is sent.
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDCANCEL; });
    button->click();
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    button->click();
    EXPECT_EQ(page.changes, 0);
    EXPECT_EQ(button->symbol().get(), static_cast<ISymbol*>(fill.get()));

    // Another colour: the button takes the new symbol and tells its parent.
    UiSeam::setDialogResponder([](QDialog& d) {
        dynamic_cast<kv::engine::SymbolSelectorDialog&>(d).setColor(QColor(0, 0, 255));
        return kv::framework::IDOK;
    });
    button->click();
    EXPECT_EQ(page.changes, 1);
    EXPECT_EQ(button->symbol()->color(), 0xFF0000u);
    EXPECT_EQ(fill->color(), 0x0000FFu) << "the old symbol is left as it was";
    img.fill(Qt::white);
    button->render(&img);
    EXPECT_EQ(img.pixelColor(40, 15), QColor(0, 0, 255));

    // Disabled: a flat frame and no preview.
    button->setEnabled(false);
    img.fill(Qt::white);
    button->render(&img);
    EXPECT_NE(img.pixelColor(40, 15), QColor(0, 0, 255));
}

TEST(CToolTipEx, ShowStaysWhereItIsUntilHidden)
{
    CToolTipEx tip;
    tip.Create(nullptr);
    EXPECT_FALSE(tip.Show(QPoint(100, 200))) << "no text";
    tip.SetText("A   \t ");
    EXPECT_EQ(tip.text(), "A");
    tip.Hide();
    EXPECT_TRUE(tip.Show(QPoint(100, 200)));
    EXPECT_TRUE(tip.shown());
    const QFontMetrics fm(tip.font());
    EXPECT_EQ(tip.geometry(), QRect(101, 201, fm.horizontalAdvance("A") + 7, fm.height() + 2));
    EXPECT_FALSE(tip.Show(QPoint(300, 300))) << "a shown tip stays";
    EXPECT_EQ(tip.geometry().topLeft(), QPoint(101, 201));
    tip.Hide();
    EXPECT_FALSE(tip.shown());
    EXPECT_FALSE(tip.isVisible());

    // Two lines: two rows, on the show and on every repaint.
    tip.SetText("first\nsecond line");
    EXPECT_TRUE(tip.Show(QPoint(10, 10)));
    EXPECT_EQ(tip.drawnLines(), (QStringList{"first", "second line"}));
    EXPECT_EQ(tip.height(), 2 * fm.height() + 2);
    QImage img(tip.size(), QImage::Format_ARGB32_Premultiplied);
    tip.render(&img);
    EXPECT_EQ(tip.drawnLines().size(), 2);
    EXPECT_EQ(img.pixelColor(0, 0), QColor(Qt::black)) << "a black frame";
}
