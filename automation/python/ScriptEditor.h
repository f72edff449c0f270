#pragma once
// The user's Python editor on a user command's script file: the program named
// by the profile entry "Python"/"Editor" (app/PythonEditorSetting.h), started
// with the script as its one argument (no shell). One editor per script file
// while it runs; a missing editor is named in a message.
#include <QString>

#include "app/PythonEditorSetting.h"

class CKvCustBase;
class QWidget;

// False when the script could not be written or the editor not started (the
// user was told why).
bool OpenScriptInEditor(CKvCustBase& command, QWidget* parent);
