// The table windows, the Find window and the browse buttons of the table
// dialogs show the pictures of the program's dialog icon set
// ("KvDDlgIcons.xml" beside the program), each opened as the user opens it.
#include <QDir>
#include <functional>
#include <memory>
#include <QMenu>
#include <QPushButton>

#include "platform/framework/CommandRouter.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tables/CDlgAddLink.h"
#include "tables/CDlgFind.h"
#include "tables/FindFeaturesWindow.h"
#include "tests/app/IconFileTestSupport.h"
#include "tests/tables/TableWindowFixture.h"

using kv::framework::findControlAs;
using kv::framework::UiSeam;
using kv::test::centreOf;
using namespace kv::ids;

namespace {

// Colours no theme picture has in its middle.
const QColor kTablePicture(0x12, 0x9A, 0x34);
const QColor kFindPicture(0x56, 0x34, 0xBC);
const QColor kBrowsePicture(0xDE, 0x21, 0x7A);

class DialogIconsTest : public TableWindowTest {
protected:
    void SetUp() override
    {
        TableWindowTest::SetUp();
        const QString folder =
            QString::fromStdString(kv::test::scratchDir()) + QStringLiteral("/dialog-icons-%1/").arg(++serial);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(kv::test::writeDialogIconSet(folder, {{160, kTablePicture}, {162, kFindPicture}, {255, kBrowsePicture}}));
        CKestrava3App::SetProgramFolder(folder);
    }
    static inline int serial = 0;
};

// Chooses an entry of the window's Options menu.
bool chooseOption(CDlgTable* window, int id)
{
    std::unique_ptr<QMenu> menu(window->BuildPopupMenu(135));
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
        if (a->data().toInt() == id && a->isEnabled()) {
            a->trigger();
            return true;
        }
    return false;
}

}  // namespace

TEST_F(DialogIconsTest, TableWindowFindAndBrowseButtonsShowTheSetsPictures)
{
    CDlgTable* window = openTable(countries.get());
    ASSERT_TRUE(window);
    EXPECT_EQ(centreOf(window->windowIcon()), kTablePicture) << "the table window's icon";

    ASSERT_TRUE(program.frame->router()->execute(ID_EDIT_FIND));
    ASSERT_TRUE(FindWindowOf(program.view));
    EXPECT_EQ(centreOf(FindWindowOf(program.view)->windowIcon()), kFindPicture) << "the Find window's icon";
    FindWindowOf(program.view)->close();

    // Summarize from a heading's menu and Export Data from the Options menu:
    // the browse button of each dialog as it opens.
    kv::framework::ScopedResponders responders;
    struct Case {
        const char* dialog;
        int browseButton;
        std::function<bool()> open;
    };
    const Case cases[] = {
        {"Summarize", 1240,
         [&] { return choose(window, 0, columnOf(window, QStringLiteral("continent")), ID_TABLE_SUMMARIZE); }},
        {"Export Data", 1074, [&] { return chooseOption(window, ID_TABLE_EXPORT_DATA); }},
    };
    for (const Case& c : cases) {
        QColor shown;
        bool opened = false;
        UiSeam::setDialogResponder([&](QDialog& d) {
            opened = true;
            if (auto* browse = findControlAs<QPushButton>(&d, c.browseButton)) shown = centreOf(browse->icon());
            return int(kv::framework::IDCANCEL);
        });
        ASSERT_TRUE(c.open()) << c.dialog;
        EXPECT_TRUE(opened) << c.dialog;
        EXPECT_EQ(shown, kBrowsePicture) << c.dialog;
    }

    // Add Hyperlink's browse button.
    CDlgAddLink addLink;
    auto* browse = findControlAs<QPushButton>(&addLink, 1074);
    ASSERT_TRUE(browse);
    EXPECT_EQ(centreOf(browse->icon()), kBrowsePicture) << "Add Hyperlink";
}
