/*
 * Checks how COM objects are stored in XML elements, read back and cloned, using small test
 * classes that share the Probe interface. The classes differ in the persistence interfaces they
 * offer, and a load or copy records its route in loadedFrom, so a test can tell the XML form, the
 * byte form and a copy apart. The fixture registers the classes once for the suite, because
 * loading finds a class by the name or identifier in the clsid attribute. The last tests embed
 * whole files as element text and look at the reason left behind when a device cannot be read.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryFile>

#include "common/persist/ObjectXml.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "engine/persist/ObjectCopy.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Persist.h"
#include "tests/support/TestSupport.h"

namespace {

using kv::com::ComPtr;

// The texts ending in 1005 and 1006 are written out again in the tests below, so a change to
// either must be made in both places.
constexpr CLSID CLSID_Both = kv::com::guid("{6B1E40C2-0F51-4C55-9E61-2D0B5E6A1001}");
constexpr CLSID CLSID_StreamOnly = kv::com::guid("{6B1E40C2-0F51-4C55-9E61-2D0B5E6A1002}");
constexpr CLSID CLSID_Bare = kv::com::guid("{6B1E40C2-0F51-4C55-9E61-2D0B5E6A1003}");
constexpr CLSID CLSID_Copyable = kv::com::guid("{6B1E40C2-0F51-4C55-9E61-2D0B5E6A1004}");
constexpr CLSID CLSID_Unlisted = kv::com::guid("{6B1E40C2-0F51-4C55-9E61-2D0B5E6A1005}");
constexpr CLSID CLSID_NoProgId = kv::com::guid("{6B1E40C2-0F51-4C55-9E61-2D0B5E6A1006}");

// The state the test objects carry and report.
struct Probe : IUnknown {
    // Lets query<Probe>() reach the fields from a plain IUnknown, which is all that loading and
    // cloning hand back.
    static constexpr IID iid = kv::com::guid("{6B1E40C2-0F51-4C55-9E61-2D0B5E6A10FF}");
    using Base = IUnknown;
    // An object that was created but not filled still says "default", which is how the tests
    // recognise a failed load or a fresh object.
    std::string value = "default";
    // Stays empty until a load or a copy sets it to "xml", "stream" or "copy".
    std::string loadedFrom;
};

// The identifier is passed by reference, so the argument must be an object with static storage,
// such as the constants above.
template <CLSID const& Clsid>
HRESULT classIdOf(CLSID* out)
{
    if (!out) return E_POINTER;
    *out = Clsid;
    return S_OK;
}

// Offers both forms; the XML form is the one callers prefer.
template <CLSID const& Clsid>
class BothForms : public kv::com::ComObject<Probe, IPersistXML, IPersistStream> {
public:
    HRESULT GetClassID(CLSID* out) override { return classIdOf<Clsid>(out); }
    // S_FALSE is the COM answer for "not changed since the last save". The tests change value and
    // still expect it to be stored, so saving must not depend on this answer.
    HRESULT IsDirty() override { return S_FALSE; }
    void Load(pugi::xml_node element) override
    {
        // Reads the same attribute that Save writes; the clsid attribute on the same element
        // belongs to the caller.
        value = GetXmlAttributeText(element, "Value");
        loadedFrom = "xml";
    }
    void Save(pugi::xml_node element) override { SetXmlAttribute(element, "Value", value); }
    // A single read of at most 256 bytes, enough for the short values the tests give this class.
    // Longer values need a loop such as the one in StreamOnly.
    HRESULT Load(IStream* stream) override
    {
        char buffer[256];
        uint32_t got = 0;
        stream->Read(buffer, sizeof buffer, &got);
        value.assign(buffer, got);
        loadedFrom = "stream";
        return S_OK;
    }
    // The bytes go out without a length or an end mark, so the reader has to take everything up to
    // the end of the stream.
    HRESULT Save(IStream* stream, bool) override { return stream->Write(value.data(), uint32_t(value.size()), nullptr); }
    // The size is exact rather than an upper estimate, since Save adds nothing to the value.
    HRESULT GetSizeMax(uint64_t* size) override
    {
        *size = value.size();
        return S_OK;
    }
};
using Both = BothForms<CLSID_Both>;
using Unlisted = BothForms<CLSID_Unlisted>;
using NoProgId = BothForms<CLSID_NoProgId>;

// Has no XML form, so saving must use bytes even though callers prefer XML by default.
class StreamOnly : public kv::com::ComObject<Probe, IPersistStream> {
public:
    HRESULT GetClassID(CLSID* out) override { return classIdOf<CLSID_StreamOnly>(out); }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream* stream) override
    {
        std::string bytes;
        char buffer[64];
        uint32_t got = 0;
        // A read that does not fill the buffer marks the end. The 304 bytes of the round trip test
        // arrive as four reads of 64 and one of 48. If the length were a multiple of 64, one more
        // read would give 0 bytes and append nothing.
        do {
            stream->Read(buffer, sizeof buffer, &got);
            bytes.append(buffer, got);
        } while (got == sizeof buffer);
        value = bytes;
        loadedFrom = "stream";
        return S_OK;
    }
    HRESULT Save(IStream* stream, bool) override { return stream->Write(value.data(), uint32_t(value.size()), nullptr); }
    HRESULT GetSizeMax(uint64_t* size) override
    {
        *size = value.size();
        return S_OK;
    }
};

// Can name its class but has no state to save, so a clone of it can only be a new default object.
class Bare : public kv::com::ComObject<Probe, IPersist> {
public:
    HRESULT GetClassID(CLSID* out) override { return classIdOf<CLSID_Bare>(out); }
};

// Offers no form to save, so a value that turns up in its clone must have come through Copy().
class Copyable : public kv::com::ComObject<Probe, IPersist, IObjectCopy> {
public:
    HRESULT GetClassID(CLSID* out) override { return classIdOf<CLSID_Copyable>(out); }
    ComPtr<IUnknown> Copy() override
    {
        auto copy = kv::com::make<Copyable>();
        copy->value = value;
        // Marks the route: the original's own loadedFrom is not carried over.
        copy->loadedFrom = "copy";
        return ComPtr<IUnknown>(copy->identity());
    }
};

class ObjectXml : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The registry is one shared instance, so these
    // registrations are not repeated for each test.
    static void SetUpTestSuite()
    {
        auto& registry = kv::com::ClassRegistry::instance();
        registry.registerClass<Both>(CLSID_Both, "KvTest.Both", kv::com::ClassPersistable);
        registry.registerClass<StreamOnly>(CLSID_StreamOnly, "KvTest.StreamOnly", kv::com::ClassPersistable);
        registry.registerClass<Bare>(CLSID_Bare, "KvTest.Bare", kv::com::ClassPersistable);
        registry.registerClass<Copyable>(CLSID_Copyable, "KvTest.Copyable", kv::com::ClassPersistable);
        registry.registerClass<Unlisted>(CLSID_Unlisted, "KvTest.Unlisted");  // creatable, not persistable
        registry.registerClass<NoProgId>(CLSID_NoProgId, "", kv::com::ClassPersistable);
    }

    // Builds a Doc root with one Object child in a new document. doc_ owns the tree and the
    // returned node is only a handle into it, so an element from an earlier call must not be used
    // after the next call.
    XmlNode freshElement()
    {
        doc_ = CreateXmlDocumentWithRoot("Doc");
        return AppendChildElement(GetDocumentElement(doc_), "Object");
    }

    // The raw pointer holds no reference and is good only while the caller's object lives. In
    // probe(LoadObjectFromXml(bytes))->loadedFrom the temporary lasts until the end of the full
    // expression, which is long enough.
    static Probe* probe(const ComPtr<IUnknown>& object) { return object.query<Probe>().get(); }

    XmlDocumentPtr doc_;
};

TEST_F(ObjectXml, ObjectWithBothFormsIsStoredAsXml)
{
    auto object = kv::com::make<Both>();
    object->value = "Zürich – 東京";
    XmlNode element = freshElement();
    SaveObjectToXml(object, element);
    EXPECT_EQ(GetXmlAttributeText(element, "clsid"), "KvTest.Both");
    // The attribute must be absent, not just empty or false: it appears only when the element
    // holds the byte form.
    EXPECT_EQ(GetXmlAttribute(element, "PersistStream"), std::nullopt);
    EXPECT_EQ(GetXmlAttributeText(element, "Value"), "Zürich – 東京");
    EXPECT_STREQ(element.first_attribute().name(), "clsid") << "the class comes first";

    std::string message;
    auto loaded = LoadObjectFromXml(element, &message);
    ASSERT_TRUE(loaded) << message;
    EXPECT_EQ(probe(loaded)->value, "Zürich – 東京");
    EXPECT_EQ(probe(loaded)->loadedFrom, "xml");

    // Without the preference the byte form wins.
    XmlNode bytes = freshElement();
    SaveObjectToXml(object, bytes, false);
    EXPECT_EQ(GetXmlAttributeText(bytes, "PersistStream"), "True");
    EXPECT_EQ(probe(LoadObjectFromXml(bytes))->loadedFrom, "stream");
}

// Four awkward bytes and 300 letters make 304 bytes, more than StreamOnly reads at once. The
// length 4 is given because the literal starts with a zero byte and would otherwise end there.
// Such bytes cannot stand in XML as plain text, so they have to be encoded.
TEST_F(ObjectXml, StreamOnlyObjectRoundTripsByteForByte)
{
    auto object = kv::com::make<StreamOnly>();
    object->value = std::string("\0\x01\xFFz", 4) + std::string(300, 'q');
    XmlNode element = freshElement();
    AppendChildElement(element, "Stale");
    SaveObjectToXml(object, element);
    EXPECT_EQ(GetXmlAttributeText(element, "PersistStream"), "True");
    EXPECT_FALSE(element.child("Stale")) << "the text replaces earlier content";

    // Through a saved and re-read file, as documents do.
    auto reread = CreateXmlDocument();
    // Parsing the saved text anew shows that the stored form survives escaping and whitespace
    // handling, not just the tree in memory.
    ASSERT_TRUE(LoadXmlText(reread, SaveXmlDocumentToText(doc_)));
    auto loaded = LoadObjectFromXml(SelectSingleElement(GetDocumentElement(reread), "Object"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(probe(loaded)->value, object->value);
}

// The elements are written by hand to stand for files from elsewhere. Each refusal must return no
// object and also give a reason. The class registered without ClassPersistable is tried by ProgID
// and by identifier, since both spellings must meet the same rule.
TEST_F(ObjectXml, OnlyListedClassesAreEverCreated)
{
    struct Case {
        const char* clsid;
        const char* why;
    } cases[] = {
        {"{00000000-1111-2222-3333-444444444444}", "unknown class"},
        {"KvTest.NoSuchClass", "unknown ProgID"},
        {"KvTest.Unlisted", "creatable, but not allowed from stored files"},
        {"{6B1E40C2-0F51-4C55-9E61-2D0B5E6A1005}", "the same by its class identifier"},
        {"{6B1E40C2-0F51", "malformed class identifier"},
        {"", "empty"},
    };
    for (const auto& c : cases) {
        XmlNode element = freshElement();
        SetXmlAttribute(element, "clsid", c.clsid);
        SetXmlAttribute(element, "Value", "x");
        std::string message;
        EXPECT_FALSE(LoadObjectFromXml(element, &message)) << c.why;
        EXPECT_FALSE(message.empty()) << c.why;
    }
    // An empty node handle is refused as well, and the message pointer may be left out.
    EXPECT_FALSE(LoadObjectFromXml(XmlNode()));
}

// This class is registered with an empty ProgID, so its identifier in braces is written instead,
// and loading has to accept that spelling too.
TEST_F(ObjectXml, ClassWithoutProgIdIsNamedByItsIdentifier)
{
    auto object = kv::com::make<NoProgId>();
    object->value = "v";
    XmlNode element = freshElement();
    SaveObjectToXml(object, element);
    EXPECT_EQ(GetXmlAttributeText(element, "clsid"), "{6B1E40C2-0F51-4C55-9E61-2D0B5E6A1006}");
    auto loaded = LoadObjectFromXml(element);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(probe(loaded)->value, "v");
}

// An object comes back even though its state could not be read, so a caller who needs the stored
// state has to look at the message and not only at the pointer.
TEST_F(ObjectXml, DamagedBytesLeaveADefaultObjectAndAReason)
{
    XmlNode element = freshElement();
    SetXmlAttribute(element, "clsid", "KvTest.StreamOnly");
    SetXmlAttribute(element, "PersistStream", "true");
    // The space and the exclamation mark lie outside the Base64 alphabet, so the text cannot be
    // decoded.
    SetXmlNodeText(element, "not base64!");
    std::string message;
    auto loaded = LoadObjectFromXml(element, &message);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(probe(loaded)->value, "default");
    EXPECT_FALSE(message.empty());
}

TEST_F(ObjectXml, CloningUsesTheCopyOperationElsePersistence)
{
    auto copyable = kv::com::make<Copyable>();
    copyable->value = "c";
    auto copy = CloneObject(copyable);
    ASSERT_TRUE(copy);
    EXPECT_EQ(probe(copy)->loadedFrom, "copy");
    EXPECT_EQ(probe(copy)->value, "c");

    auto both = kv::com::make<Both>();
    both->value = "b";
    auto clone = CloneObject(both);
    ASSERT_TRUE(clone);
    // Two distinct objects are required: handing back the original with another reference would
    // pass the value check below.
    EXPECT_FALSE(kv::com::sameObject(clone, ComPtr<IUnknown>(both->identity())));
    EXPECT_EQ(probe(clone)->value, "b");
    // Cloning through persistence takes the XML form when an object offers both, as saving does by
    // default.
    EXPECT_EQ(probe(clone)->loadedFrom, "xml");

    // Nothing to save: a fresh object of the same class.
    auto bare = kv::com::make<Bare>();
    bare->value = "changed";
    auto fresh = CloneObject(bare);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(probe(fresh)->value, "default");

    // A live object's class may be cloned even when stored files may not name it.
    auto unlisted = kv::com::make<Unlisted>();
    unlisted->value = "u";
    auto unlistedClone = CloneObject(unlisted);
    ASSERT_TRUE(unlistedClone);
    EXPECT_EQ(probe(unlistedClone)->value, "u");

    EXPECT_FALSE(CloneObject(static_cast<IUnknown*>(nullptr)));
}

// The contents are an empty file, three bytes starting with zero, and 70000 bytes. The explicit
// length 3 keeps the leading zero from ending the literal.
TEST_F(ObjectXml, EmbeddedFilesComeBackExactly)
{
    const std::string dir = kv::test::scratchDir();
    const QByteArray contents[] = {QByteArray(), QByteArray("\0\x01\x02", 3), QByteArray(70000, '\xA5')};
    for (const QByteArray& content : contents) {
        QFile source(QString::fromStdString(dir + "/in.bin"));
        ASSERT_TRUE(source.open(QIODevice::ReadWrite | QIODevice::Truncate));
        source.write(content);  // the position is now at the end: the whole file is read anyway
        XmlNode element = freshElement();
        ASSERT_TRUE(LoadFileToStream(element, source));
        // An empty file gives an empty text and still counts as embedded, so success has to be
        // read from the return value and not from the text.
        EXPECT_EQ(GetXmlNodeTextString(element).empty(), content.isEmpty());

        QFile target(QString::fromStdString(dir + "/out.bin"));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(CopyStreamToFile(element, target));
        // Closing writes out what QFile still buffers, and the file must be closed before it can
        // be opened again for reading.
        target.close();
        ASSERT_TRUE(target.open(QIODevice::ReadOnly));
        EXPECT_EQ(target.readAll(), content);
    }

    XmlNode damaged = freshElement();
    // Three characters do not make up a complete Base64 group of four.
    SetXmlNodeText(damaged, "AAA");
    QFile target(QString::fromStdString(dir + "/damaged.bin"));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    EXPECT_FALSE(CopyStreamToFile(damaged, target));
    // The target stays empty, so damaged text leaves no partial output behind.
    EXPECT_EQ(target.size(), 0);
    QFile unopened(QString::fromStdString(dir + "/unopened.bin"));
    EXPECT_FALSE(LoadFileToStream(freshElement(), unopened));
    EXPECT_FALSE(LoadFileToStream(XmlNode(), unopened));
}

// A device whose reading fails after its first bytes, as a file on a failing disk does.
class FailingDevice : public QIODevice {
public:
    FailingDevice() { open(QIODevice::ReadOnly); }
    // Promises 1000 bytes while only 10 can be read, so the failure comes in the middle of the
    // file and not at its expected end.
    qint64 size() const override { return 1000; }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // The first read from position 0 gets min(max, 10) bytes. Once position 10 is reached,
        // each read fails with -1, which QIODevice treats as an error and not as the end of the
        // data.
        if (pos() >= 10) {
            setErrorString(QStringLiteral("I/O error on the disk"));
            return -1;
        }
        const qint64 n = std::min<qint64>(max, 10 - pos());
        std::fill(data, data + n, 'x');
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

TEST_F(ObjectXml, AFileThatCannotBeEmbeddedTellsWhy)
{
    FailingDevice failing;
    EXPECT_FALSE(LoadFileToStream(freshElement(), failing));
    // LoadFileToStream itself returns only false; the reason travels separately as error
    // information.
    auto why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    // Searches for the device's text instead of comparing the whole, so the message may put more
    // words around it.
    EXPECT_NE(why->text().find("I/O error on the disk"), std::string::npos) << why->text();

    QFile unopened(QString::fromStdString(kv::test::scratchDir() + "/never-opened.bin"));
    EXPECT_FALSE(LoadFileToStream(freshElement(), unopened));
    // The second failure has to bring its own reason and not repeat the one from the disk.
    why = kv::com::takeErrorInfo();
    ASSERT_TRUE(why);
    EXPECT_EQ(why->text(), "The file is not open for reading.");
}

}  // namespace
