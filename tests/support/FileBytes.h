#pragma once
// A file's bytes, read whole or written whole, for tests that compare files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace kv::test {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

}  // namespace kv::test
