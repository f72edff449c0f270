/*
 * Checks a list of tool windows that tracks windows without tying their lives to its own. A window
 * that is destroyed drops out by itself, destroyAll deletes those still listed, and the list's
 * destructor leaves them alive. Recording windows supply the evidence: messages go into each
 * window's own vector, destructions into a shared one that must outlive them.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "platform/framework/ToolWindowList.h"
#include "platform/framework/WindowMessages.h"

using namespace kv::framework;

namespace {

// A tool window that notes the messages it gets and when it goes.
class NotingWindow : public QWidget {
public:
    NotingWindow(int id, std::vector<int>* gone) : id_(id), gone_(gone) { setWindowFlag(Qt::Tool); }
    ~NotingWindow() override { gone_->push_back(id_); }
    std::vector<unsigned> got;

protected:
    bool event(QEvent* e) override
    {
        // Window messages are recorded and stop here; other events, such as show and hide, must
        // reach QWidget.
        if (unsigned m = windowMessageOf(e)) {
            got.push_back(m);
            return true;
        }
        return QWidget::event(e);
    }

private:
    int id_;
    std::vector<int>* gone_;
};

}  // namespace

TEST(ToolWindowList, AWindowLeavesByItselfAndResetDestroysTheRestLastFirst)
{
    std::vector<int> gone;
    ToolWindowList list;
    auto* a = new NotingWindow(1, &gone);
    auto* b = new NotingWindow(2, &gone);
    auto* c = new NotingWindow(3, &gone);
    auto* d = new NotingWindow(4, &gone);
    for (QWidget* w : {static_cast<QWidget*>(a), static_cast<QWidget*>(b), static_cast<QWidget*>(c),
                       static_cast<QWidget*>(d)})
        list.add(w);
    list.add(b);  // once only
    EXPECT_EQ(list.windows(), (std::vector<QWidget*>{a, b, c, d}));

    // Closed by the user: the window goes, the list forgets it.
    delete b;
    EXPECT_EQ(list.windows(), (std::vector<QWidget*>{a, c, d}));
    EXPECT_FALSE(list.contains(b));

    list.destroyAll();
    // Window 2 was deleted by hand; destroyAll then works from the end of the list: 4, 3, 1.
    EXPECT_EQ(gone, (std::vector<int>{2, 4, 3, 1}));
    EXPECT_EQ(list.count(), 0);
}

TEST(ToolWindowList, ShowsHidesAndSendsInListOrder)
{
    std::vector<int> gone;
    ToolWindowList list;
    // Declared after the list, so these stack windows are destroyed first and leave it while it
    // still exists.
    NotingWindow a(1, &gone), b(2, &gone);
    list.add(&a);
    list.add(&b);
    list.showAll();
    EXPECT_TRUE(a.isVisible());
    EXPECT_TRUE(b.isVisible());
    list.hideAll();
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());

    list.send(WM_KV_ACTIVE_MAP_CHANGING);
    list.send(WM_KV_ACTIVE_MAP_CHANGED);
    EXPECT_EQ(a.got, (std::vector<unsigned>{WM_KV_ACTIVE_MAP_CHANGING, WM_KV_ACTIVE_MAP_CHANGED}));
    EXPECT_EQ(b.got, a.got);
}

TEST(ToolWindowList, AWindowOutlivingItsListIsSafeToDestroy)
{
    std::vector<int> gone;
    auto* w = new NotingWindow(1, &gone);
    {
        ToolWindowList list;
        list.add(w);
    }
    // The list is already gone here, so the window's destruction must not reach back into it.
    delete w;
    EXPECT_EQ(gone, std::vector<int>{1});
}
