// A page that holds a document of another application: the document opens
// with it on its page, and saving keeps the embedded data as it was stored.
#include <QFile>
#include <QRegularExpression>

#include "engine/elements/IGraphicsLayer.h"
#include "platform/framework/UiSeam.h"
#include "tests/layout/LayoutTestSupport.h"

using kv::test::LayoutProgram;

namespace {

// One scratch folder for the files of a test.
QString scratchPath(const char* name)
{
    // The static asks for the folder once per process, so every name given here lands in the same
    // folder and a later file of the same name replaces the earlier one.
    static const QString dir = QString::fromStdString(kv::test::scratchDir());
    return dir + QLatin1Char('/') + name;
}

// A file that cannot be opened gives the same empty array as an empty file; callers notice it only
// when a search in the bytes finds nothing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    // A failed open is silent and leaves the document as it was saved, so the tests would notice
    // it by the element missing from the page.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// Saves the program's document with one more element on its page.
QString savedWithElement(CKestrava3Doc* doc, const char* file, const QByteArray& element)
{
    const QString path = scratchPath(file);
    if (!doc->OnSaveDocument(path)) return {};
    QByteArray xml = readAll(path);
    const int elements = xml.indexOf("<Elements>");
    if (elements < 0) return {};
    // The opening tag is 10 bytes long: found at 100, the element goes in at 110, ahead of those
    // already there. Working on bytes keeps the element's text exactly as given.
    xml.insert(elements + int(strlen("<Elements>")), element);
    writeAll(path, xml);
    return path;
}

// The test compares these characters as they stand and never looks at what they hold.
const char kItem[] = "0M8R4KGxGuEAAAAAAAAAAAAAAAAAAAAAPgADAP7/CQAGAAAAAAAAAAAAAAABAAAAAQAAAAAAAAAAEAAA";

}  // namespace

TEST_F(LayoutProgram, AnEmbeddedDocumentOnThePageIsKeptAsStored)
{
    paintPage();
    // The saved page's elements get one more: an embedded document.
    const QString path = savedWithElement(program.doc, "embedded.kvd",
                                          QByteArray("<Element clsid=\"KvMapElements.EmbeddedObjectElement\" "
                                                     "version=\"1.0.0.0\" name=\"Budget\" flags=\"0\">"
                                                     "<Box>20 30 80 60</Box><ServerClass>Sheet.Document.8</ServerClass>"
                                                     "<Item>") +
                                              kItem + "</Item></Element>");
    ASSERT_FALSE(path.isEmpty());

    ASSERT_TRUE(program.doc->OnOpenDocument(path));
    ASSERT_TRUE(layout->pageSetUp());
    // Fetched after the open, so that it holds the elements read from the file.
    auto layer = layout->graphicsLayer();
    kv::com::ComPtr<IMapElement> embedded;
    for (int32_t i = 0; i < layer->count(); ++i)
        if (layer->element(i)->name() == "Budget") embedded = layer->element(i);
    ASSERT_TRUE(embedded) << "the page holds the embedded document";
    EXPECT_DOUBLE_EQ(embedded->bounds().minx, 20);
    EXPECT_DOUBLE_EQ(embedded->bounds().maxy, 60);
    // It draws as a marked box, and moves like any element.
    const QImage page = paintPage();
    EXPECT_FALSE(page.isNull());
    // Moving by 5 to the right turns the stored box 20 30 80 60 into 25 30 85 60, so the save
    // below must write the box anew but the item unchanged.
    embedded->applyTransform(QTransform::fromTranslate(5, 0));

    const QString again = scratchPath("embedded-again.kvd");
    ASSERT_TRUE(program.doc->OnSaveDocument(again));
    const QByteArray saved = readAll(again);
    EXPECT_TRUE(saved.contains(QByteArray("<Item>") + kItem + "</Item>"));
    EXPECT_TRUE(saved.contains("<ServerClass>Sheet.Document.8</ServerClass>"));
    EXPECT_TRUE(saved.contains("<Box>25 30 85 60</Box>"));
}

TEST_F(LayoutProgram, AnEmbeddedDocumentWhoseDataIsWrappedOrDamagedIsKeptAsStoredWithThePage)
{
    paintPage();
    for (const char* item : {"QUJD\nREVG\n", "not*base64!"}) {
        SCOPED_TRACE(item);
        // Counted anew each round, since the second document is saved from the first one opened: a
        // page of n elements gives n + 1, then n + 2.
        const int elements = layout->graphicsLayer()->count();
        const QString path = savedWithElement(program.doc, "embedded-damaged.kvd",
                                              QByteArray("<Element clsid=\"KvMapElements.EmbeddedObjectElement\" version=\"1.0.0.0\" "
                                                         "flags=\"0\"><Box>20 30 80 60</Box><Item>") + item + "</Item></Element>");
        ASSERT_FALSE(path.isEmpty());
        ASSERT_TRUE(program.doc->OnOpenDocument(path));
        EXPECT_EQ(layout->graphicsLayer()->count(), elements + 1) << "the page and the object both open";
        const QString again = scratchPath("embedded-damaged-again.kvd");
        ASSERT_TRUE(program.doc->OnSaveDocument(again));
        // Both tags belong to the search, so the line break that ends the first item must survive
        // too.
        EXPECT_TRUE(readAll(again).contains(QByteArray("<Item>") + item + "</Item>")) << "written back as it was";
    }
}
