#pragma once
// Texts of customised bars in the current language. A customised menu bar no
// longer matches the main menu item for item, so each popup takes the caption
// of the reference popup that holds most of its commands (a vote), and each
// command takes the text of the same command in the reference menu.
#include <QList>
#include <QString>
#include <vector>

#include "platform/framework/UiResources.h"

class QAction;
class QMenuBar;
class QToolBar;

// One vote record of the re-translation.
struct MenuBtnInfo {
    int depth = 0;  // nesting level of the voting items; -1 once used
    int votes = 1;
    QString text;
};

// Adds a vote to the record of that depth and text; false when there is none
// (the caller then adds a record with one vote).
bool VoteMenuText(const QString& text, int depth);
// The text with the most votes at that depth (the earliest of equal counts),
// or empty; every record of that depth is marked used.
QString TakeWinningMenuText(int depth);
// Empties the vote table (before each top-level button and after the bar).
void ClearMenuVotes();

// Re-translates one button of a bar and, recursively, its popup items against
// a reference list; true when the button or anything below it was found there.
bool RetranslateMenuButton(QAction* button, const std::vector<kv::framework::MenuItem>& reference, int depth);
// Re-translates every button of the bar against the menu. Without a menu the
// buttons the bar was first loaded with are the reference (firstLoaded, when
// the bar keeps them), else the texts stay.
bool RetranslateMenuBar(const kv::framework::MenuResource* menu, QMenuBar* bar,
                        const std::vector<kv::framework::MenuItem>* firstLoaded = nullptr);

// Toolbar menu buttons keep their palette mode in these action properties.
inline constexpr const char* kMenuButtonPaletteProperty = "kvPalette";          // bool
inline constexpr const char* kMenuButtonPaletteRowsProperty = "kvPaletteRows";  // int, absent: default

// Copies the item texts of the first popup of a menu onto every toolbar button
// of the same command; menu buttons also get their popup items' texts and,
// with paletteOff, lose their palette mode. Always true.
bool ApplyMenuTextsToButtons(const kv::framework::MenuResource& menu, const QList<QToolBar*>& toolbars,
                             bool paletteOff);
