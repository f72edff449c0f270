// Dialog buttons show the pictures of the program's dialog icon set
// ("KvDDlgIcons.xml" beside the program), else the program's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QToolButton>

#include "app/CKestrava3App.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "resources/ids/Ids.h"
#include "tests/app/IconFileTestSupport.h"
#include "tests/app/ShownProgram.h"
#include "tests/support/TestSupport.h"
#include "windows/BookmarkManagerWindow.h"
#include "windows/CDlgBookmark.h"
#include "windows/ImageAnalysisPane.h"

using kv::test::centreOf;

namespace {

// The program started from a folder whose dialog icon set holds the pictures.
class DialogIconSetTest : public ::testing::Test {
protected:
    void start(const std::vector<std::pair<int, QColor>>& pictures)
    {
        const QString folder = QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/iconset%1/").arg(++serial);
        QDir().mkpath(folder);
        ASSERT_TRUE(kv::test::writeDialogIconSet(folder, pictures));
        CKestrava3App::SetProgramFolder(folder);
        ASSERT_TRUE(program.start());
    }
    void TearDown() override { CKestrava3App::SetProgramFolder({}); }

    static inline int serial = 0;
    kv::test::ShownProgram program;
};

}  // namespace

TEST_F(DialogIconSetTest, TheBookmarkManagersSideButtonsTakeTheSetsPicturesAndTheProgramsOwnElse)
{
    ASSERT_NO_FATAL_FAILURE(start({{332, Qt::red}, {255, Qt::green}}));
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
    EXPECT_EQ(centreOf(button(CDlgBookmark::kMoveToTop)->icon()), QColor(Qt::red));
    EXPECT_EQ(centreOf(button(CDlgBookmark::kLoad)->icon()), QColor(Qt::green));
    const QToolButton* up = button(CDlgBookmark::kMoveUp);
    EXPECT_TRUE(!up->icon().isNull() || !up->text().isEmpty());
    EXPECT_NE(centreOf(up->icon()), QColor(Qt::red));
    EXPECT_FALSE(button(CDlgBookmark::kSave)->icon().isNull());
    dialog->close();
}

// The image analysis pane's buttons: each its own picture of the set, the
// command's picture where the set has none.
TEST_F(DialogIconSetTest, TheImageAnalysisButtonsTakeTheSetsPicturesAndTheirCommandsPicturesElse)
{
    using namespace kv::ids;
    ASSERT_NO_FATAL_FAILURE(start({{374, Qt::red}, {366, Qt::blue}, {369, Qt::green}}));
    DlgImageAnalyzer* pane = ImageAnalysisPane();
    ASSERT_TRUE(pane);
    const std::pair<int, QColor> cases[] = {
        {IDC_IMAGE_ANALYZER_SETTINGS, Qt::red}, {IDC_CLIP, Qt::blue}, {IDC_EXPORT_RASTER, Qt::green}};
    for (const auto& [id, colour] : cases) {
        ASSERT_TRUE(pane->button(id)) << id;
        EXPECT_EQ(centreOf(pane->button(id)->icon()), colour) << id;
    }
    // Not in the set: NDVI (372) keeps a picture of its own.
    ASSERT_TRUE(pane->button(IDC_NDVI));
    EXPECT_FALSE(pane->button(IDC_NDVI)->icon().isNull());
    for (const auto& [id, colour] : cases) EXPECT_NE(centreOf(pane->button(IDC_NDVI)->icon()), colour);
}
