#pragma once
// Whole-file readers that choose the encoding by the first bytes of the file.
#include <QString>

// UTF-16 with either mark, UTF-8 with a mark or starting with "# ", else text
// that is valid UTF-8 as UTF-8 and anything else in the ANSI code page. Empty
// when the file cannot be opened.
QString ReadTextFileWithBom(const QString& path);
// A two-byte mark, then 16-bit units (swapped when the mark was FE FF).
QString ReadUtf16TextFile(const QString& path);
// The whole file as UTF-8, a leading mark dropped.
QString ReadUtf8TextFile(const QString& path);
// The whole file in the ANSI code page, NUL bytes left out.
QString ReadAnsiTextFile(const QString& path);

// Text that a child program wrote in the system's encoding (UTF-8 on Linux).
QString MultiByteToWide(const char* text);
// UTF-8 bytes to text, losslessly.
QString Utf8ToWideViaAnsi(const char* text);
