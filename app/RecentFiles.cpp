// The application's recent-file list: five documents kept in the profile
// section "Recent File List" (values File1 to File5), shown in the File menu,
// each entry opening its document.
#include <QFileInfo>

#include "app/AppStrings.h"
#include "app/CKestrava3App.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/UiSeam.h"
#include "platform/registry/RegistryKey.h"
#include "resources/ids/Ids.h"

using kv::framework::RecentFileList;
using kv::registry::HKEY_CURRENT_USER;
using kv::registry::Key;
using namespace kv::ids;

namespace {

const std::string kRecentKey = std::string(kProfileKey) + "\\Recent File List";

// The list counts from 0, the stored names from 1: index 0 is "File1".
std::string entryName(int index) { return "File" + std::to_string(index + 1); }

}  // namespace

void CKestrava3App::LoadStdProfileSettings(int size)
{
    auto list = std::make_unique<RecentFileList>(size);
    QStringList files;
    // Without the key the list starts empty. Missing values are skipped and the rest move up: with
    // only File1 and File3 stored, they become the first two entries.
    if (Key k = Key::open(HKEY_CURRENT_USER, kRecentKey))
        for (int i = 0; i < size; ++i)
            if (auto v = k.getString(entryName(i))) files << QString::fromStdString(*v);
    list->SetFiles(files);
    setRecentFileList(std::move(list));
}

// Writes the whole list each time and deletes the values past its end, so removed files do not
// come back at the next start. With room for five and three files, File1 to File3 are written and
// File4 and File5 deleted.
void CKestrava3App::SaveRecentFileList()
{
    const RecentFileList* list = recentFileList();
    if (!list) return;
    Key k = Key::create(HKEY_CURRENT_USER, kRecentKey);
    if (!k) return;
    for (int i = 0; i < list->size(); ++i) {
        if (i < list->files().size()) k.setString(entryName(i), list->files()[i].toStdString());
        else
            k.deleteValue(entryName(i));
    }
}

void CKestrava3App::AddToRecentFileList(const QString& path)
{
    // Saved after every addition, so the stored list does not depend on an orderly exit.
    Application::AddToRecentFileList(path);
    SaveRecentFileList();
}

void CKestrava3App::OnUpdateRecentFileMenu(kv::framework::CmdUI& ui)
{
    const RecentFileList* list = recentFileList();
    ui.SetMenuList(list ? list->MenuTexts() : QStringList());
}

void CKestrava3App::OnOpenRecentFile(int id)
{
    RecentFileList* list = recentFileList();
    // The menu's command numbers run on from the first entry's, so their difference is the list
    // index; numbers outside the list are ignored.
    const int index = id - ID_FILE_MRU_FILE1;
    if (!list || index < 0 || index >= list->files().size()) return;
    // A copy, because opening the document may change the list.
    const QString path = list->files()[index];
    // A document that has gone leaves the list once the user was told.
    const bool missing = !QFileInfo::exists(path);
    OpenDocumentFile(path);
    if (missing) {
        list->Remove(index);
        SaveRecentFileList();
    }
}

void CKestrava3App::ReportMissingFile(const QString& path)
{
    QString text = kv::app::LoadAppString(IDS_FILE_NOT_FOUND);
    // The placeholder is replaced by hand, its two characters giving way to the path. A text
    // without one, or an empty one, is replaced by the built-in English message.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0) text.replace(at, 2, path);
    else
        text = QStringLiteral("'%1'\nFile not found.").arg(path);
    kv::framework::UiSeam::messageBox(text, QString(), kv::framework::MB_OK | kv::framework::MB_ICONERROR, mainWindow());
}
