// The frame's lists of open map windows follow the shown view and go with a
// new document.
#include <QWidget>
#include <vector>

#include "app/CMainFrame.h"
#include "tests/app/AppTestSupport.h"

using namespace kv::framework;
using namespace kv::ids;

namespace {

// Appends its id to the shared vector on destruction, so the vector's order is the order in which
// the windows went away.
class MapWindow : public QWidget {
public:
    MapWindow(QWidget* parent, int id, std::vector<int>* gone) : QWidget(parent, Qt::Tool), id_(id), gone_(gone) {}
    ~MapWindow() override { gone_->push_back(id_); }

private:
    int id_;
    std::vector<int>* gone_;
};

}  // namespace

TEST_F(AppTest, MapWindowsHideWithThePageLayoutAndCloseLastFirstOnReset)
{
    CKestrava3App app({QStringLiteral("Kestrava")});
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* f = app.mainFrame();
    // The windows write here from their destructors, so they must be gone before this vector is.
    std::vector<int> gone;
    auto* overview1 = new MapWindow(f, 11, &gone);
    auto* overview2 = new MapWindow(f, 12, &gone);
    auto* magnifier = new MapWindow(f, 21, &gone);
    auto* viewer = new MapWindow(f, 31, &gone);
    f->overviewWindows.add(overview1);
    f->overviewWindows.add(overview2);
    f->magnifierWindows.add(magnifier);
    f->viewerWindows.add(viewer);
    for (QWidget* w : {static_cast<QWidget*>(overview1), static_cast<QWidget*>(overview2),
                       static_cast<QWidget*>(magnifier), static_cast<QWidget*>(viewer)})
        w->show();

    // Switching to the layout hides the windows without destroying them; the same pointers are
    // used again after ID_VIEW_MAP.
    f->router()->execute(ID_VIEW_LAYOUT);
    for (QWidget* w : {static_cast<QWidget*>(overview1), static_cast<QWidget*>(overview2),
                       static_cast<QWidget*>(magnifier), static_cast<QWidget*>(viewer)})
        EXPECT_FALSE(w->isVisible());
    f->router()->execute(ID_VIEW_MAP);
    for (QWidget* w : {static_cast<QWidget*>(overview1), static_cast<QWidget*>(overview2),
                       static_cast<QWidget*>(magnifier), static_cast<QWidget*>(viewer)})
        EXPECT_TRUE(w->isVisible());

    // A window closed by the user leaves its list.
    delete overview1;
    // Deleting the widget is enough to take it out of the list; no remove call is made.
    EXPECT_EQ(f->overviewWindows.windows(), std::vector<QWidget*>{overview2});

    // A new document closes the rest, each list last first.
    magnifier = new MapWindow(f, 22, &gone);
    f->magnifierWindows.add(magnifier);
    // Drops the 11 recorded by the delete above, so that only the ids from the reset are compared.
    gone.clear();
    app.document()->SetModifiedFlag(false);
    ASSERT_TRUE(app.OnFileNew());
    // The viewer list goes first (31), then the overviews (12, as 11 is already deleted), then the
    // magnifiers, where 22 was added after 21 and so closes before it.
    EXPECT_EQ(gone, (std::vector<int>{31, 12, 22, 21}));
    EXPECT_EQ(f->overviewWindows.count() + f->magnifierWindows.count() + f->viewerWindows.count(), 0);
}
