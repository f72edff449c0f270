// The properties of the page's elements: each kind shows its own settings
// beside its size, position and frame; an accepted change is one undo step,
// a cancelled dialog changes nothing; a double click opens them.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QtTest/QTest>
#include <functional>

#include "common/controls/CSymbolButton.h"
#include "engine/carto/CartoClassIds.h"
#include "platform/com/Activation.h"
#include "platform/framework/ColorButton.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "layout/PageLimits.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::test::LayoutProgram;

namespace {

// Finds a dialog's child widget by object name and type. A miss is recorded as a failure that
// gives the name, but the null is still returned, because an ASSERT can't be used in a function
// that returns a value.
template <class T>
T* field(QDialog& d, const char* name)
{
    T* w = d.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(w) << name;
    return w;
}

}  // namespace

// Every case goes through the same round: select the element, fill the dialog and cancel, fill it
// again and accept, check, undo, redo, check again. A new kind of element needs just a new entry
// in the table.
TEST_F(LayoutProgram, EachPageElementKindEditsItsOwnSettingsAsOneUndoStep)
{
    // The responders set below capture locals of the test by reference, so none of them may be
    // called once the test body has ended.
    kv::framework::ScopedResponders responders;
    paintPage();
    auto layer = layout->graphicsLayer();
    auto selection = layer.query<IElementSelection>();
    // The elements, inserted with their properties accepted as they open.
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    // No map frame is inserted here, so the map frame case relies on the page already holding one.
    for (int id : {kv::ids::ID_INSERT_LEGEND, kv::ids::ID_INSERT_NORTH_ARROW, kv::ids::ID_INSERT_SCALE_BAR})
        ASSERT_TRUE(run(id)) << id;
    // Tells an element's kind by the interface it answers to and returns the first match in layer
    // order, or an empty pointer when there is none.
    auto find = [&](const IID& iid) {
        for (int32_t i = 0; i < layer->count(); ++i) {
            void* pv = nullptr;
            if (SUCCEEDED(layer->element(i)->QueryInterface(iid, &pv)) && pv) {
                // QueryInterface hands over a counted reference. Only the answer matters here, so
                // the reference is given back at once; otherwise the element would leak.
                static_cast<IUnknown*>(pv)->Release();
                return layer->element(i);
            }
        }
        return ComPtr<IMapElement>();
    };
    // Both functions run twice in a round: fill for the cancelled and the accepted dialog, check
    // after the change and after the redo. They must therefore set and compare absolute values,
    // not steps from the current ones.
    struct Case {
        const char* what;
        IID kind;
        std::function<void(QDialog&)> fill;
        std::function<void(IMapElement*)> check;
    };
    // Order matters where cases share an element: both scale bar cases find the same bar, and
    // since a round ends with a redo, the frame case starts from the settings the earlier one
    // left.
    const Case cases[] = {
        {"legend", ILegendElement::iid,
         [](QDialog& d) {
             field<QLineEdit>(d, "title")->setText(QStringLiteral("Rivers"));
             field<QCheckBox>(d, "titleShown")->setChecked(false);
             field<QCheckBox>(d, "layerNamesShown")->setChecked(false);
             field<QDoubleSpinBox>(d, "patchWidth")->setValue(30);
             // A QDoubleSpinBox clamps to its range and rounds to its decimals, so 12.5 comes back
             // intact only if the field allows at least one decimal place.
             field<QDoubleSpinBox>(d, "patchHeight")->setValue(12.5);
             field<QDoubleSpinBox>(d, "rowGap")->setValue(4);
         },
         [](IMapElement* e) {
             EXPECT_EQ(kv::com::query<ILegendElement>(e)->title(), "Rivers");
             const LegendFormat f = kv::com::query<ILegendFormat>(e)->format();
             EXPECT_FALSE(f.titleShown);
             EXPECT_FALSE(f.layerNamesShown);
             EXPECT_DOUBLE_EQ(f.patchWidth, 30);
             EXPECT_DOUBLE_EQ(f.patchHeight, 12.5);
             EXPECT_DOUBLE_EQ(f.rowGap, 4);
             EXPECT_EQ(f.titleAlign, 0) << "what the dialog does not show stays";
         }},
        {"north arrow", INorthArrowElement::iid, [](QDialog& d) { field<QDoubleSpinBox>(d, "arrowSize")->setValue(40); },
         [](IMapElement* e) { EXPECT_EQ(kv::com::query<IMarkerSize>(e)->size(), 40); }},
        {"scale bar", IScaleBarElement::iid,
         [](QDialog& d) {
             auto* style = field<QComboBox>(d, "style");
             // Items are picked by their stored value, not by label or position, so rewording or
             // reordering the list is harmless. A missing value gives index -1, which clears the
             // choice, and the check then fails.
             style->setCurrentIndex(style->findData(kScaleBarCrossedLine));
             auto* units = field<QComboBox>(d, "units");
             units->setCurrentIndex(units->findData(kScaleBarUnitsNauticalMiles));
             field<QSpinBox>(d, "divisions")->setValue(3);
             field<QSpinBox>(d, "subdivisions")->setValue(5);
             field<QSpinBox>(d, "labelEvery")->setValue(2);
             auto* place = field<QComboBox>(d, "unitPlace");
             place->setCurrentIndex(place->findData(kScaleBarUnitBelowBar));
             field<kv::framework::ColorButton>(d, "barColor")->setColor(QColor(0x33, 0x66, 0x99));
         },
         [](IMapElement* e) {
             auto bar = kv::com::query<IScaleBarElement>(e);
             EXPECT_EQ(bar->style(), kScaleBarCrossedLine);
             EXPECT_EQ(bar->units(), kScaleBarUnitsNauticalMiles);
             EXPECT_EQ(bar->divisions(), 3);
             EXPECT_EQ(bar->subdivisions(), 5);
             EXPECT_EQ(bar->labelEvery(), 2);
             EXPECT_EQ(bar->unitPlace(), kScaleBarUnitBelowBar);
             // The element keeps red in the low byte: red 0x33, green 0x66 and blue 0x99 from the
             // dialog become 0x996633.
             EXPECT_EQ(bar->color(), 0x996633u);
         }},
        {"map frame", IMapFrameElement::iid,
         [](QDialog& d) {
             field<QCheckBox>(d, "locked")->setChecked(true);
             field<QDoubleSpinBox>(d, "x")->setValue(12);
             field<QDoubleSpinBox>(d, "width")->setValue(150);
         },
         [](IMapElement* e) {
             EXPECT_TRUE(kv::com::query<IMapFrameLock>(e)->locked());
             // The x field sets the left edge, so with x 12 and width 150 the frame runs from 12
             // to 162. Changing the width must not shift the left edge.
             EXPECT_NEAR(e->bounds().minx, 12, 1e-9);
             EXPECT_NEAR(e->bounds().maxx - e->bounds().minx, 150, 1e-9);
         }},
        {"scale bar frame", IScaleBarElement::iid,
         [](QDialog& d) {
             field<QCheckBox>(d, "framed")->setChecked(true);
             auto* button = field<CSymbolButton>(d, "frameSymbol");
             // Stands in for the symbol picker and ignores the current symbol passed to it. It has
             // to be set before the click, which runs the button's handler at once.
             button->chooser = [](QWidget*, const std::string& kind, ISymbol*) {
                 EXPECT_EQ(kind, "FillSymbol");
                 auto fill = kv::com::createInstance<ISymbol>(kv::engine::CLSID_SimpleFillSymbol);
                 fill->setColor(0x00FFFF);
                 return fill;
             };
             button->click();
             field<QDoubleSpinBox>(d, "height")->setValue(20);
         },
         [](IMapElement* e) {
             // This ASSERT leaves just the lambda, not the test. It keeps the next line from
             // reading the colour of a null symbol, and the loop carries on.
             ASSERT_TRUE(e->symbol());
             EXPECT_EQ(e->symbol()->color(), 0x00FFFFu);
             EXPECT_NEAR(e->bounds().maxy - e->bounds().miny, 20, 1e-9);
         }},
    };
    for (const Case& c : cases) {
        auto element = find(c.kind);
        ASSERT_TRUE(element) << c.what;
        // Without the clear, an element selected earlier would stay selected beside this one and
        // the command would no longer have a single target.
        selection->clearSelection();
        selection->select(element.get());
        // Cancel changes nothing and records nothing.
        const int steps = layout->undoRecord().stepCount();
        // The fields are filled before the Cancel so that a dialog applying edits as they are
        // typed would show up as an extra undo step.
        UiSeam::setDialogResponder([&](QDialog& d) {
            c.fill(d);
            return kv::framework::IDCANCEL;
        });
        ASSERT_TRUE(enabled(kv::ids::ID_ARRANGE_PROPERTIES)) << c.what;
        ASSERT_TRUE(run(kv::ids::ID_ARRANGE_PROPERTIES));
        EXPECT_EQ(layout->undoRecord().stepCount(), steps) << c.what;
        UiSeam::setDialogResponder([&](QDialog& d) {
            c.fill(d);
            return kv::framework::IDOK;
        });
        // Read after the cancelled run and before the accepted one, so these are the bounds a
        // single undo has to bring back.
        const WKSEnvelope was = element->bounds();
        ASSERT_TRUE(run(kv::ids::ID_ARRANGE_PROPERTIES));
        c.check(element.get());
        ASSERT_TRUE(enabled(kv::ids::ID_EDIT_UNDO));
        ASSERT_TRUE(run(kv::ids::ID_EDIT_UNDO));
        EXPECT_NEAR(element->bounds().minx, was.minx, 1e-9) << c.what << ": one undo takes the whole change back";
        EXPECT_NEAR(element->bounds().maxy, was.maxy, 1e-9) << c.what;
        ASSERT_TRUE(run(kv::ids::ID_EDIT_REDO));
        c.check(element.get());
    }
}

TEST_F(LayoutProgram, ADoubleClickOnAnElementOpensItsProperties)
{
    kv::framework::ScopedResponders responders;
    paintPage();
    ASSERT_TRUE(run(kv::ids::ID_DRAW_SELECT_GRAPHICS));
    // OK in the new arrow's properties: Cancel there inserts nothing.
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDOK; });
    ASSERT_TRUE(run(kv::ids::ID_INSERT_NORTH_ARROW));
    auto layer = layout->graphicsLayer();
    // A newly inserted element goes to the end of the layer's list, so the last one is the arrow.
    auto arrow = layer->element(layer->count() - 1);
    QString shown;
    // The dialog is recognised by its arrowSize field. If no dialog opens, or that of another kind
    // of element, the string stays empty and the comparison at the end fails.
    UiSeam::setDialogResponder([&](QDialog& d) {
        if (auto* size = d.findChild<QDoubleSpinBox*>(QStringLiteral("arrowSize"))) shown = QStringLiteral("arrow");
        return kv::framework::IDCANCEL;
    });
    const WKSEnvelope b = arrow->bounds();
    // The rectangle is given as left, top, right, bottom. Page y grows upward, so maxy is the top
    // edge. Clicking the centre keeps rounding to whole pixels from missing the element.
    const QRect r = layout->PageToDeviceRect({b.minx, b.maxy, b.maxx, b.miny, 0});
    QTest::mouseDClick(layout, Qt::LeftButton, {}, r.center());
    EXPECT_EQ(shown, QStringLiteral("arrow"));
}

TEST_F(LayoutProgram, TheLegendsColumnsAndItemsChangeAsOneUndoStep)
{
    kv::framework::ScopedResponders responders;
    paintPage();
    // Added before the legend is inserted, so that the new legend covers two layers.
    program.view->GetActiveMap().query<ILayerGroup>()->add(
        kv::test::squaresLayer("Roads", {{5, 5, 2}}).query<IMapLayer>().get());
    UiSeam::setDialogResponder([](QDialog&) { return kv::framework::IDCANCEL; });
    // Unlike the north arrow, the legend is expected on the page even though the responder answers
    // Cancel.
    ASSERT_TRUE(run(kv::ids::ID_INSERT_LEGEND));
    auto layer = layout->graphicsLayer();
    auto element = layer->element(layer->count() - 1);
    auto legend = element.query<ILegendElement>();
    ASSERT_TRUE(legend);
    // Two layers at two rows each. Leaving Roads out later takes away its two, hence the 2
    // expected after the change.
    ASSERT_EQ(legend->rowCount(), 4);
    auto selection = layer.query<IElementSelection>();
    selection->clearSelection();
    selection->select(element.get());

    // The dialog lists the map's layers, all checked; it sets three columns
    // and leaves Roads out.
    QStringList listed;
    // Runs for the cancelled and the accepted dialog. The list is cleared so names don't pile up,
    // and finding all items checked the second time shows that the cancelled uncheck was not kept.
    auto fill = [&](QDialog& d) {
        auto* items = field<QListWidget>(d, "items");
        listed.clear();
        for (int i = 0; i < items->count(); ++i) {
            listed << items->item(i)->text();
            EXPECT_EQ(items->item(i)->checkState(), Qt::Checked) << i;
            if (items->item(i)->text() == QStringLiteral("Roads")) items->item(i)->setCheckState(Qt::Unchecked);
        }
        field<QSpinBox>(d, "columns")->setValue(3);
    };
    const int steps = layout->undoRecord().stepCount();
    UiSeam::setDialogResponder([&](QDialog& d) {
        fill(d);
        return kv::framework::IDCANCEL;
    });
    ASSERT_TRUE(run(kv::ids::ID_ARRANGE_PROPERTIES));
    // The comparison includes order: Roads comes first although it joined the map after Squares.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Roads"), QStringLiteral("Squares")}));
    EXPECT_EQ(layout->undoRecord().stepCount(), steps) << "Cancel records nothing";
    EXPECT_EQ(legend->columns(), 1);
    EXPECT_EQ(legend->rowCount(), 4);

    UiSeam::setDialogResponder([&](QDialog& d) {
        fill(d);
        return kv::framework::IDOK;
    });
    ASSERT_TRUE(run(kv::ids::ID_ARRANGE_PROPERTIES));
    auto check = [&](int32_t columns, int32_t rows) {
        // Undo may put back a new legend object: read the page's own.
        auto now = layer->element(layer->count() - 1).query<ILegendElement>();
        ASSERT_TRUE(now);
        EXPECT_EQ(now->columns(), columns);
        EXPECT_EQ(now->rowCount(), rows);
    };
    check(3, 2);
    // The column count and the item list change together, so accepting adds one step, and the undo
    // below must restore both: 1 column and 4 rows.
    EXPECT_EQ(layout->undoRecord().stepCount(), steps + 1);
    ASSERT_TRUE(run(kv::ids::ID_EDIT_UNDO));
    check(1, 4);
    ASSERT_TRUE(run(kv::ids::ID_EDIT_REDO));
    check(3, 2);
    // The next opening shows Roads unchecked.
    UiSeam::setDialogResponder([&](QDialog& d) {
        // A layer left out of the legend must still be listed, unchecked, so that it can be put
        // back.
        auto* items = field<QListWidget>(d, "items");
        for (int i = 0; i < items->count(); ++i)
            EXPECT_EQ(items->item(i)->checkState(),
                      items->item(i)->text() == QStringLiteral("Roads") ? Qt::Unchecked : Qt::Checked);
        EXPECT_EQ(field<QSpinBox>(d, "columns")->value(), 3);
        return kv::framework::IDCANCEL;
    });
    ASSERT_TRUE(run(kv::ids::ID_ARRANGE_PROPERTIES));
}

TEST_F(LayoutProgram, AnElementIsPlacedNoFartherThanAPageMayReach)
{
    kv::framework::ScopedResponders responders;
    paintPage();
    auto layer = layout->graphicsLayer();
    ComPtr<ITextElement> title;
    // The loop stops at the first text element; going on would overwrite the pointer with the next
    // element's answer, which may be null.
    for (int32_t i = 0; i < layer->count() && !title; ++i) title = layer->element(i).query<ITextElement>();
    ASSERT_TRUE(title);
    auto selection = layer.query<IElementSelection>();
    selection->clearSelection();
    selection->select(title.query<IMapElement>().get());
    // Typed far off the sheet, the point stays within what a page holds.
    UiSeam::setDialogResponder([](QDialog& d) {
        // One coordinate goes far past the limit upward and the other downward, so both ends of
        // the allowed range are tried at once.
        field<QDoubleSpinBox>(d, "x")->setValue(6e8);
        field<QDoubleSpinBox>(d, "y")->setValue(-6e8);
        return kv::framework::IDOK;
    });
    ASSERT_TRUE(run(kv::ids::ID_ARRANGE_PROPERTIES));
    // Compared exactly, not within a tolerance, because a clamped coordinate is the limit itself
    // and not a computed value.
    EXPECT_EQ(title->anchor().x, kv::layout::kMaxPageSideMm);
    EXPECT_EQ(title->anchor().y, -kv::layout::kMaxPageSideMm);
}
