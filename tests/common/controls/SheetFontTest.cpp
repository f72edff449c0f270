// The dialog font of property sheets, tab captions, and colour menu buttons
// of toolbars set up by command.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScreen>
#include <QMainWindow>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "common/controls/ColorButtons.h"
#include "common/controls/SheetFont.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/PropertySheet.h"

TEST(SheetFont, EveryPageTakesTheDialogFontAndTheActivePageStays)
{
    kv::framework::PropertySheet sheet("Properties");
    QLineEdit* edits[3];
    for (int i = 0; i < 3; ++i) {
        auto* page = new kv::framework::PropertyPage(0);
        page->setCaption(QStringLiteral("Page %1").arg(i));
        auto* layout = new QVBoxLayout(page);
        edits[i] = new QLineEdit(page);
        layout->addWidget(edits[i]);
        sheet.AddPage(page);
    }
    // The middle page is made active, so ending on the first or the last page after the font
    // change would be noticed.
    sheet.SetActivePage(1);
    QFont font;
    // The font is an output: the call fills it with the font it gave to the pages.
    SetPropertySheetFont(&sheet, font);
    EXPECT_EQ(font.family(), "Tahoma");
    const double dpi = sheet.screen()->logicalDotsPerInchY();
    // 11 pixels at 96 dpi, scaled to the screen and cut to a whole number: 120 dpi gives 13.75, so
    // 13.
    EXPECT_EQ(font.pixelSize(), static_cast<int>(11.0 * dpi / 96.0));
    // Covers fields on pages that were not active as well.
    for (QLineEdit* e : edits) EXPECT_EQ(e->font(), font);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
}

TEST(ColorMenuButtons, ToolbarButtonsOfTheCommandGetThePalette)
{
    QMainWindow frame;
    auto* bar = frame.addToolBar("Draw");
    auto* carried = new kv::framework::ColorButton;
    auto* other = new kv::framework::ColorButton;
    // The command identifier is set on the action, not on the button, so a button is matched
    // through the QWidgetAction that holds it. The action takes ownership of its default widget.
    for (auto [button, id] : {std::pair{carried, 1234}, std::pair{other, 999}}) {
        auto* action = new QWidgetAction(bar);
        action->setDefaultWidget(button);
        kv::framework::CommandRouter::setCommandId(action, id);
        bar->addAction(action);
    }
    SetupToolbarColorMenuButtons(&frame, 1234);
    EXPECT_EQ(carried->paletteColors().size(), 54u);
    EXPECT_EQ(carried->automaticLabel(), "Default") << "string 30575's default text without a language package";
    // Its action carries 999, not the requested 1234, so the button stays without a palette.
    EXPECT_TRUE(other->paletteColors().empty());
}
