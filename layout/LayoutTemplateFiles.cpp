/*
 * Locates the template folders, checks and makes template names, and reads the parts of a template
 * file. TemplateDocElement decides whether a loaded document is a template at all; the "Doc" node
 * it returns is the kind of node TemplateThumbnail reads from.
 */
#include "layout/LayoutTemplateFiles.h"

#include <QDir>
#include <QFileInfo>

#include "app/CKestrava3App.h"
#include "common/files/UniqueNames.h"
#include "common/files/UserFolders.h"
#include "common/xml/Base64.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"

namespace kv::layout {

QString StandardLayoutTemplateFolder()
{
    const CKestrava3App* app = CKestrava3App::theApp();
    const QString base = app ? app->GetAppFolder() : QDir::currentPath() + QLatin1Char('/');
    return base + QStringLiteral("Layout/Standard/");
}

QString UserLayoutTemplateFolder()
{
    const QString dir = QDir(UserDataFolder()).filePath(QStringLiteral("Layout/User Defined"));
    if (!FolderExists(dir)) QDir().mkpath(dir);
    return dir + QLatin1Char('/');
}

bool IsSafeTemplateName(const QString& name)
{
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral("..")) || name.trimmed().startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

QString NextUserTemplateName(const QString& folder)
{
    const QDir dir(folder);
    for (int n = 1;; ++n) {
        // Padded to four digits but not limited to them: 7 gives "User0007" and 10000 gives
        // "User10000".
        const QString name = QStringLiteral("User%1").arg(n, 4, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(dir.filePath(name + QStringLiteral(".lyt")))) return name;
    }
}

XmlNode TemplateDocElement(const XmlDocumentPtr& document)
{
    XmlNode root = GetDocumentElement(document);
    // A root without a readable name counts as an empty name and is refused like a wrong one.
    if (!root || GetXmlNodeBaseName(root).value_or(std::string()) != "root") return {};
    XmlNode doc = root.child("Doc");
    if (!doc) return {};
    const QString header = QString::fromStdString(GetXmlNodeTextString(doc.child("Header")));
    if (header.compare(QLatin1String(kTemplateHeader), Qt::CaseInsensitive) != 0) return {};
    return doc;
}

QSize ThumbnailSize(double width, double height)
{
    // Written as a negation so that a NaN side is refused along with zero and negative ones.
    if (!(width > 0) || !(height > 0)) return {};
    // A sheet of 297 x 210 has the factor 297 / 135 = 2.2, and 210 / 2.2 is cut to 95, so the size
    // is 135 x 95. Turned upright it is 95 x 135.
    if (width / 135 > height / 135) return {135, int(height / (width / 135))};
    return {int(width / (height / 135)), 135};
}

QImage TemplateThumbnail(XmlNode doc)
{
    XmlNode thumbnail = doc.child("Thumbnail");
    if (!thumbnail) return {};
    const std::vector<uint8_t> bytes = kv::xml::base64Decode(GetXmlNodeTextString(thumbnail));
    QImage image;
    // The format is named, so only BMP data is accepted; when loading fails the image stays null,
    // as if there were no thumbnail.
    image.loadFromData(bytes.data(), int(bytes.size()), "BMP");
    return image;
}

}  // namespace kv::layout
