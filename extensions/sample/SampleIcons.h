#pragma once
// The pictures of the sample toolbar's buttons, drawn at the size the program
// asks for so they stay sharp at every screen scale.
#include <QImage>
#include <cstdint>

// An eye: the Hide/Show Layer button.
QImage DrawToggleLayerIcon(int32_t size);
// A panel with a list of layers: the Layer Panel button.
QImage DrawLayerPanelIcon(int32_t size);
