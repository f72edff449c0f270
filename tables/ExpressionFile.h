#pragma once
// Expression files (".exp"): the whole text of one expression (a where clause
// of Select By Attributes, an expression of the field calculator) as UTF-16
// little-endian code units, with no byte-order mark, no terminating zero and
// no line structure of its own. The format holds at most 2047 characters.
#include <QString>

namespace kv::tables {

inline constexpr int kExpressionFileMaxChars = 2047;

struct ExpressionFileText {
    bool ok = false;
    QString text;    // the expression when ok
    QString reason;  // why it could not be read, in words, when not ok
};

// Reads at most 4094 bytes and takes the text up to the first zero character;
// an odd last byte is the low half of a character, as a zeroed buffer would
// give it. A file that goes on past the format's limit without a zero is
// refused rather than cut, so no one acts on half an expression; so is
// anything that is not a regular file.
ExpressionFileText ReadExpressionFile(const QString& path);

// Writes exactly two bytes per character, replacing the file whole or leaving
// it as it was. Text longer than the format's limit is refused (a reader could
// not get it back whole). False with the reason in *reason.
bool WriteExpressionFile(const QString& path, const QString& text, QString* reason = nullptr);

// The path with ".exp" appended unless it already ends in ".exp" (compared
// without regard to case).
QString WithExpressionExtension(const QString& path);

}  // namespace kv::tables
