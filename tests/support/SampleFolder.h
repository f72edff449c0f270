#pragma once
// The sample data folder for benchmarks, which run without the test support
// library: $KESTRAVA_DATA/samples, else the user's cache.
#include <QDir>
#include <QString>

namespace kv::test {

inline QString sampleFolder()
{
    QString data = qEnvironmentVariable("KESTRAVA_DATA");
    if (data.isEmpty()) data = QDir::home().filePath(".cache/kestrava/sample-data");
    return QDir(data).filePath("samples");
}

}  // namespace kv::test
