/*
 * Turns a GUID into text; FormatGuid builds each group from hexadecimal parts of fixed width.
 */
#include "common/values/GuidText.h"

#include "common/values/NumberText.h"

QString GuidToString(const GUID& guid) { return QString::fromStdString(kv::com::toString(guid)); }

namespace {

QString hexPart(uint64_t value, int width)
{
    QString text = FormatHexDigits(value);
    // Without padding, 0x12 in a 4-digit part would shorten the group; it becomes 0012.
    PadLeftWithZeros(width, text);
    return text;
}

}  // namespace

QString FormatGuid(const GUID& guid)
{
    QString text;
    text.reserve(36);
    text += hexPart(guid.Data1, 8);
    text += u'-';
    text += hexPart(guid.Data2, 4);
    text += u'-';
    text += hexPart(guid.Data3, 4);
    text += u'-';
    text += hexPart(guid.Data4[0], 2);
    text += hexPart(guid.Data4[1], 2);
    text += u'-';
    // The first two bytes of Data4 made the fourth group; these six make the 12 digits of the
    // last.
    for (int i = 2; i < 8; ++i) text += hexPart(guid.Data4[i], 2);
    return text;
}
