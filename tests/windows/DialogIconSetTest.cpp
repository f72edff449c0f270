// Dialog buttons show the pictures of the program's dialog icon set
// ("KvDDlgIcons.xml" beside the program), else the program's own.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QToolButton>

#include "app/CKestrava3App.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"
#include "windows/BookmarkManagerWindow.h"
#include "windows/CDlgBookmark.h"

namespace {

QByteArray pngOf(QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor centreOf(const QToolButton* b)
{
    const QImage picture = b->icon().pixmap(16, 16).toImage();
    return picture.isNull() ? QColor() : picture.pixelColor(8, 8);
}

}  // namespace

TEST(DialogIconSet, TheBookmarkManagersSideButtonsTakeTheSetsPicturesAndTheProgramsOwnElse)
{
    const QString folder = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/iconset/");
    QDir().mkpath(folder);
    {
        QFile set(folder + QStringLiteral("KvDDlgIcons.xml"));
        ASSERT_TRUE(set.open(QIODevice::WriteOnly));
        set.write("<Icons><Command ID=\"332\"><Icons><S16>" + pngOf(Qt::red).toBase64() +
                  "</S16></Icons></Command><Command ID=\"255\"><Icons><S16>" + pngOf(Qt::green).toBase64() +
                  "</S16></Icons></Command></Icons>");
    }
    CKestrava3App::SetProgramFolder(folder);
    {
        kv::test::ShownProgram program;
        ASSERT_TRUE(program.start());
        ASSERT_TRUE(program.frame->router()->execute(kv::ids::ID_BOOKMARK_MANAGER));
        CDlgBookmark* dialog = BookmarkManagerOf(program.doc);
        ASSERT_TRUE(dialog);
        auto button = [&](int id) {
            for (auto* b : dialog->findChildren<QToolButton*>())
                if (kv::framework::controlId(b) == id) return b;
            return static_cast<QToolButton*>(nullptr);
        };
        // Move to Top shows icon 332 of the set, Load icon 255; Move Up (333) and Save (329) are not in it.
        ASSERT_TRUE(button(CDlgBookmark::kMoveToTop) && button(CDlgBookmark::kLoad) && button(CDlgBookmark::kMoveUp) &&
                    button(CDlgBookmark::kSave));
        EXPECT_EQ(centreOf(button(CDlgBookmark::kMoveToTop)), QColor(Qt::red));
        EXPECT_EQ(centreOf(button(CDlgBookmark::kLoad)), QColor(Qt::green));
        const QToolButton* up = button(CDlgBookmark::kMoveUp);
        EXPECT_TRUE(!up->icon().isNull() || !up->text().isEmpty());
        EXPECT_NE(centreOf(up), QColor(Qt::red));
        EXPECT_FALSE(button(CDlgBookmark::kSave)->icon().isNull());
        dialog->close();
    }
    CKestrava3App::SetProgramFolder({});
}
