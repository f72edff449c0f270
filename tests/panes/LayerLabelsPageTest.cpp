// The Labels page of a feature layer's properties, through the sheet the Map
// pane opens: labels by a chosen field, text symbol, placement and scale
// range on OK, nothing changed on Cancel, drawn on the map, kept by the
// document.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include "document/CKestrava3Doc.h"
#include "engine/carto/CartoXml.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/control/IMapCtrl.h"
#include "tests/panes/PropertySheetFixture.h"

using kv::com::ComPtr;
using kv::framework::IDCANCEL;
using kv::framework::IDOK;
using kv::test::field;
using kv::test::showTab;

namespace {
// Adds one polygon layer before each test. world and layer are two interfaces of the same object:
// the first finds the tree row, the second reaches the labels.
class LayerLabelsPageTest : public LayerPropertiesTest {
protected:
    void SetUp() override
    {
        LayerPropertiesTest::SetUp();
        world = add("world.shp");
        settle();
        layer = world.query<IFeatureLayer>();
    }
    // Asks the layer anew at each call, because OK gives the layer new label objects and a pointer
    // kept from before would still show the old settings. Null when the layer has no labels.
    ComPtr<ILabelProperties> labels() const
    {
        auto l = layer->labels();
        return l ? l->properties() : ComPtr<ILabelProperties>();
    }
    // Dark (text) pixels of the view's full drawing at a scale.
    int darkPixelsAt(double scale)
    {
        // The scale must be set and the drawing finished before the picture is taken, or the count
        // would belong to an earlier view.
        program.view->mapControl()->setMapScale(scale);
        program.view->mapControl()->drawNow();
        const QImage picture = program.view->mapControl()->picture();
        // qGray runs from 0 to 255 and values below 40 count as dark. Dark outlines count as well,
        // so callers compare with a drawing without labels and not with zero.
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) n += qGray(picture.pixel(x, y)) < 40;
        return n;
    }
    ComPtr<IMapLayer> world;
    ComPtr<IFeatureLayer> layer;
};
}  // namespace

TEST_F(LayerLabelsPageTest, OkLabelsByTheChosenFieldSymbolPlacementAndScaleRange)
{
    std::string askedKind;
    // Stands in for the symbol dialog. It changes a copy, so the symbol in use stays as it was
    // until the sheet applies the one returned.
    pane->setSymbolChooser([&](QWidget*, const std::string& kind, ISymbol* current) {
        askedKind = kind;
        auto chosen = kv::engine::cartoxml::copyAs<ITextSymbol>(current);
        TextFont f = chosen->font();
        f.size = 14;
        chosen->setFont(f);
        return ComPtr<ISymbol>(chosen.get());
    });
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Labels");
        EXPECT_EQ(field<QComboBox>(d, "labelField")->currentText(), "name_long") << "the field Label Features would take";
        field<QCheckBox>(d, "labelsOn")->setChecked(true);
        field<QComboBox>(d, "labelField")->setCurrentText("name_long");
        field<QPushButton>(d, "labelSymbol")->click();
        EXPECT_EQ(field<QDoubleSpinBox>(d, "labelSize")->value(), 14) << "the boxes show the chosen symbol";
        field<QRadioButton>(d, "labelAlwaysInside")->setChecked(true);
        EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("labelPointPosition"))) << "areas offer no point positions";
        field<QRadioButton>(d, "labelOwnScales")->setChecked(true);
        field<QLineEdit>(d, "labelOutBeyond")->setText("100000000");
        // Both spellings must be understood: "1:1,000" has a prefix and a group separator and
        // becomes 1000, while the plain 100000000 above becomes 1e8.
        field<QLineEdit>(d, "labelInBeyond")->setText("1:1,000");
        return IDOK;
    });
    // Holding the old object keeps it alive, so a new one cannot turn up at the same address and
    // pass for it.
    ComPtr<ILayerLabels> before = layer->labels();
    doubleClickRow(world.get());
    EXPECT_EQ(askedKind, "TextSymbol");
    EXPECT_FALSE(kv::com::sameObject(layer->labels(), before)) << "new label objects";
    auto props = labels();
    ASSERT_TRUE(props);
    EXPECT_TRUE(props->enabled());
    EXPECT_EQ(props->fieldName(), "name_long");
    EXPECT_EQ(props->textSymbol()->font().size, 14);
    // The query gives null for another kind of placement, so this also checks that an area layer
    // got the polygon kind.
    auto area = props->placement().query<IPolygonLabelPlacement>();
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->alwaysInside());
    EXPECT_FALSE(props->usesLayerScaleRange());
    // Scales are kept as denominators. The "out beyond" box is therefore the larger number and
    // goes to maximumScale, the "in beyond" box to minimumScale.
    EXPECT_EQ(props->maximumScale(), 1e8);
    EXPECT_EQ(props->minimumScale(), 1000);
    EXPECT_TRUE(program.doc->IsModified());

    // Drawn inside the range, left out beyond it.
    const int inside = darkPixelsAt(3e7);
    const int beyond = darkPixelsAt(3e8);
    // Switching the labels off on the live object gives the baseline: the same map at the same two
    // scales without text.
    props->setEnabled(false);
    const int unlabelledInside = darkPixelsAt(3e7);
    const int unlabelledBeyond = darkPixelsAt(3e8);
    EXPECT_GT(inside, unlabelledInside + 100) << "labels drawn between the limits";
    EXPECT_EQ(beyond, unlabelledBeyond) << "no labels zoomed out beyond the limit";
    // Needed before saving, as the reopened layer is expected to have its labels on.
    props->setEnabled(true);

    // Saved and opened again, the document labels the same way.
    QTemporaryDir dir;
    const QString path = dir.filePath("labels.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(path));
    ASSERT_TRUE(program.app->OpenDocumentFile(path));
    settle();
    auto reopened = program.view->GetActiveMap().query<ILayerGroup>()->layer(0).query<IFeatureLayer>();
    ASSERT_TRUE(reopened);
    // Shows that the values below were read from the file and do not come from the layer still
    // held here.
    EXPECT_FALSE(kv::com::sameObject(reopened, layer));
    auto again = reopened->labels()->properties();
    EXPECT_TRUE(again->enabled());
    EXPECT_EQ(again->fieldName(), "name_long");
    EXPECT_EQ(again->textSymbol()->font().size, 14);
    EXPECT_TRUE(again->placement().query<IPolygonLabelPlacement>()->alwaysInside());
    EXPECT_FALSE(again->usesLayerScaleRange());
    EXPECT_EQ(again->maximumScale(), 1e8);
    EXPECT_EQ(again->minimumScale(), 1000);
}

TEST_F(LayerLabelsPageTest, CancelAndRefusedScalesLeaveTheLabelsAsTheyWere)
{
    ComPtr<ILayerLabels> before = layer->labels();
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Labels");
        field<QCheckBox>(d, "labelsOn")->setChecked(true);
        field<QComboBox>(d, "labelField")->setCurrentText("continent");
        field<QDoubleSpinBox>(d, "labelSize")->setValue(20);
        return IDCANCEL;
    });
    doubleClickRow(world.get());
    EXPECT_TRUE(kv::com::sameObject(layer->labels(), before));
    EXPECT_FALSE(labels()->enabled());
    // The size box was set to 20, so any other size shows the edit was dropped.
    EXPECT_NE(labels()->textSymbol()->font().size, 20);

    // Limits the wrong way round: a message, and the sheet stays until Cancel.
    QStringList messages;
    kv::framework::UiSeam::setMessageResponder([&](const kv::framework::MessageRequest& r) {
        messages << r.text;
        return IDOK;
    });
    int shown = 0;
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        // The first showing types the limits. Should the sheet be shown again, it is cancelled at
        // once, so the test cannot go round for ever.
        if (shown++) return IDCANCEL;
        showTab(d, "Labels");
        field<QCheckBox>(d, "labelsOn")->setChecked(true);
        field<QRadioButton>(d, "labelOwnScales")->setChecked(true);
        // A scale would have to be at most 1000 and at least 50000 at once, which no scale is.
        field<QLineEdit>(d, "labelOutBeyond")->setText("1000");
        field<QLineEdit>(d, "labelInBeyond")->setText("50000");
        kv::test::applyButton(d)->click();
        return IDCANCEL;
    });
    doubleClickRow(world.get());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("never be shown"));
    EXPECT_TRUE(kv::com::sameObject(layer->labels(), before));
}

TEST_F(LayerLabelsPageTest, PointAndLineLayersOfferTheirOwnPlacements)
{
    auto cities = add("naturalearth_cities.shp");
    auto rivers = add("rivers.geojson");
    settle();
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Labels");
        field<QCheckBox>(d, "labelsOn")->setChecked(true);
        // The enum value is used as the index, so the box must list its entries in the order of
        // the enum. The check of position() below fails if they drift apart.
        field<QComboBox>(d, "labelPointPosition")->setCurrentIndex(kPointLabelBottomLeft);
        field<QDoubleSpinBox>(d, "labelOffset")->setValue(4);
        EXPECT_FALSE(d.findChild<QWidget*>(QStringLiteral("labelParallel")));
        return IDOK;
    });
    doubleClickRow(cities.get());
    auto point = cities.query<IFeatureLayer>()->labels()->properties()->placement().query<IPointLabelPlacement>();
    ASSERT_TRUE(point);
    EXPECT_EQ(point->position(), kPointLabelBottomLeft);
    EXPECT_EQ(point->offset(), 4);

    // The label switch is not touched for the rivers, so the placement must be stored on OK
    // whether or not it was turned on here.
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        showTab(d, "Labels");
        field<QRadioButton>(d, "labelHorizontal")->setChecked(true);
        field<QRadioButton>(d, "labelBelowLine")->setChecked(true);
        return IDOK;
    });
    doubleClickRow(rivers.get());
    auto line = rivers.query<IFeatureLayer>()->labels()->properties()->placement().query<ILineLabelPlacement>();
    ASSERT_TRUE(line);
    // Horizontal and along the line exclude each other, so choosing the first makes alongLine
    // false.
    EXPECT_FALSE(line->alongLine());
    EXPECT_EQ(line->position(), kLineLabelBelow);

    // A raster has no Labels page.
    auto relief = add("elev.tif");
    settle();
    QStringList tabs;
    kv::framework::UiSeam::setDialogResponder([&](QDialog& d) {
        auto* t = d.findChild<QTabWidget*>();
        for (int i = 0; i < t->count(); ++i) tabs << t->tabText(i);
        return IDCANCEL;
    });
    doubleClickRow(relief.get());
    // Without this the next check would also pass if the sheet had never opened.
    EXPECT_FALSE(tabs.isEmpty());
    EXPECT_FALSE(tabs.contains("Labels"));
}
