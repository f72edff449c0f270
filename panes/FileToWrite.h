#pragma once
// The file a save dialog of the contents panes chose, with the file ending
// the command writes.
#include <QString>

class QWidget;
namespace kv::framework {
struct FileDialogRequest;
}

// A file name chosen for saving, with the ending added unless the name
// already ends with it in any case ("roads.KLY" stays, "a.kly.bak" gets it).
QString WithFileEnding(const QString& path, const QString& ending);
// The file to write that a save dialog chose, with the ending added as above
// (the dialog proposes it, so that it asks before replacing that name).
// Empty when cancelled, or when the ending was added after the dialog onto
// the name of a file that exists and the user keeps it.
QString ChooseFileToWrite(kv::framework::FileDialogRequest request, const QString& ending, QWidget* parent);
