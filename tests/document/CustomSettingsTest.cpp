/*
 * Checks that the settings table, the CustomSettings struct and the registry agree. The tests walk
 * customSettingsTable(), whose rows each carry a key, a default and a pointer to a member, so a
 * new row is covered without a new test. Values are saved to a key under the test's own branch,
 * loaded into a fresh struct and compared as text; the loader reports problems through a callback,
 * which the tests collect as notes.
 */
#include "document/CustomSettings.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <set>
#include <string>

#include "common/text/UserSecret.h"
#include "platform/registry/RegistryKey.h"
#include "tests/support/TestLocales.h"

using kv::registry::HKEY_CURRENT_USER;
using kv::registry::Key;

namespace {

// A fresh key under the test's own KESTRAVA_HOME.
Key freshKey(const char* name)
{
    const std::string path = std::string("Software\\KestravaTests\\") + name;
    // Removes what an earlier run left under this name, so the key returned starts without values.
    Key::open(HKEY_CURRENT_USER, "Software\\KestravaTests", kv::registry::KEY_ALL_ACCESS).deleteTree(name);
    return Key::create(HKEY_CURRENT_USER, path);
}

// The member of a row as text, whatever its type, for comparing and messages.
QString shown(const CustomSettings& s, const CustomSetting& row)
{
    // The row holds a variant of member pointers; visiting it with the struct reaches the field in
    // its own type. 17 digits are enough to tell any two doubles apart.
    return std::visit(
        [&](auto member) -> QString {
            const auto& v = s.*member;
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>) return v;
            else
                return QString::number(v, 'g', 17);
        },
        row.member);
}

// A value unlike the default for every row: texts with non-ASCII letters,
// numbers past the default (the language within its 16 bits), a decimal with a fraction.
void setOtherValue(CustomSettings& s, const CustomSetting& row, int index)
{
    std::visit(
        [&](auto member) {
            auto& v = s.*member;
            using T = std::decay_t<decltype(v)>;
            // The row's index goes into the value, so texts that landed under each other's keys
            // would show. The fraction .5 is exact in binary and survives being stored with six
            // decimals.
            if constexpr (std::is_same_v<T, QString>) v = QStringLiteral("Wert äöü %1").arg(index);
            else if constexpr (std::is_same_v<T, double>)
                v = 2.5 + index;
            else
                v = T(row.number + 1000 + index);
        },
        row.member);
}

}  // namespace

TEST(CustomSettingsTest, KeysAreDistinctAndAFreshStructHoldsTheDefaults)
{
    const CustomSettings s;
    std::set<std::string> keys;
    for (const CustomSetting& row : customSettingsTable()) {
        EXPECT_TRUE(keys.insert(row.key).second) << row.key;
        // A row with a text is a text setting; without one, its number is the default.
        const QString expected = row.text ? QString::fromUtf8(row.text) : QString::number(row.number, 'g', 17);
        EXPECT_EQ(shown(s, row), expected) << row.key;
    }
    // The loop compares the struct with the table only; these values hold even if both change
    // together.
    EXPECT_EQ(s.selectiontype, 6);
    EXPECT_DOUBLE_EQ(s.snaptolerance, 7.0);
    EXPECT_EQ(s.templatename, QStringLiteral("Default"));
}

TEST(CustomSettingsTest, EverySettingSurvivesSaveAndLoadInAnyLocale)
{
    kv::test::DecimalCommaLocale german;
    CustomSettings written;
    int index = 0;
    for (const CustomSetting& row : customSettingsTable()) setOtherValue(written, row, index++);
    QStringList notes;
    auto note = [&](const QString& text) { notes << text; };
    {
        Key key = freshKey("roundtrip");
        ASSERT_TRUE(key);
        saveCustomSettings(key, written, note);
        // Written out before the key closes with the block, so the load below works from a key
        // opened anew.
        key.flush();
    }
    const Key key = Key::open(HKEY_CURRENT_USER, "Software\\KestravaTests\\roundtrip");
    // Decimals are stored with a point, secrets never in the clear.
    EXPECT_EQ(key.getString("snaptolerance"), "20.500000");
    EXPECT_TRUE(kv::text::isProtectedUserSecret(QString::fromStdString(*key.getString("conectionPassword"))));
    EXPECT_EQ(key.getDword("language"), 1033u + 1000u + 19u);

    CustomSettings read;
    loadCustomSettings(key, read, note);
    for (const CustomSetting& row : customSettingsTable()) EXPECT_EQ(shown(read, row), shown(written, row)) << row.key;
    EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
}

TEST(CustomSettingsTest, MissingAndWrongTypedValuesKeepTheDefaults)
{
    const CustomSettings defaults;
    {
        // Every number stored as text and every text as a number.
        Key key = freshKey("wrongtype");
        // Decimals go with the texts here because they are stored as text, so a number is the
        // wrong type for both.
        for (const CustomSetting& row : customSettingsTable()) {
            if (std::holds_alternative<QString CustomSettings::*>(row.member) ||
                std::holds_alternative<double CustomSettings::*>(row.member))
                key.setDword(row.key, 42);
            else
                key.setString(row.key, "42");
        }
        key.flush();
    }
    QStringList notes;
    CustomSettings read;
    loadCustomSettings(Key::open(HKEY_CURRENT_USER, "Software\\KestravaTests\\wrongtype"), read,
                       [&](const QString& text) { notes << text; });
    for (const CustomSetting& row : customSettingsTable()) {
        EXPECT_EQ(shown(read, row), shown(defaults, row)) << row.key;
        // The quotes are part of the search, so a key that is contained in a longer one does not
        // match the longer key's note.
        EXPECT_EQ(notes.filter(QStringLiteral("\"%1\"").arg(row.key)).size(), 1) << row.key << " is named in one note";
    }

    // An empty key, and no key at all, change nothing.
    CustomSettings kept;
    // Set before loading, to show that finding no values leaves the struct as it was.
    kept.selectiontolerance = 9;
    loadCustomSettings(freshKey("empty"), kept, [&](const QString& text) { notes << text; });
    loadCustomSettings(Key(), kept, [&](const QString& text) { notes << text; });
    EXPECT_EQ(kept.selectiontolerance, 9);
    EXPECT_EQ(kept.templatename, QStringLiteral("Default"));
}
