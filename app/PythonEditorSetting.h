#pragma once
// The user's Python editor for the scripts of user commands: the program the
// profile entry "Python"/"Editor" names (a program on the search path or a
// full path; set on the General page of the Options), IDLE ("idle3") when
// it names none.
#include <QString>

inline constexpr const char* kPythonEditorSection = "Python";
inline constexpr const char* kPythonEditorEntry = "Editor";

// The editor as the profile names it (empty: none named).
QString NamedPythonEditor();
void SetNamedPythonEditor(const QString& editor);
// The editor program to start: the one named, or "idle3".
QString PythonEditorProgram();
