/*
 * Converts 8-bit text to a QString by running iconv into a UTF-16LE buffer and stepping over the
 * bytes it rejects.
 */
#include "platform/storage/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace kv::storage {

QString decodeCodePage(const QByteArray& bytes, const std::string& iconvName)
{
    if (bytes.isEmpty()) return QString();
    iconv_t cd = iconv_open("UTF-16LE", iconvName.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(bytes);
    // Every byte gives at most two UTF-16 units (one surrogate pair), 4 bytes.
    std::vector<char> out(static_cast<size_t>(bytes.size()) * 4 + 8);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* outPtr = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
        // iconv has already moved both pointers past what it converted, so `in` stands on the
        // offending byte. The replacement is U+FFFD in little-endian order, and converting resumes
        // one byte further on.
        if ((errno == EILSEQ || errno == EINVAL) && outLeft >= 2) {
            // Unmappable or cut-short sequence: one replacement character, skip a byte.
            *outPtr++ = static_cast<char>(0xFD);
            *outPtr++ = static_cast<char>(0xFF);
            outLeft -= 2;
            ++in;
            --inLeft;
            continue;
        }
        break;
    }
    iconv_close(cd);
    // Counted in bytes and halved below for UTF-16 units: 6 bytes produced make a string of 3
    // units.
    const size_t produced = out.size() - outLeft;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.data()),
                              static_cast<qsizetype>(produced / 2));
}

}  // namespace kv::storage
