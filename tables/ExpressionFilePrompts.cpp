/*
 * Joins the file dialog to the reading and writing of expression files. The chosen path gets its
 * extension first, and that completed path is the one used for the file and named in the message.
 * Cancelling is silent and a failure is reported here, but both give the caller the same empty or
 * false result, so the caller need not show a message.
 */
#include "tables/ExpressionFilePrompts.h"

#include "common/strings/LocalizedStrings.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/ExpressionFile.h"

namespace kv::tables {

namespace {

using kv::framework::UiSeam;

std::optional<QString> askPath(const ExpressionFileDialog& kind, bool open, QWidget* parent)
{
    kv::framework::FileDialogRequest request;
    request.open = open;
    request.filter = QString::fromLatin1(kind.filter);
    request.defaultExt = QStringLiteral("exp");
    if (!open) request.fileName = QString::fromLatin1(kind.defaultName);
    const auto answer = UiSeam::fileDialog(request, parent);
    // An accepted dialog without a file counts as cancelled.
    if (!answer.accepted || answer.files.isEmpty()) return std::nullopt;
    // Applies to opening too: choosing "roads.txt" reads "roads.txt.exp".
    return WithExpressionExtension(answer.files.front());
}

void report(uint32_t stringId, const QString& path, const QString& reason, QWidget* parent)
{
    // Both texts are filled in one pass, so a "%2" within the path stays as it is.
    UiSeam::messageBox(LoadLocalizedString(stringId).arg(path, reason), {},
                       kv::framework::MB_OK | kv::framework::MB_ICONERROR, parent);
}

}  // namespace

std::optional<QString> LoadExpressionWithDialog(const ExpressionFileDialog& kind, QWidget* parent)
{
    const auto path = askPath(kind, true, parent);
    if (!path) return std::nullopt;
    ExpressionFileText read = ReadExpressionFile(*path);
    if (!read.ok) {
        report(kv::ids::IDS_EXPRESSION_FILE_NOT_READ, *path, read.reason, parent);
        return std::nullopt;
    }
    // The text is a member of a local, which a plain return would copy.
    return std::move(read.text);
}

bool SaveExpressionWithDialog(const ExpressionFileDialog& kind, const QString& text, QWidget* parent)
{
    const auto path = askPath(kind, false, parent);
    if (!path) return false;
    QString reason;
    if (!WriteExpressionFile(*path, text, &reason)) {
        report(kv::ids::IDS_EXPRESSION_FILE_NOT_WRITTEN, *path, reason, parent);
        return false;
    }
    return true;
}

}  // namespace kv::tables
