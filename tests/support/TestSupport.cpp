/*
 * Finds the folders tests read from, each taken from an environment variable with a fallback, and
 * hands out scratch folders that stay until the process ends.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace kv::test {

std::string samplesDir()
{
    QString base = qEnvironmentVariable("KESTRAVA_DATA");
    // For example, with neither variable set the samples are in
    // ~/.cache/kestrava/sample-data/samples.
    if (base.isEmpty()) {
        QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
        if (cache.isEmpty()) cache = QDir::homePath() + "/.cache";
        base = cache + "/kestrava/sample-data";
    }
    return (base + "/samples").toStdString();
}

std::string samplePath(const std::string& name)
{
    const std::string path = samplesDir() + "/" + name;
    // ADD_FAILURE does not stop the test, so the path is returned even when the file is missing.
    if (!QFileInfo::exists(QString::fromStdString(path)))
        ADD_FAILURE() << "sample file missing: " << path << " (run scripts/setup.sh)";
    return path;
}

std::string scratchDir()
{
    // Static, so each folder outlives the test that asked for it; QTemporaryDir deletes it on
    // destruction.
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    dirs.push_back(std::make_unique<QTemporaryDir>());
    return dirs.back()->path().toStdString();
}

std::string sourceDir()
{
    const QByteArray env = qgetenv("KESTRAVA_SOURCE");
    return env.isEmpty() ? std::string(KV_SOURCE_DIR) : env.toStdString();
}

}  // namespace kv::test
