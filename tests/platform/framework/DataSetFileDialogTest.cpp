/*
 * Checks when a file dialog treats a folder as the thing being chosen. A predicate passed to the
 * dialog decides which folders count as data sets: such a folder ends an open dialog with
 * acceptance, while another folder is merely entered. The tests drive the dialog through
 * selectFile, accept and a hand-emitted directoryEntered, without showing it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/framework/DataSetFileDialog.h"

using kv::framework::DataSetFileDialog;

namespace {

// A geodatabase folder, a plain folder and a file, side by side.
struct Folders {
    QTemporaryDir dir;
    QString path(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
    Folders()
    {
        QDir(dir.path()).mkpath(QStringLiteral("survey.gdb"));
        QDir(dir.path()).mkpath(QStringLiteral("plain"));
        QFile f(path("roads.shp"));
        f.open(QIODevice::WriteOnly);
    }
};

// Judges by the name alone, so the empty survey.gdb folder made above is enough for the tests.
bool isGeodatabase(const QString& folder) { return folder.endsWith(QLatin1String(".gdb"), Qt::CaseInsensitive); }

TEST(DataSetFileDialog, AGeodatabaseFolderIsChosenHoweverItIsReachedAndOtherFoldersAreEntered)
{
    Folders folders;
    struct Case {
        const char* name;
        bool chosen;
        bool accepted;
    };
    // The file is accepted but leaves chosenFolder empty, so callers can tell a chosen file from a
    // chosen folder.
    for (const Case c : {Case{"survey.gdb", true, true}, Case{"plain", false, false}, Case{"roads.shp", false, true}}) {
        SCOPED_TRACE(c.name);
        DataSetFileDialog dialog(nullptr, QStringLiteral("Add Data"), folders.dir.path(), &isGeodatabase);
        dialog.setFileMode(QFileDialog::ExistingFile);
        // As typed in the name box, then Open.
        dialog.selectFile(folders.path(c.name));
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(dialog.chosenFolder(), c.chosen ? QFileInfo(folders.path(c.name)).absoluteFilePath() : QString());
        // The plain folder leaves the dialog open and showing that folder. Comparing QFileInfo
        // objects compares locations and not the spelling of the paths.
        if (!c.accepted) EXPECT_EQ(QFileInfo(dialog.directory().path()), QFileInfo(folders.path(c.name)));
    }
    // Entering the folder from the list (a double click) chooses it too.
    DataSetFileDialog dialog(nullptr, QStringLiteral("Add Data"), folders.dir.path(), &isGeodatabase);
    Q_EMIT dialog.directoryEntered(folders.path("survey.gdb"));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenFolder(), folders.path("survey.gdb"));
}

TEST(DataSetFileDialog, ASaveDialogNeverChoosesAFolder)
{
    Folders folders;
    DataSetFileDialog dialog(nullptr, QStringLiteral("Save"), folders.dir.path(), &isGeodatabase);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The same signal with the same folder ends an open dialog in the test above; in save mode it
    // must choose nothing.
    Q_EMIT dialog.directoryEntered(folders.path("survey.gdb"));
    EXPECT_TRUE(dialog.chosenFolder().isEmpty());
}

}  // namespace
