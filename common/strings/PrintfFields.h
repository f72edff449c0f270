#pragma once
// Fills the printf-style fields of a text from the string table or a language
// package with values already formatted by the caller. A translated text is
// outside input: its fields are never handed to the C library, so a wrong or
// missing field cannot read past the arguments.
#include <QString>
#include <QStringList>

// Each field ("%d", "%s", "%.2f", "%-5ld" ...) takes the next value in order;
// "%%" is a percent sign; fields beyond the values become empty.
QString FillPrintfFields(const QString& format, const QStringList& values);
