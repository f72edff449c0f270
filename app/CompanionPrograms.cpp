/*
 * Starts the companion programs from one table. StartCompanionProgram finds the row of the
 * command, CompanionInstalled tests the path that CompanionExecutable builds, and the program then
 * runs detached with the language as its only argument. The path is built once for the test and
 * again for the start, and a row with a registry key reads the registry both times.
 */
#include "app/CompanionPrograms.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "app/AppStrings.h"
#include "platform/framework/UiSeam.h"
#include "platform/registry/RegistryKey.h"
#include "platform/registry/SettingsKeys.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

const std::vector<CompanionProgram>& CompanionPrograms()
{
    static const std::vector<CompanionProgram> programs = {
        {ID_TOOLS_SYMBOL_COMPOSER, QStringLiteral("Symbol Composer"), QStringLiteral("kvsymbolcomposer"), {}},
        {ID_TOOLS_DATA_MANAGER, QStringLiteral("Data Manager"), QStringLiteral("kvdatamanager"),
         QStringLiteral("Kestrava Data Manager")},
        {ID_TOOLS_DATA_CONVERTER, QStringLiteral("Data Converter"), QStringLiteral("kvdataconverter"),
         QStringLiteral("Kestrava Data Converter")},
        {ID_TOOLS_IMAGE_RECTIFIER, QStringLiteral("Image Rectifier"), QStringLiteral("kvimagerectifier"),
         QStringLiteral("Kestrava Image Rectifier")},
    };
    return programs;
}

QString CompanionCommandLine(uint16_t languageId)
{
    // Four digits in base 16, filled with zeros on the left: 0x0409 gives "/L:0x0409" and 0x0C0A
    // gives "/L:0x0c0a", in lower case.
    return QStringLiteral("/L:0x%1").arg(languageId, 4, 16, QLatin1Char('0'));
}

QString CompanionExecutable(const CompanionProgram& program, const QString& programFolder)
{
    QString folder = programFolder;
    if (!program.registryKey.isEmpty()) {
        using namespace kv::registry;
        const std::string key = kv::registry::keys::kCompany + program.registryKey.toStdString();
        const auto source = Key::open(HKEY_LOCAL_MACHINE, key).getString("Source");
        // A missing value empties the folder and does not fall back to the program folder. The
        // result is then a bare file name, which CompanionInstalled turns down.
        folder = source ? QString::fromStdString(*source) : QString();
    }
    return folder.isEmpty() ? program.executable : QDir(folder).filePath(program.executable);
}

bool CompanionInstalled(const CompanionProgram& program, const QString& programFolder)
{
    // Only a program file of the installation counts; a bare name is not looked up on PATH.
    const QFileInfo info(CompanionExecutable(program, programFolder));
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

namespace {

// The result points into the static table, so it stays valid after the call; null for a command
// without a row.
const CompanionProgram* CompanionOfCommand(int command)
{
    for (const CompanionProgram& program : CompanionPrograms())
        if (program.command == command) return &program;
    return nullptr;
}

}  // namespace

bool StartCompanionProgram(int command, uint16_t languageId, const QString& programFolder)
{
    const CompanionProgram* program = CompanionOfCommand(command);
    if (!program) return false;
    if (CompanionInstalled(*program, programFolder) &&
        QProcess::startDetached(CompanionExecutable(*program, programFolder), {CompanionCommandLine(languageId)}))
        return true;
    // Reached when the file is not there and also when the start fails. A command without a row
    // has already returned, without a message.
    kv::framework::UiSeam::messageBox(kv::app::LoadAppString(IDS_CANNOT_FIND_REINSTALL).replace(QLatin1String("%s"), program->displayName));
    return false;
}
