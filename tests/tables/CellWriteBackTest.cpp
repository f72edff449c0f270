// Values typed into a table cell: what they stand for in a field, and that a
// refused write changes nothing.
#include <gtest/gtest.h>

#include <QLocale>

#include "engine/data/FieldTypes.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "tables/CellWriteBack.h"

using kv::engine::FieldValue;
using namespace kv::engine;

namespace {

// A row that refuses values that are not whole numbers, and counts its stores.
class CountingRow : public kv::com::ComObject<ITableRow> {
public:
    FieldValue value(int32_t) override { return stored; }
    void setValue(int32_t, const FieldValue& v) override
    {
        if (!std::holds_alternative<int64_t>(v)) throw kv::com::ComError(E_INVALIDARG, ITableRow::iid, "no number");
        pending = v;
    }
    kv::com::ComPtr<IFields> fields() override { return {}; }
    int32_t id() override { return 0; }
    void deleteRow() override {}
    void store() override
    {
        ++stores;
        stored = pending;
    }
    void discard() override { pending = stored; }

    FieldValue stored = int64_t(1), pending = int64_t(1);
    int stores = 0;
};

}  // namespace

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
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TypedFieldValue(kFieldTypeDouble, "3,25"), FieldValue(3.25));
    EXPECT_EQ(TypedFieldValue(kFieldTypeDouble, "3.25"), FieldValue(3.25));
    QLocale::setDefault(before);
}

TEST(CellWriteBack, ARowIsStoredOnlyAfterItsValueWasTaken)
{
    auto row = kv::com::make<CountingRow>();
    EXPECT_FALSE(WriteRowValue(row.get(), 0, FieldValue(std::string("abc"))));
    EXPECT_EQ(row->stores, 0);
    EXPECT_EQ(row->stored, FieldValue(int64_t(1)));
    EXPECT_TRUE(WriteRowValue(row.get(), 0, FieldValue(int64_t(7))));
    EXPECT_EQ(row->stores, 1);
    EXPECT_EQ(row->stored, FieldValue(int64_t(7)));
    EXPECT_FALSE(WriteRowValue(nullptr, 0, FieldValue(int64_t(7))));
}
