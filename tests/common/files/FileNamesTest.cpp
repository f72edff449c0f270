/*
 * Checks how output, temporary and user folder paths are built, mostly by creating empty files and
 * looking at which name comes back next. The fixture gives each of its tests a folder named after
 * the test, and files are added step by step, so the order of touch calls and expectations
 * matters. The file dialog is replaced by a responder that records the request and returns a
 * prepared answer. The temporary and user folder tests work below KESTRAVA_HOME instead of the
 * fixture's folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

#include "common/files/OutputPaths.h"
#include "common/files/TempFiles.h"
#include "common/files/UniqueNames.h"
#include "common/files/UserFolders.h"
#include "engine/carto/FeatureLayer.h"
#include "platform/framework/UiSeam.h"
#include "tests/support/TestSupport.h"

namespace {

// The expected names hold only if the folder starts without files of those names: SetUp creates it
// but does not empty it.
class FileNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Test names are unique within a suite, so two tests of this fixture never see each
        // other's files.
        dir_ = QString::fromStdString(kv::test::scratchDir()) + "/" + testName();
        QDir().mkpath(dir_);
    }
    static QString testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    QString path(const QString& name) const { return dir_ + "/" + name; }
    // ASSERT_TRUE needs a function that returns void, and a failure leaves only this helper, not
    // the calling test. The file is closed when f goes out of scope.
    void touch(const QString& name) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString dir_;
};

TEST_F(FileNames, UniqueFileNameNumbersAfterTheSuffix)
{
    // The start number 1 stands for the plain name: it is not written while that name is free, and
    // once it is taken the next candidate is 2.
    EXPECT_EQ(MakeUniqueFileName(path("river.kvg"), "_Buffer", 1), path("river_Buffer.kvg"));
    touch("river_Buffer.kvg");
    EXPECT_EQ(MakeUniqueFileName(path("river.kvg"), "_Buffer", 1), path("river_Buffer2.kvg"));
    touch("river_Buffer2.kvg");
    EXPECT_EQ(MakeUniqueFileName(path("river.kvg"), "_Buffer", 1), path("river_Buffer3.kvg"));
    // Other extension lengths and names without one keep their name whole.
    EXPECT_EQ(MakeUniqueFileName(path("roads.geojson"), "_Export", 1), path("roads_Export.geojson"));
    // Without an extension the suffix simply ends the name.
    EXPECT_EQ(MakeUniqueFileName(path("river"), "_Join", 1), path("river_Join"));
    touch("a.b");
    // With an empty suffix the source's own name is the first candidate. It is taken, so the
    // number follows the base name directly.
    EXPECT_EQ(MakeUniqueFileName(path("a.b"), "", 1), path("a2.b"));
}

TEST_F(FileNames, UniquePathNumbersBeforeTheExtension)
{
    QString p = path("a.emf");
    // The path is changed in place, and a free one is left as it is.
    MakeUniquePath("emf", p);
    EXPECT_EQ(p, path("a.emf"));
    touch("a.emf");
    MakeUniquePath("emf", p);
    EXPECT_EQ(p, path("a_2.emf"));
    touch("a_2.emf");
    // Back to the plain name, as p now holds a_2.emf. From a.emf the search passes the taken
    // a_2.emf and ends at a_3.emf.
    p = path("a.emf");
    MakeUniquePath("emf", p);
    EXPECT_EQ(p, path("a_3.emf"));
}

TEST(UniqueNames, NameInListIsExactAndPlain)
{
    EXPECT_EQ(MakeUniqueNameInList("Layer", {"Layer", "Layer_1"}, "_", 1), "Layer_2");
    // The comparison is case-sensitive, so "layer" does not take "Layer".
    EXPECT_EQ(MakeUniqueNameInList("Layer", {"layer"}, "_", 1), "Layer");
    // Neither the name nor the separator may be used as a format string: "100%s" + "%d" + 5 is in
    // the list, so 6 comes next.
    EXPECT_EQ(MakeUniqueNameInList("100%s", {"100%s", "100%s%d5"}, "%d", 5), "100%s%d6");
    EXPECT_EQ(MakeUniqueNameInList("", {}, "_", 0), "");
}

TEST_F(FileNames, FolderExists)
{
    touch("file.txt");
    EXPECT_TRUE(FolderExists(dir_));
    EXPECT_FALSE(FolderExists(path("file.txt")));
    EXPECT_FALSE(FolderExists(path("missing")));
    EXPECT_FALSE(FolderExists(""));
}

TEST_F(FileNames, DefaultOutputPathBesideTheData)
{
    using kv::files::defaultOutputPath;
    EXPECT_EQ(defaultOutputPath(true, path("roads.shp"), "roads", ".kvg", "_Buffer"), path("roads_Buffer.kvg"));
    // Stored Windows paths split at the backslash too.
    const QString winStyle = QString(dir_).replace('/', '\\') + "\\roads.shp";
    EXPECT_EQ(defaultOutputPath(true, winStyle, "roads", ".kvg", "_Buffer"), path("roads_Buffer.kvg"));
    // Leading separators go, inner ones become "_": the name cannot leave the folder.
    EXPECT_EQ(defaultOutputPath(true, path("x.shp"), "/../a\\b", ".kvg", ""), path(".._a_b.kvg"));
    // Without a data path the home folder and the base name "tmp" are used.
    EXPECT_EQ(defaultOutputPath(false, "", "", ".kvg", "_Export"), QDir::homePath() + "/tmp_Export.kvg");
    touch("roads_Buffer.kvg");
    EXPECT_EQ(defaultOutputPath(true, path("roads.shp"), "roads", ".kvg", "_Buffer"), path("roads_Buffer2.kvg"));
}

TEST_F(FileNames, DefaultOutputPathOfALayerLiesBesideItsDataAndIsNamedAfterIt)
{
    // The output is expected beside the data, so the shapefile is brought into the test's folder.
    // Its index and attribute table are separate files and come along.
    QFile::copy(QString::fromStdString(kv::test::samplePath("world.shp")), path("world.shp"));
    QFile::copy(QString::fromStdString(kv::test::samplePath("world.shx")), path("world.shx"));
    QFile::copy(QString::fromStdString(kv::test::samplePath("world.dbf")), path("world.dbf"));
    auto layer = kv::com::make<kv::engine::FeatureLayer>();
    layer->openData(path("world.shp").toStdString());
    layer->setName("Countries");
    // Only an IUnknown is handed over, so the layer's name and data path must be found from the
    // object itself.
    IUnknown* unknown = static_cast<IMapLayer*>(layer.get());
    EXPECT_EQ(MakeDefaultOutputPath(unknown, ".kvg", "_Buffer"), path("Countries_Buffer.kvg"));
    touch("Countries_Buffer.kvg");
    EXPECT_EQ(MakeDefaultOutputPath(unknown, ".kvg", "_Buffer"), path("Countries_Buffer2.kvg"));
    // The leading slash is dropped and the inner backslash becomes "_", which gives World_2026
    // before the suffix.
    layer->setName("/World\\2026");
    EXPECT_EQ(MakeDefaultOutputPath(unknown, ".shp", "_Export"), path("World_2026_Export.shp"));
    EXPECT_EQ(MakeDefaultOutputPath(nullptr, ".kvg", "_Join"), QDir::homePath() + "/tmp_Join.kvg");
}

TEST_F(FileNames, OutputFeatureFileFollowsTheFilterAndCancelCancels)
{
    using namespace kv::framework;
    ScopedResponders scope;
    FileDialogRequest seen;
    FileDialogResult answer;
    // Both variables are captured by reference: a new value in answer is what the next dialog
    // returns, and seen holds the latest request.
    UiSeam::setFileResponder([&](const FileDialogRequest& r) {
        seen = r;
        return answer;
    });

    // The filter index counts from 1, so 2 selects the shapefile entry and the typed .txt gives
    // way to .shp.
    answer = {true, {path("roads.txt")}, 2};
    EXPECT_EQ(AskOutputFeatureFile(path("proposed.shp")), path("roads.shp"));
    EXPECT_FALSE(seen.open);
    EXPECT_EQ(seen.filter, "Morvanta KVG Format|*.kvg|Shapefiles|*.shp||");
    EXPECT_EQ(seen.defaultExt, "shp");
    EXPECT_EQ(seen.directory, dir_);

    // Only the last extension is replaced, so ".v2" stays part of the name.
    answer = {true, {path("roads.v2.shp")}, 1};
    EXPECT_EQ(AskOutputFeatureFileFor(path("proposed.KVG")), path("roads.v2.kvg"));
    EXPECT_EQ(seen.defaultExt, "kvg");

    answer = {false, {}, 1};
    EXPECT_EQ(AskOutputFeatureFile(path("proposed.kvg")), "") << "cancel must not hand back a path to write";
}

TEST(TempFiles, TheFolderIsPrivate)
{
    const QString folder = UserTempFolder();
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to a directory would fail the S_ISDIR
    // check.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_TRUE(folder.startsWith(qEnvironmentVariable("KESTRAVA_HOME"))) << "tests keep temporary files in their home";
}

TEST(TempFiles, TempFilePathIsUniqueAndNotCreated)
{
    const QString p = MakeTempFilePath("emf", "");
    EXPECT_EQ(QFileInfo(p).absolutePath(), UserTempFolder());
    EXPECT_TRUE(p.endsWith(".emf"));
    EXPECT_EQ(QFileInfo(p).completeBaseName().size(), 10) << "month, day, hour, minute, second";
    EXPECT_FALSE(QFile::exists(p));
    {
        // Creating the file takes the name, since MakeTempFilePath itself creates nothing.
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString next = MakeTempFilePath("emf", "");
    // Taken while the second is the same: numbered; else a new time stamp.
    EXPECT_NE(next, p);
    EXPECT_FALSE(QFile::exists(next));
    QFile::remove(p);
}

TEST(UserFolders, StoredWindowsPathsReadAsLocalPaths)
{
    const QString data = UserDataFolder();
    EXPECT_TRUE(data.startsWith(qEnvironmentVariable("KESTRAVA_HOME")));
    EXPECT_TRUE(QFileInfo(data).isDir());
    // The drive and its root are replaced by the data folder, for any of the drive letters tried
    // here. A bare "D:" gives that folder without a trailing slash.
    EXPECT_EQ(LocalPathFromStored("c:\\temp\\out.kvg"), data + "/temp/out.kvg");
    EXPECT_EQ(LocalPathFromStored("C:\\_noExt_.set"), data + "/_noExt_.set");
    EXPECT_EQ(LocalPathFromStored("D:"), data);
    // Without a drive only the separators change, and the path stays relative.
    EXPECT_EQ(LocalPathFromStored("data\\roads.shp"), "data/roads.shp");
    EXPECT_EQ(LocalPathFromStored("/home/u/roads.shp"), "/home/u/roads.shp");
}

}  // namespace
