/*
 * Finds a cursor id in a small table and turns its picture into a 32 x 32 pointer with the hot
 * spot given there.
 */
#include "resources/cursors/Cursors.h"

#include <QIcon>
#include <QPixmap>

#include "resources/ids/Ids.h"

namespace kv::cursors {

namespace {

struct CursorPicture {
    int id;
    const char* path;
    int hotX, hotY;  // in the picture's 32 x 32 pixels
};

constexpr CursorPicture kCursors[] = {
    {kv::ids::IDC_DRAWING_TOOL, ":/kv-cursors/drawing-tool.svg", 10, 10},
};

}  // namespace

QCursor LoadCursorResource(int id)
{
    for (const CursorPicture& c : kCursors) {
        if (c.id != id) continue;
        const QPixmap picture = QIcon(QString::fromLatin1(c.path)).pixmap(32, 32);
        // A picture that can't be loaded ends the search and gives the arrow as well.
        if (picture.isNull()) break;
        return QCursor(picture, c.hotX, c.hotY);
    }
    return QCursor(Qt::ArrowCursor);
}

}  // namespace kv::cursors
