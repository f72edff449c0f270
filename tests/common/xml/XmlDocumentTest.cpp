/*
 * Exercises the XML layer from whole documents down to single nodes: loading from text, files and
 * streams, saving, namespace prefixes, and node selection and editing. Most tests build or parse a
 * small document, change or save it, and then compare the text or read it back through the same
 * functions. Files go to the scratch folder. Failures are checked for what they leave behind as
 * well as for their result: an empty document after a refused load, the old file after a failed
 * save.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <fstream>

#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "platform/com/MemoryStream.h"
#include "platform/files/AtomicFile.h"
#include "tests/support/TestFifo.h"
#include "tests/support/TestSupport.h"

namespace {

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

XmlDocumentPtr parse(std::string_view text)
{
    auto doc = CreateXmlDocument();
    std::string error;
    // A check that ends the function at once works only where nothing is returned, so a parse
    // error is recorded here and the caller still gets its document.
    EXPECT_TRUE(LoadXmlText(doc, text, &error)) << error;
    return doc;
}

TEST(XmlDocument, SavedFileIsIndentedUtf8ThatXmllintAccepts)
{
    auto doc = CreateXmlDocumentWithRoot("Doc");
    XmlNode root = GetDocumentElement(doc);
    XmlNode map = AppendChildElement(root, "Map");
    // Holds characters outside ASCII together with the ones XML must escape, so the encoding and
    // the escaping are tested in one trip.
    SetXmlAttribute(map, "Name", "Zürich – 東京 <&> \"q\"");
    SetXmlNodeText(AppendChildElement(map, "Note"), "a < b & c");

    const std::string path = kv::test::scratchDir() + "/saved.xml";
    ASSERT_EQ(SaveXmlDocument(doc, path, true), S_OK);
    const std::string text = readFile(path);
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n  <Map"), std::string::npos) << "one element a line, indented";

    QProcess lint;
    // xmllint has to be installed: if it cannot be started, the wait below returns false and the
    // test stops there.
    lint.start("xmllint", {"--noout", QString::fromStdString(path)});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

    auto back = CreateXmlDocument();
    ASSERT_TRUE(LoadXmlFile(back, path));
    XmlNode backMap = SelectSingleElement(GetDocumentElement(back), "Map");
    EXPECT_EQ(GetXmlAttributeText(backMap, "Name"), "Zürich – 東京 <&> \"q\"");
    EXPECT_EQ(GetXmlNodeTextString(SelectSingleElement(backMap, "Note")), "a < b & c");
    // The caller's document keeps its content after saving.
    EXPECT_EQ(SaveXmlDocumentToText(back), SaveXmlDocumentToText(doc));
}

TEST(XmlDocument, DeclarationIsAddedOrCorrectedWhenSaving)
{
    // The byte E9 is é in Latin-1 and C3 A9 in UTF-8. Content and declaration have to change
    // together, or a reader would decode the saved text by the wrong encoding.
    auto doc = parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>");
    const std::string text = SaveXmlDocumentToText(doc);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<a>\xC3\xA9</a>"), std::string::npos) << "Latin-1 input is written as UTF-8";
    auto bare = parse("<a/>");
    EXPECT_EQ(SaveXmlDocumentToText(bare).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
}

TEST(XmlDocument, MalformedOrMissingInputFailsWithAReason)
{
    const std::string dir = kv::test::scratchDir();
    const std::string broken = dir + "/broken.xml";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // file is loaded.
    std::ofstream(broken) << "<a><b></a>";
    const std::string cases[] = {broken, dir + "/missing.xml"};
    for (const auto& path : cases) {
        auto doc = CreateXmlDocument();
        std::string error;
        EXPECT_FALSE(LoadXmlFile(doc, path, &error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_FALSE(GetDocumentElement(doc));
    }
    // The texts include a declaration with no element and two elements side by side: a document
    // needs exactly one root.
    for (const char* text : {"", "plain text", "<a>", "<?xml version=\"1.0\"?>", "<a></b>", "<a/><b/>"}) {
        auto doc = CreateXmlDocument();
        std::string error;
        EXPECT_FALSE(LoadXmlText(doc, text, &error)) << text;
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(LoadXmlFile(nullptr, broken));
}

TEST(XmlDocument, DeepNestingIsRefusedWithAReason)
{
    // Gives exactly as many levels as asked for, one element inside the other, so the limit can be
    // tested to the level.
    auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "<a>";
        for (int i = 0; i < levels; ++i) text += "</a>";
        return text;
    };
    auto doc = CreateXmlDocument();
    // The limit itself is still accepted: 1024 levels load and 1025 do not. The message checked
    // below spells the number out, so changing the constant means changing that text too.
    EXPECT_TRUE(LoadXmlText(doc, nested(kMaxXmlDepth)));
    for (int levels : {kMaxXmlDepth + 1, 50000}) {
        SCOPED_TRACE(levels);
        std::string error;
        EXPECT_FALSE(LoadXmlText(doc, nested(levels), &error));
        EXPECT_NE(error.find("nested more than 1024 levels"), std::string::npos) << error;
        // The document held the tree loaded above, so a missing root here shows that a refused
        // load also drops the earlier content.
        EXPECT_FALSE(GetDocumentElement(doc));
    }
    const std::string file = kv::test::scratchDir() + "/deep.xml";
    std::ofstream(file) << nested(50000);
    std::string error;
    EXPECT_FALSE(LoadXmlFile(doc, file, &error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
}

TEST(XmlDocument, APipeIsRefusedWithoutWaitingOnIt)
{
    // Opening a pipe for reading normally blocks until a writer appears, so the loader has to find
    // out the kind of file before it waits for data.
    kv::test::TestFifo pipe(kv::test::scratchDir() + "/pipe.xml");
    auto doc = CreateXmlDocument();
    std::string error;
    EXPECT_FALSE(LoadXmlFile(doc, pipe.path(), &error));
    EXPECT_EQ(error, pipe.path() + ": it is not a regular file");
    EXPECT_FALSE(LoadXmlFile(doc, kv::test::scratchDir(), &error)) << "a folder";
    EXPECT_FALSE(pipe.releasedAReader());
}

TEST(XmlDocument, EntitiesAreNeverExpandedFromOutside)
{
    const std::string secret = kv::test::scratchDir() + "/secret.txt";
    std::ofstream(secret) << "SECRET";
    auto doc = CreateXmlDocument();
    const std::string text = "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret + "\">]><a>&x;</a>";
    // The result is left unchecked on purpose: refusing the document and loading it without the
    // entity's text are both acceptable, as long as the file's content does not turn up.
    LoadXmlText(doc, text);
    EXPECT_EQ(SaveXmlDocumentToText(doc).find("SECRET"), std::string::npos);
}

TEST(XmlDocument, FailedSaveReportsAndLeavesTheOldFile)
{
    auto doc = CreateXmlDocumentWithRoot("New");
    const std::string dir = kv::test::scratchDir();
    EXPECT_TRUE(FAILED(SaveXmlDocument(doc, dir + "/no/such/folder/x.xml")));
    // A folder in the target's place cannot be replaced.
    QDir(QString::fromStdString(dir)).mkpath("taken.xml");
    EXPECT_TRUE(FAILED(SaveXmlDocument(doc, dir + "/taken.xml")));
    EXPECT_EQ(SaveXmlDocument(nullptr, dir + "/x.xml"), E_POINTER);

    const std::string old = dir + "/old.xml";
    std::ofstream(old) << "<Old/>";
    {
        // A disk that fills up while the file is written.
        kv::files::ScopedWriteFault fault(kv::files::ScopedWriteFault::At::Write, 10);
        std::string reason;
        // The full disk has to arrive as its own result code along with the system's text for it,
        // so that a caller can tell the user the reason.
        EXPECT_EQ(SaveXmlDocument(doc, old, true, &reason), STG_E_MEDIUMFULL);
        EXPECT_EQ(reason, qt_error_string(ENOSPC).toStdString());
        // Read while the fault is still in force: the failed write must not have touched the file
        // under its final name.
        EXPECT_EQ(readFile(old), "<Old/>");
    }
    // The fault ended with the block above, so the same document can now replace the same file.
    ASSERT_EQ(SaveXmlDocument(doc, old), S_OK);
    EXPECT_NE(readFile(old).find("<New />"), std::string::npos);
}

TEST(XmlDocument, StreamsCarryTheDocument)
{
    auto doc = CreateXmlDocumentWithRoot("Root");
    SetXmlAttribute(GetDocumentElement(doc), "v", "1");
    auto stream = kv::com::createMemoryStream();
    ASSERT_EQ(SaveXmlDocument(doc, stream.get(), true), S_OK);
    // Rewinding here keeps the test independent of where the save leaves the position and where
    // the load starts.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    auto back = CreateXmlDocument();
    ASSERT_TRUE(LoadXmlFile(back, stream.get()));
    EXPECT_EQ(GetXmlAttributeText(GetDocumentElement(back), "v"), "1");
}

TEST(XmlNamespaces, PrefixesComeFromTheDocumentElementOnly)
{
    auto doc = parse(R"(<r xmlns="urn:default" xmlns:m="urn:map"><m:Layer m:name="x"><inner xmlns:z="urn:z"/></m:Layer></r>)");
    XmlNode root = GetDocumentElement(doc);
    // An empty string and nullopt mean different things: the first says that the URI is the
    // default namespace and needs no prefix, the second that the document element does not declare
    // it.
    EXPECT_EQ(FindNamespacePrefix(*doc, "urn:default", false), std::string());
    EXPECT_EQ(QualifyXmlName(*doc, "urn:default", "Layer", false), "Layer");
    EXPECT_EQ(FindNamespacePrefix(*doc, "urn:map", false), std::string("m"));
    EXPECT_EQ(FindNamespacePrefix(*doc, "urn:z", false), std::nullopt) << "only the document element declares";
    EXPECT_EQ(FindNamespacePrefix(*doc, "", true), std::nullopt);
    // A URI that would break a query pattern is compared as plain text.
    EXPECT_EQ(FindNamespacePrefix(*doc, "urn:x' or '1'='1", false), std::nullopt);

    XmlNode layer = SelectSingleElement(root, "Layer", "urn:map");
    ASSERT_TRUE(layer);
    EXPECT_EQ(GetXmlAttributeText(layer, "name", "urn:map"), "x");
    EXPECT_EQ(GetXmlNodeBaseName(layer), "Layer");
    // The element is there as "m:Layer", but without the URI the plain name does not find it.
    EXPECT_FALSE(SelectSingleElement(root, "Layer"));

    // Creation declares a prefix from the last part of the URI.
    XmlNode added = AppendChildElement(root, "Item", "http://example.org/ns/sym");
    // The part after the last "/" is "sym", which becomes the prefix and is declared on the root.
    EXPECT_STREQ(added.name(), "sym:Item");
    EXPECT_STREQ(root.attribute("xmlns:sym").value(), "http://example.org/ns/sym");
    // Without a usable name after "/", the name stays plain.
    EXPECT_STREQ(AppendChildElement(root, "Plain", "urn:noslash").name(), "Plain");
    // "1x" cannot serve as a prefix, because an XML name may not begin with a digit.
    EXPECT_STREQ(AppendChildElement(root, "Bad", "http://e.org/1x").name(), "Bad");

    // Here the prefix comes from the name given, "k", and the root declares it for the URI, so
    // later names can be qualified with it.
    auto withRoot = CreateXmlDocumentWithRoot("k:Top", "urn:k");
    EXPECT_STREQ(GetDocumentElement(withRoot).attribute("xmlns:k").value(), "urn:k");
    EXPECT_EQ(QualifyXmlName(*withRoot, "urn:k", "Child", false), "k:Child");
}

TEST(XmlNodes, ListsSelectionAndNullHandling)
{
    auto doc = parse("<r><a i='1'/><a i='2'>t1<b>t2</b></a><!--c--><a i='3'/></r>");
    XmlNode root = GetDocumentElement(doc);
    XmlNodeList list = SelectXmlNodes(root, "a");
    ASSERT_EQ(GetNodeListLength(list), 3u);
    EXPECT_EQ(GetXmlAttributeText(GetNodeListItem(list, 2), "i"), "3");
    EXPECT_FALSE(GetNodeListItem(list, 3)) << "index equal to the length";
    EXPECT_EQ(GetNodeListLength(SelectXmlNodes(root, "missing")), 0u);
    // A path that matches nothing gives a list of length 0, while a malformed path gives no list
    // at all; the two can be told apart.
    EXPECT_TRUE(SelectXmlNodes(root, "missing"));
    EXPECT_FALSE(SelectXmlNodes(root, "a[")) << "a malformed path gives no list";
    EXPECT_FALSE(SelectSingleElement(root, "a/@i")) << "an attribute is not an element";
    EXPECT_EQ(GetXmlAttributeText(SelectSingleElement(root, "a[@i='2']"), "i"), "2");

    XmlNodeList children = GetChildNodes(root);
    // The comment counts towards the length although asking for it as an element gives nothing, so
    // a loop over children must check each item.
    EXPECT_EQ(GetNodeListLength(children), 4u);
    EXPECT_FALSE(GetNodeListItem(children, 2)) << "a comment is not an element";
    // The text of an element joins that of its descendants: "t1" and the "t2" inside b.
    EXPECT_EQ(GetXmlNodeText(GetNodeListItem(list, 1)), "t1t2");

    XmlNode second = GetNodeListItem(list, 1);
    SetXmlNodeText(second, "new");
    EXPECT_EQ(GetXmlNodeTextString(second), "new");
    EXPECT_FALSE(second.child("b")) << "setting the text replaces the children";
    // A null text leaves the content alone, whereas a null attribute value, below, leaves the
    // attribute present but empty.
    SetXmlNodeText(second, nullptr);
    EXPECT_EQ(GetXmlNodeTextString(second), "new");

    SetXmlAttribute(second, "i", nullptr);
    EXPECT_EQ(GetXmlAttribute(second, "i"), std::string());
    EXPECT_EQ(GetXmlAttribute(second, "none"), std::nullopt);

    // An empty node or a null list passes through each of these calls and gives an empty result,
    // so lookups can be chained and checked once at the end.
    XmlNode none;
    EXPECT_FALSE(SelectSingleElement(none, "a"));
    EXPECT_FALSE(SelectXmlNodes(none, "a"));
    EXPECT_EQ(GetNodeListLength(nullptr), 0u);
    EXPECT_FALSE(GetChildNodes(none));
    EXPECT_EQ(GetXmlNodeBaseName(none), std::nullopt);
    EXPECT_EQ(GetXmlNodeText(none), std::nullopt);
    EXPECT_FALSE(AppendChildElement(none, "x"));
    EXPECT_FALSE(GetDocumentElement(nullptr));
    EXPECT_FALSE(CreateXmlElement("x", nullptr));
}

TEST(XmlNodes, CreatedElementStaysOutOfTheTreeUntilPlaced)
{
    auto doc = CreateXmlDocumentWithRoot("r");
    XmlNode loose = CreateXmlElement("p:Loose", doc);
    ASSERT_TRUE(loose);
    SetXmlAttribute(loose, "k", "v");
    EXPECT_EQ(SaveXmlDocumentToText(doc).find("Loose"), std::string::npos);
    // Work goes on with the node returned from here, the one that is in the tree.
    XmlNode placed = AppendXmlElement(GetDocumentElement(doc), loose);
    ASSERT_TRUE(placed);
    EXPECT_EQ(GetXmlAttributeText(SelectSingleElement(GetDocumentElement(doc), "p:Loose"), "k"), "v");
    // The placed element lies below the root, so appending the root to it would make the tree
    // contain itself.
    EXPECT_FALSE(AppendXmlElement(placed, GetDocumentElement(doc))) << "never into its own subtree";
}

}  // namespace
