/*
 * Runs the file-backed registry through its Windows-style functions, the Key wrapper and the
 * profile functions, each test in a temporary home folder. The usual path is to change a key, let
 * it close or flush it so that the hive file is written, call reloadAll to drop what is in memory,
 * and read the values back from disk. Several tests write the hive file themselves, to play a
 * damaged file or a second program. Hives are shared by the whole process, so the order of
 * closing, changing the home variable and reloading matters.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

#include "platform/registry/Hive.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLock.h"

using namespace kv::registry;

namespace {

// Points the registry at a fresh folder for one test.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = qgetenv("KESTRAVA_HOME");
        qputenv("KESTRAVA_HOME", dir_.path().toUtf8());
        // Hives read earlier in the process would otherwise still answer for the previous folder.
        reloadAll();
    }
    void TearDown() override
    {
        // Comes before the variable is restored, while the hives in memory still belong to the
        // test folder.
        reloadAll();
        qputenv("KESTRAVA_HOME", saved_);
    }
    QString hivePath(const char* name) const { return dir_.path() + "/config/" + name; }

    // The fixture is built anew for each test, so each gets its own folder, removed when the
    // fixture is destroyed after TearDown.
    QTemporaryDir dir_;
    QByteArray saved_;
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    // A test may write a hive before the registry has made the config folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT returns from this helper alone, not from the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST_F(RegistryTest, EveryTypeKeepsTypeAndBytesAcrossReload)
{
    // Includes zero bytes and the codes of newline, tab and percent, which have a meaning in the
    // hive's text format and must come back as plain data.
    const std::vector<uint8_t> binary{0x00, 0xFF, 0x0A, 0x09, 0x25, 0x00};
    const std::vector<std::string> multi{"one", "zwei \xC3\xA9", "%t\t"};
    {
        Key key = Key::create(HKEY_CURRENT_USER, "Software\\Test\\Types");
        ASSERT_TRUE(key);
        // The empty name addresses the key's default value.
        EXPECT_TRUE(key.setString("", "default text"));
        EXPECT_TRUE(key.setString("sz", "line\nbreak\ttab %41 \xE4\xB8\xAD"));
        // The last argument selects REG_EXPAND_SZ. Reading gives the text back unexpanded, so
        // %HOME% stays as written.
        EXPECT_TRUE(key.setString("expand", "%HOME%/x", true));
        EXPECT_TRUE(key.setDword("dword", 0xFFFFFFFEu));
        EXPECT_TRUE(key.setQword("qword", 0x0123456789ABCDEFull));
        EXPECT_TRUE(key.setBinary("bin", binary));
        EXPECT_TRUE(key.setBinary("empty", {}));
        EXPECT_TRUE(key.setMultiString("multi", multi));
        // Tab and newline separate fields and lines in the hive file and percent starts an escape,
        // so this name survives only if it is escaped on writing.
        EXPECT_TRUE(key.setDword("odd\tname\n%", 7));
    }
    // The key closed at the end of the block, and that wrote the file; reloading can now read it.
    ASSERT_TRUE(QFile::exists(hivePath("user.hive")));
    reloadAll();

    const Key key = Key::open(HKEY_CURRENT_USER, "Software\\Test\\Types");
    ASSERT_TRUE(key);
    EXPECT_EQ(key.getString(""), "default text");
    EXPECT_EQ(key.getString("sz"), "line\nbreak\ttab %41 \xE4\xB8\xAD");
    EXPECT_EQ(key.getRaw("expand")->first, REG_EXPAND_SZ);
    EXPECT_EQ(key.getString("expand"), "%HOME%/x");
    EXPECT_EQ(key.getDword("dword"), 0xFFFFFFFEu);
    EXPECT_EQ(key.getQword("qword"), 0x0123456789ABCDEFull);
    EXPECT_EQ(key.getBinary("bin"), binary);
    EXPECT_EQ(key.getBinary("empty"), std::vector<uint8_t>{});
    EXPECT_EQ(key.getMultiString("multi"), multi);
    EXPECT_EQ(key.getDword("odd\tname\n%"), 7u);
    // A typed read of another type gives nothing rather than reinterpreted bytes.
    EXPECT_FALSE(key.getDword("sz"));
    EXPECT_FALSE(key.getString("dword"));
    EXPECT_FALSE(key.getQword("bin"));
    // String data carries its terminator in the raw size.
    DWORD type = 0, size = 0;
    // A null data pointer asks for type and size alone. "default text" has 12 characters, so the
    // size with its terminator is 13.
    ASSERT_EQ(RegQueryValueEx(key.handle(), "", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 13u);
}

TEST_F(RegistryTest, NamesIgnoreCaseButKeepIt)
{
    {
        Key key = Key::create(HKEY_LOCAL_MACHINE, "Software\\MixedCase\\Inner");
        ASSERT_TRUE(key.setDword("Value", 1));
        // Overwrites the data but keeps the spelling of the first write, which is why valueNames
        // gives "Value" below.
        ASSERT_TRUE(key.setDword("VALUE", 2));  // the same value
        Key upper = Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\mixedcase\\INNER");
        EXPECT_EQ(upper.getDword("value"), 2u);
    }
    reloadAll();
    const Key parent = Key::open(HKEY_LOCAL_MACHINE, "software\\MIXEDCASE");
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent.subKeyNames(), std::vector<std::string>{"Inner"});
    const Key key = Key::open(HKEY_LOCAL_MACHINE, "Software\\MixedCase\\Inner");
    EXPECT_EQ(key.valueNames(), std::vector<std::string>{"Value"});
    // Non-ASCII names fold too.
    Key::create(HKEY_LOCAL_MACHINE, "Software\\\xC3\x89t\xC3\xA9");  // Été
    // Both accented letters have their case swapped compared with the name created above, so
    // folding ASCII alone would miss the key.
    EXPECT_TRUE(Key::open(HKEY_LOCAL_MACHINE, "software\\\xC3\xA9t\xC3\x89"));
}

TEST_F(RegistryTest, EnumerationAndBufferSizesFollowTheWindowsRules)
{
    Key key = Key::create(HKEY_CURRENT_USER, "Software\\Enum");
    for (const char* name : {"delta", "Alpha", "charlie", "Bravo"}) Key::create(key.handle(), name);
    key.setString("second", "x");
    key.setString("first", "longer text");
    // Sub-keys come in case-insensitive order, values in creation order.
    EXPECT_EQ(key.subKeyNames(), (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta"}));
    EXPECT_EQ(key.valueNames(), (std::vector<std::string>{"second", "first"}));

    char name[4];
    DWORD nameSize = sizeof name;
    // The first sub-key, Alpha, needs six bytes with its terminator, and the buffer has four.
    EXPECT_EQ(RegEnumKeyEx(key.handle(), 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    // The size is both input and output, so it is set again before the next call. Index 4 is one
    // past the last of the four sub-keys.
    nameSize = sizeof name;
    EXPECT_EQ(RegEnumKeyEx(key.handle(), 4, name, &nameSize, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);

    BYTE small[4];
    DWORD size = sizeof small, type = 0;
    EXPECT_EQ(RegQueryValueEx(key.handle(), "first", nullptr, &type, small, &size), ERROR_MORE_DATA);
    // A buffer that is too small still learns the size it needs: the 11 characters of "longer
    // text" plus the terminator.
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(RegQueryValueEx(key.handle(), "missing", nullptr, &type, nullptr, &size),
              ERROR_FILE_NOT_FOUND);

    DWORD subKeys = 0, values = 0, longestKey = 0, longestData = 0;
    ASSERT_EQ(RegQueryInfoKey(key.handle(), nullptr, nullptr, nullptr, &subKeys, &longestKey,
                              nullptr, &values, nullptr, &longestData, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 4u);
    EXPECT_EQ(values, 2u);
    // The longest name, "charlie", is counted without a terminator, while the longest data below
    // includes one.
    EXPECT_EQ(longestKey, 7u);
    EXPECT_EQ(longestData, 12u);
}

TEST_F(RegistryTest, DeleteTreeRemovesEverythingAndStaleHandlesAreRefused)
{
    Key::create(HKEY_CURRENT_USER, "Software\\Tree\\A\\B\\C").setDword("v", 1);
    Key::create(HKEY_CURRENT_USER, "Software\\Tree\\A\\D");
    Key::create(HKEY_CURRENT_USER, "Software\\Tree\\Keep");
    // Held open across the deletion of its ancestor, to become the stale handle tested below.
    Key deep = Key::open(HKEY_CURRENT_USER, "Software\\Tree\\A\\B\\C");
    ASSERT_TRUE(deep);

    Key tree = Key::open(HKEY_CURRENT_USER, "Software\\Tree", KEY_ALL_ACCESS);
    EXPECT_EQ(RegDeleteKey(tree.handle(), "A"), ERROR_ACCESS_DENIED);  // has sub-keys
    EXPECT_TRUE(tree.deleteTree("a"));
    EXPECT_EQ(tree.error(), ERROR_SUCCESS);
    // The first call already removed the key, so this one fails, and error() changes from success
    // to not found.
    EXPECT_FALSE(tree.deleteTree("A"));
    EXPECT_EQ(tree.error(), ERROR_FILE_NOT_FOUND);

    DWORD size = 0;
    // The handle itself is still open, so the answer is that its key was deleted, not that the
    // handle is invalid.
    EXPECT_EQ(RegQueryValueEx(deep.handle(), "v", nullptr, nullptr, nullptr, &size),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueEx(deep.handle(), "v", 0, REG_DWORD, nullptr, 0), ERROR_KEY_DELETED);
    // Closing writes the deletion to the file, so the checks after the reload read it from disk.
    tree.close();
    reloadAll();
    EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, "Software\\Tree\\A"));
    EXPECT_EQ(Key::open(HKEY_CURRENT_USER, "Software\\Tree").subKeyNames(),
              std::vector<std::string>{"Keep"});
}

TEST_F(RegistryTest, BadHandlesAndArgumentsGiveErrorCodes)
{
    HKEY out{};
    DWORD size = 0;
    EXPECT_EQ(RegOpenKeyEx(HKEY{uintptr_t{12345}}, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    // A predefined handle of Windows, but no hive stands behind it here, so it is refused like a
    // made-up one.
    EXPECT_EQ(RegOpenKeyEx(HKEY_PERFORMANCE_DATA, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "No\\Such", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueEx(nullptr, "v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY{uintptr_t{12345}}), ERROR_INVALID_HANDLE);

    Key::create(HKEY_CURRENT_USER, "Software\\ReadOnly");
    Key readOnly = Key::open(HKEY_CURRENT_USER, "Software\\ReadOnly", KEY_READ);
    // The key exists, but it was opened with KEY_READ, so writing is denied by the handle's access
    // rights.
    EXPECT_FALSE(readOnly.setDword("v", 1));
    EXPECT_EQ(readOnly.error(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegConnectRegistry("\\\\elsewhere-host", HKEY_LOCAL_MACHINE, &out), ERROR_BAD_NETPATH);
    // A null machine name means the local one, and the predefined handle itself comes back.
    EXPECT_EQ(RegConnectRegistry(nullptr, HKEY_LOCAL_MACHINE, &out), ERROR_SUCCESS);
    EXPECT_EQ(out, HKEY_LOCAL_MACHINE);
}

TEST_F(RegistryTest, KeysNestAtMost512LevelsDeep)
{
    // Counts "Software" as the first level, so path(3) gives Software\k\k.
    auto path = [](int levels) {
        std::string p = "Software";
        for (int i = 1; i < levels; ++i) p += "\\k";
        return p;
    };
    // As deep as allowed: created, stored, read back and deleted.
    ASSERT_TRUE(Key::create(HKEY_CURRENT_USER, path(kMaxKeyDepth)).setDword("v", 7));
    reloadAll();
    EXPECT_EQ(Key::open(HKEY_CURRENT_USER, path(kMaxKeyDepth)).getDword("v"), 7u);
    HKEY out{};
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, path(kMaxKeyDepth + 1).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &out, nullptr),
              ERROR_BADKEY);
    // Relative to an open key the depth counts from the hive's root.
    Key middle = Key::open(HKEY_CURRENT_USER, path(kMaxKeyDepth - 1), KEY_ALL_ACCESS);
    // This key lies one level above the limit: "a" would just fit, but "a\b" goes one too deep.
    ASSERT_TRUE(middle);
    EXPECT_EQ(RegCreateKeyEx(middle.handle(), "a\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
              ERROR_BADKEY);
    // The refused call must not leave "a" behind, although that level alone was allowed.
    EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, path(kMaxKeyDepth - 1) + "\\a"));
    middle.close();
    // 60,000 levels: refused whole, nothing made.
    EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, ("Deep\\" + path(60000)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &out, nullptr),
              ERROR_BADKEY);
    EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, "Deep"));
    // An empty path opens the root of the hive, from which the whole Software tree can be deleted.
    Key software = Key::open(HKEY_CURRENT_USER, "", KEY_ALL_ACCESS);
    EXPECT_TRUE(software.deleteTree("Software"));
    software.close();

    // A hive file with a key 60,000 levels deep is damaged: kept aside, the hive starts empty.
    std::string line = "KestravaHive 1\nK " + path(60000) + "\t0\t\nV v\t4\t01000000\n";
    writeFile(hivePath("user.hive"), QByteArray::fromStdString(line));
    // The reload makes the registry read the file just written instead of the hive it holds in
    // memory.
    reloadAll();
    EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, "Software"));
    EXPECT_TRUE(QFile::exists(hivePath("user.hive.corrupt")));
}

TEST_F(RegistryTest, HomeVariableMovesTheHives)
{
    Key::create(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}")
        .setString("", "Here");
    EXPECT_EQ(hiveFile(HKEY_CLASSES_ROOT), hivePath("classes.hive").toStdString());
    EXPECT_TRUE(QFile::exists(hivePath("classes.hive")));

    QTemporaryDir other;
    qputenv("KESTRAVA_HOME", other.path().toUtf8());
    reloadAll();
    // The config folder follows the variable after the reload; the new folder holds no hive, so
    // the lookup below falls back to its default.
    EXPECT_EQ(configFolder(), (other.path() + "/config").toStdString());
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, "CLSID\\{11111111-2222-3333-4444-555555555555}", "",
                         "none"),
              "none");

    qputenv("KESTRAVA_HOME", dir_.path().toUtf8());
    reloadAll();
    // The first folder's file was left untouched by the move, and the lookup works with the key
    // name in another case.
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, "clsid\\{11111111-2222-3333-4444-555555555555}", ""),
              "Here");
}

TEST_F(RegistryTest, DamagedHiveGivesEmptyHiveAndKeepsTheFile)
{
    // A K line names a key and the V lines after it are its values. Type 4 is REG_DWORD and the
    // data is hex with the lowest byte first, so 01000000 reads as 1.
    const QByteArray valid = "KestravaHive 1\nK Software\t0\t\nV v\t4\t01000000\n";
    const QByteArray cases[] = {
        "garbage that is no hive",
        "KestravaHive 1\nV v\t4\t01000000\n",                 // value before any key
        "KestravaHive 1\nK Software\t0\t\nV v\t4\t0100zz\n",  // bad hex
        "KestravaHive 1\nK Soft%2\t0\t\n",                    // escape cut short
        "KestravaHive 1\nK Software\t0\t\nV v\t4\n",          // field missing
        "KestravaHive 1\nK Software\t0\t\nV v\t4\t01000",     // cut inside a byte
        QByteArray(),
    };
    for (const QByteArray& damaged : cases) {
        SCOPED_TRACE(damaged.toStdString());
        writeFile(hivePath("user.hive"), damaged);
        reloadAll();
        EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, "Software").getDword("v"));
        QFile aside(hivePath("user.hive.corrupt"));
        // An empty file is not checked for a copy set aside; it must just give an empty hive that
        // works.
        if (!damaged.isEmpty()) {
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), damaged);
        }
        // The registry goes on working and writes a sound file.
        EXPECT_TRUE(Key::create(HKEY_CURRENT_USER, "Software").setDword("w", 5));
        reloadAll();
        EXPECT_EQ(Key::open(HKEY_CURRENT_USER, "Software").getDword("w"), 5u);
        // Removed so that the next round cannot take this round's copy for its own.
        QFile::remove(hivePath("user.hive.corrupt"));
    }
    writeFile(hivePath("user.hive"), valid);
    reloadAll();
    EXPECT_EQ(Key::open(HKEY_CURRENT_USER, "Software").getDword("v"), 1u);
}

TEST_F(RegistryTest, AHiveThatCannotBeWrittenKeepsItsFileAndItsChanges)
{
    using kv::files::ScopedWriteFault;
    Key key = Key::create(HKEY_CURRENT_USER, "Software\\Test");
    ASSERT_TRUE(key.setDword("v", 1));
    // Flushed by hand because the key stays open, and the snapshot below needs the value 1 on
    // disk.
    ASSERT_TRUE(key.flush());
    QFile file(hivePath("user.hive"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    ASSERT_TRUE(key.setDword("v", 2));
    // Fails once while writing and once while syncing. Each fault ends with its pass of the loop,
    // so the later flush succeeds.
    for (auto at : {ScopedWriteFault::At::Write, ScopedWriteFault::At::Sync}) {
        ScopedWriteFault fault(at, 10);
        EXPECT_FALSE(key.flush());
        EXPECT_EQ(key.error(), ERROR_CANTWRITE);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Neither failure may leave partly written bytes in the hive file itself.
    EXPECT_EQ(file.readAll(), before);
    file.close();
    // The change is still pending and reaches the file once the disk has room.
    EXPECT_TRUE(key.flush());
    reloadAll();
    EXPECT_EQ(Key::open(HKEY_CURRENT_USER, "Software\\Test").getDword("v"), 2u);

    // The hive itself tells why.
    detail::Hive hive(hivePath("user.hive").toStdString());
    // A separate Hive object on the same file, used because a key reports just an error code while
    // the hive also keeps the reason as text.
    hive.load();
    // Nothing was edited after loading, so the hive is marked as changed to give save something to
    // write.
    hive.setDirty();
    {
        ScopedWriteFault fault(ScopedWriteFault::At::Write);
        EXPECT_FALSE(hive.save());
    }
    EXPECT_EQ(hive.errorString(), qt_error_string(ENOSPC).toStdString());
    // A failed save must leave the mark set, or a later save could skip the change.
    EXPECT_TRUE(hive.dirty());
}

TEST_F(RegistryTest, ASaveWritesItsChangesOverWhatAnotherProgramWroteMeanwhile)
{
    {
        Key mine = Key::create(HKEY_CURRENT_USER, "Software\\Mine");
        ASSERT_TRUE(mine.setDword("changed", 1));
        ASSERT_TRUE(mine.setDword("deleted", 1));
        ASSERT_TRUE(Key::create(HKEY_CURRENT_USER, "Software\\Mine\\Dropped").setDword("x", 1));
    }
    // Opened before the file is changed from outside, so it works on the older state.
    Key mine = Key::open(HKEY_CURRENT_USER, "Software\\Mine", KEY_ALL_ACCESS);
    ASSERT_TRUE(mine);

    // Another program reads the file and writes it back with a class it
    // registers and values of its own, one of them a value this one changes.
    QFile file(hivePath("user.hive"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // The appended text names Software\Mine a second time, so loading has to add to the existing
    // key. The data 07000000 has its lowest byte first and reads as 7.
    text += "K Software\\Classes\\CLSID\\{0A0B0C0D-0000-0000-0000-000000000001}\\InprocServer32\t0\t\n"
            "V \t1\t6c69622e736f00\n"  // "lib.so"
            "K Software\\Mine\t0\t\n"
            "V theirs\t4\t07000000\n"
            "V changed\t4\t05000000\n";
    writeFile(hivePath("user.hive"), text);

    // This program goes on from what it read before and saves its changes.
    ASSERT_TRUE(mine.setDword("changed", 2));
    ASSERT_TRUE(mine.deleteValue("deleted"));
    // Deletions have to be carried over too: the file still holds both entries, and merging values
    // alone would bring them back.
    ASSERT_EQ(RegDeleteTree(HKEY_CURRENT_USER, "Software\\Mine\\Dropped"), ERROR_SUCCESS);
    ASSERT_TRUE(mine.flush());
    // Its open key sees what the other program wrote.
    EXPECT_EQ(mine.getDword("theirs"), 7u);
    mine.close();

    reloadAll();
    EXPECT_EQ(readString(HKEY_CURRENT_USER, "Software\\Classes\\CLSID\\{0A0B0C0D-0000-0000-0000-000000000001}\\InprocServer32", ""),
              "lib.so");
    const Key back = Key::open(HKEY_CURRENT_USER, "Software\\Mine");
    EXPECT_EQ(back.getDword("theirs"), 7u);
    // The value was 1 at first, 5 in the other program's file and 2 here.
    EXPECT_EQ(back.getDword("changed"), 2u) << "the later change wins";
    EXPECT_FALSE(back.hasValue("deleted"));
    EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, "Software\\Mine\\Dropped"));
}

TEST_F(RegistryTest, ASaveWaitsForTheLockOfAnotherProgramsSave)
{
    Key key = Key::create(HKEY_CURRENT_USER, "Software\\Locked");
    ASSERT_TRUE(key.setDword("v", 1));
    ASSERT_TRUE(key.flush());
    // Left pending on purpose: the key stays open, so nothing has written this change when the
    // lock is taken.
    ASSERT_TRUE(key.setDword("v", 2));
    {
        // Another program is saving the hive; this one gives up after a while
        // and keeps its change.
        kv::files::FileLock other(hivePath("user.hive"));
        ASSERT_TRUE(other.acquire(0));
        std::string error;
        EXPECT_FALSE(flushAll(&error));
        // The message has to name the file and the cause, so a user can tell which hive was held.
        EXPECT_NE(error.find("user.hive"), std::string::npos) << error;
        EXPECT_NE(error.find("locked"), std::string::npos) << error;
    }
    std::string error;
    // The lock went with the block, and the change kept in memory is written now.
    EXPECT_TRUE(flushAll(&error)) << error;
    reloadAll();
    EXPECT_EQ(Key::open(HKEY_CURRENT_USER, "Software\\Locked").getDword("v"), 2u);
}

TEST_F(RegistryTest, ChangesSavedOnTheirOwnDoNotWaitForAnotherProgramsLockAndFollowLater)
{
    Key key = Key::create(HKEY_CURRENT_USER, "Software\\Busy");
    ASSERT_TRUE(key.setDword("v", 1));
    ASSERT_TRUE(key.flush());
    // Reads the file afresh on each call, so comparing two results tells whether a save took
    // place.
    auto fileBytes = [this] {
        QFile f(hivePath("user.hive"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = fileBytes();
    auto setAndClose = [](const char* name, DWORD value) {
        // Works through a handle of its own, because the outer key must stay open for the explicit
        // flush below.
        HKEY raw{};
        EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Busy", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &raw, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueEx(raw, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value), ERROR_SUCCESS);
        // Closing the key saves the hive on its own.
        return RegCloseKey(raw);
    };
    {
        // Another program is saving the hive: the save this close makes
        // neither waits for it nor fails; the change is kept.
        kv::files::FileLock other(hivePath("user.hive"));
        ASSERT_TRUE(other.acquire(0));
        EXPECT_EQ(setAndClose("v", 2), ERROR_SUCCESS);
        // The close reported success although nothing was written; the unchanged bytes show that
        // the save was put off.
        EXPECT_EQ(fileBytes(), before);
        // Asked to write now, it says that it could not.
        EXPECT_FALSE(key.flush());
        // Unlike the close, an explicit flush reports the lock as a failure.
        EXPECT_EQ(key.error(), ERROR_CANTWRITE);
    }
    // The next change saved on its own takes the kept one with it.
    EXPECT_EQ(setAndClose("w", 3), ERROR_SUCCESS);
    EXPECT_NE(fileBytes(), before);
    reloadAll();
    const Key back = Key::open(HKEY_CURRENT_USER, "Software\\Busy");
    // No flush after the lock was released wrote this value; it reached the file with the save of
    // "w".
    EXPECT_EQ(back.getDword("v"), 2u);
    EXPECT_EQ(back.getDword("w"), 3u);
}

TEST_F(RegistryTest, ProfileKeepsTypesAndGivesDefaults)
{
    EXPECT_EQ(GetProfileInt("Custom", "selectiontype", 6), 6);
    EXPECT_EQ(GetProfileString("Custom", "templatename", "Default"), "Default");
    // Starts with content, so that the failed read below can be seen to empty it.
    QByteArray data("x");
    EXPECT_FALSE(GetProfileBinary("Custom", "blob", data));
    EXPECT_TRUE(data.isEmpty());

    EXPECT_TRUE(WriteProfileInt("Custom", "selectiontolerance", -3));
    EXPECT_TRUE(WriteProfileString("Custom", "tablefont", QString::fromUtf8("Tahoma \xC3\xA9")));
    // The length is given because the first byte is zero, and a plain C string would end there.
    EXPECT_TRUE(WriteProfileBinary("Custom", "blob", QByteArray("\0\1\2", 3)));
    reloadAll();
    // The stored -3 wins over the default 3, so the sign has survived the unsigned DWORD.
    EXPECT_EQ(GetProfileInt("Custom", "selectiontolerance", 3), -3);
    EXPECT_EQ(GetProfileString("Custom", "tablefont"), QString::fromUtf8("Tahoma \xC3\xA9"));
    ASSERT_TRUE(GetProfileBinary("Custom", "blob", data));
    EXPECT_EQ(data, QByteArray("\0\1\2", 3));
    // A value of another type reads as the default.
    EXPECT_EQ(GetProfileInt("Custom", "tablefont", 12), 12);
    EXPECT_EQ(GetProfileString("Custom", "selectiontolerance", "d"), "d");

    // Where the profile lives.
    const Key custom = Key::open(
        HKEY_CURRENT_USER, "Software\\Morvanta\\Kestrava Desktop\\Kestrava10\\Custom");
    // A profile integer is stored as a DWORD with the same bits, so -3 appears as 0xFFFFFFFD.
    EXPECT_EQ(custom.getDword("selectiontolerance"), static_cast<uint32_t>(-3));

    // A null value deletes the entry, a null entry the section.
    EXPECT_TRUE(WriteProfileString("Custom", "tablefont", QString()));
    EXPECT_EQ(GetProfileString("Custom", "tablefont", "gone"), "gone");
    EXPECT_TRUE(WriteProfileString("Custom", QString(), QString()));
    EXPECT_EQ(GetProfileInt("Custom", "selectiontolerance", 9), 9);

    // Both settings outlast the test, so the last two lines put the usual names back for tests
    // that run later.
    SetRegistryKey("Other\\Company");
    SetProfileName("P2");
    EXPECT_TRUE(WriteProfileInt("S", "e", 4));
    // The path is built as Software, registry key, profile name and section; the backslash within
    // the registry key makes two levels.
    EXPECT_EQ(readDword(HKEY_CURRENT_USER, "Software\\Other\\Company\\P2\\S", "e"), 4u);
    SetRegistryKey("Morvanta\\Kestrava Desktop");
    SetProfileName("Kestrava10");
}
