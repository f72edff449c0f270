#include "windows/HyperlinkOpening.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "platform/com/AsciiChars.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

namespace kv::windows {

namespace {

// ASCII case folding only: no other letter folds onto a name that is compared with it.
QString asciiLowered(const QString& text) { return QString::fromStdString(kv::com::asciiLowered(text.toStdString())); }

// The kinds of file a link may hand to the desktop, by name ending: what the
// desktop opens for reading or viewing (documents, pictures, sound and
// video, map data). Any other kind may be something the desktop runs or
// installs (launchers, archives of programs, web-start files, packages), so
// it is refused, as is a file without an ending. Web pages, drawings and
// other markup (.html, .htm, .svg, .xml) are left out as well: the desktop
// opens them in a browser, where a local file's script may read other local
// files.
bool isOpenableKind(const QString& suffix)
{
    static const QStringList kinds = {
        // documents
        QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("text"), QStringLiteral("md"),
        QStringLiteral("rtf"), QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("odt"),
        QStringLiteral("ods"), QStringLiteral("odp"), QStringLiteral("odg"), QStringLiteral("doc"),
        QStringLiteral("docx"), QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("ppt"),
        QStringLiteral("pptx"),
        // pictures
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("webp"),
        // sound and video
        QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("mp4"),
        QStringLiteral("webm"), QStringLiteral("mov"), QStringLiteral("avi"),
        // map data
        QStringLiteral("kml"), QStringLiteral("kmz"), QStringLiteral("gpx"), QStringLiteral("geojson"),
    };
    return kinds.contains(asciiLowered(suffix));
}

// A mail address keeps only the fields of a message that the user sees in
// the new message before sending it (subject, body, copies); any other
// field (an attachment of a local file, a header the mail program acts on)
// is dropped.
QUrl mailWithSeenFields(QUrl url)
{
    static const QStringList kept = {QStringLiteral("subject"), QStringLiteral("body"), QStringLiteral("cc"),
                                     QStringLiteral("bcc")};
    QStringList fields;
    const QStringList given = url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString& field : given) {
        const QString name = QUrl::fromPercentEncoding(field.section(QLatin1Char('='), 0, 0).toLatin1());
        if (kept.contains(asciiLowered(name))) fields << field;
    }
    if (fields.isEmpty()) url.setQuery(QString());
    else url.setQuery(fields.join(QLatin1Char('&')), QUrl::StrictMode);
    url.setFragment(QString());
    return url;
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
    if (!target.isFile() || target.isExecutable() || !isOpenableKind(target.suffix()) || isProgramContent(target))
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
        return {LinkVerdict::WebOrMail, mailWithSeenFields(url)};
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
