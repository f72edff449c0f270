#pragma once
// Pictures as the icon file beside the program holds them.
#include <QBuffer>
#include <QColor>
#include <QImage>
#include <string>

#include "common/xml/Base64.h"

namespace kv::test {

// The Base64 text of a PNG picture of one colour.
inline std::string pngBase64(QColor colour, int size)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return kv::xml::base64Encode(bytes.constData(), size_t(bytes.size()));
}

}  // namespace kv::test
