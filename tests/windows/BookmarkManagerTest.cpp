// The Bookmark Manager as a user reaches it: View > Spatial Bookmark > New
// twice, Manager..., then reordering, zooming and panning, renaming, saving
// to a file, removing and loading back, on the shown program's active frame.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "document/CKestrava3Doc.h"
#include "document/CMapFrameData.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"
#include "tests/panes/MapContentsFixture.h"
#include "windows/BookmarkFile.h"
#include "windows/BookmarkManagerWindow.h"
#include "windows/CDlgBookmark.h"

using namespace kv::ids;
using namespace kv::framework;

namespace {

// Drives the bookmark manager inside a running program: commands go through the frame's router,
// clicks through the dialog's buttons, and results are read back from the document, the list
// widget, the map's visible extent and the saved files. UiSeam stands in for the user where a
// menu, file dialog or message would wait for an answer, so its responders are set before the
// click that needs them. The dialog catches up with outside changes on a timer tick, which the
// tests trigger through OnTimer(). Tests that check the modified flag clear it first, so that it
// reflects the step under test.
class BookmarkManagerTest : public MapContentsTest {
protected:
    void SetUp() override
    {
        MapContentsTest::SetUp();
        ASSERT_TRUE(add("world.gpkg"));
        folder = QString::fromStdString(kv::test::scratchDir());
        // New bookmarks take the proposed names ("Bookmark 1", ...).
        UiSeam::setDialogResponder([](QDialog&) { return IDOK; });
    }
    CDlgBookmark* open()
    {
        // EXPECT rather than ASSERT, because ASSERT cannot return from a function with a value;
        // callers check the pointer themselves.
        EXPECT_TRUE(program.frame->router()->execute(ID_BOOKMARK_MANAGER));
        CDlgBookmark* dialog = BookmarkManagerOf(program.doc);
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
    // Shows a part of the map, then bookmarks it through View > Spatial Bookmark > New.
    void bookmarkAt(double xmin, double ymin, double xmax, double ymax)
    {
        // The map has to show the whole area, so the extent bookmarked may be wider than the one
        // asked for. Its centre is what the tests rely on: (-10, 35, 30, 60) gives (10, 47.5).
        program.view->ZoomToGeometry(kv::engine::makeEnvelope(xmin, ymin, xmax, ymax).get(), false);
        ASSERT_TRUE(program.frame->router()->execute(ID_BOOKMARK_NEW));
    }
    std::vector<std::unique_ptr<CBookmark>>& marks() { return *program.doc->activeBookmarks; }
    // Names as the document holds them; listed() gives them as the widget shows them, and
    // comparing both shows whether the two have drifted apart.
    std::string names() const
    {
        std::string out;
        for (const auto& b : *program.doc->activeBookmarks) out += (out.empty() ? "" : ",") + b->name.toStdString();
        return out;
    }
    std::string listed(CDlgBookmark* d) const
    {
        std::string out;
        for (int r = 0; r < d->list()->count(); ++r) out += (r ? "," : "") + d->list()->item(r)->text().toStdString();
        return out;
    }
    static void select(CDlgBookmark* d, std::initializer_list<int> rows)
    {
        d->list()->clearSelection();
        for (int r : rows) d->list()->item(r)->setSelected(true);
        // The tick brings the button states in line with the new selection.
        d->OnTimer();
    }
    WKSEnvelope shown() { return program.view->GetDisplay()->transformation()->visibleExtent()->extent2D(); }
    static WKSPoint centre(const WKSEnvelope& e) { return {(e.minx + e.maxx) / 2, (e.miny + e.maxy) / 2}; }
    // The popup entry with that text is chosen; the file dialog answers path.
    static void answer(const QString& entry, const QString& path)
    {
        // The entry and the path are captured by value, since the responders run after this call
        // has returned. If no entry has that text, nothing is chosen.
        UiSeam::setMenuResponder([entry](QMenu& menu) -> QAction* {
            for (QAction* a : menu.actions())
                if (a->text() == entry) return a;
            return nullptr;
        });
        UiSeam::setFileResponder([path](const FileDialogRequest&) { return FileDialogResult{true, {path}, 1}; });
    }

    QString folder;
};

}  // namespace

TEST_F(BookmarkManagerTest, ListsReordersZoomsSavesRemovesAndLoads)
{
    CDlgBookmark* d = open();
    ASSERT_TRUE(d);
    // No bookmarks: an empty list and nothing to zoom to or move.
    EXPECT_EQ(d->list()->count(), 0);
    d->OnTimer();
    for (int id : {CDlgBookmark::kZoomTo, CDlgBookmark::kPanTo}) EXPECT_FALSE(d->button(id)->isEnabled()) << id;
    for (int id : {CDlgBookmark::kMoveToTop, CDlgBookmark::kMoveUp, CDlgBookmark::kMoveDown, CDlgBookmark::kMoveToBottom})
        EXPECT_FALSE(d->sideButton(id)->isEnabled()) << id;

    bookmarkAt(-10, 35, 30, 60);
    bookmarkAt(100, -10, 150, 40);
    d->OnTimer();  // bookmarks made from the menu show at the next tick
    ASSERT_EQ(listed(d), "Bookmark 1,Bookmark 2");

    // Reordering changes the frame's bookmarks, the list and the document.
    program.doc->SetModifiedFlag(false);
    select(d, {1});
    EXPECT_FALSE(d->sideButton(CDlgBookmark::kMoveDown)->isEnabled());
    d->sideButton(CDlgBookmark::kMoveToTop)->click();
    EXPECT_EQ(names(), "Bookmark 2,Bookmark 1");
    EXPECT_EQ(listed(d), "Bookmark 2,Bookmark 1");
    EXPECT_TRUE(d->selectedIndices().empty());
    EXPECT_TRUE(program.doc->IsModified());

    // Zoom To with two selected shows the one lower in the list.
    select(d, {0, 1});
    // Row 1 is now "Bookmark 1" with its centre at (10, 47.5); "Bookmark 2" would give (125, 15).
    d->button(CDlgBookmark::kZoomTo)->click();
    const WKSPoint c = centre(shown());
    EXPECT_NEAR(c.x, 10, 1e-6);
    EXPECT_NEAR(c.y, 47.5, 1e-6);
    // The window's shape may add room at the sides, hence bounds and not equal values.
    EXPECT_LE(shown().minx, -10 + 1e-6);
    EXPECT_GE(shown().maxx, 30 - 1e-6);

    // Save All, remove them all, load the file back.
    const QString path = folder + QStringLiteral("/two.kbk");
    answer(QStringLiteral("Save All"), path);
    d->sideButton(CDlgBookmark::kSave)->click();
    const auto saved = kv::windows::ReadBookmarkFile(path);
    ASSERT_EQ(saved.status, kv::windows::BookmarkFileContent::Status::Read);
    ASSERT_EQ(saved.bookmarks.size(), 2u);
    EXPECT_EQ(saved.bookmarks[0]->name, QStringLiteral("Bookmark 2"));
    // Exact equality holds because the file keeps the eight bytes of each double.
    EXPECT_EQ(saved.bookmarks[1]->extent->xMin(), marks()[1]->extent->xMin());

    UiSeam::clearLog();
    // Remove All asks for confirmation; the log, cleared above, must then hold that one question.
    UiSeam::setMessageResponder([](const MessageRequest&) { return IDYES; });
    answer(QStringLiteral("Remove All"), path);
    program.doc->SetModifiedFlag(false);
    d->button(CDlgBookmark::kRemove)->click();
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(marks().empty());
    EXPECT_EQ(d->list()->count(), 0);
    EXPECT_TRUE(program.doc->IsModified());

    // Load needs no menu entry: it takes the path from the file responder set along with "Remove
    // All", which is still in force.
    d->sideButton(CDlgBookmark::kLoad)->click();
    d->sideButton(CDlgBookmark::kLoad)->click();  // loading twice doubles them
    EXPECT_EQ(names(), "Bookmark 2,Bookmark 1,Bookmark 2,Bookmark 1");
    EXPECT_EQ(listed(d), names());

    // Save Selected writes the selected ones in list order.
    select(d, {3, 0});
    answer(QStringLiteral("Save Selected"), folder + QStringLiteral("/picked"));
    d->sideButton(CDlgBookmark::kSave)->click();
    // The path was given as "picked", so the extension is added on saving. Rows 3 and 0 were
    // selected in that order, yet row 0, "Bookmark 2", comes first in the file.
    const auto picked = kv::windows::ReadBookmarkFile(folder + QStringLiteral("/picked.kbk"));
    ASSERT_EQ(picked.bookmarks.size(), 2u);
    EXPECT_EQ(picked.bookmarks[0]->name, QStringLiteral("Bookmark 2"));
    EXPECT_EQ(picked.bookmarks[1]->name, QStringLiteral("Bookmark 1"));

    // Close hides the window; the command shows the same one again.
    d->button(1)->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(open(), d);
}

TEST_F(BookmarkManagerTest, FixedScaleAllowsOnlyPanToAndFixedExtentNeither)
{
    bookmarkAt(-10, 35, 30, 60);
    CDlgBookmark* d = open();
    ASSERT_TRUE(d);
    // Moves the map away, to a centre of (125, 15), so that a pan back to (10, 47.5) is plain to
    // see.
    program.view->ZoomToGeometry(kv::engine::makeEnvelope(100, -10, 150, 40).get(), false);
    CMapFrameData* frame = program.view->GetMapFrame(-99);
    // A positive value fixes the scale, -1 further down fixes the extent, and 0 lifts both.
    frame->FixedScale = 5000000;
    select(d, {0});
    EXPECT_FALSE(d->button(CDlgBookmark::kZoomTo)->isEnabled());
    EXPECT_TRUE(d->button(CDlgBookmark::kPanTo)->isEnabled());
    const WKSEnvelope before = shown();
    // Called directly, this bypasses the disabled button, so the handler itself has to refuse.
    d->OnZoomTo();  // a double click too: the scale stays fixed
    EXPECT_EQ(shown().minx, before.minx);
    EXPECT_EQ(shown().maxx - shown().minx, before.maxx - before.minx);
    d->button(CDlgBookmark::kPanTo)->click();
    EXPECT_NEAR(centre(shown()).x, 10, 1e-6);
    EXPECT_NEAR(centre(shown()).y, 47.5, 1e-6);
    // Panning works out a new extent, so the width is compared with a tolerance, whereas the
    // refused zoom above must leave it exactly as it was.
    EXPECT_NEAR(shown().maxx - shown().minx, before.maxx - before.minx, 1e-6);

    frame->FixedScale = -1;
    // FixedScale is set straight on the frame, so the dialog takes it into account at the tick.
    d->OnTimer();
    EXPECT_FALSE(d->button(CDlgBookmark::kZoomTo)->isEnabled());
    EXPECT_FALSE(d->button(CDlgBookmark::kPanTo)->isEnabled());
    const WKSEnvelope fixed = shown();
    d->OnPanTo();
    EXPECT_EQ(shown().minx, fixed.minx);
    frame->FixedScale = 0;
}

TEST_F(BookmarkManagerTest, RenamesInPlaceAndUpdatesTheExtent)
{
    bookmarkAt(-10, 35, 30, 60);
    CDlgBookmark* d = open();
    ASSERT_TRUE(d);
    program.doc->SetModifiedFlag(false);
    select(d, {0});
    d->OnRename();
    // Renaming puts a line edit inside the list, so it can be looked up only after OnRename().
    auto* edit = d->list()->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), QStringLiteral("Bookmark 1"));
    EXPECT_EQ(edit->maxLength(), 64);
    edit->setText(QStringLiteral("Europe"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(edit, &enter);
    // Qt's item delegate commits on Return through a queued call, so the names are read only after
    // pending events have run.
    settle();
    EXPECT_EQ(names(), "Europe");
    EXPECT_EQ(listed(d), "Europe");
    EXPECT_TRUE(program.doc->IsModified());

    // The bookmark still holds the extent it was made with; the map must show another one, or the
    // update would change nothing that could be seen.
    program.view->ZoomToGeometry(kv::engine::makeEnvelope(100, -10, 150, 40).get(), false);
    select(d, {0});
    program.doc->SetModifiedFlag(false);
    QMenu* menu = d->BuildListMenu();
    ASSERT_TRUE(menu);
    QAction* update = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QStringLiteral("&Update Extent")) update = a;
    ASSERT_TRUE(update);
    EXPECT_TRUE(update->isEnabled());
    update->trigger();
    // The menu is the caller's to delete, and the actions it owns go with it, so update is not
    // used after this.
    delete menu;
    EXPECT_NEAR(marks()[0]->extent->extent2D().minx, shown().minx, 1e-9);
    EXPECT_TRUE(program.doc->IsModified());
}

TEST_F(BookmarkManagerTest, FilesThatCannotBeReadOrWrittenSaySoAndChangeNothing)
{
    bookmarkAt(-10, 35, 30, 60);
    CDlgBookmark* d = open();
    ASSERT_TRUE(d);
    UiSeam::clearLog();
    UiSeam::setMessageResponder([](const MessageRequest&) { return IDOK; });

    // A file in a folder that does not exist cannot be written.
    const QString nowhere = folder + QStringLiteral("/no such folder/marks.kbk");
    answer(QStringLiteral("Save All"), nowhere);
    d->sideButton(CDlgBookmark::kSave)->click();
    ASSERT_EQ(UiSeam::messages().size(), 1u);
    EXPECT_TRUE(UiSeam::messages().back().text.contains(nowhere));
    EXPECT_FALSE(QFile::exists(nowhere));

    // A cut file, a foreign one and a missing one: each is named, none adds a bookmark.
    std::vector<CBookmark*> one{marks()[0].get()};
    const QByteArray whole = kv::windows::BookmarkFileBytes(one);
    const QString cut = folder + QStringLiteral("/cut.kbk"), other = folder + QStringLiteral("/other.kbk");
    QFile f(cut);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Three bytes short, the last double of the only record is incomplete while header and count
    // are whole.
    f.write(whole.left(whole.size() - 3));
    f.close();
    QFile g(other);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // A length byte of 3 and three letters: a complete text, but not the header.
    g.write(QByteArray::fromHex("03") + "abc");
    g.close();
    program.doc->SetModifiedFlag(false);
    for (const QString& path : {cut, other, folder + QStringLiteral("/missing.kbk")}) {
        // Cleared in each round, so the one message counted belongs to this path.
        UiSeam::clearLog();
        answer({}, path);
        d->sideButton(CDlgBookmark::kLoad)->click();
        ASSERT_EQ(UiSeam::messages().size(), 1u) << path.toStdString();
        EXPECT_TRUE(UiSeam::messages().back().text.contains(path)) << path.toStdString();
        EXPECT_EQ(marks().size(), 1u);
    }
    EXPECT_TRUE(UiSeam::messages().back().text.size() > 0);
    EXPECT_FALSE(program.doc->IsModified());
}
