#pragma once
// Pictures as the icon files beside the program hold them.
#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QString>
#include <string>
#include <utility>
#include <vector>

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

// Writes the dialog icon set "KvDDlgIcons.xml" into the folder (which ends
// with '/'): per identifier a 16-pixel picture of one colour.
inline bool writeDialogIconSet(const QString& folder, const std::vector<std::pair<int, QColor>>& pictures)
{
    QByteArray xml = "<Icons>";
    for (const auto& [id, colour] : pictures)
        xml += "<Command ID=\"" + QByteArray::number(id) + "\"><Icons><S16>" +
               QByteArray::fromStdString(pngBase64(colour, 16)) + "</S16></Icons></Command>";
    xml += "</Icons>";
    QFile set(folder + QStringLiteral("KvDDlgIcons.xml"));
    return set.open(QIODevice::WriteOnly) && set.write(xml) == xml.size();
}

// The colour in the middle of an icon drawn at 16 pixels; invalid when there is no picture.
inline QColor centreOf(const QIcon& icon)
{
    const QImage picture = icon.pixmap(16, 16).toImage();
    return picture.isNull() ? QColor() : picture.pixelColor(8, 8);
}

}  // namespace kv::test
