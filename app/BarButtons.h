#pragma once
// The buttons of a toolbar or of the menu bar as bytes (the "Buttons" of a
// saved bar): separators, commands by id, menu buttons and menus with their
// items, extension menus by the class of their extension, and user controls
// (button, tool, edit box, combo box) with their id and text. Reading checks
// every length and count against the bytes left and nests menus at most
// kMaxBarMenuDepth deep; a payload that fails to read changes nothing.
#include <QByteArray>

class QWidget;
namespace kv::framework {
class CommandRouter;
}
namespace kv::storage {
class Archive;
}

inline constexpr int kMaxBarMenuDepth = 16;

// A bar some of whose buttons open menus of tools (the program's own
// toolbars): the menus hang on the buttons, not in the stored bytes, so the
// bar attaches them again after its buttons were read back.
class MenuButtonBar {
public:
    virtual ~MenuButtonBar() = default;
    virtual void attachMenuButtons() = 0;
};

// The bar's buttons in order.
QByteArray WriteBarButtons(const QWidget* bar);
void WriteBarButtons(kv::storage::Archive& ar, const QWidget* bar);
// Replaces the bar's buttons by the stored ones. Commands reuse the bar's own
// button of that id when it has one (so a combo box stays a combo box), else
// the router's action of the id; user controls reuse the bar's control of that
// id and kind, else a new one is made. LastUserCommandId is raised to the
// highest user command id read. Raises kv::storage::ArchiveError on a payload
// that does not read; the bar (and LastUserCommandId) is then as it was.
void ReadBarButtons(QWidget* bar, const QByteArray& bytes, kv::framework::CommandRouter& router);
void ReadBarButtons(kv::storage::Archive& ar, QWidget* bar, kv::framework::CommandRouter& router);
// Raises kv::storage::ArchiveError when the payload would not read; changes nothing.
void CheckBarButtons(const QByteArray& bytes);
