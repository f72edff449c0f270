/*
 * Copies a PNG chunk by chunk, putting a freshly built resolution chunk between the header chunk
 * and the rest. CopyPngWithResolution checks and writes the fixed-size start, asks pngPhysChunk
 * for the new chunk, then walks the remaining chunks by their length fields without decoding them.
 * Kept chunks pass through with their own CRCs, so only the new chunk needs one computed.
 */
#include "engine/mapexport/PngResolution.h"

#include <array>
#include <cmath>
#include <cstdint>

#include <QFile>

namespace kv::engine {

namespace {

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr qint64 kPngCopyBlock = 1 << 20;

// The CRC-32 of PNG chunks (ISO 3309, reflected, polynomial 0xEDB88320).
uint32_t pngCrc(const uint8_t* bytes, size_t n)
{
    // Each entry is the CRC remainder of one byte value after eight shifts. The table is built on
    // the first call and shared afterwards.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// PNG numbers go most significant byte first on every machine: 11811 (0x2E23) becomes 00 00 2E 23.
void putPngNumber(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v >> 24);
    at[1] = uint8_t(v >> 16);
    at[2] = uint8_t(v >> 8);
    at[3] = uint8_t(v);
}

uint32_t pngNumber(const uint8_t* at) { return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3]; }

// The pHYs chunk whole: length, type, dots per metre across and down, the
// metre as unit, CRC.
std::array<uint8_t, 21> pngPhysChunk(int dpi)
{
    std::array<uint8_t, 21> c{};
    // An inch is 0.0254 m, so 300 dpi gives 11811.02, stored as 11811, and 96 dpi gives 3779.53,
    // stored as 3780.
    const auto perMetre = uint32_t(std::lround(dpi / 0.0254));
    putPngNumber(c.data(), 9);
    c[4] = 'p', c[5] = 'H', c[6] = 'Y', c[7] = 's';
    putPngNumber(c.data() + 8, perMetre);
    putPngNumber(c.data() + 12, perMetre);
    c[16] = 1;
    // The CRC covers the type and the nine data bytes but not the length: 13 bytes from offset 4.
    // It must come after those bytes are filled in.
    putPngNumber(c.data() + 17, pngCrc(c.data() + 4, 13));
    return c;
}

}  // namespace

bool CopyPngWithResolution(const std::string& from, const std::string& to, int dpi, std::string& error)
{
    QFile in(QString::fromStdString(from)), out(QString::fromStdString(to));
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString().toStdString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = out.errorString().toStdString();
        return false;
    }
    auto writeAll = [&](const char* bytes, qint64 n) {
        if (out.write(bytes, n) == n) return true;
        error = out.errorString().toStdString();
        return false;
    };
    // The signature and the header chunk, which must come first.
    uint8_t head[8 + 8 + 13 + 4];
    // The length test comes first, so a short file is refused before its missing bytes are looked
    // at. A header length of 13 proves that these 33 bytes end exactly on a chunk boundary.
    if (in.read(reinterpret_cast<char*>(head), sizeof head) != qint64(sizeof head) ||
        !std::equal(kPngSignature.begin(), kPngSignature.end(), head) || pngNumber(head + 8) != 13 ||
        std::string(reinterpret_cast<const char*>(head + 12), 4) != "IHDR") {
        error = "the picture written is no PNG";
        return false;
    }
    const auto phys = pngPhysChunk(dpi);
    if (!writeAll(reinterpret_cast<const char*>(head), sizeof head) ||
        !writeAll(reinterpret_cast<const char*>(phys.data()), qint64(phys.size())))
        return false;
    // The other chunks as they are, a resolution they held left out.
    QByteArray block;
    while (!in.atEnd()) {
        uint8_t chunk[8];
        if (in.read(reinterpret_cast<char*>(chunk), 8) != 8) {
            error = "the picture written ends inside a chunk";
            return false;
        }
        // Widened before the addition, so a length near the 32-bit limit cannot wrap round to a
        // small one.
        const qint64 rest = qint64(pngNumber(chunk)) + 4;  // data and CRC
        const bool keep = std::string(reinterpret_cast<const char*>(chunk + 4), 4) != "pHYs";
        if (keep && !writeAll(reinterpret_cast<const char*>(chunk), 8)) return false;
        // A chunk left out is still read to its end, because the next length field follows it. A
        // chunk of 2.5 MiB passes in blocks, so memory stays at about one block.
        for (qint64 left = rest; left > 0;) {
            block = in.read(std::min(left, kPngCopyBlock));
            if (block.isEmpty()) {
                error = "the picture written ends inside a chunk";
                return false;
            }
            if (keep && !writeAll(block.constData(), block.size())) return false;
            left -= block.size();
        }
    }
    if (!out.flush()) {
        error = out.errorString().toStdString();
        return false;
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        error = out.errorString().toStdString();
        return false;
    }
    return true;
}

}  // namespace kv::engine
