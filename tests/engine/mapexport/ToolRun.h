#pragma once
// Runs a program that reads an exported picture and keeps what it said.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kv::test {

struct ToolRun {
    int code = -1;  // -1: did not finish
    QString out;    // standard output and error together
};

inline ToolRun runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
}

}  // namespace kv::test
