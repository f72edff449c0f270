#pragma once
// Trust in the Python that a document carries: its user commands run only
// after the user, shown the code, agreed to run it. The agreement is kept in
// the user's profile under a hash of the document's path and the code, so a
// changed script (or the same code in another document) asks again. A
// refusal is remembered for the run: events the user did not ask for by a
// click (a tool's mouse moves, a combo box's typing) do not ask again.
#include <QString>

class QWidget;

// The profile section that keeps the agreements.
inline constexpr const char* kScriptTrustSection = "Python Trust";

// The key of a document's script: SHA-256 of the path and the code, in hex.
QString ScriptTrustKey(const QString& documentPath, const QString& code);
// Whether the code may run: true when it was trusted before, else the user
// is asked (`what` names the command) unless the code was refused before and
// `askAfterRefusal` is false. Nested requests while the question is open are refused.
bool TrustDocumentScript(const QString& documentPath, const QString& what, const QString& code, QWidget* parent,
                         bool askAfterRefusal);
