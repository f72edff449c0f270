/*
 * Reads the link records of an old layer field by field in stored order, and splits a table path
 * into base name and extension by its text alone.
 */
#include "legacy/LegacyLinks.h"

#include <string>

#include "legacy/LegacyStream.h"

namespace kv::legacy {

LegacyHyperlink readLegacyHyperlink(LegacyStream& in)
{
    LegacyHyperlink h;
    h.featureId = in.int32();
    const int32_t n = in.int32();
    // Without this check a negative count would skip the loop below and pass for a record with no
    // links.
    if (n < 0) refuseRecord("A hyperlink record holds a negative count of " + std::to_string(n) + " links");
    // Each text is at least its length byte.
    if (n > in.remaining())
        refuseRecord("A hyperlink record holds " + std::to_string(n) + " links, more than the rest of the file can hold");
    for (int32_t i = 0; i < n; ++i) h.links << in.text();
    return h;
}

LegacyJoin readLegacyJoin(LegacyStream& in)
{
    LegacyJoin j;
    j.tablePath = in.text();
    j.sheetName = in.text();
    j.layerKeyField = in.text();
    j.tableKeyField = in.text();
    return j;
}

LegacyRelate readLegacyRelate(LegacyStream& in)
{
    LegacyRelate r;
    r.first = in.text();
    r.tablePath = in.text();
    r.sheetName = in.text();
    r.fourth = in.text();
    r.fifth = in.text();
    return r;
}

LegacyTableName legacyTableName(const QString& tablePath)
{
    // With neither separator both searches give -1, so mid(0) keeps the whole path;
    // "C:\a\roads.v2.dbf" gives "roads.v2" and "dbf".
    const qsizetype slash = std::max(tablePath.lastIndexOf(QLatin1Char('\\')), tablePath.lastIndexOf(QLatin1Char('/')));
    const QString file = tablePath.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return {file, {}};
    return {file.left(dot), file.mid(dot + 1)};
}

}  // namespace kv::legacy
