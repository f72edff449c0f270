// Row sets: the keys of a class in table order, and the pages fetched by them.
#include <gtest/gtest.h>

#include <vector>

#include "engine/formats/DataFormats.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/RowSet.h"
#include "engine/data/SpatialFilter.h"
#include "platform/com/ComError.h"
#include "tests/engine/data/FormatFixtures.h"
#include "tests/support/TestSupport.h"

using namespace kv::engine;
using kv::com::ComPtr;

namespace {

// The order a plain search gives is the measure for the row sets below, so no order is written
// into the tests.
std::vector<int32_t> cursorOrder(IFeatureClass* fc)
{
    std::vector<int32_t> ids;
    auto cursor = fc->search(nullptr);
    while (auto f = cursor->next()) ids.push_back(f->oid());
    return ids;
}

// Rewinds first, so the result does not depend on how far the set was read before. It suits
// whole-number keys only, since it expects the key's text to equal the row's id.
std::vector<int32_t> keysOf(IRowSet* set)
{
    std::vector<int32_t> keys;
    set->restart();
    FieldValue key;
    int32_t id = 0;
    while (set->next(key, id)) {
        EXPECT_EQ(toText(key), std::to_string(id));
        keys.push_back(id);
    }
    return keys;
}

}  // namespace

TEST(RowSet, BufferKeysByPosition)
{
    auto set = kv::com::make<RowSet>();
    IRowBuffer* buffer = set.get();
    buffer->setCapacity(4);
    // Out of order and not ascending: found through the sorted index.
    for (auto [pos, key] : std::vector<std::pair<int32_t, int64_t>>{{0, 40}, {2, 7}, {1, 12}, {3, 90}})
        buffer->add(pos, key);
    EXPECT_EQ(set->count(), 4);
    EXPECT_EQ(set->keyKind(), kRowKeyWhole);
    // By position the keys are 40, 12, 7, 90, so 7 is found at 2 although it was added second.
    EXPECT_EQ(set->positionOf(int64_t(7)), 2);
    EXPECT_EQ(set->positionOf(int64_t(90)), 3);
    // A key that is absent and a key of the wrong kind both answer -1; neither raises.
    EXPECT_EQ(set->positionOf(int64_t(8)), -1);
    EXPECT_EQ(set->positionOf(std::string("x")), -1);
    EXPECT_EQ(toText(set->keyAt(1)), "12");
    // Four keys fill positions 0 to 3, so position 4 reads as null instead of raising.
    EXPECT_TRUE(isNull(set->keyAt(4)));
    EXPECT_EQ(keysOf(set.get()), (std::vector<int32_t>{40, 12, 7, 90}));
    // Adding is stricter than looking up: a text key in a whole-number set raises, and so does an
    // unknown key kind.
    EXPECT_THROW(buffer->add(5, std::string("text")), kv::com::ComError);
    EXPECT_THROW(buffer->setKeyKind(16), kv::com::ComError);

    auto texts = kv::com::make<RowSet>();
    texts->setKeyKind(kRowKeyText);
    texts->add(0, std::string("b"));
    texts->add(1, std::string("a"));
    EXPECT_EQ(texts->positionOf(std::string("a")), 1);
    FieldValue key;
    // Starts at -1 so that the 0 checked below is known to have been written by next.
    int32_t id = -1;
    ASSERT_TRUE(texts->next(key, id));
    EXPECT_EQ(toText(key), "b");
    EXPECT_EQ(id, 0);
    // The same rule the other way round: a set of text keys refuses a whole number.
    EXPECT_THROW(texts->add(2, int64_t(3)), kv::com::ComError);
}

TEST(RowSet, KeysOfAClassFollowItsOrderAndItsEdits)
{
    for (const char* format : {"shapefile", "gpkg"}) {
        SCOPED_TRACE(format);
        const auto fixture = kv::test::writeFormatFixture(format, kv::test::scratchDir());
        auto fc = openFeatureClass(fixture.path, fixture.name);
        auto rows = fc.query<IFeatureClass2>();
        ASSERT_TRUE(rows);
        const auto order = cursorOrder(fc.get());
        EXPECT_EQ(keysOf(rows->rowSet().get()), order);

        auto op = fc.query<IEditOperation>();
        bool started = false;
        op->startEditing(started);
        auto filter = kv::com::make<SpatialFilter>();
        // The fourth row is neither first nor last, so its removal must move the later rows up by
        // one.
        filter->addId(order[3]);
        fc->search(filter.get())->next()->deleteFeature();
        auto added = fc->newFeature();
        added->store();
        // Asked for again after the edits, which are still unsaved: the set must show the
        // session's state, not the stored one.
        auto set = rows->rowSet();
        // One row deleted and one added leave the count as it was.
        EXPECT_EQ(set->count(), int32_t(order.size()));
        EXPECT_EQ(set->positionOf(int64_t(order[3])), -1);
        // The new row stands last, not in the deleted row's place.
        EXPECT_EQ(set->positionOf(int64_t(added->oid())), set->count() - 1);
        EXPECT_EQ(keysOf(set.get()), cursorOrder(fc.get()));
    }
}

TEST(RowSet, PageFetchedByKeysHoldsExactlyThoseRows)
{
    const auto fixture = kv::test::writeFormatFixture("gpkg", kv::test::scratchDir());
    auto fc = openFeatureClass(fixture.path, fixture.name);
    auto set = fc.query<IFeatureClass2>()->rowSet();
    // Rows 30 to 69 of the table, and a key no row has.
    auto filter = kv::com::make<SpatialFilter>();
    std::vector<int32_t> page;
    for (int32_t pos = 30; pos < 70; ++pos) {
        // std::get throws if the key is not a whole number, so a change of key kind fails here at
        // once.
        const auto key = static_cast<int32_t>(std::get<int64_t>(set->keyAt(pos)));
        page.push_back(key);
        filter->addId(key);
    }
    // The unknown key must neither fail the search nor add a row.
    filter->addId(1000000);
    std::vector<int32_t> got;
    auto cursor = fc->search(filter.get());
    while (auto f = cursor->next()) got.push_back(f->oid());
    // Compares the order too: the page comes back in table order, with nothing missing and nothing
    // extra.
    EXPECT_EQ(got, page);
}
