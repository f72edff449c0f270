// The symbol selector: the shipped gallery's symbols of each kind, edits
// answered through the UiSeam, Cancel, and a broken gallery file.
#include <gtest/gtest.h>

#include <fstream>

#include <QApplication>

#include "engine/carto/CartoClassIds.h"
#include "engine/carto/FillSymbols.h"
#include "engine/carto/LineSymbols.h"
#include "engine/carto/MarkerSymbols.h"
#include "engine/carto/StyleFile.h"
#include "engine/carto/TextSymbol.h"
#include "engine/control/NavigationTools.h"
#include "engine/control/SymbolSelector.h"
#include "engine/control/SymbolSelectorDialog.h"
#include "engine/data/StyleGallery.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/framework/UiSeam.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using namespace kv::engine;

namespace {

class SymbolSelectorTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture is built. The selector member is created by class id
    // during construction, so the classes must be registered by then.
    static void SetUpTestSuite()
    {
        registerCartoClasses();
        registerControlClasses();
        // Points the gallery at the styles in the source tree, so the tests need no installed
        // copy.
        setShippedStylesFolder(kv::test::sourceDir() + "/data/Styles");
    }
    kv::framework::ScopedResponders responders;
    // A new selector for each test, so no choice carries over from one to the next.
    ComPtr<ISymbolSelector> selector = kv::com::createInstance<ISymbolSelector>(CLSID_SymbolSelector);
};

// A red fill with a default outline, whose width of 0.4 the tests rely on to see that the original
// stays untouched.
ComPtr<ISymbol> redFill()
{
    auto fill = kv::com::make<SimpleFillSymbol>();
    fill->setColor(0x0000FF);
    fill->setOutline(kv::com::make<SimpleLineSymbol>().get());
    return fill.query<ISymbol>();
}

}  // namespace

TEST_F(SymbolSelectorTest, ListsTheShippedSymbolsOfEachKind)
{
    // The category callers pass beside the kind: none, or the kind's short name.
    struct Case {
        const char* category;
        const char* kind;
        const char* member;
    } cases[] = {{"", "MarkSymbol", "Circle 1"}, {"", "LineSymbol", "River"}, {"", "FillSymbol", "Water"}, {"", "TextSymbol", "Town"}, {"Marker", "MarkSymbol", "X"}, {"Line", "LineSymbol", "Road"}, {"Fill", "FillSymbol", "Sand"}, {"Text", "TextSymbol", "Title"}};
    for (const auto& c : cases) {
        QStringList names;
        bool sizeEnabled = false;
        // Only looks at the dialog and then cancels. The names are copied out because the checks
        // run after select() has returned.
        UiSeam::setDialogResponder([&](QDialog& d) {
            auto& dlg = dynamic_cast<SymbolSelectorDialog&>(d);
            names = dlg.galleryNames();
            sizeEnabled = dlg.takesSize() || dlg.takesWidth();
            return kv::framework::IDCANCEL;
        });
        EXPECT_FALSE(selector->select(nullptr, c.category, c.kind, nullptr)) << c.kind;
        EXPECT_TRUE(names.contains(c.member)) << c.kind << ": " << names.join(',').toStdString();
        EXPECT_GE(names.size(), 4) << c.kind;
        // Markers and texts take a size and lines a width; a fill has neither, only the width of
        // its outline.
        EXPECT_EQ(sizeEnabled, std::string(c.kind) != "FillSymbol") << c.kind;
    }
}

TEST_F(SymbolSelectorTest, ReturnsANewSymbolWithTheEditedColourAndNoneOnCancel)
{
    ComPtr<ISymbol> current = redFill();
    UiSeam::setDialogResponder([](QDialog& d) {
        auto& dlg = dynamic_cast<SymbolSelectorDialog&>(d);
        dlg.setColor(QColor(0x12, 0x34, 0x56));
        dlg.setOutlineWidth(2.5);
        return kv::framework::IDOK;
    });
    // The edits go to a copy, so the result must be another object and the symbol passed in must
    // keep its colour and outline.
    ComPtr<ISymbol> chosen = selector->select(nullptr, "", "FillSymbol", current.get());
    ASSERT_TRUE(chosen);
    EXPECT_NE(chosen.get(), current.get());
    // QColor takes red first, while a symbol's colour has red in the lowest byte: 0x12, 0x34, 0x56
    // becomes 0x563412.
    EXPECT_EQ(chosen->color(), 0x563412u);
    EXPECT_EQ(kv::com::query<IFillSymbol>(chosen.get())->outline()->width(), 2.5);
    // The symbol handed in is left as it was.
    EXPECT_EQ(current->color(), 0x0000FFu);
    // The outline is an object of its own. A copy that shared it would pass the colour check and
    // still change the original here.
    EXPECT_EQ(kv::com::query<IFillSymbol>(current.get())->outline()->width(), 0.4);

    UiSeam::setDialogResponder([](QDialog& d) {
        dynamic_cast<SymbolSelectorDialog&>(d).setColor(Qt::green);
        return kv::framework::IDCANCEL;
    });
    // Cancel gives a null pointer, not the symbol passed in, so a caller must keep its own symbol
    // in that case.
    EXPECT_FALSE(selector->select(nullptr, "", "FillSymbol", current.get()));
    EXPECT_EQ(current->color(), 0x0000FFu);

    // Taken unchanged: the same symbol comes back.
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    // Compares addresses: OK without an edit makes no copy, so a caller can tell from the pointer
    // that nothing changed.
    EXPECT_EQ(selector->select(nullptr, "", "", current.get()).get(), current.get());
}

TEST_F(SymbolSelectorTest, GalleryItemThenEditsOfMarkerLineAndText)
{
    UiSeam::setDialogResponder([](QDialog& d) {
        auto& dlg = dynamic_cast<SymbolSelectorDialog&>(d);
        EXPECT_TRUE(dlg.chooseGalleryItem("Square 1"));
        // An unknown name is refused without losing the choice made before it: the result below is
        // still a square.
        EXPECT_FALSE(dlg.chooseGalleryItem("No such symbol"));
        dlg.setSize(14);
        dlg.setAngle(30);
        dlg.setOutlineColor(Qt::red);
        return kv::framework::IDOK;
    });
    // No current symbol is passed, so the edits apply to the gallery item chosen in the dialog.
    auto marker = kv::com::query<ISimpleMarkerSymbol>(selector->select(nullptr, "", "MarkSymbol", nullptr).get());
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->style(), kMarkerSquare);
    EXPECT_EQ(marker->size(), 14);
    EXPECT_EQ(marker->angle(), 30);
    EXPECT_EQ(marker->outlineColor(), 0x0000FFu);

    UiSeam::setDialogResponder([](QDialog& d) {
        // Sets only the width; the line comes from the symbol passed in, not from the gallery.
        dynamic_cast<SymbolSelectorDialog&>(d).setWidth(3);
        return kv::framework::IDOK;
    });
    auto line = kv::com::make<SimpleLineSymbol>();
    auto wider = kv::com::query<ILineSymbol>(selector->select(nullptr, "", "", line.get()).get());
    ASSERT_TRUE(wider);
    EXPECT_EQ(wider->width(), 3);

    UiSeam::setDialogResponder([](QDialog& d) {
        auto& dlg = dynamic_cast<SymbolSelectorDialog&>(d);
        // A text symbol has no outline to edit, but size and angle work as for a marker. The size
        // ends up in its font.
        EXPECT_FALSE(dlg.takesOutline());
        dlg.setSize(20);
        dlg.setAngle(-15);
        return kv::framework::IDOK;
    });
    auto text = kv::com::query<ITextSymbol>(selector->select(nullptr, "", "TextSymbol", nullptr).get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->font().size, 20);
    EXPECT_EQ(text->angle(), -15);
}

TEST_F(SymbolSelectorTest, UnknownKindIsRefused)
{
    try {
        // A wrong kind is an error in the call and throws, unlike Cancel, which returns null. If
        // select() returns normally, FAIL ends the test.
        selector->select(nullptr, "", "Hatch", nullptr);
        FAIL() << "no error";
    } catch (const kv::com::ComError& e) {
        EXPECT_EQ(e.result(), E_INVALIDARG);
    }
}

TEST(StyleFile, BrokenFileIsNamedAndKeepsWhatWasRead)
{
    // This test has no fixture, so it registers the classes itself instead of relying on another
    // test having run first.
    registerCartoClasses();
    const std::string path = kv::test::scratchDir() + "/broken.xml";
    {
        // The inner block closes the file, and so writes it out, before it is loaded. The first
        // item is valid and the second has a negative width, so the error comes after something
        // has been read.
        std::ofstream f(path);
        f << "<StyleLibrary><StyleClass name=\"Broken Test\">"
             "<Item name=\"Fine\" clsid=\"{21D9FF86-4A3E-43C2-88F5-224130C8D09B}\" width=\"2\"/>"
             "<Item name=\"Bad\" clsid=\"{21D9FF86-4A3E-43C2-88F5-224130C8D09B}\" width=\"-4\"/>"
             "</StyleClass></StyleLibrary>";
    }
    // Problems come back as text, not as an exception. The text must contain the path, so that the
    // user can find the file.
    const std::string why = loadStyleFile(path);
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_TRUE(StyleGallery::hasStyleClass("Broken Test"));
    // A file that doesn't exist is reported in the same way, with its name.
    const std::string missing = loadStyleFile(kv::test::scratchDir() + "/none.xml");
    EXPECT_NE(missing.find("none.xml"), std::string::npos);
    // A class id that is not a symbol class the program registers gives no object.
    {
        // Opening the same path again empties it first, so nothing of the earlier content remains.
        std::ofstream f(path);
        f << "<StyleLibrary><StyleClass name=\"X\"><Item name=\"A\" clsid=\"{00000000-0000-0000-0000-000000000001}\"/>"
             "</StyleClass></StyleLibrary>";
    }
    EXPECT_FALSE(loadStyleFile(path).empty());
}
