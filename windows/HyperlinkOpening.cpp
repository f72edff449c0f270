#include "windows/HyperlinkOpening.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace kv::windows {

namespace {

// Programs and launchers by name: a file of these kinds runs something when
// the desktop "opens" it, whatever its permission bits say.
bool isProgramName(const QString& suffix)
{
    static const QStringList programs = {
        QStringLiteral("exe"),  QStringLiteral("com"),     QStringLiteral("bat"),  QStringLiteral("cmd"),
        QStringLiteral("msi"),  QStringLiteral("scr"),     QStringLiteral("pif"),  QStringLiteral("lnk"),
        QStringLiteral("vbs"),  QStringLiteral("vbe"),     QStringLiteral("js"),   QStringLiteral("jse"),
        QStringLiteral("wsf"),  QStringLiteral("ps1"),     QStringLiteral("sh"),   QStringLiteral("bash"),
        QStringLiteral("csh"),  QStringLiteral("zsh"),     QStringLiteral("py"),   QStringLiteral("pyw"),
        QStringLiteral("pl"),   QStringLiteral("rb"),      QStringLiteral("jar"),  QStringLiteral("run"),
        QStringLiteral("bin"),  QStringLiteral("appimage"), QStringLiteral("desktop"), QStringLiteral("deb"),
        QStringLiteral("rpm"),  QStringLiteral("so"),      QStringLiteral("dll"),  QStringLiteral("app"),
        QStringLiteral("command"), QStringLiteral("hta"),  QStringLiteral("cpl"),  QStringLiteral("reg"),
    };
    return programs.contains(suffix.toLower());
}

bool isProgramContent(const QFileInfo& file)
{
    static const char* const kinds[] = {"application/x-executable", "application/x-sharedlib",
                                        "application/x-shellscript", "application/x-desktop",
                                        "application/x-ms-dos-executable", "application/x-msdownload",
                                        "application/x-pie-executable", "text/x-python", "text/x-perl"};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchContent);
    for (const char* kind : kinds)
        if (type.inherits(QLatin1String(kind))) return true;
    return false;
}

// A relative path starts from the document's folder, never from the
// program's working folder.
LinkDecision fileDecision(const QString& path, const QString& baseFolder)
{
    if (QFileInfo(path).isRelative() && baseFolder.isEmpty()) return {LinkVerdict::MissingFile, {}};
    const QFileInfo file(QFileInfo(path).isRelative() ? QDir(baseFolder).filePath(path) : path);
    if (!file.exists()) return {LinkVerdict::MissingFile, {}};
    const QFileInfo target(file.canonicalFilePath());
    if (!target.isFile() || target.isExecutable() || isProgramName(target.suffix()) || isProgramContent(target))
        return {LinkVerdict::NotADocument, {}};
    return {LinkVerdict::DocumentFile, QUrl::fromLocalFile(target.filePath())};
}

}  // namespace

LinkDecision ClassifyHyperlink(const QString& text, const QString& baseFolder)
{
    const QString link = text.trimmed();
    if (link.isEmpty()) return {LinkVerdict::MissingFile, {}};
    // A drive letter or a path is a file; "name:" is a scheme.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const auto match = scheme.match(link);
    if (!match.hasMatch() || link.startsWith(QLatin1Char('/')))
        return fileDecision(QDir::fromNativeSeparators(link), baseFolder);
    const QString name = match.captured(1).toLower();
    const QUrl url(link, QUrl::StrictMode);
    if (name == QLatin1String("file")) {
        if (!url.isValid() || !url.isLocalFile()) return {LinkVerdict::MissingFile, {}};
        // A file on another machine is not a local document.
        if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return {LinkVerdict::OtherScheme, {}};
        return fileDecision(url.path(), baseFolder);
    }
    if (!url.isValid()) return {LinkVerdict::OtherScheme, {}};
    if (name == QLatin1String("http") || name == QLatin1String("https")) {
        if (url.host().isEmpty()) return {LinkVerdict::OtherScheme, {}};
        return {LinkVerdict::WebOrMail, url};
    }
    if (name == QLatin1String("mailto")) {
        if (url.path().isEmpty()) return {LinkVerdict::OtherScheme, {}};
        return {LinkVerdict::WebOrMail, url};
    }
    return {LinkVerdict::OtherScheme, {}};
}

bool OpenHyperlink(const QString& text, QWidget* parent, const QString& baseFolder)
{
    const LinkDecision decision = ClassifyHyperlink(text, baseFolder);
    uint32_t reason = 0;
    switch (decision.verdict) {
    case LinkVerdict::WebOrMail:
    case LinkVerdict::DocumentFile:
        if (QDesktopServices::openUrl(decision.url)) return true;
        reason = kv::ids::IDS_HYPERLINK_NO_HANDLER;
        break;
    case LinkVerdict::OtherScheme: reason = kv::ids::IDS_HYPERLINK_SCHEME_REFUSED; break;
    case LinkVerdict::MissingFile: reason = kv::ids::IDS_HYPERLINK_FILE_MISSING; break;
    case LinkVerdict::NotADocument: reason = kv::ids::IDS_HYPERLINK_NOT_A_DOCUMENT; break;
    }
    kv::framework::UiSeam::messageBox(LoadLocalizedString(reason).arg(text.trimmed()), {},
                                      kv::framework::MB_OK | kv::framework::MB_ICONWARNING, parent);
    return false;
}

QString LinkBaseFolder(const CKestrava3View* view)
{
    const CKestrava3Doc* doc = view ? view->document() : nullptr;
    if (!doc || doc->GetPathName().isEmpty()) return {};
    return QFileInfo(doc->GetPathName()).absolutePath();
}

}  // namespace kv::windows
