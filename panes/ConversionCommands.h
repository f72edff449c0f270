#pragma once
// The conversions of the marked layer in the map contents: its features to
// graphic elements, its labels to a mapnote, and the export of a mapnote
// layer (the dialogs are the layer tools').

namespace kv::panes {

struct MapContentsSite;

// Whether the command is one of these (known), and whether it is enabled now.
bool ConversionCommandEnabled(const MapContentsSite& site, int id, bool& known);
void RunConversionCommand(MapContentsSite& site, int id);

}  // namespace kv::panes
