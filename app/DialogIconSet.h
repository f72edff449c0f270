#pragma once
// The icons of dialog buttons: the 16-pixel picture of an icon identifier
// from the program's dialog icon set ("KvDDlgIcons.xml" beside the program,
// written as the command-icon file is), else the program's own picture of
// that identifier.
#include <QIcon>

// Null when neither the set nor the program has a picture of the identifier.
QIcon LoadIconFromIconSet(int iconId);
