/*
 * Points TMPDIR and KESTRAVA_HOME at two subfolders of a fresh folder and restores both on
 * destruction. The old values are read before either variable changes.
 */
#include "tests/support/OwnTempFolder.h"

#include <QDir>
#include <QFile>

namespace kv::test {

OwnTempFolder::OwnTempFolder()
    : tmp_(qgetenv("TMPDIR")), home_(qgetenv("KESTRAVA_HOME")), hadTmp_(qEnvironmentVariableIsSet("TMPDIR")),
      hadHome_(qEnvironmentVariableIsSet("KESTRAVA_HOME"))
{
    QDir().mkpath(path());
    QDir().mkpath(home());
    qputenv("TMPDIR", QFile::encodeName(path()));
    qputenv("KESTRAVA_HOME", QFile::encodeName(home()));
}

namespace {

// The variable back as it was: set to value, or not set.
void restore(const char* name, bool was, const QByteArray& value)
{
    // An unset variable and an empty one both read as an empty byte array, so the flag decides
    // between setting and unsetting.
    if (was) {
        qputenv(name, value);
        return;
    }
    qunsetenv(name);
}

}  // namespace

OwnTempFolder::~OwnTempFolder()
{
    restore("TMPDIR", hadTmp_, tmp_);
    restore("KESTRAVA_HOME", hadHome_, home_);
}

QString OwnTempFolder::path() const { return root_.filePath(QStringLiteral("tmp")); }

QString OwnTempFolder::home() const { return root_.filePath(QStringLiteral("home")); }

}  // namespace kv::test
