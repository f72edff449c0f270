/*
 * Parses the tab-separated table into a map on first use and answers later lookups from that map.
 * Lines that don't parse are skipped silently. If the resource can't be opened, the map is empty
 * and stays so for the rest of the run.
 */
#include "resources/icons/CommandIconNames.h"

#include <QFile>
#include <charconv>

namespace kv::icons {

namespace {

std::map<int, CommandIconNames> readTable()
{
    std::map<int, CommandIconNames> table;
    QFile file(QStringLiteral(":/kv-icons/CommandIcons.tsv"));
    if (!file.open(QIODevice::ReadOnly)) return table;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> cells = line.split('\t');
        // trimmed() has already cut trailing tabs, so a line whose last cell is empty has too few
        // cells and is dropped; "-" marks a missing name instead.
        if (cells.size() < 3) continue;
        int id = 0;
        const auto [end, ec] = std::from_chars(cells[0].constData(), cells[0].constData() + cells[0].size(), id);
        // The number must fill its cell: "12a" is dropped, as are 0 and values too large for an
        // int.
        if (ec != std::errc() || end != cells[0].constData() + cells[0].size() || id == 0) continue;
        auto name = [](const QByteArray& cell) { return cell == "-" ? QString() : QString::fromUtf8(cell); };
        // When an id is repeated, its last line wins.
        table[id] = {name(cells[1]), name(cells[2])};
    }
    return table;
}

}  // namespace

const std::map<int, CommandIconNames>& commandIconNames()
{
    static const std::map<int, CommandIconNames> table = readTable();
    return table;
}

CommandIconNames commandIconNamesOf(int commandId)
{
    const auto& table = commandIconNames();
    const auto it = table.find(commandId);
    return it == table.end() ? CommandIconNames{} : it->second;
}

QString ownIconPath(const QString& name) { return QStringLiteral(":/kv-icons/svg/") + name + QStringLiteral(".svg"); }

}  // namespace kv::icons
