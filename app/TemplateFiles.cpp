/*
 * Looks for template files in the user's folder and then in the program's, so a user's template
 * takes the place of a supplied one with the same file name. One path finds a single file by
 * title, for the start; the other reads every template found and lists those that are valid.
 */
#include "app/TemplateFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <map>

#include "app/ProgramFolder.h"
#include "common/files/UserFolders.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"

namespace {

const QString kFolder = QStringLiteral("Template");
const QString kDefaultTitle = QStringLiteral("Default");

}  // namespace

QString UserTemplateFolder()
{
    const QString dir = QDir(UserDataFolder()).filePath(kFolder);
    // Made on every call, so searching or listing also creates the user's folder.
    QDir().mkpath(dir);
    return dir + QLatin1Char('/');
}

QString ProgramTemplateFolder()
{
    return kv::app::programFolder() + kFolder + QLatin1Char('/');
}

QString FindTemplateFile(const QString& title)
{
    // A slash would lead out of the two template folders, so such a title finds nothing.
    if (title.isEmpty() || title.contains(QLatin1Char('/'))) return {};
    for (const QString& folder : {UserTemplateFolder(), ProgramTemplateFolder()}) {
        const QString path = folder + title + QStringLiteral(".ddt");
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QString StartupTemplateFile(const QString& templateName)
{
    const QString named = FindTemplateFile(templateName);
    // An unknown or empty name falls back to the default template; the result is empty when that
    // is missing too.
    return named.isEmpty() ? FindTemplateFile(kDefaultTitle) : named;
}

std::vector<TemplateRecord> ListTemplates(QStringList* skipped)
{
    // By file name, ignoring case; the user's folder is read first and wins.
    std::map<QString, QString> files;
    for (const QString& folder : {UserTemplateFolder(), ProgramTemplateFolder()}) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList({QStringLiteral("*.ddt")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        // emplace keeps an entry that is already there: after the user's "Roads.ddt", the
        // program's "roads.ddt" is left out.
        for (const QFileInfo& f : entries) files.emplace(f.fileName().toLower(), f.absoluteFilePath());
    }
    std::vector<TemplateRecord> out;
    for (const auto& [key, path] : files) {
        XmlDocumentPtr doc = CreateXmlDocument();
        std::string error;
        if (!LoadXmlFile(doc, path.toStdString(), &error)) {
            // A file that fails is left out and noted if the caller wants to know; the others are
            // still listed.
            if (skipped) *skipped << QString::fromStdString(error);
            continue;
        }
        const XmlNode root = GetDocumentElement(doc);
        const QString name = QString::fromStdString(GetXmlAttributeText(root, "Name"));
        if (GetXmlNodeBaseName(root).value_or(std::string()) != "Template" || name.isEmpty()) {
            if (skipped) *skipped << path + QStringLiteral(": not a template (no \"Template\" root with a name)");
            continue;
        }
        TemplateRecord record{name, path};
        // The map yields the files sorted by lower-case file name, not by title; the default is
        // moved to the front.
        if (key == QStringLiteral("default.ddt"))
            out.insert(out.begin(), record);
        else
            out.push_back(record);
    }
    return out;
}
