#pragma once
// The buttons of a toolbar or of the menu bar as bytes (the "Buttons" of a
// saved bar): separators, commands by id, menu buttons and menus with their
// items, and extension menus by the class of their extension. Reading checks
// every length and count against the bytes left and nests menus at most
// kMaxBarMenuDepth deep; a payload that fails to read changes nothing.
#include <QByteArray>

class QWidget;
namespace kv::framework {
class CommandRouter;
}

inline constexpr int kMaxBarMenuDepth = 16;

// The bar's buttons in order.
QByteArray WriteBarButtons(const QWidget* bar);
// Replaces the bar's buttons by the stored ones. Commands reuse the bar's own
// button of that id when it has one (so a combo box stays a combo box), else
// the router's action of the id. Raises kv::storage::ArchiveError on a payload
// that does not read; the bar is then as it was.
void ReadBarButtons(QWidget* bar, const QByteArray& bytes, kv::framework::CommandRouter& router);
