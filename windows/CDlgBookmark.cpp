/*
 * Shows the active frame's bookmarks in a list and runs commands on them from buttons, keys and a
 * context menu. A list row and its bookmark are matched by position alone, so handlers that add,
 * remove or reorder bookmarks refill the list, and a half-second timer pass refills it when names
 * or count differ. Commands read the selected rows at the moment they run, and a refill drops that
 * selection. Removing, renaming, moving, loading and updating an extent mark the document through
 * changed(). Zoom and pan go to the view and report its COM errors in a message box.
 */
#include "windows/CDlgBookmark.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/CKestrava3App.h"
#include "app/DialogIconSet.h"
#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3Doc.h"
#include "document/CKestrava3View.h"
#include "document/CMapFrameData.h"
#include "engine/geometry/Geometries.h"
#include "panes/CommandMenus.h"
#include "platform/com/ComError.h"
#include "platform/framework/ControlId.h"
#include "platform/framework/UiSeam.h"
#include "platform/framework/WindowMessages.h"
#include "platform/framework/WindowTimers.h"
#include "resources/ids/Ids.h"
#include "windows/BookmarkFile.h"

using namespace kv::ids;
using kv::framework::UiSeam;

namespace {

// In-place rename: the edit box starts with the bookmark's name and takes up
// to 64 characters, or the name's length when that is longer.
class BookmarkNameDelegate : public QStyledItemDelegate {
public:
    // The callback runs only after a name has really changed, not after each edit.
    BookmarkNameDelegate(CDlgBookmark* dialog, std::function<void()> renamed)
        : QStyledItemDelegate(dialog), dialog_(dialog), renamed_(std::move(renamed))
    {
        // closeEditor is sent for committed and cancelled edits alike, so the flag drops in both
        // cases.
        connect(this, &QAbstractItemDelegate::closeEditor, this, [this] { editing_ = false; });
    }
    bool editing() const { return editing_; }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* edit = new QLineEdit(parent);
        editing_ = true;
        const CBookmark* b = at(index);
        const QString name = b ? b->name : QString();
        // A line edit cuts its text to the maximum length, so the limit is set first and a name of
        // 80 characters gets a limit of 80 instead of losing 16.
        edit->setMaxLength(std::max<int>(64, static_cast<int>(name.size())));
        edit->setText(name);
        return edit;
    }
    // Left empty because createEditor has already filled the box; the base version would load the
    // item's text over the bookmark's name.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        CBookmark* b = at(index);
        if (!b) return;
        const QString text = static_cast<QLineEdit*>(editor)->text();
        // Leaving the box with the same name returns here, so the document is not marked as
        // modified.
        if (text == b->name) return;
        b->name = text;
        // The item's text follows the bookmark's name, so the next timer pass finds them equal and
        // does not refill the list, which would drop the selection.
        model->setData(index, text);
        renamed_();
    }

private:
    // Looks the bookmark up anew on each call, because the list can lag behind the bookmarks until
    // the next timer pass. A row past their end gives null.
    CBookmark* at(const QModelIndex& index) const
    {
        auto* marks = dialog_->bookmarks();
        if (!marks || index.row() < 0 || index.row() >= static_cast<int>(marks->size())) return nullptr;
        return (*marks)[static_cast<size_t>(index.row())].get();
    }

    CDlgBookmark* dialog_;
    std::function<void()> renamed_;
    // Mutable because createEditor, which raises it, is const.
    mutable bool editing_ = false;
};

// The picture of the dialog icon set, else a sign that says the same.
QToolButton* iconButton(QWidget* parent, int iconId, const QString& sign, const QString& tip, int id)
{
    auto* b = new QToolButton(parent);
    const QIcon icon = LoadIconFromIconSet(iconId);
    if (!icon.isNull())
        b->setIcon(icon);
    else
        b->setText(sign);
    b->setIconSize(QSize(16, 16));
    b->setToolTip(tip);
    // A button that shows just a picture has no text for a screen reader, so the tip doubles as
    // its name.
    b->setAccessibleName(tip);
    kv::framework::setControlId(b, id);
    return b;
}

}  // namespace

CDlgBookmark::CDlgBookmark(CKestrava3Doc* document, CKestrava3View* view, QWidget* parent)
    : CKvDialog(IDD_BOOKMARK, parent), document_(document), view_(view)
{
    using kv::framework::setControlId;
    setWindowTitle(tr("Bookmark Manager"));
    list_ = new QListWidget(this);
    zoomTo_ = new QPushButton(tr("Zoom To"), this);
    panTo_ = new QPushButton(tr("Pan To"), this);
    remove_ = new QPushButton(tr("Remove"), this);
    create_ = new QPushButton(tr("Create..."), this);
    close_ = new QPushButton(tr("Close"), this);
    moveToTop_ = iconButton(this, 332, QStringLiteral("\u2912"), tr("Move to Top"), kMoveToTop);
    moveUp_ = iconButton(this, 333, QStringLiteral("\u2191"), tr("Move Up"), kMoveUp);
    moveDown_ = iconButton(this, 331, QStringLiteral("\u2193"), tr("Move Down"), kMoveDown);
    moveToBottom_ = iconButton(this, 330, QStringLiteral("\u2913"), tr("Move to Bottom"), kMoveToBottom);
    load_ = iconButton(this, 255, tr("Load"), tr("Load Bookmarks..."), kLoad);
    save_ = iconButton(this, 329, tr("Save"), tr("Save Bookmarks..."), kSave);
    setControlId(list_, kList);
    setControlId(zoomTo_, kZoomTo);
    setControlId(panTo_, kPanTo);
    setControlId(remove_, kRemove);
    setControlId(create_, kCreate);
    setControlId(close_, 1);
    close_->setDefault(true);

    auto* side = new QVBoxLayout;
    for (QToolButton* b : {moveToTop_, moveUp_, moveDown_, moveToBottom_}) side->addWidget(b);
    side->addStretch(1);
    side->addWidget(load_);
    side->addWidget(save_);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {zoomTo_, panTo_, remove_, create_}) buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(list_, 1);
    lay->addLayout(side);
    lay->addLayout(buttons);

    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A click on an item that is already selected starts the rename; F2 is handled in eventFilter.
    list_->setEditTriggers(QAbstractItemView::SelectedClicked);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A list view does not take ownership of its delegate; the dialog owns it as its QObject
    // parent.
    names_ = new BookmarkNameDelegate(this, [this] { changed(); });
    list_->setItemDelegate(names_);
    list_->installEventFilter(this);

    timers_ = new kv::framework::WindowTimers(this, [this](int id) {
        if (id == IDT_BOOKMARK_BUTTONS) OnTimer();
    });
    connect(zoomTo_, &QPushButton::clicked, this, &CDlgBookmark::OnZoomTo);
    connect(panTo_, &QPushButton::clicked, this, &CDlgBookmark::OnPanTo);
    connect(remove_, &QPushButton::clicked, this, &CDlgBookmark::OnRemoveMenu);
    connect(create_, &QPushButton::clicked, this, &CDlgBookmark::OnCreateBookmark);
    connect(close_, &QPushButton::clicked, this, &CDlgBookmark::reject);
    connect(moveToTop_, &QToolButton::clicked, this, [this] { Move(kv::windows::BookmarkMove::ToTop); });
    connect(moveUp_, &QToolButton::clicked, this, [this] { Move(kv::windows::BookmarkMove::Up); });
    connect(moveDown_, &QToolButton::clicked, this, [this] { Move(kv::windows::BookmarkMove::Down); });
    connect(moveToBottom_, &QToolButton::clicked, this, [this] { Move(kv::windows::BookmarkMove::ToBottom); });
    connect(load_, &QToolButton::clicked, this, &CDlgBookmark::OnLoadBookmarks);
    connect(save_, &QToolButton::clicked, this, &CDlgBookmark::OnSaveBookmarks);
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnZoomTo(); });
    // Updates the buttons as soon as the selection changes instead of at the next tick.
    connect(list_, &QListWidget::itemSelectionChanged, this, &CDlgBookmark::OnTimer);
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu belongs to this handler, which deletes it once the popup has returned. It is
        // null when the menu resource has no popup.
        if (QMenu* menu = BuildListMenu()) {
            UiSeam::popupMenu(*menu, list_->viewport()->mapToGlobal(at));
            delete menu;
        }
    });
}

// The header knows names_ by its base type because the delegate class is local to this source. The
// cast holds as long as the constructor installs a BookmarkNameDelegate.
bool CDlgBookmark::renaming() const { return static_cast<const BookmarkNameDelegate*>(names_)->editing(); }

CDlgBookmark::~CDlgBookmark() { timers_->KillTimer(IDT_BOOKMARK_BUTTONS); }

bool CDlgBookmark::OnInitDialog()
{
    CKvDialog::OnInitDialog();
    FillBookmarkList();
    // Selected before the first OnTimer call, so that the buttons start in the state that fits the
    // first row.
    if (list_->count() > 0) list_->item(0)->setSelected(true);
    OnTimer();
    timers_->SetTimer(IDT_BOOKMARK_BUTTONS, 500);
    resize(std::max(width(), 400), std::max(height(), 300));
    return true;
}

std::vector<std::unique_ptr<CBookmark>>* CDlgBookmark::bookmarks() const
{
    // The pointer is fetched at each use and not kept, since another frame can become active
    // between two calls. Callers must allow for null.
    return document_ ? document_->activeBookmarks : nullptr;
}

void CDlgBookmark::FillBookmarkList()
{
    list_->clear();
    if (auto* marks = bookmarks())
        for (const auto& b : *marks) {
            // Passing the list as parent appends the item. The editable flag is not among a list
            // item's defaults, and without it neither a click nor editItem would open the name
            // box.
            auto* item = new QListWidgetItem(b->name, list_);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        }
}

QPushButton* CDlgBookmark::button(int id) const
{
    for (QPushButton* b : {zoomTo_, panTo_, remove_, create_, close_})
        if (kv::framework::controlId(b) == id) return b;
    return nullptr;
}

QToolButton* CDlgBookmark::sideButton(int id) const
{
    for (QToolButton* b : {moveToTop_, moveUp_, moveDown_, moveToBottom_, load_, save_})
        if (kv::framework::controlId(b) == id) return b;
    return nullptr;
}

// Walking the rows from top to bottom gives the ascending order that the uses of front() and
// back() and the backward erase rely on.
std::vector<int> CDlgBookmark::selectedIndices() const
{
    std::vector<int> rows;
    for (int r = 0; r < list_->count(); ++r)
        if (list_->item(r)->isSelected()) rows.push_back(r);
    return rows;
}

double CDlgBookmark::fixedScale() const
{
    try {
        // A failed lookup is treated like a missing frame: both fall through to -1, which turns
        // off Zoom To and Pan To.
        if (CMapFrameData* frame = view_ ? view_->GetMapFrame(-99) : nullptr) return frame->FixedScale;
    } catch (const kv::com::ComError&) {
    }
    return -1;
}

void CDlgBookmark::OnTimer()
{
    // The frame's bookmarks changed elsewhere (added from Find or Identify,
    // the menu's New, another document): show them as they are.
    if (auto* marks = bookmarks(); !renaming()) {
        // Skipped during a rename, because clearing the list would take the open name box away
        // with its item.
        const size_t count = marks ? marks->size() : 0;
        bool same = static_cast<int>(count) == list_->count();
        // Rows show nothing but names, so equal counts and equal names in the same order mean the
        // list is current. A change of extent alone therefore leaves the list and its selection in
        // place.
        for (size_t i = 0; same && i < count; ++i) same = list_->item(static_cast<int>(i))->text() == (*marks)[i]->name;
        if (!same) FillBookmarkList();
    }
    const std::vector<int> chosen = selectedIndices();
    const double scale = fixedScale();
    const bool any = !chosen.empty();
    // A scale of 0 allows both buttons, a fixed scale such as 5000 allows Pan To alone, and -1
    // allows neither.
    zoomTo_->setEnabled(any && scale == 0);
    panTo_->setEnabled(any && scale != -1);
    // The test of any comes first because front() and back() need a non-empty vector. With rows 1
    // and 4 of five selected, the two upward buttons are on and the two downward ones off.
    moveToTop_->setEnabled(any && chosen.front() != 0);
    moveUp_->setEnabled(any && chosen.front() != 0);
    moveDown_->setEnabled(any && chosen.back() != list_->count() - 1);
    moveToBottom_->setEnabled(any && chosen.back() != list_->count() - 1);
}

CBookmark* CDlgBookmark::lastSelected() const
{
    auto* marks = bookmarks();
    const std::vector<int> chosen = selectedIndices();
    // The upper bound matters when the bookmarks have shrunk since the list was filled.
    if (!marks || chosen.empty() || chosen.back() >= static_cast<int>(marks->size())) return nullptr;
    CBookmark* b = (*marks)[static_cast<size_t>(chosen.back())].get();
    // A bookmark without an extent counts as none, so OnZoomTo and OnPanTo can use the extent
    // without testing it.
    return b && b->extent ? b : nullptr;
}

void CDlgBookmark::reportFailure(const QString& text)
{
    UiSeam::messageBox(text, {}, kv::framework::MB_OK | kv::framework::MB_ICONERROR, this);
}

// A double click in the list arrives here without passing the button, so the conditions are tested
// again and not left to its disabled state.
void CDlgBookmark::OnZoomTo()
{
    // Under a fixed scale or extent the map cannot take another extent.
    if (fixedScale() != 0 || !view_) return;
    CBookmark* b = lastSelected();
    if (!b) return;
    try {
        view_->ZoomToGeometry(b->extent.get(), false);
    } catch (const kv::com::ComError& e) {
        reportFailure(tr("The bookmark \"%1\" cannot be shown in this map: %2").arg(b->name, QString::fromStdString(e.text())));
    }
}

void CDlgBookmark::OnPanTo()
{
    // A fixed scale above 0 still permits a pan, since that moves the centre without changing the
    // scale.
    if (fixedScale() == -1 || !view_) return;
    CBookmark* b = lastSelected();
    if (!b) return;
    IEnvelope* e = b->extent.get();
    try {
        // The centre is the midpoint of each pair of edges: x from 100 to 300 gives 200. The point
        // takes the envelope's spatial reference, so its coordinates stay tied to the system they
        // were stored in.
        auto centre = kv::engine::makePoint((e->xMax() + e->xMin()) * 0.5, (e->yMax() + e->yMin()) * 0.5,
                                            e->spatialReference().get());
        view_->PanToPoint(centre.get());
    } catch (const kv::com::ComError& error) {
        reportFailure(tr("The bookmark \"%1\" cannot be shown in this map: %2").arg(b->name, QString::fromStdString(error.text())));
    }
}

bool CDlgBookmark::confirm(int stringId)
{
    return UiSeam::messageBox(LoadLocalizedString(stringId), {}, kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION,
                              this) != kv::framework::IDNO;
}

int CDlgBookmark::popupSelectedOrAll(QWidget* under, int selectedText, int allText)
{
    QMenu menu(this);
    QAction* selected = menu.addAction(LoadLocalizedString(selectedText));
    QAction* all = menu.addAction(LoadLocalizedString(allText));
    // Both entries depend on the list having rows, not on a selection; OnRemoveSelected and
    // OnSaveBookmarks check the selection themselves.
    selected->setEnabled(list_->count() > 0);
    all->setEnabled(list_->count() > 0);
    QAction* chosen = UiSeam::popupMenu(menu, under->mapToGlobal(under->rect().bottomLeft()));
    // A disabled entry counts as dismissed, so an empty list gives 0.
    if (!chosen || !chosen->isEnabled()) return 0;
    // The actions die with the local menu, so the caller gets an id and not the action.
    return chosen == selected ? kPopupSelected : kPopupAll;
}

void CDlgBookmark::changed()
{
    if (document_) document_->SetModifiedFlag(true);
}

void CDlgBookmark::OnRemoveMenu()
{
    switch (popupSelectedOrAll(remove_, IDS_REMOVE_SELECTED, IDS_REMOVE_ALL)) {
    case kPopupSelected: OnRemoveSelected(); break;
    case kPopupAll: OnRemoveAll(); break;
    default: break;
    }
}

bool CDlgBookmark::OnRemoveSelected()
{
    // Asked before anything is read, so the bookmarks and the selection used below are those that
    // stand after the answer.
    if (!confirm(IDS_CONFIRM_REMOVE_SELECTED_BOOKMARKS)) return false;
    auto* marks = bookmarks();
    const std::vector<int> chosen = selectedIndices();
    if (!marks || chosen.empty()) return false;
    // Erases from the highest position down so that the lower ones stay valid. With 1 and 3
    // chosen, erasing 1 first would shift the former 4 into position 3 and remove the wrong
    // bookmark.
    for (auto r = chosen.rbegin(); r != chosen.rend(); ++r)
        if (*r < static_cast<int>(marks->size())) marks->erase(marks->begin() + *r);
    FillBookmarkList();
    changed();
    return true;
}

bool CDlgBookmark::OnRemoveAll()
{
    if (!confirm(IDS_CONFIRM_REMOVE_ALL_BOOKMARKS)) return false;
    auto* marks = bookmarks();
    // Noted before the clear, so that emptying an empty list does not mark the document.
    const bool had = marks && !marks->empty();
    if (marks) marks->clear();
    FillBookmarkList();
    if (had) changed();
    return had;
}

void CDlgBookmark::OnCreateBookmark()
{
    if (!document_) return;
    document_->OnBookmarkNew();
    // Shows a bookmark the document has just added without waiting for the next timer pass.
    FillBookmarkList();
}

void CDlgBookmark::OnRename()
{
    const std::vector<int> chosen = selectedIndices();
    if (chosen.empty()) return;
    // NoUpdate makes the row current without touching the selection.
    list_->setCurrentRow(chosen.front(), QItemSelectionModel::NoUpdate);
    list_->editItem(list_->item(chosen.front()));
}

void CDlgBookmark::OnUpdateExtent()
{
    auto* marks = bookmarks();
    const std::vector<int> chosen = selectedIndices();
    // Works on the topmost selected row, while zoom and pan use the lowest; the context menu
    // offers this command for a single selection, where the two are the same.
    if (!marks || chosen.empty() || chosen.front() >= static_cast<int>(marks->size()) || !view_) return;
    auto display = view_->GetDisplay();
    auto t = display ? display->transformation() : kv::com::ComPtr<IDisplayTransformation>();
    // Without a display or a transformation the bookmark keeps its old extent and the document
    // stays unmarked.
    if (!t) return;
    (*marks)[static_cast<size_t>(chosen.front())]->extent = t->visibleExtent();
    // The names are unchanged, so the list needs no refill and the selection survives.
    changed();
}

// MoveBookmarks sorts and filters the positions itself. The list is refilled even when nothing
// moved, but the document is marked only after a real move.
void CDlgBookmark::Move(kv::windows::BookmarkMove move)
{
    auto* marks = bookmarks();
    if (!marks) return;
    const bool moved = kv::windows::MoveBookmarks(*marks, selectedIndices(), move);
    FillBookmarkList();
    if (moved) changed();
}

QString CDlgBookmark::askBookmarkFile(bool open)
{
    kv::framework::FileDialogRequest request;
    request.open = open;
    request.filter = QLatin1String(kv::windows::kBookmarkFileFilter);
    request.defaultExt = QLatin1String(kv::windows::kBookmarkFileExtension);
    const kv::framework::FileDialogResult result = UiSeam::fileDialog(request, this);
    // Cancelling and an accepted dialog without files both give an empty path, which the callers
    // take as a reason to stop.
    return result.accepted && !result.files.isEmpty() ? result.files.front() : QString();
}

void CDlgBookmark::OnSaveBookmarks()
{
    const int which = popupSelectedOrAll(save_, IDS_SAVE_SELECTED, IDS_SAVE_ALL);
    if (which == 0) return;
    std::vector<int> rows = selectedIndices();
    // Saving all needs no selection, so an empty one ends the command for the selected entry
    // alone.
    if (which == kPopupSelected && rows.empty()) return;
    std::vector<CBookmark*> chosen;
    if (auto* marks = bookmarks()) {
        if (which == kPopupAll) {
            // The selection is replaced by every position, so the loop below serves both entries.
            rows.clear();
            for (size_t i = 0; i < marks->size(); ++i) rows.push_back(static_cast<int>(i));
        }
        // A bookmark without an extent has nothing to carry.
        for (int r : rows)
            if (r < static_cast<int>(marks->size()) && (*marks)[static_cast<size_t>(r)]->extent)
                chosen.push_back((*marks)[static_cast<size_t>(r)].get());
    }
    QString path = askBookmarkFile(false);
    if (path.isEmpty()) return;
    // A name typed as "roads" becomes "roads.kbk", while "roads.txt" keeps the suffix it has.
    if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + QLatin1String(kv::windows::kBookmarkFileExtension);
    QString reason;
    if (!kv::windows::SaveBookmarkFile(path, chosen, &reason))
        reportFailure(tr("The spatial bookmark file \"%1\" could not be written: %2").arg(path, reason));
}

void CDlgBookmark::OnLoadBookmarks()
{
    const QString path = askBookmarkFile(true);
    if (path.isEmpty()) return;
    kv::windows::BookmarkFileContent content = kv::windows::ReadBookmarkFile(path);
    using Status = kv::windows::BookmarkFileContent::Status;
    if (content.status == Status::NotBookmarkFile) {
        reportFailure(QStringLiteral("Error opening kbk file!\n%1").arg(path));
        return;
    }
    // Returns before the bookmarks are touched, so a file that cannot be read whole adds nothing.
    if (content.status != Status::Read) {
        reportFailure(tr("The spatial bookmark file \"%1\" cannot be read: %2 No bookmark was added.").arg(path, content.reason));
        return;
    }
    // Read after the file dialog has closed, so the bookmarks go to the frame that is active by
    // then, behind those it already has.
    auto* marks = bookmarks();
    // A file without bookmarks, or no active frame, leaves the document unmarked.
    const bool adding = marks && !content.bookmarks.empty();
    if (marks)
        for (auto& b : content.bookmarks) marks->push_back(std::move(b));
    FillBookmarkList();
    if (adding) changed();
}

QMenu* CDlgBookmark::BuildListMenu()
{
    CKestrava3App* app = CKestrava3App::theApp();
    // Without an application the empty resource leads to the same null result as a menu without a
    // popup.
    const kv::framework::MenuResource res = app ? app->LoadMenu(IDR_BOOKMARK_POPUP) : kv::framework::MenuResource{};
    if (res.items.empty() || !res.items.front().popup) return nullptr;
    auto* menu = new QMenu(this);
    // The resource supplies the entries, and the two callbacks supply their state and action, so a
    // new entry needs a case in both PopupCommandEnabled and RunPopupCommand.
    kv::panes::AddCommandItems(
        menu, res.items.front().children, this, [this](int id) { return PopupCommandEnabled(id); },
        [this](int id) { RunPopupCommand(id); });
    return menu;
}

bool CDlgBookmark::PopupCommandEnabled(int id) const
{
    const size_t chosen = selectedIndices().size();
    switch (id) {
    // The button's state brings in the fixed-scale test that OnTimer last made; the count covers
    // the selection as it is now.
    case ID_BOOKMARK_ZOOM_TO: return chosen > 0 && zoomTo_->isEnabled();
    case ID_BOOKMARK_PAN_TO: return chosen > 0 && panTo_->isEnabled();
    case ID_BOOKMARK_REMOVE: return chosen > 0;
    case ID_BOOKMARK_RENAME:
    case ID_BOOKMARK_UPDATE_EXTENT: return chosen == 1;
    default: return false;
    }
}

void CDlgBookmark::RunPopupCommand(int id)
{
    switch (id) {
    case ID_BOOKMARK_ZOOM_TO: OnZoomTo(); break;
    case ID_BOOKMARK_PAN_TO: OnPanTo(); break;
    // Goes straight to the selected rows without the popup of the Remove button, but still asks
    // for confirmation.
    case ID_BOOKMARK_REMOVE: OnRemoveSelected(); break;
    case ID_BOOKMARK_RENAME: OnRename(); break;
    case ID_BOOKMARK_UPDATE_EXTENT: OnUpdateExtent(); break;
    default: break;
    }
}

bool CDlgBookmark::eventFilter(QObject* watched, QEvent* e)
{
    // Keys that the name box leaves unhandled can climb to the list, so during a rename Delete and
    // F2 must not act on bookmarks.
    if (watched == list_ && e->type() == QEvent::KeyPress && !renaming()) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_F2) {
            if (selectedIndices().size() == 1) OnRename();
            // Returning true consumes the key even when the selection did not fit, so the list
            // does not handle it in its own way.
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (!selectedIndices().empty()) OnRemoveSelected();
            return true;
        }
    }
    return CKvDialog::eventFilter(watched, e);
}

bool CDlgBookmark::event(QEvent* e)
{
    // Another map frame became active: its bookmarks are listed.
    if (kv::framework::windowMessageOf(e) == kv::framework::WM_KV_ACTIVE_MAP_CHANGED) {
        // Refills without comparing, because OnTimer would take a frame whose bookmarks have the
        // same names for the old one and keep its selection. The OnTimer call after it sets the
        // buttons for the new frame's scale.
        FillBookmarkList();
        OnTimer();
        return true;
    }
    return CKvDialog::event(e);
}
