/*
 * Saves an object as a 16-byte class identifier followed by its own data, and recreates it from
 * that layout. encodeGuid and decodeGuid must stay exact mirrors, or stored identifiers would name
 * other classes. Both directions work from the stream's current position. Saving reports failure
 * by its result, loading by throwing ComError.
 */
#include "platform/com/Persist.h"

#include "platform/com/Activation.h"
#include "platform/com/ComError.h"

namespace kv::com {

namespace {
constexpr uint32_t kGuidBytes = 16;

// Shifting fixes the byte order whatever the processor's own: a Data1 of 0x00000109 is written as
// 09 01 00 00.
void encodeGuid(const GUID& g, uint8_t out[kGuidBytes])
{
    // The in-memory layout of a GUID: three little-endian fields, then 8 bytes.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(g.Data1 >> (8 * i));
    for (int i = 0; i < 2; ++i) out[4 + i] = static_cast<uint8_t>(g.Data2 >> (8 * i));
    for (int i = 0; i < 2; ++i) out[6 + i] = static_cast<uint8_t>(g.Data3 >> (8 * i));
    for (int i = 0; i < 8; ++i) out[8 + i] = g.Data4[i];
}

GUID decodeGuid(const uint8_t in[kGuidBytes])
{
    GUID g;
    g.Data1 = uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
    g.Data2 = static_cast<uint16_t>(in[4] | in[5] << 8);
    g.Data3 = static_cast<uint16_t>(in[6] | in[7] << 8);
    for (int i = 0; i < 8; ++i) g.Data4[i] = in[8 + i];
    return g;
}
}  // namespace

HRESULT saveObjectToStream(IPersistStream* object, IStream* stream) noexcept
{
    if (!object || !stream) return E_INVALIDARG;
    CLSID clsid;
    // Asked before the first write, so an object that cannot name its class leaves the stream
    // untouched.
    HRESULT hr = object->GetClassID(&clsid);
    if (FAILED(hr)) return hr;
    uint8_t bytes[kGuidBytes];
    encodeGuid(clsid, bytes);
    uint32_t written = 0;
    hr = stream->Write(bytes, kGuidBytes, &written);
    if (FAILED(hr)) return hr;
    // A write may succeed and still be short. Stopping here keeps the object's data from following
    // a partial identifier.
    if (written != kGuidBytes) return STG_E_MEDIUMFULL;
    return object->Save(stream, true);
}

ComPtr<IUnknown> loadObjectFromStream(IStream* stream)
{
    checkPointer<IStream>(stream);
    uint8_t bytes[kGuidBytes];
    uint32_t read = 0;
    check<IStream>(stream->Read(bytes, kGuidBytes, &read));
    // A short read need not be a failure code, so the count is tested too; otherwise decodeGuid
    // would use bytes that were never filled.
    if (read != kGuidBytes) throw ComError(STG_E_READFAULT, IStream::iid, "Stream ends before the object's class");
    const CLSID clsid = decodeGuid(bytes);
    ComPtr<IUnknown> object = createPersistableInstance(toString(clsid));
    ComPtr<IPersistStream> persist = object.query<IPersistStream>();
    if (!persist)
        throw ComError(E_NOINTERFACE, IPersistStream::iid, "Class " + toString(clsid) + " cannot load from a stream");
    // The stream now stands just after the identifier, which is where Save began writing the
    // object's data.
    check<IPersistStream>(persist->Load(stream), "Cannot load object of class " + toString(clsid));
    return object;
}

}  // namespace kv::com
