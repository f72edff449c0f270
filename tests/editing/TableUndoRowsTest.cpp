// Edit > Undo and Redo with a layer's attribute table open: the window brings
// up to date only the rows of the features the step touched, and afterwards
// shows exactly the features, and the values, that the layer holds.
#include "tests/editing/TableInSessionFixture.h"

#include <map>

#include "engine/data/FieldValue.h"
#include "engine/data/SpatialFilter.h"
#include "tables/CDlgTable.h"

using namespace kv::ids;
using kv::com::ComPtr;

namespace {

class TableUndoRowsTest : public TableInSessionTest, public ::testing::WithParamInterface<const char*> {
protected:
    static ComPtr<IFeatureClass> classOf(const Layer& l) { return l.query<IFeatureLayer>()->featureClass(); }
    static ComPtr<IFeature> featureOf(const Layer& l, int32_t oid)
    {
        auto cursor = classOf(l)->search(nullptr);
        while (auto f = cursor->next())
            if (f->oid() == oid) return f;
        return {};
    }
    // Every feature the layer holds now: its NAME by identifier.
    static std::map<int32_t, std::string> held(const Layer& l)
    {
        std::map<int32_t, std::string> out;
        auto cursor = classOf(l)->search(nullptr);
        while (auto f = cursor->next()) out[f->oid()] = kv::engine::toText(f->value(f->fields()->find("NAME")));
        return out;
    }
    // Every row of the window: the NAME its cell shows, by the row's key;
    // a key met twice leaves "<twice>".
    static std::map<int32_t, std::string> shown(CDlgTable* window)
    {
        CKvgrid* grid = window->grid();
        int column = -1;
        for (int c = 1; c < grid->GetColumnCount(); ++c)
            if (grid->GetCellText(0, c) == QStringLiteral("NAME")) column = grid->GetDataColumn(c);
        std::map<int32_t, std::string> out;
        if (column < 0) return out;
        const int rows = int(grid->rowKeys().size());
        kv::tables::TablePageCache texts;
        window->ReadRowTexts(1, rows, texts);
        for (int r = 1; r <= rows; ++r) {
            auto [it, added] = out.emplace(grid->GetRowData(r), texts.text(r, column).toStdString());
            if (!added) it->second = "<twice>";
        }
        return out;
    }
};

}  // namespace

TEST_P(TableUndoRowsTest, UndoAndRedoOfEditsAddsAndDeletesLeaveTheRowsAsTheLayerHoldsThem)
{
    const std::string sample = GetParam();
    auto nc = addCopy(sample, "nc");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    CDlgTable* window = openTable(nc.get());
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->IsEditable());
    CKvgrid* grid = window->grid();
    const auto original = held(nc);
    ASSERT_GT(original.size(), 10u);
    ASSERT_EQ(shown(window), original);
    const int32_t first = original.begin()->first;
    const int32_t fifth = std::next(original.begin(), 4)->first;
    const int32_t last = original.rbegin()->first;

    // Three steps of the frame's record: a renamed feature, a deleted one,
    // and a new one with the shape of the first.
    rename(nc, {fifth}, "Renamed", false);
    featureOf(nc, last)->deleteFeature();
    auto created = classOf(nc).query<IFeatureFactory>()->createFeature();
    created->setGeometry(featureOf(nc, first)->geometry().get());
    created->setValue(created->fields()->find("NAME"), std::string("Added"));
    created->store();
    const int32_t added = created->oid();
    created = nullptr;
    CEditUndoRedo* record = frame()->UndoRedo.get();
    ASSERT_TRUE(record);
    ASSERT_EQ(record->position(), 3);

    // Each undo, then each redo, as the window's Ctrl+Z and Ctrl+Y run it.
    std::vector<std::map<int32_t, std::string>> states;
    for (int step = 0; step < 3; ++step) {
        window->UndoEdit(false);
        window->grab();
        states.push_back(held(nc));
        EXPECT_EQ(shown(window), states.back()) << "after undo " << step + 1;
        EXPECT_EQ(window->recordsShown(), int(states.back().size()));
    }
    EXPECT_EQ(states.back(), original);
    EXPECT_EQ(states[0].count(added), 0u);
    EXPECT_EQ(states[1].count(last), 1u);
    EXPECT_EQ(states[2].at(fifth), original.at(fifth));
    // Rows of a table read in key order stay in key order.
    EXPECT_TRUE(std::is_sorted(grid->rowKeys().begin(), grid->rowKeys().end()));
    for (int step = 0; step < 3; ++step) {
        window->UndoEdit(true);
        window->grab();
        EXPECT_EQ(shown(window), held(nc)) << "after redo " << step + 1;
    }
    EXPECT_EQ(held(nc).at(added), "Added");
    EXPECT_EQ(held(nc).count(last), 0u);
    EXPECT_TRUE(std::is_sorted(grid->rowKeys().begin(), grid->rowKeys().end()));

    // An undo of a changed value alone reads no row keys again: the rows stay
    // where they are, only the page shows the value of before.
    const uint32_t rows = grid->rowsVersion();
    rename(nc, {first}, "Again", false);
    window->UndoEdit(false);
    window->grab();
    EXPECT_EQ(grid->rowsVersion(), rows);
    EXPECT_EQ(shown(window), held(nc));
    EXPECT_EQ(held(nc).at(first), original.at(first));

    // Sorted otherwise, a feature back is shown too (at the end).
    for (int c = 1; c < grid->GetColumnCount(); ++c)
        if (grid->GetCellText(0, c) == QStringLiteral("NAME")) grid->SortByColumn(c, false);
    ASSERT_FALSE(std::is_sorted(grid->rowKeys().begin(), grid->rowKeys().end()));
    featureOf(nc, first)->deleteFeature();
    window->UndoEdit(false);
    window->grab();
    EXPECT_EQ(shown(window), held(nc));
    EXPECT_EQ(grid->rowKeys().size(), held(nc).size());
    window->UndoEdit(true);
    window->grab();
    EXPECT_EQ(shown(window), held(nc));
}

TEST_P(TableUndoRowsTest, UndoInSelectedModeShowsTheSelectedFeaturesThatRemain)
{
    auto nc = addCopy(GetParam(), "nc");
    ASSERT_TRUE(run(ID_EDITOR_START_EDITING));
    CDlgTable* window = openTable(nc.get());
    ASSERT_TRUE(window);
    const auto original = held(nc);
    const int32_t a = original.begin()->first, b = std::next(original.begin())->first;
    auto selection = nc.query<IFeatureSelection>();
    auto filter = kv::com::make<kv::engine::SpatialFilter>();
    filter->addId(a);
    filter->addId(b);
    selection->select(filter.get(), kSelectReplace);
    window->SetShowMode(1);
    window->grab();
    ASSERT_EQ(window->recordsShown(), 2);

    rename(nc, {a}, "Renamed", false);
    featureOf(nc, b)->deleteFeature();
    window->UndoEdit(false);
    window->grab();
    // The deleted feature left the selection; brought back it is not selected.
    EXPECT_EQ(window->recordsShown(), selection->count());
    window->UndoEdit(false);
    window->grab();
    auto rows = shown(window);
    EXPECT_EQ(rows.count(a), 1u);
    EXPECT_EQ(rows.at(a), original.at(a));
    EXPECT_EQ(int(rows.size()), selection->count());
}

INSTANTIATE_TEST_SUITE_P(Formats, TableUndoRowsTest, ::testing::Values("nc.gpkg", "nc.shp"),
                         [](const auto& info) { return std::string(info.param).substr(3); });
