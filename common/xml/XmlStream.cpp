// The XML and Base64 functions whose source or destination is a byte stream.
#include <string>
#include <vector>

#include "common/xml/Base64.h"
#include "common/xml/XmlDocument.h"
#include "platform/com/ComError.h"
#include "platform/com/MemoryStream.h"

// Gathers the whole stream in memory and parses it through LoadXmlText, so the same checks apply
// as for a file.
bool LoadXmlFile(const XmlDocumentPtr& document, IStream* stream, std::string* error)
{
    if (!document || !stream) {
        if (error) *error = !document ? "no document" : "no stream";
        return false;
    }
    std::string text;
    char chunk[4096];
    for (;;) {
        uint32_t got = 0;
        const HRESULT hr = stream->Read(chunk, sizeof chunk, &got);
        if (FAILED(hr)) {
            if (error) *error = "the stream cannot be read: " + kv::com::describeResult(hr);
            document->reset();
            return false;
        }
        text.append(chunk, got);
        // A read that comes back short marks the end. A stream of exactly 4096 bytes needs a
        // second read, which gets 0.
        if (got < sizeof chunk) break;
    }
    return LoadXmlText(document, text, error);
}

HRESULT SaveXmlDocument(const XmlDocumentPtr& document, IStream* stream, bool reindent)
{
    if (!document || !stream) return E_POINTER;
    const std::string text = SaveXmlDocumentToText(document, reindent);
    size_t done = 0;
    while (done < text.size()) {
        // Write counts in 32 bits, so a longer text goes out in parts of at most 1 GiB. A part
        // only partly taken continues from the first byte not yet written.
        const uint32_t part = uint32_t(std::min<size_t>(text.size() - done, 1u << 30));
        uint32_t written = 0;
        const HRESULT hr = stream->Write(text.data() + done, part, &written);
        if (FAILED(hr)) return hr;
        // Success with nothing written would repeat this loop for ever. Bytes written before a
        // failure stay in the stream.
        if (written == 0) return STG_E_WRITEFAULT;
        done += written;
    }
    return S_OK;
}

std::string EncodeStreamBase64(IStream* stream)
{
    if (!stream) return {};
    const std::vector<uint8_t> bytes = kv::com::streamContent(stream);
    return kv::xml::base64Encode(bytes.data(), bytes.size());
}

kv::com::ComPtr<IStream> DecodeBase64ToStream(std::string_view text)
{
    return kv::com::createMemoryStream(kv::xml::base64Decode(text));
}
