#pragma once
// The Bookmark Manager: a modeless window over the spatial bookmarks of the
// active map frame. It lists their names and zooms or pans to them, renames
// them in place, gives one the current extent, reorders and removes them, and
// saves them to or loads them from spatial bookmark files. It works on the
// frame's own bookmarks (read from the document at each use, so a frame that
// goes away leaves nothing dangling), and every change marks the document as
// modified.
#include <memory>
#include <vector>

#include "app/CKvDialog.h"
#include "document/CBookmark.h"
#include "resources/ids/Ids.h"
#include "windows/BookmarkOrder.h"

class CKestrava3Doc;
class CKestrava3View;
class CMapFrameData;
class QListWidget;
class QMenu;
class QPushButton;
class QStyledItemDelegate;
namespace kv::framework {
class WindowTimers;
}
class QToolButton;

class CDlgBookmark : public CKvDialog {
    Q_OBJECT
public:
    CDlgBookmark(CKestrava3Doc* document, CKestrava3View* view, QWidget* parent = nullptr);
    ~CDlgBookmark() override;

    // Control identifiers.
    static constexpr int kList = 1355;
    static constexpr int kZoomTo = 5101;
    static constexpr int kPanTo = 5102;
    static constexpr int kRemove = 5103;
    static constexpr int kCreate = 5104;
    static constexpr int kMoveToTop = 1356;
    static constexpr int kMoveUp = 1357;
    static constexpr int kMoveDown = 1358;
    static constexpr int kMoveToBottom = 1359;
    static constexpr int kLoad = 1360;
    static constexpr int kSave = 1361;
    // The two entries of the Remove and Save popups.
    static constexpr int kPopupSelected = kv::ids::ID_BOOKMARK_POPUP_SELECTED;
    static constexpr int kPopupAll = kv::ids::ID_BOOKMARK_POPUP_ALL;

    // The active frame's bookmarks (none without a document or frame).
    std::vector<std::unique_ptr<CBookmark>>* bookmarks() const;
    // One item per bookmark, in order; clears the selection.
    void FillBookmarkList();
    // The button states: Zoom To needs a selection and no fixed scale or
    // extent, Pan To a selection and no fixed extent, the order buttons a
    // selection that can move that way. Runs every half second; it also
    // refills the list when the bookmarks changed elsewhere.
    void OnTimer();

    void OnZoomTo();
    void OnPanTo();
    void OnRemoveMenu();
    // Asks, then removes the selected bookmarks (true when it removed any).
    bool OnRemoveSelected();
    bool OnRemoveAll();
    void OnCreateBookmark();
    void OnRename();
    void OnUpdateExtent();
    void Move(kv::windows::BookmarkMove move);
    void OnSaveBookmarks();
    void OnLoadBookmarks();
    // The list's context menu (its commands run on the dialog).
    bool PopupCommandEnabled(int id) const;
    void RunPopupCommand(int id);

    // Selected list positions, ascending.
    std::vector<int> selectedIndices() const;
    QListWidget* list() const { return list_; }
    QPushButton* button(int id) const;
    QToolButton* sideButton(int id) const;
    QMenu* BuildListMenu();

protected:
    bool OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;

private:
    // The active frame's fixed scale: 0 none, positive a fixed scale, -1 a
    // fixed extent; -1 too when there is no active frame.
    double fixedScale() const;
    // The extent shown by Zoom To and Pan To: the selected bookmark lowest in
    // the list; null without one.
    CBookmark* lastSelected() const;
    // Asks a Yes/No question; true unless the answer is No.
    bool confirm(int stringId);
    // Shows the popup of two entries at the bottom-left of a button; the
    // chosen entry's id, 0 when dismissed.
    int popupSelectedOrAll(QWidget* under, int selectedText, int allText);
    void changed();
    // The bookmark file chosen in an open or save dialog; empty when cancelled.
    QString askBookmarkFile(bool open);
    // True while a name is being edited in place.
    bool renaming() const;
    void reportFailure(const QString& text);

    CKestrava3Doc* document_;
    CKestrava3View* view_;
    QListWidget* list_;
    QStyledItemDelegate* names_;
    QPushButton* zoomTo_;
    QPushButton* panTo_;
    QPushButton* remove_;
    QPushButton* create_;
    QPushButton* close_;
    QToolButton* moveToTop_;
    QToolButton* moveUp_;
    QToolButton* moveDown_;
    QToolButton* moveToBottom_;
    QToolButton* load_;
    QToolButton* save_;
    kv::framework::WindowTimers* timers_;
};
