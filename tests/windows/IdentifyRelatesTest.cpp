// Related records in the identify pane: the features of a related layer are
// results with that layer's field list, the rows of a related table show
// their own fields; the field list sorts by a header click, the same column
// again reversing, whole rows moving together.
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <QTreeWidget>

#include "engine/formats/DataFormats.h"
#include "engine/sources/IRelates.h"
#include "engine/sources/Relate.h"
#include "tests/windows/IdentifyFixture.h"

using kv::com::ComPtr;

namespace {

// A relate named name from the layer's ID to the ID of the table.
void relate(IMapLayer* layer, const char* name, IUnknown* table)
{
    auto r = kv::com::make<kv::engine::Relate>();
    r->setName(name);
    r->setSourceField("ID");
    r->setTableField("ID");
    r->setTable(table);
    kv::com::query<ILayerRelates>(layer)->addRelate(r.query<IRelate>().get());
}

}  // namespace

class IdentifyRelatesTest : public IdentifyTest {
protected:
    // A click on a node's label, as the user selects a result.
    void clickNode(QTreeWidgetItem* node)
    {
        QTreeWidget* t = identify->resultTree();
        t->expandAll();
        t->scrollToItem(node);
        QCoreApplication::processEvents();
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(node).center());
        QCoreApplication::processEvents();
    }
    // A click on a column's header.
    void clickHeader(int column)
    {
        QHeaderView* h = identify->fieldList()->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
        QCoreApplication::processEvents();
    }
};

TEST_F(IdentifyRelatesTest, RelatedFeaturesShowTheirLayersFieldsAndRelatedRowsTheirTables)
{
    auto owners = addSquares("owners", {{60, 60, 5, 1, "Zed"}, {70, 70, 5, 2, "Other"}, {80, 80, 5, 1, "amy"}});
    auto parcels = addSquares("parcels", {{10, 10, 5, 1, "Lot"}});
    // A table without shapes: its rows are records.
    const QString csv = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/identify-deeds.csv");
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("ID,DEED\n1,D-17\n2,D-40\n");
    }
    auto deeds = kv::engine::openFeatureClass(csv.toStdString());
    relate(parcels.get(), "Owners", owners.query<IFeatureLayer>()->featureClass().get());
    // The owners layer calls its NAME field "Owner".
    auto infos = owners.query<IFieldInfos>();
    const int32_t nameField = owners.query<IFeatureLayer>()->featureClass()->fields()->find("NAME");
    infos->entry(nameField)->setAlias("Owner");
    relate(parcels.get(), "Deeds", deeds.get());

    clickAt(12, 12);
    QTreeWidget* t = identify->resultTree();
    ASSERT_EQ(t->topLevelItemCount(), 1);
    QTreeWidgetItem* lot = t->topLevelItem(0)->child(0);
    ASSERT_TRUE(lot);
    ASSERT_EQ(lot->childCount(), 2);
    QTreeWidgetItem* ownersNode = lot->child(0);
    QTreeWidgetItem* deedsNode = lot->child(1);
    EXPECT_EQ(ownersNode->text(0), "Owners");
    ASSERT_EQ(ownersNode->childCount(), 2);
    EXPECT_EQ(deedsNode->text(0), "Deeds");
    ASSERT_EQ(deedsNode->childCount(), 1);

    // A related feature: the owners layer's field list, the feature's values.
    clickNode(ownersNode->child(1));
    std::vector<QString> shown = rows();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], "ID=1");
    EXPECT_EQ(shown.back(), "Owner=amy");
    // ... hidden in the owners layer's settings, as for its own results.
    infos->entry(nameField)->setHidden(true);
    clickNode(ownersNode->child(0));
    ASSERT_FALSE(rows().empty());
    EXPECT_EQ(rows().back(), "ID=1");
    for (const QString& row : rows()) EXPECT_FALSE(row.startsWith("Owner=")) << row.toStdString();
    infos->entry(nameField)->setHidden(false);

    // A related row: the table's fields.
    clickNode(deedsNode->child(0));
    shown = rows();
    EXPECT_NE(std::find(shown.begin(), shown.end(), QStringLiteral("DEED=D-17")), shown.end());

    // Sorting: by field name ascending (ordinal: capitals first), the same
    // header again descending, the value column ascending.
    clickNode(ownersNode->child(1));
    const std::vector<QString> unsorted = rows();
    auto sorted = unsorted;
    const auto byCaption = [](const QString& a, const QString& b) { return a.section('=', 0, 0) < b.section('=', 0, 0); };
    const auto byValue = [](const QString& a, const QString& b) { return a.section('=', 1) < b.section('=', 1); };
    std::sort(sorted.begin(), sorted.end(), byCaption);
    clickHeader(0);
    EXPECT_EQ(rows(), sorted);
    clickHeader(0);
    std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(rows(), sorted);
    clickHeader(1);
    std::vector<QString> values = rows();
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), byValue));
    std::sort(sorted.begin(), sorted.end());
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, sorted);  // whole rows moved

    // Sort Fields: on sorts by name, off gives the field order back.
    identify->ToggleSortFields();
    std::sort(values.begin(), values.end(), byCaption);
    EXPECT_EQ(rows(), values);
    identify->ToggleSortFields();
    EXPECT_EQ(rows(), unsorted);
}
