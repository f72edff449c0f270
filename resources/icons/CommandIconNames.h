#pragma once
// Which picture each built-in command shows: the name of its icon in the
// desktop icon theme and the name of the program's own drawing, read from the
// table compiled into the program (CommandIcons.tsv).
#include <QString>
#include <map>

namespace kv::icons {

struct CommandIconNames {
    QString theme;  // empty: the theme has no fitting icon
    QString own;    // empty: no drawing of our own
};

// Every command of the table by id.
const std::map<int, CommandIconNames>& commandIconNames();
// The names of one command; both empty for a command not in the table.
CommandIconNames commandIconNamesOf(int commandId);
// The resource path of one of the program's own drawings (":/kv-icons/svg/<name>.svg").
QString ownIconPath(const QString& name);

}  // namespace kv::icons
