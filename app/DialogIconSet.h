#pragma once
// The icons of dialog buttons: the 16-pixel picture of an icon identifier
// from the program's dialog icon set ("KvDDlgIcons.xml" beside the program,
// written as the command-icon file is), else the program's own picture of
// that identifier.
#include <QIcon>

// Identifiers of the set's pictures that several windows share.
inline constexpr int kTableWindowIcon = 160;  // the table windows' small icon
inline constexpr int kFindIcon = 162;         // the Find window's small icon
inline constexpr int kBrowseIcon = 255;       // the browse buttons next to a path

// Null when neither the set nor the program has a picture of the identifier.
QIcon LoadIconFromIconSet(int iconId);
