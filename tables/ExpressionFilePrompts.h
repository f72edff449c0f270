#pragma once
// Loading and saving an expression file through the file dialogs, as Select
// By Attributes and the field calculator do: the dialog, ".exp" appended when
// the chosen name lacks it, and a message naming the file when it cannot be
// read or written.
#include <QString>
#include <optional>

class QWidget;

namespace kv::tables {

struct ExpressionFileDialog {
    const char* filter;       // "Name (*.exp)|*.exp||" form
    const char* defaultName;  // offered in the save dialog
};
inline constexpr ExpressionFileDialog kSqlExpressionFiles{"SQL Expressions (*.exp)|*.exp||", "SQL.exp"};
inline constexpr ExpressionFileDialog kCalculateExpressionFiles{"Calculate Expressions (*.exp)|*.exp||",
                                                                "Calculate.exp"};

// Asks for an existing file and reads it. The expression, or nothing when the
// user cancelled or the file could not be read (then after the message).
std::optional<QString> LoadExpressionWithDialog(const ExpressionFileDialog& kind, QWidget* parent);

// Asks for a file (confirming an overwrite) and writes the text. True when
// written; false when cancelled or failed (then after the message).
bool SaveExpressionWithDialog(const ExpressionFileDialog& kind, const QString& text, QWidget* parent);

}  // namespace kv::tables
