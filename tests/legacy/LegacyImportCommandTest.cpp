// File > Import Kestrava Desktop 3.0 Project through the running program: a
// project made by the writer becomes a new document's layers as stored; a
// project that cannot be read is refused with one message naming the file and
// the open document stays. The golden fixtures are the writer's bytes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "engine/carto/IMap.h"
#include "engine/carto/ILayerExtras.h"
#include "engine/carto/IRasterAdjustments.h"
#include "engine/geometry/ISpatialReference.h"
#include "legacy/LegacyProjectReader.h"
#include "platform/com/Activation.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "engine/carto/CartoClassIds.h"
#include "tests/app/ShownProgram.h"
#include "tests/legacy/LegacyProjectWriter.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::test::LegacyLayerSpec;
using kv::test::LegacyProjectWriter;

namespace {

// Two groups of layers, one inside the other, a CAD drawing beside the
// project's data by a relative path, a coordinate system on the root.
QByteArray sampleProject(int32_t format = 3008)
{
    LegacyLayerSpec translucent = kv::test::legacyGroup("Translucent");
    translucent.transparency = 100;
    translucent.maxRatio = 0.0001;    // 1:10000 and larger
    translucent.minRatio = 0.000001;  // up to 1:1000000
    LegacyLayerSpec drawing;
    drawing.code = 14;
    drawing.name = "Site plan";
    // The separators are backslashes and the path counts from the project's own folder: for a
    // project at proj/old.kvp it leads to data/site.dwg beside proj.
    drawing.path = "..\\data\\site.dwg";
    drawing.entities = {{"Walls", 1}};
    LegacyLayerSpec basemap = kv::test::legacyGroup("Basemap", {translucent, drawing});
    LegacyLayerSpec hidden = kv::test::legacyGroup("Hidden");
    hidden.visible = 0;
    LegacyLayerSpec root = kv::test::legacyGroup("Layers", {basemap, hidden});
    // The coordinate system has to be put in place first, so that the arrow on the next line has
    // an object to reach.
    root.coordSystem = kv::test::LegacyCoordSystemSpec{};
    root.coordSystem->geographicName = "GCS_WGS_1984";
    return LegacyProjectWriter::project(root, format);
}

// Feature layers of each geometry, with chart, value and class renderers,
// labels, links, selected ids, a join and a relate; image layers; plug-in layers.
QByteArray featuresProject(int32_t format)
{
    LegacyLayerSpec towns;
    towns.code = 1;
    towns.name = "Towns";
    towns.path = ".\\towns.shp";
    towns.feature.renderer.code = 4;
    towns.feature.renderer.kind = 4;
    // Entries are filled by position, and which positions are set differs with the renderer: only
    // the fifth here, the second and fifth for Roads, and the second with the range 0 to 10 for
    // Parcels.
    towns.feature.renderer.entries = {{{}, {}, 0, 0, "POP_M"}, {{}, {}, 0, 0, "POP_F"}};
    towns.feature.placer.labelsOn = 1;
    towns.feature.placer.values = {1.5, 2.5};
    towns.feature.hyperlinks = {{1, {"a.html"}}};
    towns.feature.selected = {3, 7, 9};
    LegacyLayerSpec roads;
    roads.code = 32;
    roads.name = "Roads";
    // A bare file name here, a path starting with a dot for Towns and one with a drive letter for
    // the join below give the fixture three forms of stored path.
    roads.path = "roads.kvg";
    roads.feature.renderer.code = 7;
    roads.feature.renderer.entries = {{{}, "a", 0, 0, "A, B"}};
    roads.feature.joins = {{"D:\\Data\\Towns.DBF", "", "CODE", "ID"}};
    LegacyLayerSpec parcels;
    parcels.code = 4;
    parcels.name = "Parcels";
    parcels.feature.renderer.code = 1;
    parcels.feature.renderer.entries = {{{}, "low", 0, 10, {}}};
    parcels.feature.relates = {{"r", "..\\t.xls", "Sheet1", "x", "y"}};
    LegacyLayerSpec served;
    served.code = 19;
    served.name = "Served";
    served.feature.renderer.code = 2;
    // The image records carry a colour, flags and texts this program has
    // no place for.
    LegacyLayerSpec photo;
    photo.code = 10;
    photo.name = "Photo";
    photo.image.code = 1;
    photo.image.colours = {0, 0xFF, 0xFFFF};
    photo.image.points = {{1, 2}};
    photo.image.colourValue = 0x00FFFFFF;
    photo.image.displayFlag = 1;
    photo.image.texts[0] = "one";
    photo.image.texts[1] = "two";
    photo.image.texts[2] = "three";
    LegacyLayerSpec classes;
    classes.code = 34;
    classes.image.code = 2;
    classes.image.classes = {{0xFF, "low", 0, 10}};
    classes.image.colourValue = 0x00FFFFFF;
    LegacyLayerSpec servedImage;
    servedImage.code = 20;
    servedImage.image.colourValue = 0x00FFFFFF;
    servedImage.image.channelFlags[0] = servedImage.image.channelFlags[1] = servedImage.image.channelFlags[2] = 1;
    servedImage.image.displayFlag = 1;
    servedImage.image.texts[0] = "Red";
    servedImage.image.texts[1] = "Green";
    servedImage.image.texts[2] = "Blue";
    // The same specs are written whatever the format, so the 3002 and 3008 fixtures differ only by
    // what the writer does with that number.
    return LegacyProjectWriter::project(
        kv::test::legacyGroup("Layers", {towns, roads, parcels, served, photo, classes, servedImage}), format);
}

// A page holding a drawing of every class the old page layout stores.
QByteArray everyDrawingProject(int32_t format)
{
    kv::test::LegacyLayoutSpec layout;
    for (const char* cls : {"CDrawGroup", "CDrawRect", "CDrawPoly", "CDrawText", "CDrawRectText", "CDrawMark",
                            "CDrawOleObj", "CDrawNorth", "CDrawScale", "CDrawLegend", "CDrawView", "CDrawTable"}) {
        kv::test::LegacyDrawSpec d;
        d.cls = cls;
        d.name = cls;
        // The points, text kind and table path are set alike for each class, so one loop can fill
        // them all without knowing which class uses which.
        d.points = {{0, 0}, {10, 0}, {10, 10}};
        d.textKind = 1;
        d.tablePath = ".\\towns.dbf";
        layout.drawings.push_back(d);
    }
    // The layout is the last argument, so the main frame and the map view before it must be given
    // too, here with their defaults. The layer tree is a bare root, as only the page matters.
    return LegacyProjectWriter::project(kv::test::legacyGroup("Layers"), format, {}, kv::test::LegacyMapViewSpec{},
                                        layout);
}

// Returns the path written, or an empty string when the file cannot be opened or takes fewer bytes
// than given. The file is closed on return, so a caller can read it at once.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    // The folder may not exist yet, as with proj in the first test, and opening a file for writing
    // does not create it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

// Plays the user for one run of the command: it answers the file dialog with the given path and
// keeps the messages shown. It must be built before the action is triggered. The message responder
// holds a pointer to this object, so the object must neither move nor end while the command runs.
struct Import {
    std::vector<kv::framework::MessageRequest> messages;
    // Declared after the messages so that it is destroyed before them, while the list its
    // responder appends to still exists.
    kv::framework::ScopedResponders responders;
    explicit Import(const QString& path)
    {
        // The path is captured by value because the responder runs long after the constructor's
        // argument may be gone.
        UiSeam::setFileResponder([path](const kv::framework::FileDialogRequest& r) {
            EXPECT_TRUE(r.open);
            EXPECT_TRUE(r.filter.contains(QStringLiteral("*.kvp")));
            kv::framework::FileDialogResult result;
            // An empty path stands for a cancelled dialog. A failed writeFile also gives one, so
            // the command then imports nothing.
            result.accepted = !path.isEmpty();
            if (result.accepted) result.files << path;
            return result;
        });
        UiSeam::setMessageResponder([this](const kv::framework::MessageRequest& m) {
            messages.push_back(m);
            return int(kv::framework::IDOK);
        });
    }
};

// The map itself is asked for its group interface, so the result holds the top-level layers. It is
// null when there is no document of the expected class or no map view. An import that succeeds
// brings a new document, so call this again after each one.
ComPtr<ILayerGroup> activeLayers(kv::test::ShownProgram& program)
{
    auto* doc = qobject_cast<CKestrava3Doc*>(program.app->document());
    return doc && doc->mapView() ? doc->mapView()->GetActiveMap().query<ILayerGroup>() : ComPtr<ILayerGroup>();
}

}  // namespace

TEST(LegacyImport, TheCommandImportsTheMapsLayersAsStoredIntoANewDocument)
{
    QTemporaryDir dir;
    // The project sits one folder down so that its "..\data" stays inside the temporary folder.
    // The drawing file itself is never made; only its resolved path is looked for in the message.
    const QString path = writeFile(dir.filePath(QStringLiteral("proj/old.kvp")), sampleProject());
    ASSERT_FALSE(path.isEmpty());
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.enabled(kv::ids::ID_FILE_IMPORT_PROJECT));
    Import import(path);
    program.frame->router()->action(kv::ids::ID_FILE_IMPORT_PROJECT)->trigger();

    const auto layers = activeLayers(program);
    ASSERT_TRUE(layers);
    // The root "Layers" does not become a layer of its own: its two children, Basemap and Hidden,
    // are the map's layers.
    ASSERT_EQ(layers->count(), 2);
    const auto basemap = layers->layer(0);
    EXPECT_EQ(basemap->name(), "Basemap");
    EXPECT_TRUE(basemap->visible());
    EXPECT_EQ(layers->layer(1)->name(), "Hidden");
    EXPECT_FALSE(layers->layer(1)->visible());
    const auto inner = basemap.query<ILayerGroup>();
    ASSERT_TRUE(inner);
    // Basemap was written with two children, but the drawing is left out, so only Translucent
    // remains.
    ASSERT_EQ(inner->count(), 1);
    const auto translucent = inner->layer(0);
    EXPECT_EQ(translucent->name(), "Translucent");
    // The names cross over and the ratios are inverted: maxRatio 0.0001 becomes minimumScale 1 /
    // 0.0001 = 10000, and minRatio 0.000001 becomes maximumScale 1000000.
    EXPECT_DOUBLE_EQ(translucent->minimumScale(), 10000);
    EXPECT_DOUBLE_EQ(translucent->maximumScale(), 1000000);
    EXPECT_EQ(translucent.query<ILayerTransparency>()->transparency(), 100);
    const auto filter = ComPtr<IUnknown>(translucent->displayFilter()).query<IDisplayFilterSettings>();
    ASSERT_TRUE(filter);
    // The stored 100 is found on the layer alone; its display filter holds a separate value, 255.
    EXPECT_EQ(filter->transparency(), 255);
    EXPECT_EQ(basemap->maximumScale(), 0);

    auto* doc = qobject_cast<CKestrava3Doc*>(program.app->document());
    const auto sr = doc->mapView()->GetActiveMap()->spatialReference();
    ASSERT_TRUE(sr);
    // The imported document counts as changed from the start, although nothing was edited.
    EXPECT_TRUE(doc->IsModified());

    // The drawing is read but not shown, and the user is told where it was.
    ASSERT_EQ(import.messages.size(), 1u);
    const QString& text = import.messages[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("old.kvp"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Site plan\" (%1)").arg(dir.filePath(QStringLiteral("data/site.dwg")))))
        << text.toStdString();
}

TEST(LegacyImport, AnUnreadableProjectIsRefusedAndADamagedGroupEndsOnlyItself)
{
    QTemporaryDir dir;
    const QByteArray whole = sampleProject();
    QByteArray feature = LegacyProjectWriter::project([] {
        LegacyLayerSpec roads;
        roads.code = 3;
        roads.name = "Roads";
        roads.path = ".\\roads.shp";
        // The count claims 2147483647 selected ids while none are listed, so reading fails inside
        // this layer. It is the second in "Layers", after Basemap, which is why the message is
        // expected to say layer 2.
        roads.feature.selectedCount = 0x7FFFFFFF;
        return kv::test::legacyGroup("Layers", {kv::test::legacyGroup("Basemap"), roads});
    }());
    kv::test::ShownProgram program;
    ASSERT_TRUE(program.start());
    // This layer marks the open document: finding it alone and still named "Mine" shows that a
    // refused import left the document as it was.
    auto mine = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    mine->setName("Mine");
    activeLayers(program)->add(mine.get());

    // Refused whole: the open document stays as it was.
    const struct {
        const char* file;
        QByteArray bytes;
        const char* why;
    } refused[] = {
        {"new.kvp", LegacyProjectWriter::project(kv::test::legacyGroup("Layers"), 3009), "3009"},
        {"empty.kvp", QByteArray(), "no version"},
    };
    for (const auto& c : refused) {
        const QString path = writeFile(dir.filePath(QString::fromLatin1(c.file)), c.bytes);
        Import import(path);
        program.frame->router()->action(kv::ids::ID_FILE_IMPORT_PROJECT)->trigger();
        // Exactly one message also means that no question about saving came up: the project is
        // refused before the open document is given up.
        ASSERT_EQ(import.messages.size(), 1u) << c.file;
        const QString& text = import.messages[0].text;
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.file))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.why))) << text.toStdString();
        const auto layers = activeLayers(program);
        ASSERT_EQ(layers->count(), 1) << c.file;
        EXPECT_EQ(layers->layer(0)->name(), "Mine");
    }
    // Cancelling the file dialog changes nothing and says nothing.
    Import cancelled{QString()};
    program.frame->router()->action(kv::ids::ID_FILE_IMPORT_PROJECT)->trigger();
    EXPECT_TRUE(cancelled.messages.empty());
    EXPECT_EQ(activeLayers(program)->count(), 1);

    // Damaged inside its layers: a group ends where it is damaged, the layers
    // read before are imported and the message says where it stopped.
    const struct {
        const char* file;
        // The first file stops after the "Hid" of "Hidden", in the middle of a group's name. The
        // second has its full length but carries the false count.
        QByteArray bytes;
        const char* where;
    } stopped[] = {
        {"cut.kvp", whole.left(whole.indexOf("Hidden") + 3), "The group layer"},
        {"roads.kvp", feature, "\"Layers\", at its layer 2"},
    };
    for (const auto& c : stopped) {
        const QString path = writeFile(dir.filePath(QString::fromLatin1(c.file)), c.bytes);
        Import import(path);
        // The document replaced asks first whether to save it: not.
        UiSeam::setMessageResponder([&import](const kv::framework::MessageRequest& m) {
            import.messages.push_back(m);
            // This replaces only the message responder; the file dialog is still answered by the
            // one Import set. Answering no lets the import go on and drop the open document.
            return int(m.text.startsWith(QStringLiteral("Save changes")) ? kv::framework::IDNO : kv::framework::IDOK);
        });
        program.frame->router()->action(kv::ids::ID_FILE_IMPORT_PROJECT)->trigger();
        ASSERT_FALSE(import.messages.empty()) << c.file;
        // The save question may come first, so the import's own message is taken from the end of
        // the list and the number of messages is not checked.
        const QString& text = import.messages.back().text;
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.file))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.where))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("the rest of that group is not read"))) << text.toStdString();
    }
    // The roads project's basemap, read before the damaged layer, is there.
    const auto layers = activeLayers(program);
    // The roads project ran last, so its document is the open one. The damaged Roads layer itself
    // is not kept.
    ASSERT_EQ(layers->count(), 1);
    EXPECT_EQ(layers->layer(0)->name(), "Basemap");
}

TEST(LegacyImport, GoldenFixturesAreTheWritersBytesAndReadAsWritten)
{
    // A layer code the reader does not know must not refuse the whole project, so this one is also
    // expected to read.
    LegacyLayerSpec unknown;
    unknown.code = 25;
    const struct {
        const char* name;
        QByteArray bytes;
    } fixtures[] = {
        {"groups-3008.kvp", sampleProject(3008)},
        {"groups-3004.kvp", sampleProject(3004)},
        {"big5-3005.kvp", [] {
             kv::test::LegacyMainFrameSpec frame;
             frame.big5 = true;
             // The name is given as raw bytes to go with the big5 flag, so the encoding of this
             // source file plays no part.
             return LegacyProjectWriter::project(kv::test::legacyGroup("\xB9\xCF\xBC\x68"), 3005, frame);
         }()},
        {"unknown-code-3000.kvp", LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {unknown}), 3000)},
        {"features-3002.kvp", featuresProject(3002)},
        {"features-3008.kvp", featuresProject(3008)},
        {"page-3002.kvp", everyDrawingProject(3002)},
        {"page-3008.kvp", everyDrawingProject(3008)},
    };
    // KV_WRITE_LEGACY_FIXTURES=1 writes them afresh (and the fuzzer's seeds).
    const bool write = qEnvironmentVariableIsSet("KV_WRITE_LEGACY_FIXTURES");
    for (const auto& f : fixtures) {
        const QString golden = QStringLiteral(KV_LEGACY_FIXTURES "/") + QString::fromLatin1(f.name);
        // The variable only has to be set, so a value of 0 writes as well. In such a run the
        // comparison below reads back what was just written and says nothing about the earlier
        // files.
        if (write) {
            ASSERT_FALSE(writeFile(golden, f.bytes).isEmpty());
            ASSERT_FALSE(writeFile(QStringLiteral(KV_LEGACY_CORPUS "/") + QString::fromLatin1(f.name), f.bytes).isEmpty());
        }
        QFile file(golden);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.name;
        // A change in the writer's output shows up here. The loop goes on after a mismatch, while
        // a file that cannot be opened ends the test.
        EXPECT_EQ(file.readAll(), f.bytes) << f.name;
        // The stored file is read, not the bytes in memory, and the check asks only that a project
        // comes back; its contents are not compared.
        const auto read = kv::legacy::readLegacyProjectFile(golden);
        EXPECT_TRUE(read.project) << f.name << ": " << read.error.toStdString();
    }
}
