#pragma once
// The companion programs of the Tools menu: symbol composer, data manager,
// data converter and image rectifier. Each starts in the user's language;
// one that is not installed is named in a message.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct CompanionProgram {
    int command;
    QString displayName;
    QString executable;
    // Key under HKEY_LOCAL_MACHINE\SOFTWARE\Morvanta whose "Source" value
    // names the install folder; empty: the program lies in the program folder.
    QString registryKey;
};

const std::vector<CompanionProgram>& CompanionPrograms();
// "/L:0x0409" for English: the language as four hexadecimal digits.
QString CompanionCommandLine(uint16_t languageId);
// The full path of the program's file (empty install folder: just the file name).
QString CompanionExecutable(const CompanionProgram& program, const QString& programFolder);
// True when the program's file is there to be started.
bool CompanionInstalled(const CompanionProgram& program, const QString& programFolder);
// Starts the program of the command without waiting; false (after the
// message) when its file is not there or it could not be started.
bool StartCompanionProgram(int command, uint16_t languageId, const QString& programFolder);
