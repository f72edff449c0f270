/*
 * Makes the server startable by clients for the current user, or undoes it.
 * registerAutomationServer writes the registry entries of the classes in kClasses and then a D-Bus
 * activation file that runs the program with -Automation; removal walks the same list and deletes
 * the same file. When a step fails the result is false, and entries already written or removed
 * stay so.
 */
#include "automation/ServerRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/CKestrava3App.h"
#include "automation/BusServer.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/SettingsKeys.h"

namespace kv::automation {

namespace {
using kv::registry::HKEY_CURRENT_USER;

struct CreatableClass {
    const char* name;
    const char* clsid;
};
// The classes a client can reach through the server.
constexpr CreatableClass kClasses[] = {
    {"KvApplication", "{EE1B24C2-C1AE-4921-B006-098F426F0F5C}"},
    {"KvDocument", "{C4686A15-901B-4E1A-BBBF-DEC2C615AE77}"},
    {"KvMapView", "{9717FF99-2F5F-4D48-9D0E-79815FFAB783}"},
    {"KvSysCommand", "{2FFB9232-95D5-423A-A6C9-174A69CBEBCC}"},
    {"KvDLabelPlacer", "{8BCAEBB7-4A93-42E9-AA2C-9BF387AC3C03}"},
};

std::string userClasses(const std::string& sub) { return kv::registry::keys::kClassesPrefix + sub; }

// Links names and class id both ways: KvApplication gives Kestrava3.KvApplication.1 and
// Kestrava3.KvApplication, both leading to the class id, whose key names them back. After a failed
// write ok stays false and the later values are skipped.
bool writeClass(const CreatableClass& c, const std::string& module)
{
    using kv::registry::Key;
    const std::string description = std::string(c.name) + " Class";
    const std::string progId = std::string("Kestrava3.") + c.name;
    const std::string versioned = progId + ".1";
    const std::string clsidKey = userClasses(std::string("CLSID\\") + c.clsid);
    bool ok = true;
    auto set = [&](const std::string& path, const char* name, const std::string& value) {
        Key k = Key::create(HKEY_CURRENT_USER, path);
        ok = ok && k && k.setString(name, value);
    };
    set(userClasses(versioned), "", description);
    set(userClasses(versioned + "\\CLSID"), "", c.clsid);
    set(userClasses(progId), "", description);
    set(userClasses(progId + "\\CLSID"), "", c.clsid);
    set(userClasses(progId + "\\CurVer"), "", versioned);
    set(clsidKey, "", description);
    set(clsidKey, "AppID", kAppId);
    set(clsidKey + "\\ProgID", "", versioned);
    set(clsidKey + "\\VersionIndependentProgID", "", progId);
    ok = ok && Key::create(HKEY_CURRENT_USER, clsidKey + "\\Programmable");
    set(clsidKey + "\\LocalServer32", "", module);
    set(clsidKey + "\\TypeLib", "", kTypeLibId);
    return ok;
}

// Must build the same three key names as writeClass. Results are not looked at, so a class that
// was never registered does not stop the removal.
void removeClass(const CreatableClass& c)
{
    const std::string progId = std::string("Kestrava3.") + c.name;
    kv::registry::RegDeleteTree(HKEY_CURRENT_USER, userClasses(progId + ".1").c_str());
    kv::registry::RegDeleteTree(HKEY_CURRENT_USER, userClasses(progId).c_str());
    kv::registry::RegDeleteTree(HKEY_CURRENT_USER, userClasses(std::string("CLSID\\") + c.clsid).c_str());
}

// Exec of a desktop-style file: the path quoted, its quotes and backslashes escaped.
QString quotedForExec(const QString& path)
{
    QString q = path;
    // Backslashes must be doubled first: a"b becomes a\"b, while the other order would double the
    // new backslash to a\\"b and the quote would end the path early.
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
}  // namespace

QString activationFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/dbus-1/services/") +
           QLatin1String(kWellKnownBusName) + QStringLiteral(".service");
}

bool registerAutomationServer(bool reg, const QString& programPath, QString* error)
{
    const QString file = activationFilePath();
    if (!reg) {
        for (const CreatableClass& c : kClasses) removeClass(c);
        // A missing file counts as removed, so unregistering twice succeeds.
        if (QFile::exists(file) && !QFile::remove(file)) {
            if (error) *error = QStringLiteral("\"%1\" could not be removed.").arg(file);
            return false;
        }
        return true;
    }
    bool ok = true;
    // writeClass stands left of && so that the remaining classes are still written after one
    // fails.
    for (const CreatableClass& c : kClasses) ok = writeClass(c, programPath.toStdString()) && ok;
    if (!ok && error) *error = QStringLiteral("The class entries could not be written to the registry.");
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier activation
    // file whole. It does not create folders, hence the mkpath before it.
    QSaveFile out(file);
    // Both placeholders are filled in one arg call, so a path containing %1 is not substituted
    // again.
    const QString text = QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2 -Automation\n")
                             .arg(QLatin1String(kWellKnownBusName), quotedForExec(programPath));
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        if (error) *error = QStringLiteral("\"%1\" could not be written: %2").arg(file, out.errorString());
        return false;
    }
    return ok;
}

}  // namespace kv::automation
