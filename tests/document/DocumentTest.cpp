/*
 * Saves documents, opens them again and compares what comes back, then repeats the exercise with
 * files, disks and page layouts that make saving or opening fail. A DocumentSession supplies a
 * document with its view; tests fill it through the map and layer interfaces, write into a scratch
 * folder and read the result in a second session, so that the values compared come from the file.
 * buildRichDocument makes the two-frame document that many tests start from, and the patching
 * helpers turn its saved text into damaged variants. User messages land in the UiSeam log, which
 * outlives a single call, so it is cleared just before the step whose messages are counted.
 * Failure tests look at two things: what the message says, and that the old file or the open
 * document stayed as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "common/files/UserFolders.h"
#include "common/geometry/SpatialReferenceText.h"
#include "common/xml/Base64.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/SampleDocument.h"
#include "document/WithoutPageLayout.h"
#include "engine/carto/CartoClassIds.h"
#include "engine/carto/IFeatureLayer.h"
#include "engine/carto/IRasterLayer.h"
#include "engine/formats/DataFormats.h"
#include "engine/saving/FileSetSwap.h"
#include "engine/data/IEditOperation.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/DatumOperations.h"
#include "engine/geometry/SpatialReferences.h"
#include "platform/com/Activation.h"
#include "platform/com/ComError.h"
#include "platform/files/AtomicFile.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "platform/storage/Archive.h"
#include "platform/storage/ArchiveError.h"
#include "platform/storage/CompoundFile.h"
#include "platform/storage/CompoundStorage.h"
#include "platform/storage/CompoundStream.h"
#include "resources/ids/Ids.h"
#include "tests/document/DocumentFixtures.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestFifo.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::test::DocumentSession;
using namespace kv::ids;

namespace {

// Opens a data set from the samples folder and puts it in a newly created layer. Two calls with
// the same file give two separate layers on one path, which the recent-layer test uses to show
// that a path is listed once.
ComPtr<IMapLayer> featureLayer(const std::string& file)
{
    auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
    layer->setFeatureClass(kv::engine::openFeatureClass(kv::test::samplePath(file)).get());
    return layer.query<IMapLayer>();
}

// Joins the name to the scratch folder and creates nothing, so a caller that needs a fresh pipe or
// file there has to remove a leftover itself.
QString scratchFile(const char* name) { return QDir(QString::fromStdString(kv::test::scratchDir())).filePath(name); }

// Reads the names in index order from 0. buildRichDocument adds Countries, Cities and Rivers, and
// the expected list is Rivers, Cities, Countries: there the layer added last sits at index 0.
std::vector<std::string> layerNames(IMap* map)
{
    std::vector<std::string> names;
    auto g = kv::com::query<ILayerGroup>(map);
    for (int i = 0; i < g->count(); ++i) names.push_back(g->layer(i)->name());
    return names;
}

// Truncate matters when a name is written again, since a longer earlier text would otherwise leave
// its tail behind. The QFile closes itself on return, so the bytes are out of its buffer before
// the caller opens the path.
QString writeText(const char* name, const QByteArray& text)
{
    const QString path = scratchFile(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

// Builds a two-frame document with bookmarks, units, mask and a datum transformation.
QString buildRichDocument(DocumentSession& s, const char* fileName)
{
    auto world = s.view->GetActiveMap();
    auto g = world.query<ILayerGroup>();
    auto countries = featureLayer("world.gpkg");
    countries->setName("Countries");
    g->add(countries.get());
    auto cities = featureLayer("naturalearth_cities.shp");
    cities->setName("Cities");
    g->add(cities.get());
    auto rivers = featureLayer("rivers.geojson");
    rivers->setName("Rivers");
    g->add(rivers.get());
    // The index -99 selects the active frame. The values set through it here are found on frame 0
    // after reopening, and frame 0 is the active one.
    CMapFrameData* f = s.view->GetMapFrame(-99);
    f->MapUnit = 11;
    f->DisplayUnit = 4;
    f->SetReferenceScale(0.00002);
    f->Mask = true;
    // Both rings lie in one flat list, and the counts on the next line cut it apart: points 0 to 3
    // are a closed triangle, points 4 to 8 a closed square, and 4 + 5 = 9 points in total. If the
    // sum did not match the list, opening would drop the mask.
    f->MaskPoints = {{0, 0}, {10, 0}, {10, 10}, {0, 0}, {20, 20}, {30, 20}, {30, 30}, {20, 30}, {20, 20}};
    f->MaskPointCounts = {4, 5};
    // makeEnvelope takes xMin, yMin, xMax, yMax. This bookmark has to stay the first one saved,
    // because the damaged bookmark case looks for its xmin of -20 behind the first Bookmark
    // element.
    f->Bookmarks.push_back(std::make_unique<CBookmark>("Africa", kv::engine::makeEnvelope(-20, -35, 50, 37)));
    f->Bookmarks.push_back(std::make_unique<CBookmark>("Europe", kv::engine::makeEnvelope(-10, 35, 40, 70)));

    auto landsat = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    landsat.query<IMapProperties>()->setName("Landsat");
    // Adding the frame does not activate it: the reopened file still reports index 0 as active.
    // The new frame is the second, which is why index 1 is used for it below.
    s.view->AddMapFrame(landsat.get(), true);
    auto raster = kv::com::createInstance<IRasterLayer>(kv::engine::CLSID_RasterLayer);
    raster->open(kv::test::samplePath("L7_ETMs.tif"));
    raster.query<IMapLayer>()->setName("Scene");
    landsat.query<ILayerGroup>()->add(raster.query<IMapLayer>().get());
    s.view->GetMapFrame(1)->Bookmarks.push_back(
        std::make_unique<CBookmark>("Olinda", kv::engine::makeEnvelope(288000, 9110000, 290000, 9120000)));
    // Differs from the 11 given to frame 0, so settings that landed on the wrong frame would be
    // noticed after reopening.
    s.view->GetMapFrame(1)->MapUnit = 4;

    // Three-parameter shift between two datums.
    auto t = ParseDatumTransformation("-8,160,176,1e-6,2e-6,3e-6,1.5");
    // A text that gives no transformation is passed over here and is caught later, where the round
    // trip asserts exactly one stored transformation. No source or target system is set on it, so
    // the file holds an empty SrcSRef element, and the damaged datum-system case depends on
    // finding that.
    if (t) {
        t->setName("NAD27_To_WGS84");
        s.doc->transformations.push_back(t);
    }
    s.doc->Title = "Two maps";
    const QString path = scratchFile(fileName);
    // EXPECT instead of ASSERT, because ASSERT returns without a value and so cannot be used in a
    // function that returns the path.
    EXPECT_TRUE(s.doc->OnSaveDocument(path));
    return path;
}

}  // namespace

// Checks the full round trip in two stages: first with frame 0 active, then by activating the
// second frame in the reopened document, saving under another name and opening that file in a
// third session.
TEST(Document, TwoFramesRoundTripWithLayersBookmarksUnitsMaskAndTransformations)
{
    QString path;
    {
        // The writing session is destroyed at the end of this block, so the reading session below
        // cannot share live objects with it.
        DocumentSession s;
        path = buildRichDocument(s, "rich.kvd");
    }
    DocumentSession r;
    ASSERT_TRUE(r.doc->OnOpenDocument(path));
    ASSERT_EQ(r.view->frameCount(), 2);
    EXPECT_EQ(r.view->activeIndex(), 0);
    auto world = r.view->GetMapFrameMap(0);
    EXPECT_EQ(layerNames(world.get()), (std::vector<std::string>{"Rivers", "Cities", "Countries"}));
    auto riversLayer = world.query<ILayerGroup>()->layer(0).query<IFeatureLayer>();
    ASSERT_TRUE(riversLayer);
    EXPECT_TRUE(riversLayer->renderer()) << "renderer lost";
    auto landsat = r.view->GetMapFrameMap(1);
    ASSERT_TRUE(landsat);
    EXPECT_EQ(landsat.query<IMapProperties>()->name(), "Landsat");
    EXPECT_EQ(layerNames(landsat.get()), (std::vector<std::string>{"Scene"}));

    CMapFrameData* a = r.view->GetMapFrame(0);
    EXPECT_EQ(a->MapUnit, 11);
    EXPECT_EQ(a->DisplayUnit, 4);
    // EXPECT_DOUBLE_EQ allows a difference of four units in the last place, so the number must be
    // written with practically its full precision. A value rounded to a few decimals, such as
    // 0.0000, would fail.
    EXPECT_DOUBLE_EQ(a->ReferenceScale, 0.00002);
    EXPECT_TRUE(a->Mask);
    EXPECT_EQ(a->MaskPointCounts, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(a->MaskPoints.size(), 9u);
    ASSERT_EQ(a->Bookmarks.size(), 2u);
    EXPECT_EQ(a->Bookmarks[0]->name, "Africa");
    EXPECT_EQ(a->Bookmarks[1]->name, "Europe");
    EXPECT_DOUBLE_EQ(a->Bookmarks[1]->extent->yMax(), 70);
    // Compares addresses, not contents: activeBookmarks has to point at the active frame's own
    // list. A copy would let bookmarks added through the document miss the frame that is saved.
    EXPECT_EQ(r.doc->activeBookmarks, &a->Bookmarks);
    CMapFrameData* b = r.view->GetMapFrame(1);
    ASSERT_EQ(b->Bookmarks.size(), 1u);
    EXPECT_DOUBLE_EQ(b->Bookmarks[0]->extent->xMin(), 288000);
    EXPECT_EQ(b->MapUnit, 4);
    ASSERT_TRUE(b->DisplayTransformation);
    ASSERT_EQ(r.doc->transformations.size(), 1u);
    EXPECT_EQ(r.doc->transformations[0]->name(), "NAD27_To_WGS84");
    EXPECT_EQ(r.doc->Title, "Two maps");
    EXPECT_FALSE(r.doc->IsModified());

    // The active frame and its order survive when the second frame is active.
    r.view->ActivateMapFrame(landsat.get(), true);
    const QString second = scratchFile("second-active.kvd");
    ASSERT_TRUE(r.doc->OnSaveDocument(second));
    DocumentSession r2;
    ASSERT_TRUE(r2.doc->OnOpenDocument(second));
    ASSERT_EQ(r2.view->frameCount(), 2);
    EXPECT_EQ(r2.view->activeIndex(), 1);
    EXPECT_EQ(r2.view->GetActiveMap().query<IMapProperties>()->name(), "Landsat");
    // The builder gives no name to the first map, so "Layers" is the name it had from the start.
    // Finding it at index 0 shows that activating the second frame did not reorder the list.
    EXPECT_EQ(r2.view->GetMapFrameMap(0).query<IMapProperties>()->name(), "Layers");
}

// Lets programs that share no code with the document classes judge the file: xmllint reads the
// XML, and gsf reads the storage embedded in it. A skip leaves the test at that point, so the
// storage part runs when both tools are installed.
TEST(Document, SavedFileIsAcceptedByOutsideTools)
{
    DocumentSession s;
    const QString path = buildRichDocument(s, "tools.kvd");
    if (QStandardPaths::findExecutable("xmllint").isEmpty()) GTEST_SKIP() << "xmllint not installed";
    // The exit code is 0 for well-formed XML. A process that cannot be started or that crashes
    // gives a negative result, so those cases fail here as well.
    EXPECT_EQ(QProcess::execute("xmllint", {"--noout", path}), 0);

    auto xml = CreateXmlDocument();
    ASSERT_TRUE(LoadXmlFile(xml, path.toStdString()));
    // The storage is kept as Base64 text in the apc element. It is decoded into a file of its own
    // because gsf works on a path.
    const std::string apc = GetXmlNodeTextString(GetDocumentElement(xml).child("Doc").child("PYTHON").child("apc"));
    const auto bytes = kv::xml::base64Decode(apc);
    const QString stg = scratchFile("apc.stg");
    QFile out(stg);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // Closing flushes the buffered bytes; without it gsf could be handed an incomplete storage.
    out.close();
    if (QStandardPaths::findExecutable("gsf").isEmpty()) GTEST_SKIP() << "gsf not installed";
    QProcess list;
    list.start("gsf", {"list", stg});
    ASSERT_TRUE(list.waitForFinished());
    EXPECT_TRUE(list.readAllStandardOutput().contains("Contents"));
    QProcess dump;
    dump.start("gsf", {"cat", stg, "Contents"});
    ASSERT_TRUE(dump.waitForFinished());
    const QByteArray contents = dump.readAllStandardOutput();
    ASSERT_GE(contents.size(), 16);
    // The header is four 32-bit integers. Read with the low byte first, 65 00 00 00 is 0x65 = 101,
    // and the twelve zero bytes after it are three zeros.
    EXPECT_EQ(contents.left(16), QByteArray::fromHex("65000000000000000000000000000000"));
}

// Runs small handwritten files through OnOpenDocument to fix which versions open, which storage
// version they lead to, and which refusals speak. Well-formed XML of the wrong shape is refused
// without a message, while text that is not XML gives one.
TEST(Document, VersionsAndRefusals)
{
    // storageVersion is compared just for rows that open, so the 0 in refused rows is a filler.
    struct Case {
        const char* name;
        QByteArray text;
        bool opens;
        int storageVersion;
        bool message;
    };
    // The smallest map element used here: a class id and a name. The 3.1 and 3.2 rows carry it,
    // the 3.0 row does not.
    const QByteArray frame = "<Map clsid=\"{29D8DB1B-6C8F-4EBF-A10D-FA2FE3940861}\" name=\"Kept\"/>";
    // Versions 3.0 and 3.1 both give storage version 100, and 3.2 gives 101. The other-root row
    // differs from an accepted file in the capital R of its root element, so element names are
    // compared with case.
    const Case cases[] = {
        {"v30.kvd", "<root><Doc version=\"3.0\"><General><Title>old</Title></General></Doc></root>", true, 100, false},
        {"v31.kvd", "<root><Doc version=\"3.1\"><General><Title>t31</Title></General>" + frame + "</Doc></root>", true,
         100, false},
        {"v32.kvd", "<root><Doc version=\"3.2\"><General><Title>t32</Title></General>" + frame + "</Doc></root>", true,
         101, false},
        {"other-root.kvd", "<Root><Doc version=\"10.0\"/></Root>", false, 0, false},
        {"no-doc.kvd", "<root/>", false, 0, false},
        {"not-xml.kvd", "this is not < xml", false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSession s;
        s.doc->Title = "Unchanged";
        // Cleared inside the loop, or the message of one row would be counted for the next.
        UiSeam::clearLog();
        const bool opened = s.doc->OnOpenDocument(writeText(c.name, c.text));
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(!UiSeam::messages().empty(), c.message);
        if (c.message) {
            EXPECT_TRUE(UiSeam::messages().front().text.contains("Errors exist in the file"));
        }
        if (!c.opens) {
            EXPECT_EQ(s.doc->Title, "Unchanged") << "a refused file must not touch the open document";
        } else {
            EXPECT_EQ(s.doc->storageVersion, c.storageVersion);
        }
    }
    // The text of the 3.0 row has the title "old", yet the title must be empty afterwards: the
    // version is accepted but the content is not taken over. A new session is used because those
    // in the loop start with the title "Unchanged".
    DocumentSession s;
    ASSERT_TRUE(s.doc->OnOpenDocument(writeText("v30b.kvd", cases[0].text)));
    EXPECT_TRUE(s.doc->Title.isEmpty()) << "a 3.0 document opens empty";
}

// A pipe named as a document (by the command line, or typed into the Open
// dialog) is refused at once with its reason, whatever its name; reading it
// would wait for a writer forever.
TEST(Document, APipeIsRefusedAtOnceAndTheOpenDocumentStays)
{
    for (const char* name : {"pipe.kvd", "pipe.xml"}) {
        SCOPED_TRACE(name);
        const QString pipe = scratchFile(name);
        // mkfifo fails when the name exists, so a pipe left by an interrupted run has to go first.
        QFile::remove(pipe);
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // Should the pipe be opened for reading after all, this ends the wait
        // (a writer that comes and goes) and tells the test.
        std::atomic<bool> done{false}, read{false};
        // Runs beside the open as a watchdog. Without it, a regression would block the test run
        // instead of failing it.
        std::thread unblock([&] {
            while (!done) {
                // With O_NONBLOCK, opening a pipe for writing fails as long as nobody has it open
                // for reading. Success therefore proves that a reader exists, and closing the
                // descriptor gives that reader end of file, so its wait ends.
                const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    read = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        DocumentSession s;
        s.doc->Title = "Unchanged";
        UiSeam::clearLog();
        const bool opened = s.doc->OnOpenDocument(pipe);
        // The flag has to be set before the join, since the thread loops until it sees it. No
        // ASSERT may stand between starting and joining: an early return would destroy a joinable
        // std::thread, which terminates the program.
        done = true;
        unblock.join();
        EXPECT_FALSE(opened);
        EXPECT_FALSE(read) << "the pipe was opened for reading";
        ASSERT_EQ(UiSeam::messages().size(), 1u);
        EXPECT_TRUE(UiSeam::messages().front().text.contains(pipe)) << UiSeam::messages().front().text.toStdString();
        EXPECT_TRUE(UiSeam::messages().front().text.contains("not a regular file"))
            << UiSeam::messages().front().text.toStdString();
        EXPECT_EQ(s.doc->Title, "Unchanged");
        QFile::remove(pipe);
    }
    // Any XML read by path refuses a pipe the same way.
    const QString pipe = scratchFile("pipe.xml");
    // The name is free again because the loop above removed its pipe at the end of the round.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    std::string error;
    // Called directly, the loader hands its reason back through the optional string argument, so
    // the text is checked there and not in the message log.
    EXPECT_FALSE(LoadXmlFile(CreateXmlDocument(), pipe.toStdString(), &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    QFile::remove(pipe);
}

namespace {

// The text with the first `from` after `anchor` replaced (the test fails when
// either is missing, so a change of the file's form cannot pass it unnoticed).
std::string patched(std::string text, const std::string& anchor, const std::string& from, const std::string& to)
{
    // The anchor selects the element to be changed. With the anchor "<Layer ", the replaced
    // minScale is the first one at or behind the first layer, even if the same text stands earlier
    // in the file.
    const size_t a = text.find(anchor);
    EXPECT_NE(a, std::string::npos) << anchor;
    // The search begins at the anchor itself, so `from` may start with the anchor text, as in the
    // odd-frame case. A missing anchor or `from` is recorded as a failure and the text is returned
    // unchanged.
    const size_t at = a == std::string::npos ? std::string::npos : text.find(from, a);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The embedded storage of the text replaced by the Base64 of other bytes.
std::string withStorage(std::string text, const std::string& base64)
{
    // The 5 is the length of "<apc>", so start is the first character of the content. The replaced
    // length runs from there to the closing tag, and both tags stay in place.
    const size_t start = text.find("<apc>") + 5;
    text.replace(start, text.find("</apc>") - start, base64);
    return text;
}

}  // namespace

// Derives the damaged files from one good document and opens each over a document that is already
// open and edited. A refusal must give one message that names the file and the cause, and must
// leave path, title, modified mark, frames, layers, bookmarks, storage and transformations alone.
TEST(Document, DamagedFileGivesOneMessageAndKeepsTheOpenDocument)
{
    DocumentSession keep;
    const QString good = buildRichDocument(keep, "good.kvd");
    auto xml = CreateXmlDocument();
    ASSERT_TRUE(LoadXmlFile(xml, good.toStdString()));
    // The patches below search this text literally, so they depend on the form it is written in,
    // for example <Comment/> and <SrcSRef/> for empty elements. If the writer changes that form,
    // patched reports it.
    const std::string text = SaveXmlDocumentToText(xml, false);
    const size_t apcStart = text.find("<apc>") + 5;
    const std::string apc = text.substr(apcStart, text.find("</apc>") - apcStart);

    // A storage whose "Contents" stream is shorter than its four header integers.
    auto shortContents = kv::storage::CompoundFile::createInMemory();
    // Eight bytes are half of the sixteen-byte header. The container around the stream is intact,
    // so the refusal must come from reading "Contents" and not from opening the storage.
    shortContents.root().createStream("Contents").setData(QByteArray(8, '\0'));
    const QByteArray shortImage = shortContents.toBytes();
    const std::string shortBase64 =
        kv::xml::base64Encode(reinterpret_cast<const uint8_t*>(shortImage.constData()), size_t(shortImage.size()));

    // Both nestings have matching end tags, so they fail for their depth and not for broken
    // markup. deepXml is 50000 plain elements deep; deepGroups is 300 layers deep, which makes 600
    // elements because each level has a Layer and a Layers.
    std::string deepXml, deepGroups;
    for (int i = 0; i < 50000; ++i) deepXml += "<x>";
    for (int i = 0; i < 50000; ++i) deepXml += "</x>";
    for (int i = 0; i < 300; ++i) deepGroups += "<Layer clsid=\"{4C5B73C7-A86B-4A58-A652-19F956156A8A}\"><Layers>";
    for (int i = 0; i < 300; ++i) deepGroups += "</Layers></Layer>";
    const std::string feature = "{03D174C9-3957-46C4-B798-7F86066AFB96}";
    // Put in a renderer's place, this id must lead to the words "wrong kind", whereas the made-up
    // id of the unlisted-class row must be quoted in the message.
    const std::string symbol = "{7B2BEA1A-5FB0-4846-85DD-F26C40E9ACE7}";
    struct Case {
        const char* name;
        std::string text;
        const char* says;  // words the message must hold
    };
    // Some patches keep the old value under an invented attribute so that the XML stays
    // well-formed: width="800" would become width="1e10" was="800". The value 1e10 is a readable
    // number but exceeds a 32-bit integer, whose limit is 2147483647. The two NO rows put those
    // letters in front of the stored spatial reference text, which spoils the text and leaves the
    // markup intact.
    const Case cases[] = {
        {"truncated.kvd", text.substr(0, text.size() / 2), "Errors exist in the file"},
        {"bad-number.kvd", patched(text, "<Layer ", "minScale=\"0\"", "minScale=\"0,5x\""), "minScale"},
        {"wide-display.kvd", patched(text, "<Transformation ", "width=\"", "width=\"1e10\" was=\""), "out of range"},
        {"display-system.kvd", patched(text, "<Transformation ", "<SpatialReference>", "<SpatialReference>NO"),
         "spatial reference"},
        {"map-system.kvd", patched(text, "<Map ", "<SpatialReference>", "<SpatialReference>NO"), "SpatialReference"},
        {"datum-system.kvd", patched(text, "<GeographicTransform", "<SrcSRef/>", "<SrcSRef>GEOGCS[nonsense</SrcSRef>"),
         "SrcSRef"},
        {"cut-storage.kvd", withStorage(text, apc.substr(0, 200)), "storage"},
        {"not-base64.kvd", withStorage(text, "@@@ not base64 @@@"), "Base64"},
        {"short-contents.kvd", withStorage(text, shortBase64), "Contents"},
        {"unlisted-class.kvd", patched(text, "<Layer ", feature, "{00000000-1111-2222-3333-444444444444}"),
         "{00000000-1111-2222-3333-444444444444}"},
        {"wrong-kind.kvd", patched(text, "<Layer ", "<Renderer clsid=\"{", "<Renderer clsid=\"" + symbol + "\" was=\"{"),
         "wrong kind"},
        {"second-frame.kvd", patched(text, "<MapFrame ", "visible=\"true\"", "visible=\"maybe\""), "visible"},
        {"deep-xml.kvd", patched(text, "<General>", "<Comment/>", "<Comment>" + deepXml + "</Comment>"), "nested"},
        {"deep-groups.kvd", patched(text, "<Map ", "<Layers>", "<Layers>" + deepGroups), "nested"},
        {"bookmark.kvd", patched(text, "<Bookmark>", "xmin=\"-20\"", "xmin=\"west\""), "Extent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentSession s;
        // The good document is opened first so that there is something to lose.
        ASSERT_TRUE(s.doc->OnOpenDocument(good));
        const auto namesBefore = layerNames(s.view->GetMapFrameMap(s.view->activeIndex()).get());
        // The title and the modified mark now differ from the file on disk. A failed open that
        // recovered by reading the good file again would therefore be noticed too.
        s.doc->Title = "Being edited";
        s.doc->SetModifiedFlag(true);
        UiSeam::clearLog();
        const QString damaged = writeText(c.name, QByteArray::fromStdString(c.text));
        EXPECT_FALSE(s.doc->OnOpenDocument(damaged));
        ASSERT_EQ(UiSeam::messages().size(), 1u) << "one message";
        const auto& m = UiSeam::messages().front();
        EXPECT_TRUE(m.text.contains(damaged)) << m.text.toStdString();
        EXPECT_TRUE(m.text.contains(QString::fromUtf8(c.says))) << m.text.toStdString();
        // Failure result codes have their top bit set, so in hexadecimal they start with 8 or a
        // higher digit; the common ones, such as 0x80004005, contain this text.
        EXPECT_FALSE(m.text.contains("0x8")) << "result codes go to the details: " << m.text.toStdString();
        // The open document is as it was.
        EXPECT_EQ(s.doc->GetPathName(), good);
        EXPECT_TRUE(s.doc->IsModified());
        EXPECT_EQ(s.doc->Title, "Being edited");
        ASSERT_EQ(s.view->frameCount(), 2);
        EXPECT_EQ(layerNames(s.view->GetMapFrameMap(s.view->activeIndex()).get()), namesBefore);
        EXPECT_EQ(s.view->GetMapFrame(-99)->Bookmarks.size(), 2u);
        // The open document still needs its own unpacked storage, so a refused file must not have
        // cleared or replaced it.
        EXPECT_FALSE(s.doc->temporaryStoragePath().isEmpty());
        EXPECT_EQ(s.doc->transformations.size(), 1u);
    }

    // A pipe in a document's place is refused at once, whatever its name.
    for (const char* name : {"pipe.kvd", "pipe.xml"}) {
        SCOPED_TRACE(name);
        DocumentSession s;
        ASSERT_TRUE(s.doc->OnOpenDocument(good));
        kv::test::TestFifo pipe(scratchFile(name).toStdString());
        UiSeam::clearLog();
        EXPECT_FALSE(s.doc->OnOpenDocument(QString::fromStdString(pipe.path())));
        ASSERT_EQ(UiSeam::messages().size(), 1u);
        EXPECT_TRUE(UiSeam::messages().front().text.contains(QString::fromStdString(pipe.path())));
        EXPECT_EQ(s.doc->GetPathName(), good);
        EXPECT_EQ(s.view->frameCount(), 2);
        EXPECT_FALSE(pipe.releasedAReader());
    }

    // Lenient parts of the form still open, with a note: a frame without a map
    // is left out, a mask whose counts do not match its points is dropped.
    std::string oddFrame = patched(text, "<MapFrame ", "<MapFrame Index=\"1\"",
                                   "<MapFrame Index=\"1\"><Map clsid=\"{29D8DB1B-6C8F-4EBF-A10D-FA2FE3940861}\"/>"
                                   "<MapDisplayProp><Mask>True</Mask><MaskPointCount>99999</MaskPointCount>"
                                   "</MapDisplayProp></MapFrame><MapFrame Index=\"x\" BkColor=\"#zz\"");
    // The patched text has one more frame, with a map and a mask that announces 99999 points but
    // lists none. The frame that stood in that place follows it with an unreadable index and
    // colour.
    DocumentSession s;
    UiSeam::clearLog();
    EXPECT_TRUE(s.doc->OnOpenDocument(writeText("odd-frame.kvd", QByteArray::fromStdString(oddFrame))));
    // Opening succeeds and still leaves one message, so a caller cannot take a message as a sign
    // of failure.
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages().front().text.contains("mask"));
    // Two original frames and the inserted one make three. The unreadable Index and BkColor do not
    // cost a frame its place.
    EXPECT_EQ(s.view->frameCount(), 3);
}

// Saves once into a folder, takes away the right to write there, and saves again. The first file,
// keep.kvd, is compared at the end to show that failed saves elsewhere do not reach it.
TEST(Document, FailedSaveLeavesTheOldFile)
{
    DocumentSession s;
    const QString path = buildRichDocument(s, "keep.kvd");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    const QString dir = scratchFile("readonly");
    QDir().mkpath(dir);
    ASSERT_TRUE(s.doc->OnSaveDocument(dir + "/x.kvd"));
    // This takes the write right from the folder, not from x.kvd. The second save fails because no
    // new file can be created in the folder, although the old one could still be written in place.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    UiSeam::clearLog();
    const bool saved = s.doc->OnSaveDocument(dir + "/x.kvd");
    // The rights are given back before anything is checked, so the folder can be used by the
    // fallback below and removed later.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (saved) {
        // Rights that ignore permissions: a folder in the target's place fails the same way.
        UiSeam::clearLog();
        EXPECT_FALSE(s.doc->OnSaveDocument(dir));
        EXPECT_TRUE(QFileInfo(dir).isDir());
    }
    EXPECT_FALSE(UiSeam::messages().empty());
    // The path is that of the last save that worked. Neither the failed repeat nor the attempt on
    // the folder itself may change it.
    EXPECT_EQ(s.doc->GetPathName(), dir + "/x.kvd");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Gives an empty array for a file that cannot be opened as well as for an empty one. Tests that
// compare before and after should first make sure that the bytes are not empty, or two failed
// reads would count as equal.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes the file layer fail at chosen points and saves the same changed document over its old
// file. After each failure the file must have its old bytes, the message must give the system's
// reason, and the document must stay modified so that the user is still asked to save.
TEST(Document, ASaveThatCannotWriteKeepsTheOldFileAndSaysWhy)
{
    using kv::files::ScopedWriteFault;
    DocumentSession s;
    const QString path = buildRichDocument(s, "full-disk.kvd");
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    // With a further bookmark the new content differs from the old, so a file that was partly or
    // wholly replaced could not pass the byte comparison.
    s.view->GetMapFrame(-99)->Bookmarks.push_back(
        std::make_unique<CBookmark>("Later", kv::engine::makeEnvelope(0, 0, 1, 1)));
    s.doc->SetModifiedFlag(true);

    // bytesBeforeFailure lets a write get under way before it fails: with 4096 the disk fills up
    // in the middle of the document, with 0 the first write fails. The field is of no use to the
    // Sync and Create rows, which leave it at 0.
    struct Case {
        const char* name;
        ScopedWriteFault::At at;
        long long bytesBeforeFailure;
        int error;
        bool documentOnly;  // else the storage, written first, fails
    } cases[] = {
        {"disk fills up while the document is written", ScopedWriteFault::At::Write, 4096, ENOSPC, true},
        {"the final flush of the document fails", ScopedWriteFault::At::Sync, 0, EIO, true},
        {"the folder refuses the new file", ScopedWriteFault::At::Create, 0, EACCES, true},
        {"the storage cannot be written", ScopedWriteFault::At::Write, 0, ENOSPC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiSeam::clearLog();
        {
            // With a path the fault is limited to the document; with an empty one it also hits the
            // storage, which is written earlier. The block ends the fault before the old file is
            // read and before the next row.
            ScopedWriteFault fault(c.at, c.bytesBeforeFailure, c.error, c.documentOnly ? path : QString());
            EXPECT_FALSE(s.doc->OnSaveDocument(path));
        }
        ASSERT_EQ(UiSeam::messages().size(), 1u);
        const QString& text = UiSeam::messages().front().text;
        EXPECT_TRUE(text.contains(path)) << text.toStdString();
        // Comparing with qt_error_string instead of fixed words keeps the check independent of the
        // system's language.
        EXPECT_TRUE(text.contains(qt_error_string(c.error))) << text.toStdString();
        EXPECT_TRUE(text.contains("unchanged")) << text.toStdString();
        EXPECT_EQ(fileBytes(path), before);
        EXPECT_TRUE(s.doc->IsModified());
    }
    // With room again the same document saves, new bookmark included.
    UiSeam::clearLog();
    ASSERT_TRUE(s.doc->OnSaveDocument(path));
    EXPECT_TRUE(UiSeam::messages().empty());
    DocumentSession r;
    ASSERT_TRUE(r.doc->OnOpenDocument(path));
    // Two bookmarks from the builder and the one added above.
    EXPECT_EQ(r.view->GetMapFrame(0)->Bookmarks.size(), 3u);
}

// Opening unpacks the embedded storage to a temporary file, and this makes that step fail after
// 100 bytes. The open must then be refused as a whole, although the XML itself is good.
TEST(Document, AStorageThatCannotBeUnpackedOnOpenLeavesTheOpenDocument)
{
    QString path;
    {
        DocumentSession s;
        path = buildRichDocument(s, "unpack.kvd");
    }
    DocumentSession r;
    // The added layer marks the document that is open beforehand: afterwards there must be one
    // frame with one layer, while the refused file has two frames.
    r.view->GetActiveMap().query<ILayerGroup>()->add(featureLayer("world.gpkg").get());
    UiSeam::clearLog();
    {
        // The temporary folder is full: the embedded storage cannot be unpacked.
        kv::files::ScopedWriteFault fault(kv::files::ScopedWriteFault::At::Write, 100);
        EXPECT_FALSE(r.doc->OnOpenDocument(path));
    }
    ASSERT_FALSE(UiSeam::messages().empty());
    EXPECT_TRUE(UiSeam::messages().back().text.contains(qt_error_string(ENOSPC))) << UiSeam::messages().back().text.toStdString();
    EXPECT_TRUE(r.doc->GetPathName().isEmpty());
    EXPECT_EQ(r.view->frameCount(), 1);
    EXPECT_EQ(layerNames(r.view->GetActiveMap().get()).size(), 1u);
}

// A document without an embedded storage needs an empty one made on opening, and that is a write
// too. The text is of a kind that opens normally, so the refusal comes from the fault alone, which
// strikes at the first byte.
TEST(Document, ADocumentWithoutStorageWhoseEmptyStorageCannotBeMadeSaysWhy)
{
    const QString path = writeText("no-storage.kvd", "<root><Doc version=\"3.2\"><General><Title>t</Title></General></Doc></root>");
    DocumentSession r;
    UiSeam::clearLog();
    {
        kv::files::ScopedWriteFault fault(kv::files::ScopedWriteFault::At::Write, 0);
        EXPECT_FALSE(r.doc->OnOpenDocument(path));
    }
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    const QString text = UiSeam::messages().front().text;
    EXPECT_TRUE(text.contains(path)) << text.toStdString();
    EXPECT_TRUE(text.contains("An empty storage cannot be made")) << text.toStdString();
    EXPECT_TRUE(text.contains(qt_error_string(ENOSPC))) << text.toStdString();
    EXPECT_TRUE(r.doc->GetPathName().isEmpty());
}

// Repeats the full-disk case on a real small file system, so that the error comes from the system
// and not from an injected fault. It is skipped where such a disk cannot be mounted.
TEST(Document, SavingOntoAReallyFullDiskKeepsTheOldFile)
{
    kv::test::SmallDisk disk(1024);
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason();
    DocumentSession s;
    s.view->GetActiveMap().query<ILayerGroup>()->add(featureLayer("world.gpkg").get());
    const QString path = QString::fromStdString(disk.path()) + "/map.kvd";
    ASSERT_TRUE(s.doc->OnSaveDocument(path));
    const QByteArray before = fileBytes(path);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(disk.fill());

    // A second layer makes the new file differ from the old one, so the byte comparison below
    // means something.
    s.view->GetActiveMap().query<ILayerGroup>()->add(featureLayer("rivers.geojson").get());
    UiSeam::clearLog();
    EXPECT_FALSE(s.doc->OnSaveDocument(path));
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages().front().text.contains(qt_error_string(ENOSPC)));
    EXPECT_EQ(fileBytes(path), before);
    // Hidden files are listed as well, so a temporary file left beside the document would show up.
    // QDir sorts by name, which fixes the order of the expected list.
    EXPECT_EQ(QDir(QString::fromStdString(disk.path())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "map.kvd"}));
}

// Bookmarks are converted to the display's system when saved. One that cannot be converted must
// keep its coordinates and its own system, without stopping the save or raising a message.
TEST(Document, ABookmarkOutsideTheDisplaysProjectionIsSavedAsItIs)
{
    DocumentSession s;
    auto display = s.view->controlDisplay();
    ASSERT_TRUE(display && display->transformation());
    // A view of one hemisphere: the far side of the globe cannot be projected into it.
    auto hemisphere = kv::engine::spatialReferenceFromText("+proj=ortho +lat_0=0 +lon_0=-40 +datum=WGS84 +units=m");
    ASSERT_TRUE(hemisphere);
    // Set before saving, because this is the system that the bookmarks are converted to.
    display->transformation()->setSpatialReference(hemisphere.get());
    auto geographic = kv::engine::spatialReferenceFromCode(4326);
    s.view->GetMapFrame(-99)->Bookmarks.push_back(
        std::make_unique<CBookmark>("Whole world", kv::engine::makeEnvelope(-180, -90, 180, 90, geographic.get())));
    s.view->GetMapFrame(-99)->Bookmarks.push_back(
        std::make_unique<CBookmark>("Recife", kv::engine::makeEnvelope(-35, -8.2, -34.8, -7.9, geographic.get())));
    const QString path = scratchFile("unprojectable.kvd");
    UiSeam::clearLog();
    ASSERT_TRUE(s.doc->OnSaveDocument(path));
    EXPECT_TRUE(UiSeam::messages().empty());

    DocumentSession r;
    ASSERT_TRUE(r.doc->OnOpenDocument(path));
    const auto& marks = r.view->GetMapFrame(0)->Bookmarks;
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0]->name, "Whole world");
    ASSERT_TRUE(marks[0]->extent);
    EXPECT_DOUBLE_EQ(marks[0]->extent->yMax(), 90);
    ASSERT_TRUE(marks[0]->extent->spatialReference());
    EXPECT_TRUE(marks[0]->extent->spatialReference()->isSame(geographic.get()));
    // The one that can be projected is stored in the display's system, as before.
    ASSERT_TRUE(marks[1]->extent->spatialReference());
    EXPECT_TRUE(marks[1]->extent->spatialReference()->isSame(hemisphere.get()));
    // The projection is centred on longitude -40, so the edge at -35 lies 5 degrees east of the
    // centre: about 6378137 * cos(8.2) * sin(5), or 550000 metres. An extent left in degrees would
    // still have -35 here.
    EXPECT_GT(marks[1]->extent->xMin(), 100000);
}

TEST(Document, AnErrorWhileBuildingTheFileIsReportedAndWritesNothing)
{
    DocumentSession s;
    const QString path = buildRichDocument(s, "throwing.kvd");
    const QByteArray before = fileBytes(path);
    // A page layout whose page cannot be written.
    struct UnwritablePage : WithoutPageLayout {
        // Throws while saving and does nothing while loading, so the error arises while the
        // document is being put together, before its file is written.
        void serializeLayout(XmlNode, bool loading) override
        {
            if (!loading) throw kv::com::ComError(E_FAIL, IID_NULL, "the layout page cannot be stored");
        }
    } page;
    const QString elsewhere = scratchFile("never-written.kvd");
    UiSeam::clearLog();
    // Both start as true, so the checks below pass only if each save was reached and returned
    // false.
    bool saved = true;
    bool savedElsewhere = true;
    {
        // Puts the page in the slot for the length of this block. The page is declared outside, so
        // it outlives the time during which the slot refers to it.
        const kv::framework::ScopedInterface<IPageLayout> unwritable(pageLayoutSlot(), page);
        saved = s.doc->OnSaveDocument(path);
        savedElsewhere = s.doc->OnSaveDocument(elsewhere);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(savedElsewhere);
    ASSERT_EQ(UiSeam::messages().size(), 2u);
    EXPECT_TRUE(UiSeam::messages()[0].text.contains("the layout page cannot be stored"));
    // 0x80004005 is the value of the E_FAIL thrown above; the user is to see the text that came
    // with it.
    EXPECT_FALSE(UiSeam::messages()[0].text.contains("0x80004005")) << "words, not codes";
    // Nothing existed under the second name, so the message says that no file was written and
    // makes no statement about an old one.
    EXPECT_TRUE(UiSeam::messages()[1].text.contains("No file was written"));
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_FALSE(QFile::exists(elsewhere));
}

// Fixes the stored form of a bookmark byte by byte, then reads it back and cuts it short at chosen
// places. The same Serialize both writes and reads, depending on whether the archive was made
// empty or from bytes.
TEST(Bookmark, ArchiveRecordIsByteExactAndShortRecordsFail)
{
    CBookmark b("Home", kv::engine::makeEnvelope(100, 200, 300, 400));
    kv::storage::Archive out;
    b.Serialize(out);
    out.flush();
    // The name comes as FF FE FF, the character count 4 and two bytes per character. The length 8
    // is passed because the text contains zero bytes, at which QByteArray would otherwise stop.
    QByteArray expected = QByteArray::fromHex("fffeff04") + QByteArray("H\0o\0m\0e\0", 8);
    // The coordinates follow as xMin, yMax, xMax, yMin, which is not the order makeEnvelope takes.
    // The record has 4 + 8 + 4 * 8 = 44 bytes.
    for (double v : {100.0, 400.0, 300.0, 200.0}) expected += QByteArray(reinterpret_cast<const char*>(&v), 8);
    EXPECT_EQ(out.buffer(), expected);

    CBookmark back;
    back.extent = kv::engine::makeEnvelope(1, 1, 2, 2);
    // Holding the old envelope keeps its address in use. Without this a new envelope could be
    // created at the same address, and the pointer comparison below would fail for no good reason.
    auto old = back.extent;
    kv::storage::Archive in(out.buffer());
    back.Serialize(in);
    EXPECT_EQ(back.name, "Home");
    EXPECT_NE(back.extent.get(), old.get()) << "a fresh envelope";
    EXPECT_DOUBLE_EQ(back.extent->xMin(), 100);
    EXPECT_DOUBLE_EQ(back.extent->yMin(), 200);
    EXPECT_DOUBLE_EQ(back.extent->xMax(), 300);
    EXPECT_DOUBLE_EQ(back.extent->yMax(), 400);

    // The cuts fall before the first byte, inside the prefix, right after the name (12), after the
    // first coordinate (20) and one byte before the end of the 44. From 12 on the name can be read
    // completely, yet it must stay "Before": the bookmark may change only once the whole record
    // has been read.
    for (int cut : {0, 3, 12, 20, 43}) {
        SCOPED_TRACE(cut);
        CBookmark shortOne("Before", nullptr);
        kv::storage::Archive in2(expected.left(cut));
        EXPECT_THROW(shortOne.Serialize(in2), kv::storage::ArchiveError);
        EXPECT_EQ(shortOne.name, "Before");
    }
    CBookmark empty;
    kv::storage::Archive none;
    // A bookmark without an extent cannot be written; the failure is a ComError, unlike the
    // ArchiveError of a short record.
    EXPECT_THROW(empty.Serialize(none), kv::com::ComError);
}

// Follows one list through its changes. The maps m0, m1, m2 become m1, m2, m0 after the move, and
// the later indexes and removals refer to that order.
TEST(MapFrameList, AddActivateMoveRemoveAndIds)
{
    DocumentSession s;
    auto m0 = s.view->GetActiveMap();
    auto m1 = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    auto m2 = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    EXPECT_EQ(s.view->AddMapFrame(m1.get(), true), 1);
    EXPECT_EQ(s.view->AddMapFrame(m2.get(), true), 2);
    EXPECT_EQ(s.view->AddMapFrame(m1.get(), true), 1) << "one frame per map";
    // The 1 says that something was moved and is not the new position, which is 2. Moving a frame
    // to itself gives 0.
    EXPECT_EQ(s.view->MoveMapFrame(m0.get(), m2.get()), 1);
    EXPECT_EQ(s.view->GetMapFrameMap(2), m0);
    EXPECT_EQ(s.view->activeIndex(), 2) << "the same frame stays active";
    EXPECT_EQ(s.view->MoveMapFrame(m0.get(), m0.get()), 0);
    s.view->AssignMapIds();
    std::set<int32_t> ids;
    // A set drops duplicates, so equality with three values proves that the ids differ.
    for (int i = 0; i < 3; ++i) ids.insert(s.view->GetMapFrame(i)->MapID);
    EXPECT_EQ(ids, (std::set<int32_t>{1, 2, 3})) << "small per-save ids, not pointers";
    // Ids follow the list order starting at 1, so id 2 belongs to the frame at index 1.
    EXPECT_EQ(CKestrava3View::FindMapFrameById(s.view, 2), s.view->GetMapFrame(1));
    EXPECT_EQ(s.view->RemoveMapFrame(m0.get()), 2);
    // The removed frame was the active one, so another had to take over: the first in the list,
    // m1.
    EXPECT_EQ(s.view->GetActiveMap(), m1);
    EXPECT_EQ(s.view->RemoveMapFrame(m2.get()), 1);
    // A negative result is the refusal. The view relies on having an active map, so the last frame
    // cannot be taken out.
    EXPECT_EQ(s.view->RemoveMapFrame(m1.get()), -2) << "the last frame stays";
}

TEST(LayerEvents, RecentListAndTimers)
{
    DocumentSession s;
    // A new document fills this list from the user's folder, so it is emptied to make the counts
    // below independent of the machine.
    s.doc->recentLayers.clear();
    auto g = s.view->GetActiveMap().query<ILayerGroup>();
    g->add(featureLayer("world.gpkg").get());
    g->add(featureLayer("rivers.geojson").get());
    ASSERT_EQ(s.doc->recentLayers.size(), 2);
    // The newest entry is at the front. The list holds full paths, hence the comparison of
    // endings.
    EXPECT_TRUE(s.doc->recentLayers[0].endsWith("rivers.geojson"));
    g->add(featureLayer("world.gpkg").get());
    EXPECT_TRUE(s.doc->recentLayers[0].endsWith("world.gpkg"));
    EXPECT_EQ(s.doc->recentLayers.size(), 2) << "a path appears once";
    EXPECT_TRUE(s.view->timers().IsActive(CKestrava3View::kLayerChangeTimer));
    EXPECT_TRUE(s.doc->IsModified());
    // Twenty new paths on top of two make 22 candidates, and the list keeps 16. The last one
    // added, number 19, must be at the front, so the oldest are the ones dropped.
    for (int i = 0; i < 20; ++i) s.doc->AddRecentLayer(QString("/data/%1.shp").arg(i));
    EXPECT_EQ(s.doc->recentLayers.size(), 16);
    EXPECT_EQ(s.doc->recentLayers.front(), "/data/19.shp");
}

// The recent-layer list in the user's folder is read by every new document; a
// file longer than the list gives the first entries, as many as the menu shows.
TEST(LayerEvents, RecentListFileLongerThanTheListGivesItsFirstEntries)
{
    // This is the real place that new documents read their list from, so the file must not stay
    // there after the test.
    const QString path = QDir(UserDataFolder()).filePath(QStringLiteral("recentlayer.xml"));
    QDir().mkpath(UserDataFolder());
    {
        auto xml = CreateXmlDocumentWithRoot("recentlayers");
        for (int i = 0; i < 40; ++i)
            SetXmlNodeText(AppendChildElement(GetDocumentElement(xml), "recentlayer"), "/data/" + std::to_string(i) + ".shp");
        ASSERT_TRUE(SUCCEEDED(SaveXmlDocument(xml, path.toStdString(), true, nullptr)));
    }
    QStringList read;
    {
        CKestrava3Doc doc;
        read = doc.recentLayers;
    }
    // Removed before the first ASSERT, since a failing ASSERT leaves the test at once and the
    // forty entries would then appear in later documents.
    QFile::remove(path);
    ASSERT_EQ(read.size(), 16);
    EXPECT_EQ(read.front(), "/data/0.shp");
    // Entries 0 to 15 of the 40 are kept in file order. Adding them one by one at the front would
    // have reversed them and kept 24 to 39.
    EXPECT_EQ(read.back(), "/data/15.shp");
}

// Every change that a save would store marks the document modified, so that
// it asks to be saved before it goes; saving, opening and New clear the mark.
TEST(Document, ChangesMarkItModifiedAndSaveClearsTheMark)
{
    DocumentSession s;
    auto layers = s.view->GetActiveMap().query<ILayerGroup>();
    auto other = kv::com::createInstance<IMap>(kv::engine::CLSID_Map);
    auto group = kv::com::createInstance<IMapLayer>(kv::engine::CLSID_GroupLayer);
    auto rivers = featureLayer("rivers.geojson");
    auto countries = featureLayer("world.gpkg");
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // The rows build on each other and must stay in this order: rivers is added in the first and
    // removed in the fifth, and the second frame is added, activated, moved and finally removed.
    // What remains is one frame with the group layer and one bookmark.
    const Change changes[] = {
        {"add a layer", [&] { layers->add(rivers.get()); }},
        {"add a group layer", [&] { layers->add(group.get()); }},
        {"add a layer to a group layer", [&] { group.query<ILayerGroup>()->add(countries.get()); }},
        {"remove a layer from a group layer", [&] { group.query<ILayerGroup>()->remove(countries.get()); }},
        {"remove a layer", [&] { layers->remove(rivers.get()); }},
        {"new bookmark", [&] { s.doc->OnBookmarkNew(); }},
        {"add a map frame", [&] { s.view->AddMapFrame(other.get(), true); }},
        {"activate a map frame", [&] { s.view->ActivateMapFrame(other.get(), true); }},
        {"move a map frame", [&] { s.view->MoveMapFrame(other.get(), nullptr); }},
        {"map unit", [&] { s.doc->SetActiveMapUnit(9); }},
        {"display unit", [&] { s.doc->SetActiveDisplayUnit(3); }},
        {"reference scale", [&] { s.doc->SetActiveReferenceScale(0.00001); }},
        {"remove a map frame", [&] { s.view->RemoveMapFrame(other.get()); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Cleared before each change, so that every row has to set the mark by itself.
        s.doc->SetModifiedFlag(false);
        c.apply();
        EXPECT_TRUE(s.doc->IsModified());
    }
    ASSERT_EQ(s.view->frameCount(), 1);
    // The bookmark was made while the first frame was active. Removing the second frame makes the
    // first active again, so its list is the one seen here.
    EXPECT_EQ(s.doc->activeBookmarks->size(), 1u);

    const QString path = scratchFile("marked.kvd");
    ASSERT_TRUE(s.doc->OnSaveDocument(path));
    EXPECT_FALSE(s.doc->IsModified());
    layers->add(rivers.get());
    EXPECT_TRUE(s.doc->IsModified());
    ASSERT_TRUE(s.doc->OnOpenDocument(path));
    EXPECT_FALSE(s.doc->IsModified()) << "the layers that the open adds are no change";
    // The file holds the group layer, and rivers was added after saving. Reading 1 through the
    // pointer taken at the start shows that the open emptied and refilled the same map.
    EXPECT_EQ(layers->count(), 1);
    layers->add(rivers.get());
    ASSERT_TRUE(s.doc->OnNewDocument());
    EXPECT_FALSE(s.doc->IsModified());
}

// Bookmark menu entries use a block of command ids that ends before the user commands. With 130
// bookmarks the menu must stop at its limit, or its last entries would trigger commands that
// belong to others.
TEST(Bookmark, MenuIsCappedBelowUserCommands)
{
    DocumentSession s;
    for (int i = 0; i < 130; ++i)
        s.doc->activeBookmarks->push_back(std::make_unique<CBookmark>(QString::number(i), kv::engine::makeEnvelope(0, 0, 1, 1)));
    kv::framework::CmdUI ui(CKestrava3Doc::kFirstBookmarkCommand);
    s.doc->OnUpdateBookmarkMenu(ui);
    EXPECT_TRUE(ui.enabled().value_or(false));
    ASSERT_TRUE(ui.menuList());
    EXPECT_EQ(ui.menuList()->size(), CKestrava3Doc::kMaxBookmarkCommands);
    // The last entry has the id first + size - 1, and that one must still lie below the user
    // commands.
    EXPECT_LT(CKestrava3Doc::kFirstBookmarkCommand + ui.menuList()->size() - 1, ID_USER_COMMAND_FIRST);
    // An id outside the block is refused even though there are more bookmarks than the menu shows;
    // the last id inside it still leads to one.
    EXPECT_THROW(s.doc->OnGoToBookmark(ID_USER_COMMAND_FIRST), kv::com::ComError);
    EXPECT_NO_THROW(s.doc->OnGoToBookmark(ID_BOOKMARK_LAST));
}

TEST(Document, SampleDocumentBuildsAndOpens)
{
    const QString out = scratchFile("sample.kvd");
    QString error;
    ASSERT_TRUE(BuildSampleDocument(QString::fromStdString(kv::test::samplesDir()), out, &error)) << error.toStdString();
    DocumentSession s;
    ASSERT_TRUE(s.doc->OnOpenDocument(out));
    EXPECT_EQ(s.view->frameCount(), 2);
    // The sample builder has its own layer order, different from that of buildRichDocument, and it
    // must survive the file.
    EXPECT_EQ(layerNames(s.view->GetMapFrameMap(0).get()), (std::vector<std::string>{"Cities", "Rivers", "Countries"}));
}

// Shows that a stored transformation has an effect after opening and loses it with a new document.
// The expected point is calculated by the transformation itself and compared with what the
// document's converter gives.
TEST(Document, StoredDatumTransformationsReachTheCoordinateConverter)
{
    auto nad27 = kv::engine::spatialReferenceFromCode(4267).query<IGeographicCoordinateSystem>();
    auto wgs84 = kv::engine::spatialReferenceFromCode(4326).query<IGeographicCoordinateSystem>();
    ASSERT_TRUE(nad27 && wgs84);
    const QString path = scratchFile("datum-shift.kvd");
    {
        DocumentSession s;
        auto t = ParseDatumTransformation("500,-300,200,0,0,0,0");
        ASSERT_TRUE(t);
        t->setName("Shifted");
        // The source and target tell the converter for which pair of systems the transformation is
        // meant.
        t->setSourceGCS(nad27.get());
        t->setTargetGCS(wgs84.get());
        s.doc->transformations.push_back(t);
        ASSERT_TRUE(s.doc->OnSaveDocument(path));
    }
    DocumentSession r;
    ASSERT_TRUE(r.doc->OnOpenDocument(path));
    ASSERT_EQ(r.doc->transformations.size(), 1u);
    auto converter = r.doc->coordinateConverter();
    ASSERT_TRUE(converter);
    converter->setSource(nad27.get());
    converter->setTarget(wgs84.get());
    // The converter goes through the stored transformation.
    double expected[2] = {10, 50};
    // Works in place on one x, y pair; true selects the direction from source to target.
    ASSERT_TRUE(r.doc->transformations[0]->transformPoints(true, 1, expected));
    double converted[2] = {10, 50};
    ASSERT_EQ(converter->transform(1, converted), 0);
    EXPECT_NEAR(converted[0], expected[0], 1e-9);
    EXPECT_NEAR(converted[1], expected[1], 1e-9);

    // A new document takes them away again.
    ASSERT_TRUE(r.doc->OnNewDocument());
    // The same converter object is asked again. Its result must now differ from the shifted point
    // by more than 0.0001 degrees, roughly 11 metres on the ground.
    double plain[2] = {10, 50};
    ASSERT_EQ(converter->transform(1, plain), 0);
    EXPECT_GT(std::hypot(plain[0] - expected[0], plain[1] - expected[1]), 1e-4);
}

namespace {

// Saves at `path` a document holding one transformation "Canada" from NAD27 to
// WGS 84 by PROJ's operation EPSG:1172; gives that operation's PROJ text
// (empty when PROJ lacks it or the save failed).
std::string saveCanadaOperation(const QString& path)
{
    auto nad27 = kv::engine::spatialReferenceFromCode(4267).query<IGeographicCoordinateSystem>();
    auto wgs84 = kv::engine::spatialReferenceFromCode(4326).query<IGeographicCoordinateSystem>();
    const auto ops = kv::engine::listDatumOperations(nad27.get(), wgs84.get());
    // The operation is looked up by its code, so the pipeline text comes from the installed PROJ
    // and may differ between installations. Tests compare with the returned text and not with a
    // fixed one.
    const auto canada = std::find_if(ops.begin(), ops.end(), [](const auto& o) { return o.code == "1172"; });
    if (canada == ops.end()) return {};
    DocumentSession s;
    auto t = kv::engine::makeGeographicTransform();
    t->setName("Canada");
    t->setAuthority("EPSG");
    t->setCode(1172);
    t->setSourceGCS(nad27.get());
    t->setTargetGCS(wgs84.get());
    // The file gets both the authority with its code and the pipeline text. The rebuilding test
    // changes the two independently to see which one is used.
    t->setOperation(canada->pipeline);
    s.doc->transformations.push_back(t);
    return s.doc->OnSaveDocument(path) ? canada->pipeline : std::string();
}

}  // namespace

// Checks the operation in two ways: the pipeline text must come back unchanged, and a converted
// point must agree with a seven-parameter shift calculated separately. The second check would
// catch text that is kept but not applied.
TEST(Document, AChosenDatumOperationIsKeptAndUsedAfterReopening)
{
    auto nad27 = kv::engine::spatialReferenceFromCode(4267).query<IGeographicCoordinateSystem>();
    auto wgs84 = kv::engine::spatialReferenceFromCode(4326).query<IGeographicCoordinateSystem>();
    const QString path = scratchFile("datum-operation.kvd");
    const std::string pipeline = saveCanadaOperation(path);
    ASSERT_FALSE(pipeline.empty());
    DocumentSession r;
    ASSERT_TRUE(r.doc->OnOpenDocument(path));
    ASSERT_EQ(r.doc->transformations.size(), 1u);
    auto t = r.doc->transformations[0];
    EXPECT_EQ(t->operation(), pipeline);
    EXPECT_EQ(t->authority(), "EPSG");
    EXPECT_EQ(t->code(), 1172);
    auto converter = r.doc->coordinateConverter();
    converter->setSource(nad27.get());
    converter->setTarget(wgs84.get());
    double converted[2] = {-98, 38.5};
    ASSERT_EQ(converter->transform(1, converted), 0);
    // The operation's shift (-10, 158, 187) as seven parameters gives the same point.
    auto helmert = ParseDatumTransformation("-10,158,187,0,0,0,0");
    helmert->setSourceGCS(nad27.get());
    helmert->setTargetGCS(wgs84.get());
    double expected[2] = {-98, 38.5};
    ASSERT_TRUE(helmert->transformPoints(true, 1, expected));
    EXPECT_NEAR(converted[0], expected[0], 1e-9);
    EXPECT_NEAR(converted[1], expected[1], 1e-9);
}

namespace {

// The text with the value of the attribute `name` of the first element
// carrying it replaced, or the attribute taken out when `value` is empty.
std::string withAttribute(std::string text, const std::string& name, const std::string& value)
{
    // The leading space and the ="  after the name make the match exact: looking for Operation
    // does not stop at OperationId, nor at a longer name that ends in Operation.
    const std::string key = " " + name + "=\"";
    const size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << name;
    if (at == std::string::npos) return text;
    // One past the closing quote, so the whole attribute is replaced. An empty value removes it
    // together with its leading space; other values are inserted as they are, so quotes in them
    // must already be written as &quot;.
    const size_t end = text.find('"', at + key.size()) + 1;
    text.replace(at, end - at, value.empty() ? std::string() : key + value + "\"");
    return text;
}

}  // namespace

// A stored transformation can carry an operation id and a PROJ text. A known id decides and the
// text beside it is ignored, even one that would be refused alone; without a known id the text is
// used if it passes the checks. The rows go through these combinations.
TEST(Document, AStoredDatumOperationIsRebuiltFromItsIdAndTextNamingFilesIsRefused)
{
    const QString path = scratchFile("stored-operation.kvd");
    const std::string pipeline = saveCanadaOperation(path);
    ASSERT_FALSE(pipeline.empty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string saved = f.readAll().toStdString();
    const std::string naming = "+proj=pipeline +step +proj=hgridshift +grids=/etc/passwd";
    // A complete pipeline that needs no files: degrees to radians, to earth-centred coordinates on
    // the first ellipsoid, a shift by 1, 2, 3 metres, and back on the second. Its text differs
    // from the Canada pipeline, so the result shows which of the two was taken.
    const std::string plainShift = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart "
                                   "+ellps=clrk66 +step +proj=helmert +x=1 +y=2 +z=3 +step +inv +proj=cart "
                                   "+ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    struct Case {
        const char* name;
        std::string text;
        std::string operation;  // empty: the document is refused
    };
    const std::vector<Case> cases = {
        // The database's own operation wins over whatever text sits beside its id.
        {"id-and-file.kvd", withAttribute(saved, "Operation", naming), pipeline},
        {"id-and-other.kvd", withAttribute(saved, "Operation", plainShift), pipeline},
        // Without an id (or with one the database does not offer) a plain PROJ string is kept.
        {"no-id.kvd", withAttribute(withAttribute(saved, "Operation", plainShift), "OperationId", ""), plainShift},
        {"unknown-id.kvd", withAttribute(withAttribute(saved, "Operation", plainShift), "OperationId", "EPSG:999999"),
         plainShift},
        // Text that names a file by path, loads an init file or is no PROJ string is refused.
        {"no-id-file.kvd", withAttribute(withAttribute(saved, "Operation", naming), "OperationId", ""), ""},
        {"no-id-init.kvd", withAttribute(withAttribute(saved, "Operation", "+init=mine:1"), "OperationId", ""), ""},
        {"no-id-backslash.kvd",
         withAttribute(withAttribute(saved, "Operation", "+proj=vgridshift +grids=..\\x.tif"), "OperationId", ""), ""},
        {"no-id-wkt.kvd", withAttribute(withAttribute(saved, "Operation", "CONVERSION[&quot;x&quot;]"), "OperationId", ""),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeText(c.name, QByteArray::fromStdString(c.text));
        DocumentSession r;
        UiSeam::clearLog();
        const bool opened = r.doc->OnOpenDocument(file);
        if (c.operation.empty()) {
            EXPECT_FALSE(opened);
            ASSERT_EQ(UiSeam::messages().size(), 1u);
            EXPECT_TRUE(UiSeam::messages().front().text.contains(file));
            // The message has to name the transformation as well as the file, since a document can
            // hold several.
            EXPECT_TRUE(UiSeam::messages().front().text.contains("Canada"));
            continue;
        }
        ASSERT_TRUE(opened);
        ASSERT_EQ(r.doc->transformations.size(), 1u);
        EXPECT_EQ(r.doc->transformations[0]->operation(), c.operation);
    }
}

// Leaves a data set in the state of an interrupted save, then opens a document that uses it.
// Opening must roll the save back, succeed, and tell the user.
TEST(Document, OpeningADocumentSettlesASaveOfItsDataThatWasCutShortAndSaysSo)
{
    const QString folder = QString::fromStdString(kv::test::scratchDir());
    // Works on a copy of the four files, because the test deletes a feature and stops a save
    // halfway; the samples stay untouched.
    for (const char* ext : {"shp", "shx", "dbf", "prj"})
        ASSERT_TRUE(QFile::copy(QString::fromStdString(kv::test::samplePath(std::string("naturalearth_cities.") + ext)),
                                folder + "/cities." + ext));
    const std::string data = (folder + "/cities.shp").toStdString();
    const QString path = scratchFile("settle.kvd");
    {
        DocumentSession s;
        // Built by hand because featureLayer looks for its file in the samples folder.
        auto layer = kv::com::createInstance<IFeatureLayer>(kv::engine::CLSID_FeatureLayer);
        layer->setFeatureClass(kv::engine::openFeatureClass(data).get());
        s.view->GetActiveMap().query<ILayerGroup>()->add(layer.query<IMapLayer>().get());
        ASSERT_TRUE(s.doc->OnSaveDocument(path));
    }
    {
        // A save of the data stops as if the program were killed with its
        // copies made, before anything was replaced.
        auto fc = kv::engine::openFeatureClass(data);
        auto op = fc.query<IEditOperation>();
        bool started = false;
        ASSERT_EQ(op->startEditing(started), S_OK);
        fc->search(nullptr)->next()->deleteFeature();
        // Stops at the Prepared step, when the copies exist and the originals are still in place,
        // so rolling back is the outcome to expect. The hook ends with this block and does not
        // affect the open below.
        kv::engine::ScopedSwapHook hook([](kv::engine::SwapStep step, int) {
            return step == kv::engine::SwapStep::Prepared ? kv::engine::ScopedSwapHook::kStopLikeAKill : 0;
        });
        // S_FALSE counts as success for SUCCEEDED, so the exact value is compared to make sure
        // that the save really was stopped.
        EXPECT_EQ(op->saveEdits(), S_FALSE);
    }
    DocumentSession r;
    UiSeam::clearLog();
    ASSERT_TRUE(r.doc->OnOpenDocument(path));
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    const QString& text = UiSeam::messages().front().text;
    EXPECT_TRUE(text.contains(QString::fromStdString(data) + ": a save that was cut short has been rolled back"))
        << text.toStdString();
    // The working files start with a dot and count as hidden, so they would be missing from the
    // list without QDir::Hidden and the check would pass for nothing.
    EXPECT_TRUE(QDir(folder).entryList({".kvsave-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}
