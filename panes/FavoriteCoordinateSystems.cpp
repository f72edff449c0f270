/*
 * Reads and writes favourite coordinate systems as an XML list of well-known texts. Loading parses
 * each text into a system and takes the name from the result, since the file stores no names;
 * saving rebuilds the whole document from the texts it is given. The load without a path only
 * picks the file and leaves the reading to the other.
 */
#include "panes/FavoriteCoordinateSystems.h"

#include <QDir>
#include <QFileInfo>
#include <set>

#include "app/CKestrava3App.h"
#include "common/files/UserFolders.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "engine/geometry/SpatialReferences.h"

namespace {
const QString kFileName = QStringLiteral("MyFavoriteCS.xml");
}

QString FavoriteSystemsPath() { return QDir(UserDataFolder()).filePath(kFileName); }

std::vector<FavoriteCoordinateSystem> LoadFavoriteSystems(const QString& path, int* skipped)
{
    std::vector<FavoriteCoordinateSystem> out;
    // Reset before the early returns, so a file that cannot be loaded reports 0 and not a stale
    // count.
    if (skipped) *skipped = 0;
    XmlDocumentPtr xml = CreateXmlDocument();
    if (!LoadXmlFile(xml, path.toStdString())) return out;
    XmlNode root = GetDocumentElement(xml);
    if (!root) return out;
    std::set<std::string> names;
    for (XmlNode cs = root.child("CS"); cs; cs = cs.next_sibling("CS")) {
        auto sr = kv::engine::spatialReferenceFromText(GetXmlNodeTextString(cs));
        if (!sr) {
            if (skipped) ++*skipped;
            continue;
        }
        // Compares parsed names, not texts: systems named A, B, A give A and B, and the repeat
        // does not raise *skipped.
        if (!names.insert(sr->name()).second) continue;
        out.push_back({sr->name(), sr});
    }
    return out;
}

std::vector<FavoriteCoordinateSystem> LoadFavoriteSystems(int* skipped)
{
    const QString own = FavoriteSystemsPath();
    // Existence alone decides: a user's file with no favourites left still hides the program's
    // copy, so removed ones do not come back.
    if (QFileInfo::exists(own)) return LoadFavoriteSystems(own, skipped);
    CKestrava3App* app = CKestrava3App::theApp();
    const QString shipped = app ? QDir(app->GetAppFolder()).filePath(kFileName) : QString();
    return shipped.isEmpty() ? std::vector<FavoriteCoordinateSystem>() : LoadFavoriteSystems(shipped, skipped);
}

bool SaveFavoriteSystems(const QString& path, const std::vector<std::string>& wkts, QString* reason)
{
    XmlDocumentPtr xml = CreateXmlDocumentWithRoot("MyFavoriteCS");
    XmlNode root = GetDocumentElement(xml);
    for (const std::string& wkt : wkts) SetXmlNodeText(AppendChildElement(root, "CS"), wkt);
    QDir().mkpath(QFileInfo(path).absolutePath());
    std::string error;
    if (FAILED(SaveXmlDocument(xml, path.toStdString(), true, &error))) {
        if (reason) *reason = QString::fromStdString(error);
        return false;
    }
    return true;
}
