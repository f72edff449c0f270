/*
 * Stores COM objects in XML elements, makes them again from there, and moves whole files in and
 * out of an element as Base64. Saving writes the class first and then the content; loading creates
 * the object from the class text and passes it to loadInto, which picks the form by the element's
 * attribute. CloneObject uses the same save and load path through a temporary document when the
 * object offers no copy of its own. Reasons for a failed load travel in an optional message, which
 * the strict loader turns into an exception.
 */
#include "common/persist/ObjectXml.h"

#include <QFileDevice>
#include <QtGlobal>
#include <vector>

#include "common/xml/Base64.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlDocument.h"
#include "common/xml/XmlNodes.h"
#include "engine/persist/ClassText.h"
#include "engine/persist/LoadNesting.h"
#include "engine/persist/ObjectCopy.h"
#include "platform/com/Activation.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Persist.h"

namespace {

// Saving and loading share these two names, and they are part of the stored format: a changed name
// would leave existing elements unreadable.
constexpr char kClassAttribute[] = "clsid";
constexpr char kStreamAttribute[] = "PersistStream";

// Callers may pass no message. A later reason replaces an earlier one.
void note(std::string* message, const std::string& text)
{
    if (message) *message = text;
}

// Loads a freshly made object from the element in the form the element says.
void loadInto(IUnknown* object, XmlNode element, std::string* message)
{
    // The element decides the form, not the interfaces of the object, because an object may have
    // both and must read what was really written.
    const bool byteForm = TextToBool(GetXmlAttributeText(element, kStreamAttribute), false);
    try {
        // Lives until the load has ended. It is made inside the try block, so a ComError raised
        // while making it ends up in the message too.
        const kv::persist::LoadNesting level;
        if (byteForm) {
            auto persistStream = kv::com::query<IPersistStream>(object);
            if (!persistStream) return;
            const std::string text = GetXmlNodeTextString(element);
            // Checked before decoding, so that the object is not handed bytes from damaged text
            // and stays as it was created.
            if (!kv::xml::isValidBase64(text)) {
                note(message, "The stored bytes of the object are damaged (not Base64); the object keeps its defaults.");
                return;
            }
            auto stream = DecodeBase64ToStream(text);
            // This Load reports failure by its result, the XML one below by raising ComError; both
            // end as text in the message. Exceptions of other types pass through to the caller.
            const HRESULT hr = persistStream->Load(stream.get());
            if (FAILED(hr)) note(message, "The object could not read its stored bytes: " + kv::com::describeResult(hr));
        } else if (auto persistXml = kv::com::query<IPersistXML>(object)) {
            persistXml->Load(element);
        }
    } catch (const kv::com::ComError& e) {
        note(message, "The object could not read its stored form: " + e.text());
    }
}

}  // namespace

kv::com::ComPtr<IPersistXML> QueryPersistXml(IUnknown* object)
{
    if (!object) return {};
    void* pv = nullptr;
    const HRESULT hr = object->QueryInterface(IPersistXML::iid, &pv);
    // Success with a null pointer counts as "not supported", so callers need to test only the
    // returned pointer.
    if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !pv)) return {};
    kv::com::check<IPersistXML>(hr);
    // QueryInterface has already added the reference; attach takes it over without adding a second
    // one.
    return kv::com::ComPtr<IPersistXML>::attach(static_cast<IPersistXML*>(pv));
}

void SaveObjectToXml(IUnknown* object, XmlNode element, bool preferXml)
{
    if (!element || !object) return;
    auto persist = kv::com::query<IPersist>(object);
    if (!persist) return;
    CLSID clsid{};
    kv::com::check<IPersist>(persist->GetClassID(&clsid));
    // Written before any content, so the element names its class even when the object then writes
    // nothing.
    SetXmlAttribute(element, kClassAttribute, kv::persist::classIdToText(clsid));

    auto persistXml = QueryPersistXml(object);
    // An error in this chosen XML form reaches the caller. With preferXml false the byte form goes
    // first, and XML is only the fallback for an object without IPersistStream.
    if (preferXml && persistXml) {
        persistXml->Save(element);
        return;
    }
    if (auto persistStream = kv::com::query<IPersistStream>(object)) {
        auto stream = kv::com::createMemoryStream();
        kv::com::check<IPersistStream>(persistStream->Save(stream.get(), true));
        SetXmlNodeText(element, EncodeStreamBase64(stream.get()));
        // Set only after the bytes were saved and encoded: a failed save raises earlier and does
        // not mark the element as holding bytes.
        SetXmlAttribute(element, kStreamAttribute, BoolToText(true));
    } else if (persistXml) {
        try {
            persistXml->Save(element);
        } catch (const kv::com::ComError&) {
            // The object keeps only its class, as one without persistence would.
        }
    }
}

kv::com::ComPtr<IUnknown> LoadObjectFromXml(XmlNode element, std::string* message)
{
    if (!element) return {};
    const std::string classText = GetXmlAttributeText(element, kClassAttribute);
    if (classText.empty()) {
        note(message, "The stored object names no class.");
        return {};
    }
    kv::com::ComPtr<IUnknown> object = kv::persist::createStoredObject(classText, message);
    if (!object) {
        // Logged through "%s" because the text may contain percent signs, which must not be read
        // as fields.
        if (message) qWarning("%s", message->c_str());
        return {};
    }
    loadInto(object.get(), element, message);
    return object;
}

kv::com::ComPtr<IUnknown> LoadObjectFromXmlStrict(XmlNode element)
{
    // An element with no class and nothing in it is how a missing object is stored.
    if (!element || (!element.attribute(kClassAttribute) && !element.first_attribute() && !element.first_child()))
        return {};
    // Serves as the success signal: LoadObjectFromXml can return an object whose load failed, and
    // only a message that is still empty tells that it was read completely.
    std::string message;
    auto object = LoadObjectFromXml(element, &message);
    if (!object || !message.empty()) {
        const std::string where = "<" + std::string(element.name()) + ">: ";
        throw kv::com::ComError(E_INVALIDARG, IPersistXML::iid,
                                where + (message.empty() ? "the stored object could not be made." : message));
    }
    return object;
}

kv::com::ComPtr<IUnknown> CloneObject(IUnknown* object)
{
    if (!object) return {};
    // A copier that returns null, or a copy without IUnknown, is no failure; the saved form below
    // is tried next.
    if (auto copier = kv::com::query<IObjectCopy>(object)) {
        if (auto copy = copier->Copy()) {
            if (auto unknown = copy.query<IUnknown>()) return unknown;
        }
    }
    auto persist = kv::com::query<IPersist>(object);
    if (!persist) return {};
    CLSID clsid{};
    kv::com::check<IPersist>(persist->GetClassID(&clsid));
    // The class is the one of an object that already lives here, so it is made
    // directly, not through the allow-list for stored files.
    auto clone = kv::com::tryCreateInstance<IUnknown>(clsid);
    if (!clone) return {};
    auto document = CreateXmlDocumentWithRoot("root");
    XmlNode root = GetDocumentElement(document);
    SaveObjectToXml(object, root, true);
    // No message is asked for, so a clone whose load raises ComError or returns a failure comes
    // back as the load left it.
    loadInto(clone.get(), root, nullptr);
    return clone;
}

bool LoadFileToStream(XmlNode element, QIODevice& file)
{
    // The steps inside raise ComError to give their reason; the wrapper makes the result false and
    // keeps that reason for the caller.
    return kv::com::keepingReason(false, [&] {
        using kv::com::ComError;
        if (!element) throw ComError(E_POINTER, IID_NULL, "There is no element to hold the file.");
        if (!file.isOpen() || !file.isReadable())
            throw ComError(STG_E_ACCESSDENIED, IID_NULL, "The file is not open for reading.");
        // A lambda, so that errorString is read at the moment of the failure and not before it.
        const auto readFault = [&] {
            return ComError(STG_E_READFAULT, IID_NULL, "The file cannot be read: " + file.errorString().toStdString());
        };
        if (!file.seek(0)) throw readFault();
        const qint64 size = file.size();
        std::vector<uint8_t> bytes;
        try {
            bytes.resize(size_t(std::max<qint64>(size, 0)));
        } catch (const std::bad_alloc&) {
            throw ComError(E_OUTOFMEMORY, IID_NULL,
                           "The file of " + std::to_string(size) + " bytes does not fit in memory.");
        }
        qint64 done = 0;
        // One read may deliver less than asked: 10 bytes can come as 6 and then 4. Getting nothing
        // before the expected size is reached counts as a read failure, which also ends the loop
        // for a file that shrank.
        while (done < size) {
            const qint64 n = file.read(reinterpret_cast<char*>(bytes.data()) + done, size - done);
            if (n <= 0) throw readFault();
            done += n;
        }
        // The element is touched only after the whole file was read, so a failure leaves its old
        // text in place.
        SetXmlNodeText(element, kv::xml::base64Encode(bytes.data(), bytes.size()));
        return true;
    });
}

bool CopyStreamToFile(XmlNode element, QIODevice& file)
{
    if (!element || !file.isOpen() || !file.isWritable()) return false;
    const std::string text = GetXmlNodeTextString(element);
    // Tested before the first write, so damaged text leaves the file unchanged.
    if (!kv::xml::isValidBase64(text)) return false;
    const std::vector<uint8_t> bytes = kv::xml::base64Decode(text);
    if (file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) != qint64(bytes.size()))
        return false;
    // QFileDevice buffers its writes, so an error such as a full disk may show only at the flush.
    // Other devices have no such call.
    if (auto* device = qobject_cast<QFileDevice*>(&file)) return device->flush();
    return true;
}
