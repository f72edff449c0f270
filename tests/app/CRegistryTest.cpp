/*
 * Checks the registry wrapper against a store in a temporary folder that the fixture sets up
 * through an environment variable. A test connects to a root, creates or opens a key below it, and
 * then reads, writes, lists or deletes values relative to that current key. Failures come back as
 * false, with the reason kept in the object for GetErrorCode, so the code has to be read before
 * the next call. Some keys are made or looked up directly through Key, which checks the wrapper's
 * effect independently of its own state.
 */
#include <gtest/gtest.h>

#include <QSysInfo>
#include <QTemporaryDir>

#include "app/CRegistry.h"
#include "platform/registry/RegistryKey.h"

using namespace kv::registry;

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with an empty folder
// of its own and sees neither the user's keys nor those of another test.
class CRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = qgetenv("KESTRAVA_HOME");
        // Must come before reloadAll, which would otherwise load from the folder that was set
        // before.
        qputenv("KESTRAVA_HOME", dir_.path().toUtf8());
        reloadAll();
    }
    void TearDown() override
    {
        reloadAll();
        qputenv("KESTRAVA_HOME", saved_);
    }
    QTemporaryDir dir_;
    QByteArray saved_;
};

}  // namespace

TEST_F(CRegistryTest, ConnectRecordsTheRootAndRefusesRemoteUserHives)
{
    CRegistry reg;
    ASSERT_TRUE(reg.Connect(HKEY_LOCAL_MACHINE));
    QString text;
    reg.GetRegistryName(text);
    EXPECT_EQ(text, "HKEY_LOCAL_MACHINE");
    reg.GetComputerName(text);
    // The name is expected to be cut at 260 characters.
    EXPECT_EQ(text, QSysInfo::machineHostName().left(260));

    // The two roots fail differently for another computer: the user's root gives code 6, the
    // machine's a bad network path. Neither failure stops the same object from connecting locally
    // afterwards.
    EXPECT_FALSE(reg.Connect(HKEY_CURRENT_USER, "other-computer"));
    EXPECT_EQ(reg.GetErrorCode(), 6);
    EXPECT_FALSE(reg.Connect(HKEY_LOCAL_MACHINE, "other-computer"));
    EXPECT_EQ(reg.GetErrorCode(), ERROR_BAD_NETPATH);
    ASSERT_TRUE(reg.Connect(HKEY_CURRENT_USER));
    EXPECT_TRUE(reg.Close());
    reg.GetRegistryName(text);
    EXPECT_TRUE(text.isEmpty());
}

// Reading has a limit of 1023 characters that writing does not have: 1024 characters are stored
// without an error, but getting them back fails.
TEST_F(CRegistryTest, StringsRoundTripUpToTheLengthLimit)
{
    CRegistry reg;
    ASSERT_TRUE(reg.Connect(HKEY_CURRENT_USER));
    ASSERT_TRUE(reg.Create("Software\\Morvanta\\Product"));
    // 11 characters and 1000 more make 1011, below the limit, with one character outside Latin-1
    // to test the encoding.
    const QString text = QString::fromUtf8("Kestrava \xE4\xB8\xAD ") + QString(1000, 'x');
    const QString tooLong(1024, 'y');
    ASSERT_TRUE(reg.SetStringValue("Version", text));
    ASSERT_TRUE(reg.SetStringValue("Long", tooLong));
    ASSERT_TRUE(reg.SetStringValue("Limit", QString(1023, 'z')));
    ASSERT_TRUE(reg.Close());

    // A second object, so that the values must come from the store and not from anything the
    // writer remembers.
    CRegistry reader;
    ASSERT_TRUE(reader.Connect(HKEY_CURRENT_USER));
    ASSERT_TRUE(reader.Open("Software\\Morvanta\\Product"));
    // Filled beforehand, because a failed read has to empty the output and not leave the old text
    // in it.
    QString value = "stale";
    EXPECT_TRUE(reader.GetStringValue("Version", value));
    EXPECT_EQ(value, text);
    EXPECT_TRUE(reader.GetStringValue("Limit", value));
    EXPECT_EQ(value.size(), 1023);
    value = "stale";
    EXPECT_FALSE(reader.GetStringValue("Long", value));
    EXPECT_TRUE(value.isEmpty());
    value = "stale";
    EXPECT_FALSE(reader.GetStringValue("Missing", value));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(reader.GetErrorCode(), ERROR_FILE_NOT_FOUND);
    // The value that is too long to read still counts.
    EXPECT_EQ(reader.GetNumberOfValues(), 3u);
    QString keyName;
    reader.GetKeyName(keyName);
    EXPECT_EQ(keyName, "Software\\Morvanta\\Product");
}

TEST_F(CRegistryTest, TypedValuesAndEnumeration)
{
    CRegistry reg;
    ASSERT_TRUE(reg.Connect(HKEY_CURRENT_USER));
    ASSERT_TRUE(reg.Create("Software\\Typed"));
    ASSERT_TRUE(reg.SetValue("n", static_cast<DWORD>(0xDEADBEEF)));
    ASSERT_TRUE(reg.SetQuadValue("q", 0x1122334455667788ull));
    // The length is given because the data starts with a zero byte, which would end a plain C
    // string at once.
    ASSERT_TRUE(reg.SetValue("b", QByteArray("\0\1\2", 3)));
    ASSERT_TRUE(reg.SetValue("m", QStringList{"a", "bc"}));
    ASSERT_TRUE(reg.Create("Software\\Typed\\Child"));
    // Create has made Child the current key, so the parent must be opened again. Without an access
    // argument it is opened for reading only, which the failing delete below depends on.
    ASSERT_TRUE(reg.Open("Software\\Typed"));

    DWORD n = 0;
    uint64_t q = 0;
    QByteArray b;
    QStringList m;
    EXPECT_TRUE(reg.GetValue("n", n));
    EXPECT_EQ(n, 0xDEADBEEFu);
    EXPECT_TRUE(reg.GetQuadValue("q", q));
    EXPECT_EQ(q, 0x1122334455667788ull);
    EXPECT_FALSE(reg.GetNumberValue("q", n));  // 8 bytes are not a number
    EXPECT_TRUE(reg.GetValue("b", b));
    EXPECT_EQ(b, QByteArray("\0\1\2", 3));
    EXPECT_TRUE(reg.GetValue("m", m));
    EXPECT_EQ(m, (QStringList{"a", "bc"}));

    QString name, cls;
    EXPECT_TRUE(reg.EnumerateKeys(0, name, cls));
    EXPECT_EQ(name, "Child");
    EXPECT_FALSE(reg.EnumerateKeys(1, name, cls));
    EXPECT_EQ(reg.GetErrorCode(), ERROR_NO_MORE_ITEMS);
    BYTE data[16];
    // size goes in as the room in the buffer, 16 bytes, and comes out as the length of the value,
    // 4 for a DWORD.
    DWORD type = 0, size = sizeof data;
    EXPECT_TRUE(reg.EnumerateValues(0, name, type, data, size));
    // Index 0 is the value written first; "b" would come first if the names were sorted.
    EXPECT_EQ(name, "n");
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_FALSE(reg.DeleteValue("n"));  // opened for reading
    EXPECT_EQ(reg.GetErrorCode(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(reg.Open("Software\\Typed", KEY_ALL_ACCESS));
    EXPECT_TRUE(reg.DeleteValue("n"));
    EXPECT_FALSE(reg.GetNumberValue("n", n));
}

TEST_F(CRegistryTest, DeleteKeyRemovesWholeTreesAndReportsMissingKeys)
{
    // Create makes the missing parents too. The two branches below Toolbar-59432 test the
    // recursion, and Keyboard-0 is the neighbour that must survive.
    for (const char* path : {"Software\\Ws\\Workspace\\Toolbar-59432\\Deep\\Deeper",
                             "Software\\Ws\\Workspace\\Toolbar-59432\\Other",
                             "Software\\Ws\\Workspace\\Keyboard-0", "Top\\Inner"})
        ASSERT_TRUE(Key::create(HKEY_CURRENT_USER, path).setDword("v", 1));

    CRegistry reg;
    ASSERT_TRUE(reg.Connect(HKEY_CURRENT_USER));
    EXPECT_TRUE(reg.DeleteKey("Software\\Ws\\Workspace\\Toolbar-59432"));
    EXPECT_EQ(reg.GetErrorCode(), 0);
    EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, "Software\\Ws\\Workspace\\Toolbar-59432"));
    EXPECT_TRUE(Key::open(HKEY_CURRENT_USER, "Software\\Ws\\Workspace\\Keyboard-0"));
    EXPECT_TRUE(reg.DeleteKey("Top"));  // no backslash: under the root
    EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, "Top"));

    EXPECT_FALSE(reg.DeleteKey("Software\\Ws\\Workspace\\Toolbar-59432"));
    EXPECT_EQ(reg.GetErrorCode(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(reg.Open("Software"));
    // The parent does not exist, so the delete fails on the way to the key. The object must still
    // stand on "Software" afterwards, or the caller's next relative call would go to the wrong
    // place.
    EXPECT_FALSE(reg.DeleteKey("No\\Such\\Parent"));
    EXPECT_EQ(reg.GetErrorCode(), ERROR_FILE_NOT_FOUND);
    QString keyName;
    reg.GetKeyName(keyName);
    EXPECT_EQ(keyName, "Software");  // restored after the failed open

    // Loads the store again, so the deletion must hold beyond the copy in memory.
    reloadAll();
    EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, "Software\\Ws\\Workspace\\Toolbar-59432"));
}

TEST_F(CRegistryTest, MissingArgumentsGiveInvalidParameter)
{
    CRegistry reg;
    ASSERT_TRUE(reg.Connect(HKEY_CURRENT_USER));
    // Gives the object a valid current key, so that each failure below comes from the missing
    // argument alone.
    ASSERT_TRUE(reg.Create("Software\\Args"));
    QString text;
    DWORD type = 0, size = 4;
    QStringList list;
    const std::vector<std::pair<const char*, std::function<bool()>>> calls = {
        {"Open", [&] { return reg.Open(QString()); }},
        {"Create", [&] { return reg.Create(QString()); }},
        {"DeleteKey", [&] { return reg.DeleteKey(QString()); }},
        {"DeleteValue", [&] { return reg.DeleteValue(QString()); }},
        {"GetStringValue", [&] { return reg.GetStringValue(QString(), text); }},
        {"SetStringValue", [&] { return reg.SetStringValue(QString(), "x"); }},
        {"QueryValue", [&] { return reg.QueryValue("v", type, nullptr, size); }},
        {"EnumerateValues", [&] { return reg.EnumerateValues(0, text, type, nullptr, size); }},
        {"Load", [&] { return reg.Load(QString(), "file"); }},
        {"Save", [&] { return reg.Save(QString()); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(call());
        // Read straight after the call, since it holds the result of the latest one.
        EXPECT_EQ(reg.GetErrorCode(), 87);
    }
}
