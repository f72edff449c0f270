// An imported old page kept whole through its first save: File > Import,
// File > Save As, File > Open give back every element of the page, drawn as
// before; the document writer refuses an element its reader would refuse, and
// the reader leaves out only a damaged element, naming it. Layers imported
// without their data stay marked and named through the save, and the map's
// scale shows in the scale box.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>

#include "document/BrokenLayers.h"
#include "document/ScaleText.h"
#include "engine/elements/AreaElements.h"
#include "engine/elements/IGraphicsLayer.h"
#include "engine/geometry/Geometries.h"
#include "engine/geometry/IGeometryOperator.h"
#include "engine/persist/ClassText.h"
#include "layout/CLayoutView.h"
#include "layout/OffscreenDocument.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/legacy/LegacyImportRun.h"
#include "tests/legacy/LegacyProjectWriter.h"
#include "tests/support/TestSupport.h"

using kv::com::ComPtr;
using kv::framework::UiSeam;
using kv::test::LegacyDrawSpec;
using kv::test::LegacyLayerSpec;
using kv::test::LegacyLayoutSpec;
using kv::test::LegacyProjectWriter;

namespace {

// Gives back the path it wrote, or an empty string when the file can't be opened or fewer bytes
// went out than were handed in, so a caller can nest the call in an import or test the result with
// isEmpty. Missing parent folders are made first, which lets tests name a path under proj/ in a
// fresh temporary folder. The file is closed when f goes out of scope, so the bytes are on disk
// before the caller uses the path.
QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

// A file that can't be opened and an empty file both come back as an empty array. Tests that
// compare bytes later assert first that the array isn't empty, or two failed reads would compare
// as equal.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rectangle runs left, top, right, bottom with y growing upwards, so the second number is the
// larger y: the wedge's {20, 60, 80, 40} spans x 20 to 80 and y 40 to 60, the range of its points.
LegacyDrawSpec drawing(const char* cls, const char* name, std::array<double, 4> rect)
{
    LegacyDrawSpec d;
    d.cls = cls;
    d.name = name;
    d.rect = rect;
    return d;
}

// The counties of the samples under an old page: a map frame, its legend and
// scale bar, a title, and the old program's open three-point polygon.
QByteArray countiesPage()
{
    LegacyLayerSpec counties;
    counties.code = 4;
    counties.name = "Counties";
    // Relative to the project file: tests write the project into proj/, and PageRun::start puts
    // the shapefile into data/ beside it. Moving either folder leaves the layer without its data.
    counties.path = "..\\data\\nc.shp";
    LegacyLayoutSpec layout;
    LegacyDrawSpec frame = drawing("CDrawView", "Main map", {15, 280, 195, 100});
    // The scale bar below carries the same frame name, which ties it to this map frame.
    frame.frameName = "Main";
    LegacyDrawSpec bar = drawing("CDrawScale", "Bar", {90, 40, 190, 25});
    bar.frameName = "Main";
    LegacyDrawSpec title = drawing("CDrawText", "Title", {15, 295, 195, 283});
    title.text = "North Carolina";
    LegacyDrawSpec wedge = drawing("CDrawPoly", "Wedge", {20, 60, 80, 40});
    wedge.points = {{20, 40}, {80, 40}, {80, 60}};
    wedge.fill.colour = 0x3366CC;
    // The order and the number of drawings matter to the tests: they expect six elements, and one
    // takes the last of them for the north arrow. Add new drawings before the arrow and raise the
    // counts.
    layout.drawings = {frame, drawing("CDrawLegend", "Key", {15, 95, 80, 20}), bar, title, wedge,
                       drawing("CDrawNorth", "Arrow", {160, 95, 190, 60})};
    return LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {counties}), 3008, {},
                                        kv::test::LegacyMapViewSpec{-84, 37, -75, 33}, layout);
}

// Each element of the page by its stored class and name, in page order.
std::vector<std::string> pageKinds(CLayoutView* page)
{
    // A null page or one without a graphics layer gives an empty list, so callers assert on the
    // contents before they compare two lists.
    std::vector<std::string> kinds;
    auto layer = page ? page->graphicsLayer() : nullptr;
    for (int32_t i = 0; layer && i < layer->count(); ++i) {
        auto e = layer->element(i);
        CLSID clsid{};
        if (auto p = e.query<IPersist>()) p->GetClassID(&clsid);
        // Class text, one space, then the name. The damage test finds its element by the ending "
        // Wedge", so the separator must stay.
        kinds.push_back(kv::persist::classIdToText(clsid) + " " + e->name());
    }
    return kinds;
}

// One temporary folder and one running program for each run. The folder is declared first, so it
// is destroyed last, after the program that may still have files in it. The messages pile up over
// the steps unless a test clears them, which is why tests clear before the step whose messages
// they check.
struct PageRun {
    QTemporaryDir dir;
    kv::test::ShownProgram program;
    std::vector<QString> messages;

    // Must come before an import, since the projects look for the sample data in the copied
    // folder. The copy lets a test work without touching the shared samples. False means a sample
    // was missing or the program did not start.
    bool start()
    {
        for (const char* ext : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"}) {
            const QString to = dir.filePath(QStringLiteral("data/") + QLatin1String(ext));
            // QFile::copy does not create folders, so without this the first copy would fail.
            QDir().mkpath(QFileInfo(to).absolutePath());
            if (!QFile::copy(QString::fromStdString(kv::test::samplePath(ext)), to)) return false;
        }
        return program.start();
    }
    // Switches to the layout view, gives it a fixed size and lets pending events run, so that the
    // page is laid out before elements are read or clicked. Tests call it again after opening a
    // document instead of keeping the earlier pointer. It can return null.
    CLayoutView* page()
    {
        program.frame->OnLayoutView();
        auto* view = qobject_cast<CLayoutView*>(program.frame->layoutView());
        if (view) view->resize(800, 600);
        QCoreApplication::processEvents();
        return view;
    }
    // File > Save As to the path; the messages shown are kept.
    bool saveAs(const QString& path) { return kv::test::saveDocumentAsThroughCommand(program, path, messages); }
    void open(const QString& path) { kv::test::openDocumentThroughCommand(program, path, messages); }
    // File > Export Map of the page, read back.
    QImage exportPage(const QString& name)
    {
        const QString png = dir.filePath(name);
        // The 40 is the same as in batchExport. The tests compare the images of both exports pixel
        // by pixel, so change the two together.
        if (!program.frame->ExportMap(true, png, 40, false, 24, -1, 90, false)) return {};
        return QImage(png);
    }
    // The batch export (/xp) of a document file.
    QImage batchExport(const QString& document, const QString& name)
    {
        const QString png = dir.filePath(name);
        QString error;
        // A failed export is recorded here with its reason, and the null image returned then fails
        // the caller's size check as well.
        if (!kv::layout::ExportDocumentFile(*program.view, document, true, png, 40, false, 0, &error)) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        return QImage(png);
    }
    QString told() const
    {
        QString all;
        for (const QString& m : messages) all += m + QLatin1Char('\n');
        return all;
    }
};

}  // namespace

TEST(LegacyPageSave, AnImportedPageIsKeptWholeBySaveAsAndReopen)
{
    // An element count of 0 means the number isn't checked for that project; the test then asks
    // only that the page isn't empty.
    const struct {
        const char* name;
        QByteArray bytes;
        size_t elements;  // on the imported page
    } projects[] = {
        {"page-3002.kvp", readBytes(QStringLiteral(KV_LEGACY_FIXTURES "/page-3002.kvp")), 0},
        {"page-3008.kvp", readBytes(QStringLiteral(KV_LEGACY_FIXTURES "/page-3008.kvp")), 0},
        {"counties.kvp", countiesPage(), 6},
    };
    for (const auto& p : projects) {
        SCOPED_TRACE(p.name);
        ASSERT_FALSE(p.bytes.isEmpty());
        PageRun run;
        ASSERT_TRUE(run.start());
        const QString project = writeBytes(run.dir.filePath(QStringLiteral("proj/") + QLatin1String(p.name)), p.bytes);
        run.messages = kv::test::importLegacyThroughCommand(run.program, project);
        const std::vector<std::string> imported = pageKinds(run.page());
        ASSERT_FALSE(imported.empty()) << run.told().toStdString();
        if (p.elements) EXPECT_EQ(imported.size(), p.elements) << run.told().toStdString();
        // Taken before the save, so both later images, from the batch export and from the reopened
        // document, are measured against the page as imported.
        const QImage before = run.exportPage(QStringLiteral("before.png"));
        ASSERT_FALSE(before.isNull());

        const QString saved = run.dir.filePath(QStringLiteral("saved.kvd"));
        run.messages.clear();
        ASSERT_TRUE(run.saveAs(saved)) << run.told().toStdString();
        EXPECT_TRUE(run.messages.empty()) << run.told().toStdString();
        // The batch export of the saved document draws the page as it was.
        const QImage batch = run.batchExport(saved, QStringLiteral("batch.png"));
        // The sizes are asserted first so that a mismatch is reported with its numbers; the image
        // comparison alone would say only that they differ.
        ASSERT_EQ(batch.size(), before.size());
        EXPECT_TRUE(batch == before);

        run.open(saved);
        EXPECT_TRUE(run.messages.empty()) << "reopened without a word: " << run.told().toStdString();
        EXPECT_EQ(run.program.doc->GetPathName(), saved);
        EXPECT_EQ(pageKinds(run.page()), imported);
        const QImage reopened = run.exportPage(QStringLiteral("reopened.png"));
        ASSERT_EQ(reopened.size(), before.size());
        EXPECT_TRUE(reopened == before);
    }
}

TEST(LegacyPageSave, LayersWithoutTheirDataStayBrokenAndNamedThroughSaveAsAndReopen)
{
    // Two feature layers and an image layer whose records name no data.
    LegacyLayerSpec towns;
    towns.code = 1;
    towns.name = "Towns";
    LegacyLayerSpec parcels;
    parcels.code = 4;
    parcels.name = "Parcels";
    LegacyLayerSpec photo;
    photo.code = 6;
    photo.name = "Photo";
    photo.image.code = 1;
    PageRun run;
    ASSERT_TRUE(run.start());
    const QString project =
        writeBytes(run.dir.filePath(QStringLiteral("proj/nodata.kvp")),
                   LegacyProjectWriter::project(kv::test::legacyGroup("Layers", {towns, parcels, photo})));
    ASSERT_FALSE(project.isEmpty());
    // Asks the view afresh at each call, so the same lambda serves before the save and after the
    // reopening. The titles are sorted, which keeps the test independent of layer order and
    // requires the expected list to be alphabetical.
    const auto broken = [&run] {
        std::vector<std::string> titles;
        for (const auto& layer : BrokenLayersOf(*run.program.view)) titles.push_back(layer->title());
        std::sort(titles.begin(), titles.end());
        return titles;
    };
    const std::vector<std::string> all{"Parcels", "Photo", "Towns"};
    run.messages = kv::test::importLegacyThroughCommand(run.program, project);
    ASSERT_EQ(broken(), all) << run.told().toStdString();

    const QString saved = run.dir.filePath(QStringLiteral("saved.kvd"));
    run.messages.clear();
    ASSERT_TRUE(run.saveAs(saved)) << run.told().toStdString();
    run.messages.clear();
    run.open(saved);
    ASSERT_EQ(run.program.doc->GetPathName(), saved);
    EXPECT_EQ(broken(), all) << "a layer without its data looks whole after the save";
    // The open's one message names every one of them.
    ASSERT_EQ(run.messages.size(), 1u) << run.told().toStdString();
    // The leading newline ties each name to the start of a line in the message, so a name that
    // turns up inside other text does not count.
    for (const char* name : {"Towns", "Parcels", "Photo"})
        EXPECT_TRUE(run.messages[0].contains(QStringLiteral("\n%1 \u2014 ").arg(QLatin1String(name))))
            << name << ": " << run.told().toStdString();
}

TEST(LegacyPageSave, TheScaleBoxShowsTheScaleOfTheImportedMap)
{
    PageRun run;
    ASSERT_TRUE(run.start());
    const QString project = writeBytes(run.dir.filePath(QStringLiteral("proj/counties.kvp")), countiesPage());
    run.messages = kv::test::importLegacyThroughCommand(run.program, project);
    QComboBox* box = run.program.frame->mapScaleBox();
    ASSERT_TRUE(box);
    EXPECT_TRUE(run.program.enabled(kv::ids::ID_MAP_SCALE)) << run.told().toStdString();
    auto shown = run.program.view->mapControlTransformation();
    ASSERT_TRUE(shown);
    // Guards the division below, where the ratio is turned into a denominator.
    ASSERT_GT(shown->scaleRatio(), 0);
    const int64_t denominator = ParseScaleBoxText(box->currentText());
    EXPECT_GT(denominator, 0) << "the box shows \"" << box->currentText().toStdString() << "\"";
    // The box holds a whole denominator while the ratio is a fraction, hence the tolerance of one.
    // A ratio of 0.00001 gives 100000, so 99999 to 100001 would pass.
    EXPECT_NEAR(double(denominator), 1.0 / shown->scaleRatio(), 1.0);
}

// Showing, zooming and selecting on a page change nothing that is saved: a
// document just opened asks nothing when closed; an edit of the page does.
TEST(LegacyPageSave, AnOpenedPageIsUnchangedUntilItsElementsAre)
{
    PageRun run;
    ASSERT_TRUE(run.start());
    run.messages =
        kv::test::importLegacyThroughCommand(run.program, writeBytes(run.dir.filePath(QStringLiteral("proj/c.kvp")), countiesPage()));
    ASSERT_EQ(pageKinds(run.page()).size(), 6u) << run.told().toStdString();
    const QString saved = run.dir.filePath(QStringLiteral("saved.kvd"));
    ASSERT_TRUE(run.saveAs(saved));

    run.messages.clear();
    run.open(saved);
    CLayoutView* page = run.page();
    ASSERT_TRUE(page);
    // A size other than the 800 by 600 set by page() makes the view lay itself out again, which
    // must not mark the document as modified.
    page->resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_FALSE(run.program.doc->IsModified()) << "opened and shown on the page";
    const auto execute = [&run](int id) { return run.program.frame->router()->execute(id); };
    for (int id : {kv::ids::ID_LAYOUT_FIXED_ZOOM_IN, kv::ids::ID_LAYOUT_FIXED_ZOOM_OUT, kv::ids::ID_DRAW_SELECT_GRAPHICS,
                   kv::ids::ID_EDIT_SELECT_ALL, kv::ids::ID_EDIT_UNSELECT_ALL_GRAPHICS}) {
        EXPECT_TRUE(execute(id)) << id;
        EXPECT_FALSE(run.program.doc->IsModified()) << "after command " << id;
    }
    // Opening it again right away asks nothing.
    run.open(saved);
    // The messages were last cleared before the first opening, so this covers both openings.
    EXPECT_TRUE(run.messages.empty()) << run.told().toStdString();
    page = run.page();
    ASSERT_TRUE(page);
    EXPECT_FALSE(run.program.doc->IsModified());

    // Deleting an element is a change; undoing it is one too.
    ASSERT_TRUE(execute(kv::ids::ID_DRAW_SELECT_GRAPHICS));
    // A click of Select Graphics on the north arrow.
    const WKSEnvelope arrow = page->graphicsLayer()->element(page->graphicsLayer()->count() - 1)->bounds();
    // The rectangle is built as left, top, right, bottom, with the larger y as the top. For the
    // arrow as written, 160, 95, 190, 60, the centre is 175, 77.5 on the page, which is then
    // turned into the device position a click would have.
    page->SelectElementsAt(page->PageToDeviceRect(CKvVovRect{arrow.minx, arrow.maxy, arrow.maxx, arrow.miny, 0}).center(), false);
    ASSERT_TRUE(execute(kv::ids::ID_EDIT_CLEAR));
    // Five left shows that the click picked one element and that the earlier Select All no longer
    // held.
    EXPECT_EQ(pageKinds(page).size(), 5u);
    EXPECT_TRUE(run.program.doc->IsModified());
    // Cleared by hand so that the check after the undo sees the undo's own change, not the flag
    // left by the deletion.
    run.program.doc->SetModifiedFlag(false);
    ASSERT_TRUE(execute(kv::ids::ID_EDIT_UNDO));
    EXPECT_EQ(pageKinds(page).size(), 6u);
    EXPECT_TRUE(run.program.doc->IsModified());
}

TEST(LegacyPageSave, ADamagedElementCostsOnlyItselfAndIsNamed)
{
    PageRun run;
    ASSERT_TRUE(run.start());
    run.messages =
        kv::test::importLegacyThroughCommand(run.program, writeBytes(run.dir.filePath(QStringLiteral("proj/c.kvp")), countiesPage()));
    const std::vector<std::string> imported = pageKinds(run.page());
    ASSERT_EQ(imported.size(), 6u) << run.told().toStdString();
    const QString saved = run.dir.filePath(QStringLiteral("saved.kvd"));
    ASSERT_TRUE(run.saveAs(saved));

    // The wedge's ring cut to two points, as a damaged or hand-edited file holds it.
    QByteArray xml = readBytes(saved);
    const qsizetype named = xml.indexOf("name=\"Wedge\"");
    ASSERT_GT(named, 0);
    // The search starts at the wedge's name, so it finds the first path written after it, not one
    // of an earlier element.
    const qsizetype open = xml.indexOf("<Path>", named), close = xml.indexOf("</Path>", open);
    ASSERT_GT(open, 0);
    ASSERT_GT(close, open);
    // Six is the length of "<Path>", so only the text between the tags is replaced. With open at
    // 100 and close at 130, the 24 bytes from 106 to 129 go.
    xml.replace(open + 6, close - open - 6, "20 40 80 40");
    const QString damaged = run.dir.filePath(QStringLiteral("damaged.kvd"));
    ASSERT_FALSE(writeBytes(damaged, xml).isEmpty());

    run.messages.clear();
    run.open(damaged);
    std::vector<std::string> expected = imported;
    const auto wedge = std::find_if(expected.begin(), expected.end(), [](const std::string& k) { return k.ends_with(" Wedge"); });
    ASSERT_NE(wedge, expected.end());
    // The message counts from one, so an element at index 4 is named as Element 5. This is worked
    // out before the erase, which invalidates the iterator.
    const auto wedgeAt = wedge - expected.begin() + 1;
    expected.erase(wedge);
    EXPECT_EQ(pageKinds(run.page()), expected);
    ASSERT_EQ(run.messages.size(), 1u) << run.told().toStdString();
    const QString& text = run.messages[0];
    EXPECT_TRUE(text.contains(QStringLiteral("Element %1 (a GeometryElement named \"Wedge\") was left out").arg(wedgeAt)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("too short"))) << text.toStdString();
}

TEST(LegacyPageSave, AnElementTheReaderWouldRefuseFailsTheSaveNamed)
{
    PageRun run;
    ASSERT_TRUE(run.start());
    const QString saved = run.dir.filePath(QStringLiteral("kept.kvd"));
    // A good save first, so there is a file whose bytes the failed save can be held against.
    ASSERT_TRUE(run.saveAs(saved));
    const QByteArray before = readBytes(saved);
    ASSERT_FALSE(before.isEmpty());

    // A polygon of three points whose ring is not closed: the reader wants four.
    std::vector<uint8_t> wkb = {1, 3, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0};
    // The coordinates of (0, 0), (10, 0) and (10, 10), 48 bytes after the 13 of the header. The
    // last point differs from the first, which leaves the ring open. The doubles are copied in the
    // machine's byte order, while the header's leading 1 declares little-endian, so the two agree
    // only on a little-endian machine.
    for (double v : {0.0, 0.0, 10.0, 0.0, 10.0, 10.0}) {
        uint8_t b[8];
        std::memcpy(b, &v, 8);
        wkb.insert(wkb.end(), b, b + 8);
    }
    auto open = kv::com::make<kv::engine::GeometryElement>();
    open->setShape(kv::engine::makeGeometryFactory()->createFromWkb(wkb.data(), wkb.size(), nullptr).get());
    static_cast<IMapElement*>(open.get())->setName("Open ring");
    CLayoutView* page = run.page();
    ASSERT_TRUE(page);
    // Read before the element is added, and counted from one: on a page of two elements the new
    // one is number 3.
    const int32_t position = page->graphicsLayer()->count() + 1;
    page->graphicsLayer()->add(static_cast<IMapElement*>(open.get()));
    // Set by hand, so that the last check shows the failed save left the document marked as
    // modified.
    run.program.doc->SetModifiedFlag(true);

    run.messages.clear();
    EXPECT_FALSE(run.saveAs(saved));
    ASSERT_EQ(run.messages.size(), 1u) << run.told().toStdString();
    const QString& text = run.messages[0];
    EXPECT_TRUE(text.contains(QStringLiteral("Element %1 (a GeometryElement named \"Open ring\")").arg(position)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("unchanged"))) << text.toStdString();
    EXPECT_EQ(readBytes(saved), before);
    EXPECT_TRUE(run.program.doc->IsModified());
}
