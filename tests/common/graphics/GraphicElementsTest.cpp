/*
 * Tests hit testing, arranging, clipboard transfer, fonts and undo for the elements of a graphics
 * layer. Most tests start from a fresh layer with two overlapping rectangles, and the selection
 * decides what a command acts on and whether it is enabled. Copying writes the selected elements
 * as XML to the clipboard, and pasting builds new objects from it, leaving out entries that are no
 * elements. The undo tests create the operation before the change, call finish() after it, and
 * then compare the layer's state after undo and redo.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <vector>

#include "common/graphics/ElementChangeOperation.h"
#include "common/graphics/GraphicElements.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/ElementBatch.h"
#include "engine/elements/EmbeddedObjectElement.h"
#include "engine/elements/LegendElement.h"
#include "engine/elements/MapFrameElement.h"
#include "engine/elements/PictureElement.h"
#include "engine/elements/ScaleBarElement.h"
#include "engine/elements/TableElement.h"
#include "platform/framework/CmdUI.h"
#include "engine/elements/GraphicsLayer.h"
#include "engine/elements/PointElements.h"
#include "engine/persist/PersistXML.h"
#include "engine/persist/SettingsText.h"
#include "platform/com/ClassRegistry.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;
using namespace kv::engine;
using namespace kv::ids;

namespace {

// The name is what identifies an element after a paste, when the pointers differ.
ComPtr<IMapElement> box(double x0, double y0, double x1, double y1, const char* name)
{
    auto r = kv::com::make<RectangleElement>();
    r->setBox({x0, y0, x1, y1});
    r->setName(name);
    return ComPtr<IMapElement>(r);
}

// A stored class that is no element and tells when it is read.
bool spyRead = false;
// It implements IPersistXML but not IMapElement, so a paste that loaded it before checking for an
// element would set spyRead.
struct ReadSpy : kv::com::ComObject<IPersistXML> {
    HRESULT IsDirty() override { return S_FALSE; }
    void Load(pugi::xml_node) override { spyRead = true; }
    void Save(pugi::xml_node) override {}
};
// Must stay equal to the clsid written in the XML of the paste test, or that test would only try
// an unknown class.
constexpr CLSID kReadSpy = kv::com::guid("{7D3C1F52-44A8-4E0B-9B61-0C2E5F8A9D13}");

// lower has index 0 and upper index 1. They overlap from 5 to 10 both ways, so (7, 7) lies in both
// and (2, 2) in lower alone.
class GraphicElementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The class registry is shared by the whole process while SetUp runs for each test, so a
        // static initialiser registers the classes once.
        static bool once = [] {
            registerCartoClasses();
            registerElementClasses();
            return true;
        }();
        (void)once;
        layer = kv::com::make<GraphicsLayer>();
        lower = box(0, 0, 10, 10, "lower");
        upper = box(5, 5, 15, 15, "upper");
        layer->add(lower.get());
        layer->add(upper.get());
        // The clipboard outlives a test, so what an earlier one copied must not be found here.
        QGuiApplication::clipboard()->clear();
    }
    ComPtr<GraphicsLayer> layer;
    ComPtr<IMapElement> lower, upper;
};

}  // namespace

TEST_F(GraphicElementsTest, HitTestPrefersTopAndYieldsToSelection)
{
    bool hit = false;
    // Both rectangles contain the point, and the one later in the layer is returned.
    EXPECT_EQ(HitTestElements(layer.get(), 7, 7, hit).get(), upper.get());
    EXPECT_TRUE(hit);
    EXPECT_EQ(HitTestElements(layer.get(), 2, 2, hit).get(), lower.get());
    EXPECT_FALSE(HitTestElements(layer.get(), 50, 50, hit));
    EXPECT_FALSE(hit);
    layer->select(lower.get());
    // A null result with hit set tells the caller that the point is on an element already
    // selected, unlike null with hit false, where nothing lies there.
    EXPECT_FALSE(HitTestElements(layer.get(), 7, 7, hit)) << "a selected element under the point wins";
    EXPECT_TRUE(hit);
}

TEST_F(GraphicElementsTest, ArrangeCommandsAndTheirEnabling)
{
    auto enabled = [&](int id) {
        kv::framework::CmdUI ui(id);
        UpdateArrangeGraphicsUI(layer.get(), ui);
        // A command whose state was not set counts as enabled.
        return ui.enabled().value_or(true);
    };
    EXPECT_FALSE(enabled(ID_BRING_TO_FRONT)) << "nothing selected";
    layer->select(lower.get());
    // Grouping and aligning need more than one element; aligning comes on below once upper is
    // selected too.
    EXPECT_FALSE(enabled(ID_ARRANGE_GROUP));
    EXPECT_FALSE(enabled(ID_ALIGN_LEFT));
    EXPECT_FALSE(enabled(ID_ARRANGE_PROPERTIES)) << "no element has property pages";
    EXPECT_FALSE(enabled(ID_ARRANGE_UNGROUP));
    EXPECT_TRUE(enabled(ID_CONVERT_TO_GRAPHICS));
    EXPECT_TRUE(enabled(ID_BRING_TO_FRONT));
    ASSERT_TRUE(ArrangeGraphics(ID_BRING_TO_FRONT, layer.get()));
    // lower moved from index 0 to the end of the layer, which is the front.
    EXPECT_EQ(layer->element(1).get(), lower.get());
    layer->select(upper.get());
    EXPECT_TRUE(enabled(ID_ALIGN_LEFT));
    ASSERT_TRUE(ArrangeGraphics(ID_ALIGN_LEFT, layer.get()));
    // lower begins at x 0 and upper at 5, so aligning moves upper to 0.
    EXPECT_DOUBLE_EQ(upper->bounds().minx, 0);
    ASSERT_TRUE(ArrangeGraphics(ID_ARRANGE_GROUP, layer.get()));
    EXPECT_EQ(layer->count(), 1);
    // No select call comes between, so the new group must have been left selected.
    EXPECT_TRUE(enabled(ID_ARRANGE_UNGROUP));
    // An unknown command id is refused with false.
    EXPECT_FALSE(ArrangeGraphics(12345, layer.get()));

    layer->clearSelection();
    // The group is still there, but without a selection there is nothing to ungroup.
    ASSERT_TRUE(ArrangeGraphics(ID_ARRANGE_UNGROUP, layer.get()) == false);
    layer->selectAll();
    ASSERT_TRUE(ArrangeGraphics(ID_ARRANGE_UNGROUP, layer.get()));
    // Leaves exactly one element selected, so that a single conversion can be checked by its index
    // and by the unchanged count of 2.
    layer->clearSelection();
    layer->select(layer->element(0).get());
    ASSERT_TRUE(ArrangeGraphics(ID_CONVERT_TO_GRAPHICS, layer.get()));
    EXPECT_TRUE(layer->element(0).query<IGeometryElement>()) << "converted in place";
    EXPECT_EQ(layer->count(), 2);
}

TEST_F(GraphicElementsTest, ClipboardRoundTripKeepsElementsInSelectionOrder)
{
    const QString format = RegisterDrawingObjectsFormat();
    EXPECT_FALSE(CopyElementsToClipboard(layer.get(), format)) << "nothing selected";
    auto text = kv::com::make<TextElement>();
    text->setText("Label");
    layer->add(text.get());
    // The selection order upper, text, lower differs from the layer order lower, upper, text, so
    // the pasted order shows which of the two was kept.
    layer->select(upper.get());
    layer->select(text.get());
    layer->select(lower.get());
    ASSERT_TRUE(CopyElementsToClipboard(layer.get(), format));
    const std::string xml = QGuiApplication::clipboard()->mimeData()->data(format).toStdString();
    EXPECT_NE(xml.find("<root>"), std::string::npos);
    EXPECT_NE(xml.find("<Doc>"), std::string::npos);

    std::vector<ComPtr<IMapElement>> pasted;
    ASSERT_TRUE(PasteElementsFromClipboard(format, pasted, {}, layer.get()));
    ASSERT_EQ(pasted.size(), 3u);
    EXPECT_EQ(pasted[0]->name(), "upper");
    EXPECT_EQ(pasted[1].query<ITextElement>()->text(), "Label");
    EXPECT_EQ(pasted[2]->name(), "lower");
    EXPECT_NE(pasted[0].get(), upper.get()) << "new objects";

    std::vector<ComPtr<IMapElement>> none;
    // A root without content, text that is no XML, and an element of an unregistered class: each
    // gives false and adds nothing to the list.
    for (const char* bad : {"<root/>", "not xml", "<root><Doc><Elements><Element clsid=\"{00000000-0000-0000-0000-00000000ABCD}\"/></Elements></Doc></root>"})
        EXPECT_FALSE(ElementsFromClipboardXml(bad, none, {}, nullptr)) << bad;
    EXPECT_TRUE(none.empty());
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(PasteElementsFromClipboard(format, none, {}, nullptr));
}

TEST_F(GraphicElementsTest, PastingReadsNothingButElements)
{
    auto& registry = kv::com::ClassRegistry::instance();
    ASSERT_EQ(registry.registerClass<ReadSpy>(kReadSpy, "KvTest.ReadSpy"), S_OK);
    // Registered and marked as persistable, so a refusal cannot come from the class being unknown.
    // What is left to bar it is that it is no element.
    registry.setPersistable(kReadSpy, true);
    spyRead = false;
    // A clipboard naming another stored class beside a text element.
    const std::string xml =
        "<root><Doc><Elements>"
        "<Element clsid=\"{7D3C1F52-44A8-4E0B-9B61-0C2E5F8A9D13}\"><Source path=\"/tmp/x\"/></Element>"
        "</Elements></Doc></root>";
    std::vector<ComPtr<IMapElement>> pasted;
    EXPECT_FALSE(ElementsFromClipboardXml(xml, pasted, {}, nullptr));
    EXPECT_FALSE(spyRead) << "the other class is never read";
    EXPECT_TRUE(pasted.empty());

    // Elements next to it still paste.
    auto text = kv::com::make<TextElement>();
    text->setText("Kept");
    layer->add(text.get());
    layer->select(text.get());
    ASSERT_TRUE(CopyElementsToClipboard(layer.get(), RegisterDrawingObjectsFormat()));
    std::string both = QGuiApplication::clipboard()->mimeData()->data(RegisterDrawingObjectsFormat()).toStdString();
    // "<Elements>" is 10 characters long, so the insertion at + 10 puts the foreign entry before
    // the text element. The reader must skip it and go on.
    const size_t at = both.find("<Elements>");
    ASSERT_NE(at, std::string::npos);
    both.insert(at + 10, "<Element clsid=\"{7D3C1F52-44A8-4E0B-9B61-0C2E5F8A9D13}\"/>");
    ASSERT_TRUE(ElementsFromClipboardXml(both, pasted, {}, nullptr));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0].query<ITextElement>()->text(), "Kept");
    EXPECT_FALSE(spyRead);
    // The registry is shared with the other tests, so the test class is taken out again.
    registry.unregisterClass(kReadSpy);
}

TEST_F(GraphicElementsTest, RotateAndFlipAreOffOnlyForSelectionsOfUprightElements)
{
    // made holds the object until the returned pointer has its own reference.
    auto el = [](auto made) { return ComPtr<IMapElement>(static_cast<IMapElement*>(made.get())); };
    const ComPtr<IMapElement> frame = el(kv::com::make<MapFrameElement>()), legend = el(kv::com::make<LegendElement>()),
                              bar = el(kv::com::make<ScaleBarElement>()), table = el(kv::com::make<TableElement>()),
                              embedded = el(kv::com::make<EmbeddedObjectElement>()),
                              picture = el(kv::com::make<PictureElement>());
    for (const auto& e : {frame, legend, bar, table, embedded, picture}) layer->add(e.get());
    struct Case {
        const char* what;
        std::vector<ComPtr<IMapElement>> selected;
        bool enabled;
    };
    // The commands are off when the selection holds upright elements alone. One element that can
    // turn is enough to keep them on, as the last case shows.
    const Case cases[] = {
        {"a map frame", {frame}, false},
        {"surrounds, a table and an embedded document", {legend, bar, table, embedded}, false},
        {"a picture", {picture}, true},
        {"a rectangle", {lower}, true},
        {"a legend and a rectangle", {legend, lower}, true},
    };
    for (const Case& c : cases) {
        layer->clearSelection();
        for (const auto& e : c.selected) layer->select(e.get());
        for (int id : {ID_ROTATE_RIGHT, ID_ROTATE_LEFT, ID_FLIP_HORIZONTAL, ID_FLIP_VERTICAL}) {
            kv::framework::CmdUI ui(id);
            UpdateArrangeGraphicsUI(layer.get(), ui);
            // Compared without a default, so a command whose state was never set fails for true as
            // well as for false.
            EXPECT_EQ(ui.enabled(), c.enabled) << c.what << " " << id;
        }
    }
}

TEST_F(GraphicElementsTest, TextFontIsSetAsAWhole)
{
    auto text = kv::com::make<TextElement>();
    ElementFontRecord rec;
    rec.size = 14;
    rec.bold = true;
    rec.faceName = "DejaVu Sans";
    SetTextElementFont(static_cast<IMapElement*>(text.get()), rec);
    TextFont f = text->font();
    EXPECT_EQ(f.name, "DejaVu Sans");
    EXPECT_EQ(f.size, 14);
    EXPECT_EQ(f.weight, 700);
    // The reset record has no bold flag, so the weight falls from 700 to 400: style flags are
    // always applied, while an empty face and size 0 mean no change.
    rec = {};
    rec.italic = true;
    SetTextElementFont(static_cast<IMapElement*>(text.get()), rec);
    f = text->font();
    EXPECT_EQ(f.name, "DejaVu Sans") << "an empty face keeps the face";
    EXPECT_EQ(f.size, 14) << "size 0 keeps the size";
    EXPECT_TRUE(f.italic);
    EXPECT_EQ(f.weight, 400);
}

TEST(ElementChangeStep, ThousandsAddedAndSelectedAreOneStepThatUndoesAndRedoesExactly)
{
    auto layer = kv::com::make<GraphicsLayer>();
    IGraphicsLayer* graphics = layer.get();
    auto first = box(0, 0, 1, 1, "first");
    layer->add(first.get());
    layer->select(first.get());

    // Must be created before the change, because undo has to return to the state the layer has
    // now, including the selection of first.
    auto step = kv::com::make<ElementChangeOperation>(graphics);
    constexpr int n = 20000;
    std::vector<ComPtr<IMapElement>> made;
    {
        // The block ends the batch before finish() is called.
        const ElementBatch batch(graphics);
        layer->clearSelection();
        for (int i = 0; i < n; ++i) {
            made.push_back(box(i, 1, i + 1, 2, ""));
            layer->add(made.back().get());
            if (i % 3 == 0) layer->select(made.back().get());
        }
    }
    ASSERT_TRUE(step->finish());
    auto sameAsAfter = [&] {
        ASSERT_EQ(layer->count(), n + 1);
        ASSERT_EQ(layer->element(0).get(), first.get());
        for (int i = 0; i < n; ++i) ASSERT_EQ(layer->element(i + 1).get(), made[i].get()) << i;
        // Elements 0, 3, 6 and so on are selected, which is n / 3 rounded up: (20000 + 2) / 3 =
        // 6667.
        ASSERT_EQ(layer->selectedCount(), (n + 2) / 3);
        // The order of selection counts too: the selected element i is made[3 * i].
        for (int i = 0; i < layer->selectedCount(); ++i) ASSERT_EQ(layer->selected(i).get(), made[3 * i].get()) << i;
        EXPECT_FALSE(layer->isSelected(first.get()));
    };
    sameAsAfter();

    // One undo takes out the 20000 elements and also gives first back its selection, which was
    // cleared within the step.
    step->undo(1);
    ASSERT_EQ(layer->count(), 1);
    EXPECT_EQ(layer->element(0).get(), first.get());
    ASSERT_EQ(layer->selectedCount(), 1);
    EXPECT_EQ(layer->selected(0).get(), first.get());
    EXPECT_EQ(layer->indexOf(made[0].get()), -1);

    // The check compares pointers, so redo must put the same objects back and not copies.
    step->redo(1);
    sameAsAfter();
}

TEST(ElementChangeStep, AMoveOfThousandsSelectedUndoesAndRedoesEachExactlyAndLeavesTheOthers)
{
    registerCartoClasses();
    registerElementClasses();
    auto layer = kv::com::make<GraphicsLayer>();
    IGraphicsLayer* graphics = layer.get();
    // Positions that a move there and back would not give back exactly.
    constexpr int n = 5000;
    std::vector<ComPtr<IMapElement>> markers;
    {
        const ElementBatch batch(graphics);
        for (int i = 0; i < n; ++i) {
            auto m = kv::com::make<MarkerElement>();
            m->setPosition(0.1 * i + 1e-9, -0.7 * i / 3.0);
            m->setName("m" + std::to_string(i));
            markers.emplace_back(static_cast<IMapElement*>(m.get()));
            layer->add(markers.back().get());
            // Leaves out every fifth marker, so 4000 of the 5000 are selected.
            if (i % 5 != 0) layer->select(markers.back().get());
        }
    }
    auto stay = box(0, 0, 1, 1, "not selected");
    layer->add(stay.get());

    kv::persist::SettingsText text;
    // Comparing the settings text of each element, in layer order, finds a change in any setting
    // written there, not just in the position.
    auto settings = [&] {
        std::vector<std::string> all;
        for (int32_t i = 0; i < layer->count(); ++i) all.push_back(text.of(layer->element(i).get()));
        return all;
    };
    const auto before = settings();

    auto step = kv::com::make<ElementChangeOperation>(graphics);
    const QTransform nudge = QTransform::fromTranslate(0.3, -1.0 / 7.0);
    // Of the selected, those at a multiple of 3 stay where they are.
    auto moved = [](int i) { return i % 5 != 0 && i % 3 != 0; };
    for (int i = 0; i < n; ++i)
        if (moved(i)) markers[static_cast<size_t>(i)]->applyTransform(nudge);
    ASSERT_TRUE(step->finish());
    const auto after = settings();
    // Checks the test's own setup as well: the text must differ for exactly the moved markers, or
    // the comparisons after undo would show nothing.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(after[static_cast<size_t>(i)] != before[static_cast<size_t>(i)], moved(i)) << "marker " << i;

    // Something outside the step changes a selected element the step did not
    // touch: undo and redo take back the step only.
    markers[3]->setName("renamed since");
    // Marker 3 is selected but was not moved, so the step holds no change for it, and its new name
    // must outlast both undo and redo.
    step->undo(1);
    auto now = settings();
    for (int i = 0; i < n; ++i)
        if (i != 3) ASSERT_EQ(now[static_cast<size_t>(i)], before[static_cast<size_t>(i)]) << "undo, marker " << i;
    EXPECT_EQ(markers[3]->name(), "renamed since");
    // The last element is the rectangle that was never selected.
    EXPECT_EQ(now.back(), before.back());
    // A move does not alter the selection, so 5000 - 1000 = 4000 elements stay selected through
    // undo and redo.
    EXPECT_EQ(layer->selectedCount(), n - n / 5);

    step->redo(1);
    now = settings();
    for (int i = 0; i < n; ++i)
        if (i != 3) ASSERT_EQ(now[static_cast<size_t>(i)], after[static_cast<size_t>(i)]) << "redo, marker " << i;
    EXPECT_EQ(markers[3]->name(), "renamed since");
    EXPECT_EQ(layer->selectedCount(), n - n / 5);

    // A step that changes nothing is none.
    auto idle = kv::com::make<ElementChangeOperation>(graphics);
    // The false result tells the caller that there is no step to keep for undo.
    EXPECT_FALSE(idle->finish());
}
