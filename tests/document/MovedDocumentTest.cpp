// Documents that move: data paths stored relative to the document, copies
// with and without their data, layers whose data is missing or locked.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/layers/LayerFunctions.h"
#include "common/xml/XmlDocument.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/formats/DataFormats.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "tests/support/FileBytes.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::test::DocumentSession;

namespace {

// Hands out an empty directory of that name under the scratch directory. Whatever an earlier run
// left there is deleted first, so a test sees only the files it puts in itself. A second call with
// the same name wipes the first one's content, which is why each test uses names of its own.
QString folder(const QString& name)
{
    const QString path = QDir(QString::fromStdString(kv::test::scratchDir())).filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Creates the target's folder when needed and replaces an existing target, since QFile::copy
// refuses to overwrite. The ASSERT leaves only this function; a caller carries on after a failed
// copy with the failure recorded.
void copyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    // QFile::copy carries the source's permissions over. A read-only sample would give a read-only
    // copy, which the tests could not rewrite or open for writing.
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Copies the content of one folder into another, going down into sub-folders. Directories come
// into being through copyFile, so an empty sub-folder is not reproduced, and files already in the
// target stay unless one of the same name replaces them.
void copyTree(const QString& from, const QString& to)
{
    QDir src(from);
    for (const QFileInfo& f : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (f.isDir()) copyTree(f.filePath(), QDir(to).filePath(f.fileName()));
        else
            copyFile(f.filePath(), QDir(to).filePath(f.fileName()));
    }
}

using kv::test::readAll;
using kv::test::writeAll;

// The stored "path" of every layer's data source, in document order.
std::vector<std::string> storedPaths(const QString& document)
{
    std::vector<std::string> out;
    auto xml = CreateXmlDocument();
    // A document that cannot be loaded gives an empty list, which then differs from the paths a
    // test expects.
    if (!LoadXmlFile(xml, document.toStdString())) return out;
    // The attribute is taken as written, neither resolved nor normalised, so separators and
    // relative forms can be compared exactly. A source without the attribute gives an empty
    // string.
    for (pugi::xpath_node n : xml->select_nodes("//DataSource")) out.push_back(n.node().attribute("path").value());
    return out;
}

// Adds a layer of the data at path to the top of the map.
void addLayer(ILayerGroup* map, const QString& path, const char* name)
{
    auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    layer->setFeatureClass(kv::engine::openFeatureClass(path.toStdString()).get());
    layer.query<IMapLayer>()->setName(name);
    map->add(layer.query<IMapLayer>().get());
}

// Plain values copied out of a layer, so that a test can compare them without holding on to the
// layer itself.
struct LayerState {
    std::string name;
    bool valid;
    // Filled for a layer that is not valid too; the tests read from it where the data was looked
    // for.
    std::string source;
};

// Walks the map frames in order and lists the layers of each, top first. For a document of
// buildProject that gives Rivers, Cities, Countries, Elevation as indices 0 to 3, and the tests
// below rely on these positions.
std::vector<LayerState> layerStates(CKestrava3View& view)
{
    std::vector<LayerState> out;
    for (int i = 0; i < view.frameCount(); ++i) {
        LayerArray layers;
        CollectLayers(view.GetMapFrameMap(i).query<ILayerGroup>().get(), layers, true, false, true);
        for (const auto& l : layers) {
            auto status = l.query<ILayerStatus>();
            out.push_back({l->name(), status->valid(), status->dataSource()});
        }
    }
    return out;
}

// A document in <name>/project.kvd with three layers whose data lies under its
// folder (one in a sub-folder, a raster in a second map frame) and one whose
// data lies outside it.
QString buildProject(const QString& name)
{
    const QString dir = folder(name);
    const QString samples = QString::fromStdString(kv::test::samplesDir());
    copyFile(samples + "/world.gpkg", dir + "/world.gpkg");
    // A shapefile is a set of files with one base name. The .shx and .dbf must travel with the
    // .shp for it to open as a whole, and the .prj carries its coordinate system.
    for (const char* ext : {"shp", "shx", "dbf", "prj"})
        copyFile(samples + "/naturalearth_cities." + ext, dir + "/data/naturalearth_cities." + ext);
    copyFile(samples + "/elev.tif", dir + "/data/elev.tif");
    // The session is local to this function, so it has ended by the time a test moves or deletes
    // the folder.
    DocumentSession s;
    auto g = s.view->GetActiveMap().query<ILayerGroup>();
    // Each layer goes on top of the one before, so the saved order is the reverse of these three
    // calls: Rivers, Cities, Countries.
    addLayer(g.get(), dir + "/world.gpkg", "Countries");
    addLayer(g.get(), dir + "/data/naturalearth_cities.shp", "Cities");
    // Opened straight from the samples folder rather than from a copy. It lies outside the
    // project, so its stored path is absolute and it stays readable wherever the document goes.
    addLayer(g.get(), samples + "/rivers.geojson", "Rivers");
    auto second = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    // The second frame's layers follow those of the first in the document, which puts Elevation
    // last.
    s.view->AddMapFrame(second.get(), true);
    auto raster = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
    raster->open((dir + "/data/elev.tif").toStdString());
    raster.query<IMapLayer>()->setName("Elevation");
    second.query<ILayerGroup>()->add(raster.query<IMapLayer>().get());
    const QString path = dir + "/project.kvd";
    // EXPECT rather than ASSERT: a fatal assertion needs a function returning void, and this one
    // returns the path.
    EXPECT_TRUE(s.doc->OnSaveDocument(path));
    return path;
}

}  // namespace

TEST(MovedDocument, DataUnderTheFolderIsStoredRelativeAndMovesWithTheDocument)
{
    const QString original = buildProject("project-a");
    const std::string rivers = kv::test::samplePath("rivers.geojson");
    EXPECT_EQ(storedPaths(original), (std::vector<std::string>{rivers, "data/naturalearth_cities.shp", "world.gpkg",
                                                               "data/elev.tif"}))
        << "layer order is top first; data outside the folder stays absolute";

    // The whole folder copied elsewhere and the original gone: the copy reads its own data.
    const QString copy = folder("project-b");
    copyTree(QFileInfo(original).absolutePath(), copy);
    // With the original gone, a layer can be valid only if its data came from the copy; a fallback
    // to the old place would find nothing.
    QDir(QFileInfo(original).absolutePath()).removeRecursively();
    DocumentSession s;
    kv::framework::ScopedResponders answers;
    ASSERT_TRUE(s.doc->OnOpenDocument(copy + "/project.kvd"));
    // The streamed front() is evaluated only when the check fails, that is, when there is at least
    // one message to show.
    EXPECT_TRUE(UiSeam::messages().empty()) << UiSeam::messages().front().text.toStdString();
    for (const LayerState& l : layerStates(*s.view)) {
        EXPECT_TRUE(l.valid) << l.name;
        if (l.name != "Rivers") {
            EXPECT_TRUE(QString::fromStdString(l.source).startsWith(copy)) << l.source;
        }
    }
}

TEST(MovedDocument, CopyWithoutDataKeepsBrokenLayersSaysSoOnceAndSavesTheirPathsUnchanged)
{
    const QString original = buildProject("project-c");
    // A hand-edited path with Windows separators is read as a path and kept as typed.
    QByteArray text = readAll(original);
    // In the file this is a single backslash; the doubled one is C++ escaping.
    text.replace("path=\"data/naturalearth_cities.shp\"", "path=\"data\\naturalearth_cities.shp\"");
    writeAll(original, text);
    // Read after the edit, so the list holds the backslash path, and the comparison after saving
    // shows that it was not tidied up.
    const std::vector<std::string> before = storedPaths(original);

    const QString copyDir = folder("project-c-copy");
    const QString copy = copyDir + "/project.kvd";
    // Only the document is copied. Its relative paths now lead into a folder without data.
    copyFile(original, copy);
    // The data is nowhere the document names it: not beside the copy, nor
    // where it was when the document was saved.
    const QString aside = folder("project-c-aside");
    // The call above creates the directory, yet the rename needs a target name that is free, so it
    // is taken away again.
    QDir(aside).removeRecursively();
    // Moving the whole project aside makes the full paths stored in the document lead nowhere as
    // well. The data itself survives for the last part of the test.
    ASSERT_TRUE(QDir().rename(QFileInfo(original).absolutePath(), aside));
    DocumentSession s;
    kv::framework::ScopedResponders answers;
    ASSERT_TRUE(s.doc->OnOpenDocument(copy));

    const std::vector<LayerState> layers = layerStates(*s.view);
    ASSERT_EQ(layers.size(), 4u) << "every layer is kept";
    // Rivers has its absolute path into the samples folder and must be the one valid layer; the
    // other three must all be broken.
    for (const LayerState& l : layers) EXPECT_EQ(l.valid, l.name == "Rivers") << l.name;
    // Index 1 is Cities. The backslash path comes out as a path under the copy's folder with
    // forward slashes.
    EXPECT_EQ(layers[1].source, (copyDir + "/data/naturalearth_cities.shp").toStdString())
        << "the source where it was looked for stays available for a repair";

    ASSERT_EQ(UiSeam::messages().size(), 1u) << "one message for all missing sources";
    const auto& message = UiSeam::messages().front();
    for (const char* file : {"world.gpkg", "naturalearth_cities.shp", "elev.tif"})
        EXPECT_TRUE(message.text.contains(QLatin1String(file))) << file;
    for (const char* layer : {"Countries", "Cities", "Elevation"})
        EXPECT_TRUE(message.text.contains(QLatin1String(layer))) << layer;
    EXPECT_FALSE(message.text.contains(QLatin1String("Rivers")));
    EXPECT_TRUE(message.text.contains(QLatin1String("does not exist")));
    EXPECT_FALSE(message.text.contains(QLatin1String("0x8"))) << "result codes stay out of the words";
    // The message is split in two: file and layer names with the reason in the text, full paths
    // and result codes in the details.
    EXPECT_TRUE(message.details.contains(copyDir + "/world.gpkg"));
    EXPECT_TRUE(message.details.contains(QLatin1String("0x80030002")));

    // A broken layer neither draws nor complains again.
    s.view->mapControl()->drawNow();
    // Still the one message from opening; drawing has added none.
    EXPECT_EQ(UiSeam::messages().size(), 1u);

    UiSeam::clearLog();
    ASSERT_TRUE(s.doc->OnSaveDocument(copy));
    // Saving must write back the stored text and not the place where a missing source was looked
    // for, or the document would lose its relative paths for good.
    EXPECT_EQ(storedPaths(copy), before);
    EXPECT_TRUE(readAll(copy).contains("path=\"data\\naturalearth_cities.shp\"")) << "byte for byte";

    // The data put in place later: the same document opens whole.
    copyTree(aside + "/data", copyDir + "/data");
    copyFile(aside + "/world.gpkg", copyDir + "/world.gpkg");
    // A second session opens the document afresh, so nothing depends on the broken layers the
    // first one still holds.
    DocumentSession again;
    // Emptied so that the check below counts only messages of this opening.
    UiSeam::clearLog();
    ASSERT_TRUE(again.doc->OnOpenDocument(copy));
    EXPECT_TRUE(UiSeam::messages().empty());
    for (const LayerState& l : layerStates(*again.view)) EXPECT_TRUE(l.valid) << l.name;
}

TEST(MovedDocument, AbsolutePathsOfAnEarlierSaveFollowTheDocumentAndAreStoredRelativeAgain)
{
    // Earlier saves stored full paths; the document and its folder moved since.
    const QString original = buildProject("project-d");
    const QString oldDir = QFileInfo(original).absolutePath();
    QByteArray text = readAll(original);
    // The search is case-sensitive and includes the opening quote, so the fullPath attributes are
    // not touched. Cities keeps its relative path, which leaves both forms side by side in one
    // document.
    text.replace("path=\"world.gpkg\"", ("path=\"" + oldDir + "/world.gpkg\"").toUtf8());
    text.replace("path=\"data/elev.tif\"", ("path=\"" + oldDir + "/data/elev.tif\"").toUtf8());
    writeAll(original, text);
    const QString moved = folder("project-d-moved");
    copyTree(oldDir, moved);
    // From here on the absolute paths name nothing that exists. A source stored as the old folder
    // plus data/elev.tif has to be found as data/elev.tif in the new one.
    QDir(oldDir).removeRecursively();

    DocumentSession s;
    kv::framework::ScopedResponders answers;
    ASSERT_TRUE(s.doc->OnOpenDocument(moved + "/project.kvd"));
    EXPECT_TRUE(UiSeam::messages().empty());
    for (const LayerState& l : layerStates(*s.view)) EXPECT_TRUE(l.valid) << l.name;
    ASSERT_TRUE(s.doc->OnSaveDocument(moved + "/project.kvd"));
    const std::vector<std::string> paths = storedPaths(moved + "/project.kvd");
    // Countries is at index 2 and Elevation at 3. Both went in as absolute paths and must come out
    // relative to the new folder.
    EXPECT_EQ(paths[2], "world.gpkg");
    EXPECT_EQ(paths[3], "data/elev.tif");
}

TEST(MovedDocument, ADocumentMovedDeeperThanItsDataFindsItWhereItWas)
{
    // Found by the full path stored beside the relative one, and, for a
    // document of an earlier version that stored none, by the place the
    // document was written at.
    struct Case {
        const char* name;
        const char* dropped;  // the attribute taken out of the document
    } cases[] = {{"project-e", "DocumentPath"}, {"project-f", "fullPath"}};
    // Each round removes one of the two hints and leaves the other, so each must be enough alone:
    // first the full path, then the place of the document.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropped);
        const QString original = buildProject(c.name);
        const QString dir = QFileInfo(original).absolutePath();
        // Readers of earlier versions find the relative paths as before; the
        // full ones stand beside them.
        EXPECT_EQ(storedPaths(original)[2], "world.gpkg");
        QByteArray text = readAll(original);
        EXPECT_TRUE(text.contains(("fullPath=\"" + dir + "/world.gpkg\"").toUtf8()));
        QString edited = QString::fromUtf8(text);
        // The pattern takes the blank before the name as well, so what remains is well-formed XML,
        // and it removes the attribute wherever it occurs.
        edited.remove(QRegularExpression(QStringLiteral(" %1=\"[^\"]*\"").arg(QLatin1String(c.dropped))));
        // One folder below the data. The relative path world.gpkg now leads to deeper/world.gpkg,
        // which does not exist, so opening has to use the remaining hint.
        const QString deeper = dir + "/deeper/project.kvd";
        QDir().mkpath(dir + "/deeper");
        writeAll(deeper, edited.toUtf8());
        QFile::remove(original);

        DocumentSession s;
        kv::framework::ScopedResponders answers;
        ASSERT_TRUE(s.doc->OnOpenDocument(deeper));
        EXPECT_TRUE(UiSeam::messages().empty()) << UiSeam::messages().front().text.toStdString();
        const std::vector<LayerState> layers = layerStates(*s.view);
        ASSERT_EQ(layers.size(), 4u);
        for (const LayerState& l : layers) EXPECT_TRUE(l.valid) << l.name;
        EXPECT_EQ(layers[2].source, (dir + "/world.gpkg").toStdString());
        // Saved where it is now, the data lies outside its folder: full paths.
        ASSERT_TRUE(s.doc->OnSaveDocument(deeper));
        EXPECT_EQ(storedPaths(deeper)[2], (dir + "/world.gpkg").toStdString());
    }
}

TEST(MovedDocument, DataBesideTheDocumentsNewPlaceIsTakenFirst)
{
    const QString original = buildProject("project-g");
    const QString dir = QFileInfo(original).absolutePath();
    // Now world.gpkg exists in both places and only the reported source tells which was opened.
    // The cities stay in the old place alone.
    copyFile(dir + "/world.gpkg", dir + "/deeper/world.gpkg");
    const QString deeper = dir + "/deeper/project.kvd";
    copyFile(original, deeper);
    DocumentSession s;
    kv::framework::ScopedResponders answers;
    ASSERT_TRUE(s.doc->OnOpenDocument(deeper));
    const std::vector<LayerState> layers = layerStates(*s.view);
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[2].source, (dir + "/deeper/world.gpkg").toStdString());
    // The choice is made for each source separately: one layer reads from the new folder while
    // this one falls back to the old.
    EXPECT_EQ(layers[1].source, (dir + "/data/naturalearth_cities.shp").toStdString());
}

TEST(MovedDocument, LockedGeoPackageSaysWhyAndKeepsTheLayer)
{
    const QString dir = folder("locked");
    copyFile(QString::fromStdString(kv::test::samplePath("world.gpkg")), dir + "/world.gpkg");
    const QString path = dir + "/locked.kvd";
    {
        // This session ends with the block, before the writer asks for its lock; a connection
        // still reading the file could keep the lock from being granted.
        DocumentSession s;
        addLayer(s.view->GetActiveMap().query<ILayerGroup>().get(), dir + "/world.gpkg", "Countries");
        ASSERT_TRUE(s.doc->OnSaveDocument(path));
    }
    // Another writer holds the database.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/world.gpkg").toUtf8().constData(), &writer), SQLITE_OK);
    // The rollback journal matters: in WAL mode readers get past an exclusive transaction and the
    // layer would open. The mode is set first because it cannot change inside a transaction.
    ASSERT_EQ(sqlite3_exec(writer, "PRAGMA journal_mode=DELETE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
              SQLITE_OK);
    DocumentSession s;
    kv::framework::ScopedResponders answers;
    // The result is kept and checked only after the writer has rolled back and closed, so a
    // failing ASSERT cannot leave the test with the database still locked.
    const bool opened = s.doc->OnOpenDocument(path);
    sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    ASSERT_TRUE(opened);
    const std::vector<LayerState> layers = layerStates(*s.view);
    ASSERT_EQ(layers.size(), 1u);
    // The lock is already gone here, yet the layer stays broken: its state is the one found when
    // the document was opened.
    EXPECT_FALSE(layers[0].valid);
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages().front().text.contains(QLatin1String("world.gpkg: database is locked")))
        << UiSeam::messages().front().text.toStdString();
    ASSERT_TRUE(s.doc->OnSaveDocument(path));
    // The path is written back relative although the data could not be opened.
    EXPECT_EQ(storedPaths(path), std::vector<std::string>{"world.gpkg"});
}
