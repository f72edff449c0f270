// The program's palette, its colour buttons, and choosing a symbol through the
// engine's selector answered through the UiSeam.
#include <gtest/gtest.h>

#include <QColor>
#include <QMenu>

#include "common/controls/ColorButtons.h"
#include "common/controls/SymbolSelection.h"
#include "common/strings/Localizer.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/StyleFile.h"
#include "engine/control/NavigationTools.h"
#include "engine/control/SymbolSelectorDialog.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::ids;

namespace {

// Stands in for a loaded language package: it has text for IDS_NO_COLOR alone and returns an empty
// string for other ids, so a label reading "Keine Farbe" can only have come from here.
class NoColorPackageStrings : public kv::com::ComObject<ILocalizer> {
public:
    std::string GetString(uint32_t id) override { return id == IDS_NO_COLOR ? "Keine Farbe" : std::string(); }
    void Load(const std::string&) override {}
    void TranslateDialog(QWidget*, uint32_t) override {}
    std::shared_ptr<const kv::localize::MenuDescription> GetMenu(uint32_t) override { return nullptr; }
};

}  // namespace

TEST(ColorPalette, FiftyFourColoursInNineColumnsRedInTheLowByte)
{
    // The vector starts with one red entry. A size of exactly 54 afterwards shows that
    // CreateColorPalette replaces the contents, since appending would give 55.
    std::vector<QColor> palette{Qt::red};
    CreateColorPalette(palette);
    ASSERT_EQ(palette.size(), 54u);
    EXPECT_EQ(palette[0], QColor(0x73, 0x00, 0x00));
    EXPECT_EQ(palette[3], QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(palette[8], QColor(0, 0, 0));
    // Row 3, column 5, both counted from zero: index 32 in a row-by-row layout.
    EXPECT_EQ(palette[9 * 3 + 5], QColor(0x00, 0x73, 0xFF));
    EXPECT_EQ(palette[53], QColor(0xFF, 0xFF, 0xFF));
    // These entries are numbers with red in the low byte, so 0x000073 is the same colour as
    // palette[0], QColor(0x73, 0, 0).
    EXPECT_EQ(ColorPaletteEntries()[0], 0x000073u);
    EXPECT_EQ(ColorPaletteEntries()[9 * 2 + 1], 0x009CE6u);  // E69C00

    EXPECT_EQ(ColorrefFromColor(ColorFromColorref(0x00563412)), 0x00563412u);
    // 0xFF in the high byte stands for no colour. It becomes an invalid QColor, which converts
    // back to 0xFFFFFFFF, so 0xFF000000 does not survive a round trip as a number.
    EXPECT_FALSE(ColorFromColorref(0xFF000000).isValid());
    EXPECT_EQ(ColorrefFromColor(QColor()), 0xFFFFFFFFu);
}

TEST(ColorPalette, ColourButtonAutomaticEntryFollowsTheColourAndThePackage)
{
    kv::framework::ColorButton button;
    SetupColorButton(0x0000FF, &button);
    EXPECT_EQ(button.automaticLabel(), "Default");
    EXPECT_EQ(button.automaticColor(), QColor(Qt::red));
    EXPECT_EQ(button.paletteColors().size(), 54u);
    EXPECT_EQ(button.columns(), 9);
    EXPECT_EQ(button.otherLabel(), "Other Colors...");
    // 54 cells, the automatic entry and "Other Colors..." in the drop-down.
    QMenu* menu = button.colorMenu();
    EXPECT_TRUE(menu->findChild<QObject*>("palette53"));
    EXPECT_EQ(menu->actions().size(), 3);

    SetupColorButton(0xFF000000, &button);
    EXPECT_EQ(button.automaticLabel(), "Default") << "no language package: the default text";
    // The button has to be set up again after the package changes, because SetupColorButton
    // fetches the label text at the time of the call.
    SetLocalizer(kv::com::make<NoColorPackageStrings>().query<ILocalizer>());
    SetupColorButton(0xFF000000, &button);
    EXPECT_EQ(button.automaticLabel(), "Keine Farbe");
    EXPECT_FALSE(button.automaticColor().isValid());
    // The localizer is shared state, so it is cleared here to keep the German text out of later
    // tests.
    SetLocalizer(nullptr);

    // "Other Colors..." goes through the seam: the answer is taken, Cancel keeps the colour.
    kv::framework::ScopedResponders responders;
    button.setColor(Qt::blue);
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDCANCEL; });
    EXPECT_FALSE(button.chooseOtherColor());
    EXPECT_EQ(button.color(), QColor(Qt::blue));
}

TEST(SymbolSelection, SelectSymbolAnsweredThroughTheSeam)
{
    kv::engine::registerCartoClasses();
    kv::engine::registerControlClasses();
    kv::engine::setShippedStylesFolder(kv::test::sourceDir() + "/data/Styles");
    kv::framework::ScopedResponders responders;

    auto current = kv::com::make<kv::engine::SimpleFillSymbol>();
    current->setColor(0x00FF00);
    // Made while a language package is loaded: its colour buttons speak it.
    SetLocalizer(kv::com::make<NoColorPackageStrings>().query<ILocalizer>());
    // The package is present only during this call. The dialog opens later, after it is cleared,
    // so the "Keine Farbe" labels seen there were fixed when the selector was made.
    ComPtr<ISymbolSelector> selector = CreateSymbolSelector();
    SetLocalizer(nullptr);
    ASSERT_TRUE(selector);

    size_t paletteSize = 0;
    QStringList noColor;
    // Runs in place of the user while SelectSymbol shows its dialog, and fills the locals above by
    // reference. The cast to a reference throws if some other dialog turns up, so a wrong dialog
    // cannot pass unnoticed.
    UiSeam::setDialogResponder([&](QDialog& d) {
        auto& dlg = dynamic_cast<kv::engine::SymbolSelectorDialog&>(d);
        paletteSize = dlg.findChild<kv::framework::ColorButton*>("color")->paletteColors().size();
        for (const char* name : {"color", "outlineColor"})
            noColor << dlg.findChild<kv::framework::ColorButton*>(name)->automaticLabel();
        // Red 0xAC goes to the low byte and blue 0x83 to the third, which gives the 0x8300AC
        // expected below.
        dlg.setColor(QColor(0xAC, 0x00, 0x83));
        return kv::framework::IDOK;
    });
    ComPtr<ISymbol> chosen = SelectSymbol(selector.get(), nullptr, "", "FillSymbol", current.get());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(paletteSize, 54u) << "the selector offers the program's palette";
    EXPECT_EQ(noColor, QStringList({"Keine Farbe", "Keine Farbe"}));
    EXPECT_EQ(chosen->color(), 0x8300ACu);
    EXPECT_TRUE(ObjectsDiffer(chosen.get(), static_cast<ISymbol*>(current.get())));

    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDCANCEL; });
    EXPECT_FALSE(SelectSymbol(selector.get(), nullptr, "", "FillSymbol", current.get()));

    // Caught by hand because the result code matters as well as the throw. A null selector is an
    // error, whereas Cancel above merely gives a null symbol.
    try {
        SelectSymbol(nullptr, nullptr, "", "FillSymbol", current.get());
        FAIL() << "no error without a selector";
    } catch (const kv::com::ComError& e) {
        EXPECT_EQ(e.result(), E_POINTER);
    }
}

TEST(SymbolSelection, ObjectsDifferByIdentity)
{
    auto fill = kv::com::make<kv::engine::SimpleFillSymbol>();
    auto other = kv::com::make<kv::engine::SimpleFillSymbol>();
    IUnknown* asUnknown = kv::com::query<IUnknown>(fill.get()).get();
    ISymbol* asSymbol = fill.get();
    // Two interface pointers to one object may hold different addresses, so the comparison has to
    // go by object identity and not by pointer value.
    EXPECT_FALSE(ObjectsDiffer(asUnknown, asSymbol));
    // Two nulls count as the same object, while a null against a real object differs.
    EXPECT_FALSE(ObjectsDiffer(nullptr, nullptr));
    EXPECT_TRUE(ObjectsDiffer(asSymbol, static_cast<ISymbol*>(other.get())));
    EXPECT_TRUE(ObjectsDiffer(asSymbol, nullptr));
}
