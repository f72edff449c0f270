/*
 * Converts between QString and code page bytes through iconv, with UTF-8 as the middle form. Both
 * directions run the same loop: convert a chunk, keep its output, and on a bad character write a
 * replacement, skip it and go on. isValidUtf8 works alone, without iconv.
 */
#include "common/text/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <string>

namespace kv::text {

namespace {

std::string iconvName(unsigned codePage)
{
    if (codePage == 0) codePage = kDefaultAnsiCodePage;
    switch (codePage) {
    case 65001: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 950: return "BIG5";
    case 20866: return "KOI8-R";
    default: break;
    }
    // The Windows numbers run parallel to the ISO parts: 28605 - 28590 = 15 gives "ISO-8859-15".
    if (codePage >= 28591 && codePage <= 28606) return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);
}

// Owns one iconv descriptor and closes it at the end of the scope. Check ok() before using get().
class Iconv {
public:
    Iconv(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        // A failed iconv_open returns -1, which is no descriptor and must not be closed.
        if (ok()) iconv_close(cd_);
    }
    // A copy would close the same descriptor twice.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

// Length of the UTF-8 sequence that starts with this byte (1 for stray bytes).
int utf8Length(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

bool isValidUtf8(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int more;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        // The limits on the second byte exclude what a pure length check would let through: after
        // E0 and F0 overlong forms, after ED the surrogates (ED A0 80 would be U+D800), after F4
        // anything above U+10FFFF. C0 and C1 can only start overlong forms and fall to the last
        // branch.
        if (lead >= 0xC2 && lead <= 0xDF) more = 1;
        else if (lead == 0xE0)
            more = 2, lo = 0xA0;
        else if (lead == 0xED)
            more = 2, hi = 0x9F;
        else if (lead >= 0xE1 && lead <= 0xEF)
            more = 2;
        else if (lead == 0xF0)
            more = 3, lo = 0x90;
        else if (lead == 0xF4)
            more = 3, hi = 0x8F;
        else if (lead >= 0xF1 && lead <= 0xF3)
            more = 3;
        else
            return false;
        if (i + more >= n) return false;  // cut off by the end
        if (p[i + 1] < lo || p[i + 1] > hi) return false;
        for (int k = 2; k <= more; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

bool isCodePageSupported(unsigned codePage)
{
    return Iconv("UTF-8", iconvName(codePage)).ok();
}

QString decodeCodePage(const QByteArray& bytes, unsigned codePage)
{
    Iconv cd("UTF-8", iconvName(codePage));
    // With an unknown code page each byte becomes the character of the same number, so no byte is
    // lost.
    if (!cd.ok()) return QString::fromLatin1(bytes);
    std::string out;
    out.reserve(size_t(bytes.size()) * 2);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char chunk[4096];
    while (inLeft > 0) {
        char* o = chunk;
        size_t oLeft = sizeof chunk;
        // Moves in, inLeft, o and oLeft past what it converted, even when it then stops with an
        // error; the chunk is therefore kept before the error is looked at.
        const size_t r = iconv(cd.get(), &in, &inLeft, &o, &oLeft);
        out.append(chunk, size_t(o - chunk));
        if (r == size_t(-1)) {
            // Only the chunk is full; the next turn continues at the same input position.
            if (errno == E2BIG) continue;
            // A byte the code page does not define, or a cut-off sequence.
            out += "\xEF\xBF\xBD";
            // Just one byte is skipped, so the bytes after it get their own chance: if 81 is
            // undefined, 41 81 42 becomes "A", U+FFFD, "B".
            ++in;
            --inLeft;
            // Returns the converter to its initial state, so the failed sequence does not affect
            // the following bytes.
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

QByteArray encodeCodePage(const QString& text, unsigned codePage, char replacement, bool* replaced)
{
    if (replaced) *replaced = false;
    const QByteArray utf8 = text.toUtf8();
    Iconv cd(iconvName(codePage), "UTF-8");
    if (!cd.ok()) return text.toLatin1();
    QByteArray out;
    out.reserve(utf8.size());
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char chunk[4096];
    while (inLeft > 0) {
        char* o = chunk;
        size_t oLeft = sizeof chunk;
        const size_t r = iconv(cd.get(), &in, &inLeft, &o, &oLeft);
        out.append(chunk, qsizetype(o - chunk));
        if (r == size_t(-1)) {
            if (errno == E2BIG) continue;
            // Skips the whole UTF-8 character, so a euro sign (E2 82 AC) gives one replacement and
            // not three. The minimum keeps inLeft from wrapping below zero.
            const size_t skip = std::min<size_t>(inLeft, size_t(utf8Length(static_cast<unsigned char>(*in))));
            in += skip;
            inLeft -= skip;
            out.append(replacement ? replacement : '?');
            if (replaced) *replaced = true;
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace kv::text
