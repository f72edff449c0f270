/*
 * Makes summary column names in two stages. First, field names are cut to a base and numbered
 * where fields with the same statistic share one; then the prefixed names, together with the group
 * and count names, pass through dbaseFieldNames in one list. The result therefore keeps the order
 * in which names was filled.
 */
#include "tables/SummaryColumnNames.h"

#include <algorithm>
#include <string>

#include "engine/sources/DbfTableCreator.h"

namespace kv::tables {

namespace {
bool hasStatistic(const SummaryCheckedField& f, SummaryStatistic s)
{
    return std::find(f.statistics.begin(), f.statistics.end(), s) != f.statistics.end();
}
}  // namespace

std::vector<std::pair<QString, QString>> MakeUniqueFieldNames(const std::vector<SummaryCheckedField>& fields,
                                                              SummaryStatistic statistic)
{
    const SummaryStatisticInfo& info = summaryStatisticInfo(statistic);
    std::vector<QString> bases;
    for (const auto& f : fields) bases.push_back(f.name.left(info.baseLength));
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!hasStatistic(fields[i], statistic)) continue;
        // Must be a copy: the renumbering loop below overwrites bases[i] itself and goes on
        // comparing the others with the old base.
        const QString base = bases[i];
        int same = 0;
        for (size_t j = 0; j < fields.size(); ++j)
            if (bases[j] == base && hasStatistic(fields[j], statistic)) ++same;
        // Only fields that have this statistic checked count as a clash; a base used by just one
        // of them stays unnumbered.
        if (same < 2) continue;
        // Renumbered once: later members of the group no longer find the old base.
        int n = 0;
        for (QString& b : bases)
            if (b == base) b = base.left(info.collisionLength) + QLatin1Char('_') + QString::number(++n);
    }
    std::vector<std::pair<QString, QString>> out;
    for (size_t i = 0; i < fields.size(); ++i) out.emplace_back(fields[i].name, bases[i]);
    return out;
}

std::vector<QString> MakeSummaryColumnNames(const QString& groupField, const std::vector<SummaryCheckedField>& fields)
{
    std::vector<std::string> names{groupField.toStdString(), (QStringLiteral("Cnt_") + groupField).toStdString()};
    for (const auto& f : fields)
        for (SummaryStatistic s : f.statistics) {
            QString base;
            // The base is looked up per statistic, because both its length and its number can
            // differ: a field may clash under one statistic and stand alone under another.
            for (const auto& [name, b] : MakeUniqueFieldNames(fields, s))
                if (name == f.name) base = b;
            names.push_back((QString::fromLatin1(summaryStatisticInfo(s).prefix) + base).toStdString());
        }
    // Cut to ten bytes and made unique as the dBase table holds them, so the
    // text output names its columns the same way.
    std::vector<QString> out;
    for (const std::string& n : kv::engine::dbaseFieldNames(names)) out.push_back(QString::fromStdString(n));
    return out;
}

}  // namespace kv::tables
