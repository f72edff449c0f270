/*
 * Finds a dialog icon by its identifier, first in the icon file, then in the desktop theme, then
 * in the widget style. The file is opened anew on each call; kDialogIcons leads from the
 * identifier to the other two.
 */
#include "app/DialogIconSet.h"

#include <QApplication>
#include <QStyle>

#include "app/ProgramFolder.h"
#include "app/CommandIconFile.h"

namespace {

// The program's own pictures of the dialog icons: a theme name, else a
// picture of the style (none: SP_CustomBase).
struct DialogIcon {
    int id;
    const char* theme;
    QStyle::StandardPixmap standard;
};
constexpr DialogIcon kDialogIcons[] = {
    {kTableWindowIcon, "x-office-spreadsheet", QStyle::SP_FileDialogDetailedView},
    {kFindIcon, "edit-find", QStyle::SP_FileDialogContentsView},
    {kBrowseIcon, "document-open", QStyle::SP_DialogOpenButton},
    {329, "document-save", QStyle::SP_DialogSaveButton},
    {330, "go-bottom", QStyle::SP_CustomBase},
    {331, "go-down", QStyle::SP_ArrowDown},
    {332, "go-top", QStyle::SP_CustomBase},
    {333, "go-up", QStyle::SP_ArrowUp},
};

}  // namespace

QIcon LoadIconFromIconSet(int iconId)
{
    CommandIconFile set;
    if (set.open(kv::app::iconListPath(1))) {
        const QIcon icon = set.commandIcon(iconId, 16);
        // A file that lacks this picture is treated like a missing file, and the table below is
        // tried.
        if (!icon.isNull()) return icon;
    }
    for (const DialogIcon& d : kDialogIcons) {
        if (d.id != iconId) continue;
        if (QIcon::hasThemeIcon(QLatin1String(d.theme))) return QIcon::fromTheme(QLatin1String(d.theme));
        // SP_CustomBase marks a row without a style picture: 330 and 332 give a null icon when the
        // theme lacks them.
        if (d.standard != QStyle::SP_CustomBase) return QApplication::style()->standardIcon(d.standard);
    }
    return {};
}
