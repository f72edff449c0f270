/*
 * Converts an expression between a QString and a file of two-byte units, low byte first, with one
 * length limit for both directions. Reading collects units until a zero or the end of the data and
 * then decides whether the file was too long; writing builds all the bytes in memory before
 * handing them over. Failures come back as a reason in words, and showing it is left to the
 * caller.
 */
#include "tables/ExpressionFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "platform/files/AtomicFile.h"

namespace kv::tables {

namespace {

// Two bytes per unit: 2 * 2047 = 4094.
constexpr qint64 kMaxBytes = 2 * kExpressionFileMaxChars;

QString expressionMessage(const char* text) { return QCoreApplication::translate("ExpressionFile", text); }

}  // namespace

ExpressionFileText ReadExpressionFile(const QString& path)
{
    // ok stays false until the last step, so an early return needs to set only the reason.
    ExpressionFileText result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.reason = expressionMessage("The file does not exist.");
        return result;
    }
    // A pipe or a device would block or never end; a folder has no text.
    if (!info.isFile()) {
        result.reason = expressionMessage("It is not a file.");
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.reason = file.errorString();
        return result;
    }
    // One character past the limit tells a file that goes on from one that ends there.
    const QByteArray bytes = file.read(kMaxBytes + 2);
    if (bytes.size() < 0 || file.error() != QFileDevice::NoError) {
        result.reason = file.errorString();
        return result;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // The two extra bytes serve only the length test below and never become text.
    const qsizetype usable = std::min<qsizetype>(bytes.size(), kMaxBytes);
    QString text;
    text.reserve(usable / 2 + 1);
    bool terminated = false;
    for (qsizetype i = 0; i < usable; i += 2) {
        const char16_t low = data[i];
        // The bytes 41 00 42 give "AB": the last unit has no high byte and takes 0 for it.
        const char16_t high = i + 1 < usable ? data[i + 1] : 0;
        const char16_t unit = char16_t(low | (high << 8));
        if (unit == 0) {
            terminated = true;
            break;
        }
        text.append(QChar(unit));
    }
    // A zero right after the limit ends the text there too.
    const bool endsAtLimit =
        bytes.size() > kMaxBytes && data[kMaxBytes] == 0 && (bytes.size() == kMaxBytes + 1 || data[kMaxBytes + 1] == 0);
    // A file of 4094 bytes without a zero passes with 2047 characters. One of 4096 bytes is
    // refused when its last pair is 41 00 and passes when it is 00 00.
    if (!terminated && bytes.size() > kMaxBytes && !endsAtLimit) {
        result.reason = expressionMessage("The expression is longer than %1 characters.").arg(kExpressionFileMaxChars);
        return result;
    }
    result.ok = true;
    result.text = std::move(text);
    return result;
}

bool WriteExpressionFile(const QString& path, const QString& text, QString* reason)
{
    // size() counts UTF-16 units, so a character outside the basic plane uses two of the 2047.
    if (text.size() > kExpressionFileMaxChars) {
        if (reason)
            *reason = expressionMessage("The expression is longer than %1 characters.").arg(kExpressionFileMaxChars);
        return false;
    }
    QByteArray bytes;
    bytes.resize(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // Splitting by value keeps the file the same whatever the machine's byte order: U+20AC is
        // written as AC 20.
        bytes[2 * i] = char(unit & 0xFF);
        bytes[2 * i + 1] = char(unit >> 8);
    }
    return kv::files::writeFileAtomically(path, bytes, reason);
}

QString WithExpressionExtension(const QString& path)
{
    if (path.endsWith(QStringLiteral(".exp"), Qt::CaseInsensitive)) return path;
    return path + QStringLiteral(".exp");
}

}  // namespace kv::tables
