// Values typed into a table cell: what they stand for in a field, and that a
// refused write changes nothing.
#include <gtest/gtest.h>

#include <QLocale>

#include "engine/carto/FeatureLayer.h"
#include "engine/data/FieldTypes.h"
#include "engine/data/IEditOperation.h"
#include "engine/data/SpatialFilter.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "tables/CellWriteBack.h"
#include "tables/RealEditText.h"
#include "tests/tables/TableTestData.h"

using kv::engine::FieldValue;
using namespace kv::engine;

namespace {

// A row that refuses values that are not whole numbers, and counts its stores.
class CountingRow : public kv::com::ComObject<ITableRow> {
public:
    FieldValue value(int32_t) override { return stored; }
    void setValue(int32_t, const FieldValue& v) override
    {
        // The throw comes before pending is assigned, so a refused value leaves the row as it was.
        // The test on rows relies on this exception being turned into a false return.
        if (!std::holds_alternative<int64_t>(v)) throw kv::com::ComError(E_INVALIDARG, ITableRow::iid, "no number");
        pending = v;
    }
    kv::com::ComPtr<IFields> fields() override { return {}; }
    int32_t id() override { return 0; }
    void deleteRow() override {}
    void store() override
    {
        ++stores;
        // A value that was set shows in value() only from here on; until then it waits in pending,
        // and discard() can still take it back.
        stored = pending;
    }
    void discard() override { pending = stored; }

    // Both start at 1, so a kept value can be told from the 7 that a test writes.
    FieldValue stored = int64_t(1), pending = int64_t(1);
    int stores = 0;
};

}  // namespace

// FieldValue is a variant, so each comparison checks the held type as well as the number:
// int64_t(12) and a double 12.0 are not equal. Text that is no number passes through as a string
// for the field to refuse, and empty text is null except in a text field, where it is an empty
// string.
TEST(CellWriteBack, TypedTextsStandForValuesOfTheFieldsType)
{
    struct Case {
        int32_t type;
        QString text;
        FieldValue expected;
    } cases[] = {
        {kFieldTypeInt32, "12", FieldValue(int64_t(12))},
        {kFieldTypeInt32, " 12 ", FieldValue(int64_t(12))},
        {kFieldTypeInt32, "12.5", FieldValue(12.5)},  // the source refuses it
        {kFieldTypeInt32, "12a", FieldValue(std::string("12a"))},
        {kFieldTypeDouble, "3.1", FieldValue(3.1)},
        {kFieldTypeDouble, "", FieldValue(std::monostate{})},
        {kFieldTypeDate, "", FieldValue(std::monostate{})},
        {kFieldTypeDate, "2020-02-03", FieldValue(std::string("2020-02-03"))},
        {kFieldTypeText, "", FieldValue(std::string())},
        {kFieldTypeText, "12", FieldValue(std::string("12"))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypedFieldValue(c.type, c.text), c.expected) << c.text.toStdString() << " type " << c.type;

    // Typed the user's way.
    const QLocale before;
    // The default locale holds for the whole process, so it is put back below. The checks in
    // between are EXPECT, not ASSERT, so a failure still reaches that line.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TypedFieldValue(kFieldTypeDouble, "3,25"), FieldValue(3.25));
    // In German the point separates groups of digits, yet this must come out as 3.25 and not as
    // 325.
    EXPECT_EQ(TypedFieldValue(kFieldTypeDouble, "3.25"), FieldValue(3.25));
    QLocale::setDefault(before);
}

// The shown text is kept when it reads back as exactly the same double. "3.10" does and stays;
// "0.67" is not 2.0 / 3, so the editor gets 0.6666666666666666, which is.
TEST(CellWriteBack, AnEditorStartsWithTheRealAsTheCellShowsIt)
{
    struct Case {
        double value;
        QString shown;
        QString expected;
    } cases[] = {
        {3.1, "3.1", "3.1"},
        {3.1, "3.10", "3.10"},                    // a format that loses nothing
        {3.1, "<NULL>", "3.1"},                   // not a number: the value's shortest text
        {2.0 / 3, "0.67", "0.6666666666666666"},  // rounded for show: the whole value
        {1234567.125, "1234567", "1234567.125"},
        {-0.5, " -0.5 ", "-0.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditTextOfReal(c.value, c.shown), c.expected) << c.shown.toStdString();
    // What the editor starts with is written back as the same value.
    for (const auto& c : cases)
        EXPECT_EQ(TypedFieldValue(kFieldTypeDouble, EditTextOfReal(c.value, c.shown)), FieldValue(c.value));
}

TEST(CellWriteBack, ARowIsStoredOnlyAfterItsValueWasTaken)
{
    auto row = kv::com::make<CountingRow>();
    // The string makes setValue() throw, and the count of 0 shows that store() is not reached
    // afterwards.
    EXPECT_FALSE(WriteRowValue(row.get(), 0, FieldValue(std::string("abc"))));
    EXPECT_EQ(row->stores, 0);
    EXPECT_EQ(row->stored, FieldValue(int64_t(1)));
    EXPECT_TRUE(WriteRowValue(row.get(), 0, FieldValue(int64_t(7))));
    EXPECT_EQ(row->stores, 1);
    EXPECT_EQ(row->stored, FieldValue(int64_t(7)));
    // A missing row is answered with false like a refusal.
    EXPECT_FALSE(WriteRowValue(nullptr, 0, FieldValue(int64_t(7))));
}

TEST(CellWriteBack, AFeatureIsWrittenAsOneOperationOfItsLayer)
{
    const std::string path = kv::test::writeTableData(kv::test::scratchDir() + "/write.gpkg", "GPKG");
    auto layer = kv::com::make<FeatureLayer>();
    layer->openData(path);
    IEditOperation* edits = layer.get();
    bool started = false;
    ASSERT_EQ(edits->startEditing(started), S_OK);
    ASSERT_TRUE(started);
    // Each call searches again by identifier, so the checks read what the layer now holds and not
    // the object that was written through.
    auto feature = [&](int32_t id) {
        auto filter = kv::com::make<SpatialFilter>();
        filter->addId(id);
        return layer->featureClass()->search(static_cast<IFeatureFilter*>(filter.get()))->next();
    };
    auto fields = layer->featureClass()->fields();
    const int area = fields->find("AREA"), pop = fields->find("POP");

    // A value the field refuses: nothing written, no operation.
    auto first = feature(1);
    // The same feature object is written again below, so the refused text must not linger in it
    // and go along with the next store.
    EXPECT_FALSE(WriteFeatureValue(edits, first.get(), pop, TypedFieldValue(kFieldTypeInt32, "12a")));
    EXPECT_EQ(edits->pendingEdits(), 0);
    EXPECT_EQ(feature(1)->value(pop), FieldValue(int64_t(300)));

    // A value taken: stored in the session as one operation, read back as stored.
    auto stored = WriteFeatureValue(edits, first.get(), area, TypedFieldValue(kFieldTypeDouble, "3.1"));
    ASSERT_TRUE(stored);
    // The result is empty on refusal and otherwise holds the value as stored, which is why it is
    // tested before it is dereferenced.
    EXPECT_EQ(*stored, FieldValue(3.1));
    EXPECT_EQ(feature(1)->value(area), FieldValue(3.1));
    EXPECT_EQ(edits->pendingEdits(), 1);
    // Clearing a number writes a null.
    auto second = WriteFeatureValue(edits, feature(3).get(), pop, TypedFieldValue(kFieldTypeInt32, ""));
    ASSERT_TRUE(second);
    EXPECT_TRUE(isNull(*second));
    EXPECT_EQ(edits->pendingEdits(), 2);

    // Undo takes the newest operation first: POP of feature 3 returns to 40 while AREA of feature
    // 1 keeps 3.1 until the second undo. A write that made two operations would be only half
    // undone here.
    edits->undo(1);
    EXPECT_EQ(feature(3)->value(pop), FieldValue(int64_t(40)));
    EXPECT_EQ(feature(1)->value(area), FieldValue(3.1));
    edits->undo(1);
    EXPECT_EQ(feature(1)->value(area), FieldValue(12.5));
    EXPECT_EQ(edits->stopEditing(), S_OK);
}
