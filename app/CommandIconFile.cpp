/*
 * Reads an XML file of command pictures and turns them into icons on request. open keeps the
 * Base64 text of six sizes per command ID without decoding it; picture chooses a size and decodes
 * it on each call, and commandIcon scales that result. Open must therefore succeed before a lookup
 * can find anything.
 */
#include "app/CommandIconFile.h"

#include <QFile>
#include <QPixmap>
#include <pugixml.hpp>

#include "common/images/ToolbarImages.h"
#include "common/xml/Base64.h"
#include "common/xml/XmlConvert.h"

bool CommandIconFile::open(const QString& path)
{
    // Cleared first, so a failed open leaves no pictures from an earlier file.
    open_ = false;
    pictures_.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()))) return false;
    static const char* const names[] = {"S16", "S20", "S24", "S32", "S40", "S48"};
    for (pugi::xml_node cmd : doc.document_element().children("Command")) {
        const int id = TextToInt(cmd.attribute("ID").as_string(), 0);
        const pugi::xml_node icons = cmd.child("Icons");
        if (id == 0 || !icons) continue;
        // A repeated ID overwrites all six slots, and sizes absent from the later entry become
        // empty.
        std::array<std::string, 6>& slots = pictures_[id];
        for (size_t i = 0; i < kSizes.size(); ++i) slots[i] = icons.child(names[i]).text().as_string();
    }
    open_ = true;
    return true;
}

QImage CommandIconFile::picture(int commandId, int size) const
{
    const auto it = pictures_.find(commandId);
    if (it == pictures_.end()) return {};
    const auto& slots = it->second;
    // The exact size, then larger ones ascending, then smaller ones descending.
    size_t preferred = 0;
    // Asking for 24 tries 24, 32, 40, 48, then 20 and 16. A size not in kSizes leaves preferred at
    // 0, the first entry.
    for (size_t i = 0; i < kSizes.size(); ++i)
        if (kSizes[i] == size) preferred = i;
    std::array<size_t, 6> order{};
    size_t n = 0;
    order[n++] = preferred;
    for (size_t i = 0; i < kSizes.size(); ++i)
        if (i != preferred && kSizes[i] > kSizes[preferred]) order[n++] = i;
    for (size_t i = kSizes.size(); i-- > 0;)
        if (i != preferred && kSizes[i] < kSizes[preferred]) order[n++] = i;
    for (size_t k = 0; k < n; ++k) {
        const std::string& text = slots[order[k]];
        if (text.empty()) continue;
        const std::vector<uint8_t> data = kv::xml::base64Decode(text);
        // The first present picture is the one used; one that does not decode gives none.
        return IconFromStream(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())));
    }
    return {};
}

QIcon CommandIconFile::commandIcon(int commandId, int size) const
{
    QImage image = picture(commandId, size);
    if (image.isNull()) return {};
    // Only the width is compared; a 32 by 16 picture asked for at 24 becomes 24 by 12.
    if (image.width() != size) image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return QIcon(QPixmap::fromImage(image));
}
