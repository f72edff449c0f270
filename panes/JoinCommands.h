#pragma once
// Joins and relates of the marked feature layer in the map contents: Create,
// one removed from the Remove list, or all removed; and the names the Remove
// lists show.
#include <QStringList>

namespace kv::panes {

struct MapContentsSite;

// Whether the command is one of the joins' (known), and whether it is enabled now.
bool JoinCommandEnabled(const MapContentsSite& site, int id, bool& known);
// Runs a join command; true when the layer's fields changed (the pane then
// has its open tables read them again, marks the document modified and draws).
bool RunJoinCommand(MapContentsSite& site, int id);
// The same for relates; a relate made or removed marks the document modified.
bool RelateCommandEnabled(const MapContentsSite& site, int id, bool& known);
void RunRelateCommand(MapContentsSite& site, int id);
// The names of the marked layer's joins (their tables) and relates, in
// order, for the Remove lists (at most as many as there are command ids).
QStringList JoinNames(const MapContentsSite& site);
QStringList RelateNames(const MapContentsSite& site);

}  // namespace kv::panes
