// Graphic elements on the map: the field a layer is labelled with, the Label
// tool, the marker of Go To XY and the arrange commands of the element menu.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>

#include "common/graphics/GraphicElements.h"
#include "engine/carto/IMap.h"
#include "engine/display/IDisplayTransformation.h"
#include "engine/elements/ElementClassIds.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/document/DocumentFixtures.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

// One square (x0, y0, size) of a GeoJSON layer whose single feature has the properties given as JSON.
ComPtr<IFeatureLayer> squareWith(const char* name, const char* properties, double x0, double y0, double size)
{
    const QString json = QStringLiteral(R"({"type":"FeatureCollection","features":[{"type":"Feature","properties":%1,"geometry":{"type":"Polygon","coordinates":[[[%2,%3],[%4,%3],[%4,%5],[%2,%5],[%2,%3]]]}}]})")
                             .arg(QString::fromUtf8(properties))
                             .arg(x0)
                             .arg(y0)
                             .arg(x0 + size)
                             .arg(y0 + size);
    return kv::test::geojsonLayer(name, json);
}

struct ViewGraphicElements : kv::test::ShownViewFixture {
    ComPtr<IGraphicsLayer> graphics;
    void SetUp() override
    {
        ShownViewFixture::SetUp();
        graphics = FindGraphicsLayer(view->GetActiveMap().query<IMapElements>().get());
    }
    void show(std::initializer_list<ComPtr<IFeatureLayer>> layers)
    {
        for (auto& l : layers) view->GetActiveMap().query<ILayerGroup>()->add(l.query<IMapLayer>().get());
        view->ZoomToExtent({0, 0, 600, 400}, false);
    }
    QPoint device(double x, double y) const
    {
        const QPointF p = view->displayTransformation()->mapToDevice(x, y);
        return QPoint(qRound(p.x()), qRound(p.y()));
    }
    std::string textOf(int32_t i) { return graphics->element(i).query<ITextElement>()->text(); }
};

}  // namespace

TEST_F(ViewGraphicElements, TheLabelFieldIsTheLastNameFieldElseTheLastTextFieldElseTheFirst)
{
    struct Case {
        const char* properties;
        const char* field;
    };
    const Case cases[] = {
        {R"({"id":1,"NAME_A":"a","kind":"k","NAME_B":"b","n":2})", "NAME_B"},
        // Upper case wins; a name in lower case still comes before other text.
        {R"({"id":1,"NAME_A":"a","name_long":"l","kind":"k"})", "NAME_A"},
        {R"({"id":1,"kind":"k","name":"lower","other":"o","n":2})", "name"},
        {R"({"id":1,"kind":"k","other":"o","n":2})", "other"},
        {R"({"id":1,"n":2})", "id"},
    };
    int i = 0;
    for (const Case& c : cases) {
        auto layer = squareWith(("fields" + std::to_string(i++)).c_str(), c.properties, 0, 0, 10);
        EXPECT_EQ(view->GetLabelFieldName(layer.get()), c.field) << c.properties;
    }
}

TEST_F(ViewGraphicElements, TheLabelToolLabelsTheFirstLayerThatGivesATextAtTheClick)
{
    // The layer listed first has no text at the point (an empty name); the next one has.
    auto empty = squareWith("unnamed", R"({"NAME":""})", 100, 100, 100);
    auto named = squareWith("named", R"({"NAME":"Tarn"})", 100, 100, 100);
    auto last = squareWith("later", R"({"NAME":"Later"})", 100, 100, 100);
    show({last, named, empty});  // added last: first in the list
    const int32_t before = graphics->count();
    const QPoint at = device(150, 150);
    ASSERT_TRUE(view->LabelFeatureAt(at.x(), at.y()));
    ASSERT_EQ(graphics->count(), before + 1);
    EXPECT_EQ(textOf(before), "Tarn");
    const WKSPoint anchor = graphics->element(before).query<ITextElement>()->anchor();
    const WKSPoint clicked = view->displayTransformation()->deviceToMap(at.x(), at.y());
    EXPECT_NEAR(anchor.x, clicked.x, 1e-9);
    EXPECT_NEAR(anchor.y, clicked.y, 1e-9);

    // Beside every feature nothing is labelled; a hidden layer gives nothing.
    const QPoint beside = device(500, 350);
    EXPECT_FALSE(view->LabelFeatureAt(beside.x(), beside.y()));
    named.query<IMapLayer>()->setVisible(false);
    ASSERT_TRUE(view->LabelFeatureAt(at.x(), at.y()));
    EXPECT_EQ(textOf(before + 1), "Later");
}

TEST_F(ViewGraphicElements, TheMarkerOfGoToXYAndTheArrangeCommandsOfTheSelection)
{
    view->ZoomToExtent({0, 0, 600, 400}, false);
    view->AddPointGraphicAt(120, 80);
    view->AddPointGraphicAt(300, 200);
    ASSERT_EQ(graphics->count(), 2);
    auto first = graphics->element(0).query<IMarkerElement>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->position().x, 120);
    EXPECT_EQ(first->position().y, 80);

    auto enabled = [this](int id) {
        kv::framework::CmdUI ui(id);
        view->OnUpdateCmdUI(ui);
        return ui.enabled().value_or(false);
    };
    auto selection = graphics.query<IElementSelection>();
    EXPECT_FALSE(enabled(ID_ALIGN_LEFT));
    selection->select(graphics->element(0).get());
    EXPECT_FALSE(enabled(ID_ALIGN_LEFT)) << "aligning needs two elements";
    EXPECT_TRUE(enabled(ID_BRING_TO_FRONT));
    selection->select(graphics->element(1).get());
    ASSERT_TRUE(enabled(ID_ALIGN_LEFT));
    ASSERT_TRUE(view->OnCmdMsg(ID_ALIGN_LEFT));
    EXPECT_NEAR(graphics->element(0)->bounds().minx, graphics->element(1)->bounds().minx, 1e-6);
    ASSERT_TRUE(view->OnCmdMsg(ID_ARRANGE_GROUP));
    EXPECT_EQ(graphics->count(), 1);
    EXPECT_TRUE(enabled(ID_ARRANGE_UNGROUP));
}

TEST_F(ViewGraphicElements, PropertiesChangeTheSelectedElementOnlyWhenAccepted)
{
    kv::framework::ScopedResponders responders;
    auto layer = squareWith("props", R"({"NAME":"Tarn"})", 100, 100, 100);
    show({layer});
    const QPoint at = device(150, 150);
    ASSERT_TRUE(view->LabelFeatureAt(at.x(), at.y()));
    auto element = graphics->element(graphics->count() - 1);
    graphics.query<IElementSelection>()->select(element.get());

    auto answer = [](const char* text, double size, double x, int button) {
        kv::framework::UiSeam::setDialogResponder([=](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("text"))->setText(QString::fromUtf8(text));
            d.findChild<QDoubleSpinBox*>(QStringLiteral("fontSize"))->setValue(size);
            d.findChild<QDoubleSpinBox*>(QStringLiteral("x"))->setValue(x);
            return button;
        });
    };
    answer("Cancelled", 30, 10, kv::framework::IDCANCEL);
    ASSERT_TRUE(view->OnCmdMsg(ID_ARRANGE_PROPERTIES));
    EXPECT_EQ(element.query<ITextElement>()->text(), "Tarn");

    answer("Lake Tarn", 24, 120.5, kv::framework::IDOK);
    ASSERT_TRUE(view->OnCmdMsg(ID_ARRANGE_PROPERTIES));
    EXPECT_EQ(element.query<ITextElement>()->text(), "Lake Tarn");
    EXPECT_EQ(element.query<IElementFont>()->font().size, 24);
    EXPECT_EQ(element.query<ITextElement>()->anchor().x, 120.5);
}
