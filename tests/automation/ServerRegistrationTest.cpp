// Registering the automation server writes its bus activation file and its
// class entries; unregistering removes them and keeps the parent keys.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "automation/ServerRegistration.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"

using kv::registry::HKEY_CURRENT_USER;
using kv::registry::Key;

namespace {

// Gives back a marker in place of a value when the key or the value is absent, so a failed
// comparison shows which of the two was missing. Neither marker equals a value expected in the
// table below.
std::string readString(const std::string& path, const char* name = "")
{
    Key k = Key::open(HKEY_CURRENT_USER, path);
    if (!k) return "<missing>";
    auto v = k.getString(name);
    return v ? *v : "<no value>";
}

// One pass through the whole life of a registration: register, compare the file and the keys,
// unregister, look for what is left, unregister once more. The steps build on each other, so their
// order matters.
TEST(ServerRegistration, RegisterWritesAndUnregisterRemovesEverything)
{
    QTemporaryDir data;
    // Set before registering, since the activation file is expected below this directory; the
    // temporary directory goes away with the test.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    // The space and the quotation marks in the path put the quoting of the Exec line to the test.
    const QString program = QStringLiteral("/opt/Kestrava \"x\"/bin/Kestrava");
    QString error;
    ASSERT_TRUE(kv::automation::registerAutomationServer(true, program, &error)) << error.toStdString();

    const QString file = kv::automation::activationFilePath();
    EXPECT_TRUE(file.startsWith(data.path() + QStringLiteral("/dbus-1/services/")));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole text is compared, so an added line fails too. The path stands in quotes with its
    // own quotes escaped, "x" becoming \"x\", while -Automation stays outside them as a separate
    // argument.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("[D-BUS Service]\nName=org.kestrava.Kestrava3\nExec=\"/opt/Kestrava \\\"x\\\"/bin/Kestrava\" -Automation\n"));
    f.close();

    const std::string classes = "Software\\Classes\\";
    const std::string app = classes + "CLSID\\{EE1B24C2-C1AE-4921-B006-098F426F0F5C}";
    // The classes a client makes through the application are registered too.
    const std::string command = classes + "CLSID\\{2FFB9232-95D5-423A-A6C9-174A69CBEBCC}";
    const std::string placer = classes + "CLSID\\{8BCAEBB7-4A93-42E9-AA2C-9BF387AC3C03}";
    // Each row is a key, a value name and the text expected there. The rows are used again after
    // unregistering, when every key listed must be gone, so a parent key that stays cannot be
    // added here. LocalServer32 expects the path as given, without the escaping of the activation
    // file.
    const struct {
        std::string key;
        const char* name;
        std::string value;
    } written[] = {
        {classes + "Kestrava3.KvApplication.1", "", "KvApplication Class"},
        {classes + "Kestrava3.KvApplication.1\\CLSID", "", "{EE1B24C2-C1AE-4921-B006-098F426F0F5C}"},
        {classes + "Kestrava3.KvApplication", "", "KvApplication Class"},
        {classes + "Kestrava3.KvApplication\\CurVer", "", "Kestrava3.KvApplication.1"},
        {classes + "Kestrava3.KvDocument\\CLSID", "", "{C4686A15-901B-4E1A-BBBF-DEC2C615AE77}"},
        {classes + "Kestrava3.KvMapView.1\\CLSID", "", "{9717FF99-2F5F-4D48-9D0E-79815FFAB783}"},
        {app, "", "KvApplication Class"},
        {app, "AppID", "{D880E066-9EDD-452b-9BEC-7EC9EC28A86B}"},
        {app + "\\ProgID", "", "Kestrava3.KvApplication.1"},
        {app + "\\VersionIndependentProgID", "", "Kestrava3.KvApplication"},
        {app + "\\LocalServer32", "", program.toStdString()},
        {app + "\\TypeLib", "", "{5232AD4A-1282-4203-94A9-398855C57A6D}"},
        {classes + "Kestrava3.KvSysCommand.1\\CLSID", "", "{2FFB9232-95D5-423A-A6C9-174A69CBEBCC}"},
        {classes + "Kestrava3.KvSysCommand\\CurVer", "", "Kestrava3.KvSysCommand.1"},
        {command, "", "KvSysCommand Class"},
        {command + "\\LocalServer32", "", program.toStdString()},
        {command + "\\TypeLib", "", "{5232AD4A-1282-4203-94A9-398855C57A6D}"},
        {classes + "Kestrava3.KvDLabelPlacer.1\\CLSID", "", "{8BCAEBB7-4A93-42E9-AA2C-9BF387AC3C03}"},
        {classes + "Kestrava3.KvDLabelPlacer\\CLSID", "", "{8BCAEBB7-4A93-42E9-AA2C-9BF387AC3C03}"},
        {placer + "\\ProgID", "", "Kestrava3.KvDLabelPlacer.1"},
        {placer, "AppID", "{D880E066-9EDD-452b-9BEC-7EC9EC28A86B}"},
    };
    for (const auto& w : written) EXPECT_EQ(readString(w.key, w.name), w.value) << w.key << " " << w.name;
    // Only the key's existence is checked, so it has no row in the table.
    EXPECT_TRUE(Key::open(HKEY_CURRENT_USER, app + "\\Programmable"));

    ASSERT_TRUE(kv::automation::registerAutomationServer(false, program, &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    // Opens the key itself instead of reading its value, so a key left behind empty fails as well.
    for (const auto& w : written) EXPECT_FALSE(Key::open(HKEY_CURRENT_USER, w.key)) << w.key;
    // Classes of other programs are registered under this key too, so it has to outlive this
    // server's entries.
    EXPECT_TRUE(Key::open(HKEY_CURRENT_USER, classes + "CLSID"));
    // Unregistering again finds nothing to remove and is no failure.
    EXPECT_TRUE(kv::automation::registerAutomationServer(false, program, &error));
    // The environment belongs to the whole process; left set, the variable would point later tests
    // at a deleted directory.
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace
