/*
 * Reads and writes one profile string, trimmed both ways, so an entry of nothing but blanks counts
 * as no editor named and the default program is used.
 */
#include "app/PythonEditorSetting.h"

#include "platform/registry/Profile.h"

QString NamedPythonEditor()
{
    return kv::registry::GetProfileString(QString::fromLatin1(kPythonEditorSection), QString::fromLatin1(kPythonEditorEntry))
        .trimmed();
}

void SetNamedPythonEditor(const QString& editor)
{
    kv::registry::WriteProfileString(QString::fromLatin1(kPythonEditorSection), QString::fromLatin1(kPythonEditorEntry),
                                     editor.trimmed());
}

QString PythonEditorProgram()
{
    const QString named = NamedPythonEditor();
    return named.isEmpty() ? QStringLiteral("idle3") : named;
}
