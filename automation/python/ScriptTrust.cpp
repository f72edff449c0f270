/*
 * Decides whether Python code carried by a document may run. TrustDocumentScript hashes the path
 * and the code into a key, looks it up among the agreements in the user's profile, then among the
 * refusals of this run, and only then asks in a modal dialog that shows the code. An agreement
 * goes to the profile and outlasts the program; a refusal stays in memory.
 */
#include "automation/python/ScriptTrust.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include "platform/framework/UiSeam.h"
#include "platform/registry/Profile.h"

namespace {

// Holds keys, not command ids, so a script that is edited after a refusal has a new key and is
// asked about afresh.
QSet<QString>& refusedScripts()
{
    static QSet<QString> refused;
    return refused;
}

}  // namespace

QString ScriptTrustKey(const QString& documentPath, const QString& code)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(documentPath.toUtf8());
    // The zero byte marks where the path ends: without it path "ab" with code "c" would hash the
    // same as path "a" with code "bc".
    hash.addData(QByteArray(1, '\0'));
    hash.addData(code.toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

bool TrustDocumentScript(const QString& documentPath, const QString& what, const QString& code, QWidget* parent,
                         bool askAfterRefusal)
{
    const QString key = ScriptTrustKey(documentPath, code);
    const QString section = QString::fromLatin1(kScriptTrustSection);
    if (!kv::registry::GetProfileString(section, key).isEmpty()) return true;
    if (!askAfterRefusal && refusedScripts().contains(key)) return false;
    static bool asking = false;
    // The modal dialog runs an event loop, so another event can arrive here while it is open. It
    // is turned down without being recorded as refused, and may ask later.
    if (asking) return false;
    asking = true;

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ScriptTrustDialog"));
    dialog.setWindowTitle(QStringLiteral("Python in the document"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(
        QStringLiteral("The document \"%1\" carries Python code for %2. Python can do anything your account can "
                       "do: run it only when you trust where the document came from.")
            .arg(documentPath.isEmpty() ? QStringLiteral("(untitled)") : documentPath, what),
        &dialog);
    // The path comes with the document: shown as it is, never as markup.
    text->setTextFormat(Qt::PlainText);
    text->setObjectName(QStringLiteral("ScriptTrustText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* shown = new QPlainTextEdit(code, &dialog);
    shown->setObjectName(QStringLiteral("ScriptTrustCode"));
    shown->setReadOnly(true);
    shown->setLineWrapMode(QPlainTextEdit::NoWrap);
    shown->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    shown->setMinimumSize(520, 260);
    layout->addWidget(shown);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* run = buttons->addButton(QStringLiteral("Trust and Run"), QDialogButtonBox::AcceptRole);
    QPushButton* refuse = buttons->addButton(QStringLiteral("Don't Run"), QDialogButtonBox::RejectRole);
    run->setObjectName(QStringLiteral("trustRun"));
    refuse->setObjectName(QStringLiteral("trustRefuse"));
    // Pressing Enter at once refuses.
    refuse->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Closing the dialog in any way other than the accept button counts as a refusal.
    const bool trusted = kv::framework::UiSeam::runModal(dialog) == kv::framework::IDOK;
    asking = false;
    if (!trusted) {
        refusedScripts().insert(key);
        return false;
    }
    refusedScripts().remove(key);
    kv::registry::WriteProfileString(section, key, QStringLiteral("trusted"));
    return true;
}
