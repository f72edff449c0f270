#pragma once
// Objects stored in XML elements. One element per object: the attribute "clsid"
// (ProgID, else the class identifier in registry form) and either the XML the
// object writes about itself, or the Base64 of the bytes it writes to a stream
// with the attribute PersistStream="True". Only classes registered as
// persistable are ever created from an element.
#include <QIODevice>
#include <string>

#include "common/xml/XmlTypes.h"
#include "engine/persist/PersistXML.h"
#include "platform/com/ComPtr.h"

// Writes the object into the element; nothing for a null element or an object
// without IPersist. preferXml chooses IPersistXML when the object has both.
void SaveObjectToXml(IUnknown* object, XmlNode element, bool preferXml = true);
template <class T>
void SaveObjectToXml(const kv::com::ComPtr<T>& object, XmlNode element, bool preferXml = true)
{
    SaveObjectToXml(object.template query<IUnknown>().get(), element, preferXml);
}

// A new object made from the element, or null (the reason in *message) for a
// null element, a missing, unknown or unlisted class. A load that fails leaves
// the object as the load left it; *message then tells why.
kv::com::ComPtr<IUnknown> LoadObjectFromXml(XmlNode element, std::string* message = nullptr);

// The same for readers that must not go on with a half-read object: null only
// for a null or empty element (a missing object is stored so); a missing,
// unknown or unlisted class, or content the
// object cannot read, raises ComError(E_INVALIDARG, IPersistXML) naming the
// element and the reason.
kv::com::ComPtr<IUnknown> LoadObjectFromXmlStrict(XmlNode element);

// The object's IPersistXML, or null; a failure other than E_NOINTERFACE raises ComError.
kv::com::ComPtr<IPersistXML> QueryPersistXml(IUnknown* object);

// A new object: the object's own copy when it has one, else a new object of
// its class loaded from the object's saved form. Null for a null object.
kv::com::ComPtr<IUnknown> CloneObject(IUnknown* object);
template <class T>
kv::com::ComPtr<IUnknown> CloneObject(const kv::com::ComPtr<T>& object)
{
    return CloneObject(object.template query<IUnknown>().get());
}

// Stores the whole content of an open file (read from its start) as the
// element's Base64 text. False for a null element or a read failure, with
// the reason kept for the caller (kv::com::takeErrorInfo).
bool LoadFileToStream(XmlNode element, QIODevice& file);
// Writes the bytes of the element's Base64 text to an open file and flushes it.
// False for a null element, text that is not valid Base64, or a write failure.
bool CopyStreamToFile(XmlNode element, QIODevice& file);
