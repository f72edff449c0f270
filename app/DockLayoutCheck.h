#pragma once
// Whether a stored docking layout (what QMainWindow::saveState wrote, kept in
// a template or the settings) can be handed to QMainWindow::restoreState. Qt
// reads each count of toolbars, lines and panes in it and loops that many
// times even past the end of the bytes: a damaged layout with a count in the
// billions kept the program busy for many seconds at start. This walks the
// layout as Qt reads it and takes it only when every count fits the bytes
// left and every place is one of the four sides.
#include <QByteArray>

namespace kv::app {

bool DockLayoutIsWhole(const QByteArray& state, int version);

}  // namespace kv::app
