#pragma once
// Decoding of 8-bit text in a named code page (an iconv name such as "CP1252" or
// "BIG5"). Bytes that the code page cannot map become U+FFFD; an unknown code
// page decodes as Latin-1.
#include <QByteArray>
#include <QString>
#include <string>

namespace kv::storage {

QString decodeCodePage(const QByteArray& bytes, const std::string& iconvName);

}  // namespace kv::storage
