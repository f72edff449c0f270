// A layer renamed in the map contents is known by its new name wherever the
// program lists or names it: its open table's caption, Select By Attributes,
// Select By Features, Selection Options and the selection statistics; and
// layers read from one file keep their own names after the document is
// opened again.
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "engine/data/SpatialFilter.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgSelByAtt.h"
#include "tables/CDlgSelByFtr.h"
#include "tables/CDlgSelOption.h"
#include "tables/CDlgSelStats.h"
#include "tables/SelectionToolWindows.h"
#include "tests/tables/SelectionToolsFixture.h"

using kv::com::ComPtr;
using namespace kv::ids;

namespace {

class LayerNamesTest : public SelectionToolsTest {
protected:
    // Renames the layer's row of the map contents as a user does.
    void rename(IUnknown* layer, const QString& text)
    {
        QTreeWidgetItem* item = node(layer);
        ASSERT_TRUE(item);
        tree->EditLabel(item);
        settle();
        auto* editor = tree->findChild<QLineEdit*>(QStringLiteral("labelEditor"));
        ASSERT_TRUE(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        settle();
    }
    static std::vector<QString> items(QComboBox* combo)
    {
        std::vector<QString> out;
        for (int i = 0; combo && i < combo->count(); ++i) out.push_back(combo->itemText(i));
        return out;
    }
    CDlgSelByAtt* selectByAttributes()
    {
        EXPECT_TRUE(run(ID_SELECTION_BY_ATTRIBUTES));
        return kv::tables::FindSelectByAttributes(program.view);
    }
};

}  // namespace

TEST_F(LayerNamesTest, ARenamedLayerGoesByItsNewNameInTheTableAndTheSelectionWindows)
{
    rename(countries.get(), QStringLiteral("Nations"));
    ASSERT_EQ(countries->title(), "Nations");
    // The open table's caption follows at once.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Table - Nations"));

    CDlgSelByAtt* byAttributes = selectByAttributes();
    ASSERT_TRUE(byAttributes);
    EXPECT_EQ(items(control<CLayerComboBox>(byAttributes, 1093)),
              (std::vector<QString>{QStringLiteral("people"), QStringLiteral("Nations")}));
    chooseLayerIn(byAttributes, 1093, countries.get());
    EXPECT_TRUE(control<QLabel>(byAttributes, 1136)->text().startsWith(QStringLiteral("SELECT * FROM Nations ")))
        << control<QLabel>(byAttributes, 1136)->text().toStdString();

    ASSERT_TRUE(run(ID_SELECTION_BY_FEATURES));
    CDlgSelByFtr* byFeatures = kv::tables::FindSelectByFeatures(program.view);
    ASSERT_TRUE(byFeatures);
    EXPECT_EQ(texts(control<QListWidget>(byFeatures, 1011)),
              (std::vector<QString>{QStringLiteral("people"), QStringLiteral("Nations")}));
    EXPECT_EQ(items(control<CLayerComboBox>(byFeatures, 1274)),
              (std::vector<QString>{QStringLiteral("people"), QStringLiteral("Nations")}));

    ASSERT_TRUE(run(ID_SELECTION_OPTIONS));
    CDlgSelOption* options = kv::tables::FindSelectionOptions(program.view);
    ASSERT_TRUE(options);
    EXPECT_EQ(texts(control<QListWidget>(options, 1011)),
              (std::vector<QString>{QStringLiteral("people"), QStringLiteral("Nations")}));

    // The statistics list the layers with selected features.
    auto some = kv::com::make<kv::engine::SpatialFilter>();
    some->addId(3);
    countries.query<IFeatureSelection>()->select(some.get(), kSelectReplace);
    ASSERT_TRUE(run(ID_SELECTION_STATISTICS));
    CDlgSelStats* statistics = nullptr;
    for (auto* w : program.frame->findChildren<CDlgSelStats*>())
        if (w->isVisible()) statistics = w;
    ASSERT_TRUE(statistics);
    EXPECT_EQ(items(statistics->layerCombo()), (std::vector<QString>{QStringLiteral("Nations")}));
}

TEST_F(LayerNamesTest, LayersOfOneFileKeepTheirOwnNamesWhenTheDocumentIsOpenedAgain)
{
    const QString data = folder + QStringLiteral("/world.gpkg");
    ASSERT_TRUE(program.view->AddDataFileToMap(map.get(), data, false));
    ASSERT_EQ(layers->count(), 3);
    // Polygons go below the points: the new layer stands between them.
    ComPtr<IMapLayer> second = layers->layer(1);
    ASSERT_FALSE(kv::com::sameObject(second.get(), countries.get()));
    ASSERT_EQ(second->name(), countries->name());
    rename(second.get(), QStringLiteral("South"));
    rename(countries.get(), QStringLiteral("North"));
    ASSERT_TRUE(saveAndReopen(folder + QStringLiteral("/names.kvd")));

    CDlgSelByAtt* byAttributes = selectByAttributes();
    ASSERT_TRUE(byAttributes);
    EXPECT_EQ(items(control<CLayerComboBox>(byAttributes, 1093)),
              (std::vector<QString>{QStringLiteral("people"), QStringLiteral("South"), QStringLiteral("North")}));
}
