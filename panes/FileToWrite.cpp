// The file a save dialog chose, with the ending the command writes.
#include "panes/FileToWrite.h"

#include <QFileInfo>

#include "platform/framework/UiSeam.h"

using namespace kv::framework;

QString WithFileEnding(const QString& path, const QString& ending)
{
    return path.right(ending.size()).compare(ending, Qt::CaseInsensitive) == 0 ? path : path + ending;
}

QString ChooseFileToWrite(FileDialogRequest request, const QString& ending, QWidget* parent)
{
    request.open = false;
    request.defaultExt = ending.mid(1);
    const FileDialogResult chosen = UiSeam::fileDialog(request, parent);
    if (!chosen.accepted || chosen.files.isEmpty()) return {};
    const QString path = WithFileEnding(chosen.files.front(), ending);
    // The dialog asked about the name it returned; a file under the longer name would be lost unasked.
    if (path != chosen.files.front() && QFileInfo::exists(path) &&
        UiSeam::messageBox(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(path), QString(),
                           MB_YESNO | MB_ICONWARNING, parent) != IDYES)
        return {};
    return path;
}
