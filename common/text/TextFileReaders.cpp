/*
 * Reads a whole text file into one QString, with the first two bytes choosing the decoder.
 * ReadTextFileWithBom only peeks at the file, closes it and hands the path to a reader that opens
 * it again; without a known start it tests the bytes as UTF-8 itself. The UTF-16, UTF-8 and ANSI
 * readers can also be called directly and then take the encoding as given. A failed open gives an
 * empty string, just as an empty file does.
 */
#include "common/text/TextFileReaders.h"

#include <QFile>

#include "common/text/CodePage.h"

namespace {

bool readAll(const QString& path, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bytes = file.readAll();
    return true;
}

QString withoutNuls(QByteArray bytes)
{
    // NULs go before the UTF-8 test, because they are valid UTF-8 and would otherwise stay in the
    // text.
    bytes.removeIf([](char c) { return c == '\0'; });
    return kv::text::isValidUtf8(bytes) ? QString::fromUtf8(bytes) : kv::text::decodeCodePage(bytes, 0);
}

}  // namespace

QString ReadTextFileWithBom(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray head = file.read(2);
    file.close();
    // Missing bytes count as 0, so a file of zero or one byte matches no mark.
    const auto b0 = head.size() > 0 ? uint8_t(head[0]) : 0, b1 = head.size() > 1 ? uint8_t(head[1]) : 0;
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return ReadUtf16TextFile(path);
    if ((b0 == 0xEF && b1 == 0xBB) || (b0 == 0xBB && b1 == 0xEF) || (b0 == '#' && b1 == ' '))
        return ReadUtf8TextFile(path);
    QByteArray bytes;
    if (!readAll(path, bytes)) return {};
    return withoutNuls(bytes);
}

QString ReadUtf16TextFile(const QString& path)
{
    QByteArray bytes;
    if (!readAll(path, bytes) || bytes.size() < 2) return {};
    const bool bigEndian = uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF;
    // An odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2 units.
    const qsizetype units = (bytes.size() - 2) / 2;
    QString text(units, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + 2;
    for (qsizetype i = 0; i < units; ++i) {
        const uint8_t a = p[2 * i], b = p[2 * i + 1];
        text[i] = QChar(bigEndian ? char16_t((a << 8) | b) : char16_t(a | (b << 8)));
    }
    return text;
}

QString ReadUtf8TextFile(const QString& path)
{
    QByteArray bytes;
    if (!readAll(path, bytes)) return {};
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

QString ReadAnsiTextFile(const QString& path)
{
    QByteArray bytes;
    if (!readAll(path, bytes)) return {};
    bytes.removeIf([](char c) { return c == '\0'; });
    return kv::text::decodeCodePage(bytes, 0);
}

QString MultiByteToWide(const char* text)
{
    return text ? QString::fromLocal8Bit(text) : QString();
}

QString Utf8ToWideViaAnsi(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}
