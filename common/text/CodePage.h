#pragma once
// Conversions between text and the bytes of a code page (a Windows code page
// number). Code page 0 stands for the ANSI code page of the documents we read,
// Windows-1252; 65001 is UTF-8.
#include <QByteArray>
#include <QString>

namespace kv::text {

inline constexpr unsigned kDefaultAnsiCodePage = 1252;

// Whether the bytes are well-formed UTF-8 (no overlong forms or surrogates).
bool isValidUtf8(const QByteArray& bytes);
// Whether the code page can be converted on this system.
bool isCodePageSupported(unsigned codePage);
// Bytes that the code page cannot hold become U+FFFD.
QString decodeCodePage(const QByteArray& bytes, unsigned codePage);
// Characters the code page cannot hold become the replacement (or "?" when it
// is 0) and set *replaced.
QByteArray encodeCodePage(const QString& text, unsigned codePage, char replacement = 0, bool* replaced = nullptr);

}  // namespace kv::text
