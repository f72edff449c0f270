#pragma once
// The map contents' commands about the hyperlinks of the marked layer's features.

namespace kv::panes {

struct MapContentsSite;

// Whether the command is one of these (known), and whether it is enabled now.
bool HyperlinkCommandEnabled(const MapContentsSite& site, int id, bool& known);
void RunHyperlinkCommand(MapContentsSite& site, int id);

}  // namespace kv::panes
