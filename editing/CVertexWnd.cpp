/*
 * Shows the sketch of a geometry editor as a list of parts and a table of vertices, and writes
 * changes made there back to the editor. The editor holds the data, and the lists are copies that
 * fillParts and fillRows build from it. Changes made elsewhere arrive through the event sink,
 * which starts a timer that ends in refillNow. Insertions and deletions made in the pane run under
 * an OwnChange guard, so that their notifications start no refill, and update the lists
 * themselves. SetGeometryEdit has to supply the editor before there is anything to show.
 */
#include "editing/CVertexWnd.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "common/strings/LocalizedStrings.h"
#include "common/values/NumberText.h"
#include "document/CKestrava3View.h"
#include "document/EventSink.h"
#include "editing/CEditList.h"
#include "editing/CViewEditTools.h"
#include "editing/SketchStep.h"
#include "engine/geometry/Geometries.h"
#include "platform/framework/CommandRouter.h"
#include "resources/ids/Ids.h"

namespace {

QString coordinateText(double value)
{
    // Nine decimals are written, so a difference smaller than that does not show in the cell.
    QString text = QString::asprintf("%.9f", value);
    TrimTrailingZeros(text);
    return text;
}

// The lists hand their keys to the pane: in the vertex list Delete removes
// the selected vertices, Left and Right choose the coordinate, Insert and F2
// edit it; in the part list Delete removes the part.
class VertexKeys : public QObject {
public:
    VertexKeys(QObject* parent, std::vector<int> keys, std::function<bool(int)> onKey)
        : QObject(parent), keys_(std::move(keys)), onKey_(std::move(onKey))
    {
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Qt offers a key first as ShortcutOverride and, once that is accepted, sends it as
        // KeyPress, so both types have to pass.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A key with a modifier, such as Shift+Left, goes on to the list and keeps its usual
        // effect there.
        if (std::find(keys_.begin(), keys_.end(), key->key()) == keys_.end() || key->modifiers() != Qt::NoModifier)
            return false;
        // These keys are the list's, not shortcuts of the frame (Delete deletes features there).
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // True ends the event here; false lets the list handle the key as well.
        return onKey_(key->key());
    }

private:
    std::vector<int> keys_;
    std::function<bool(int)> onKey_;
};

}  // namespace

CVertexWnd::CVertexWnd(QWidget* parent) : QWidget(parent)
{
    parts_ = new QListWidget(this);
    parts_->setContextMenuPolicy(Qt::CustomContextMenu);
    vertices_ = new CEditList(this);
    vertices_->setHeaderLabels({QStringLiteral("#"), QStringLiteral("X"), QStringLiteral("Y")});
    vertices_->setColumnWidth(0, 25);
    vertices_->setColumnWidth(1, 85);
    vertices_->setColumnWidth(2, 85);
    vertices_->AddEditableColumn(1);
    vertices_->AddEditableColumn(2);
    vertices_->numbersOnly = true;
    vertices_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vertices_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The two texts are not used: the number goes to the sketch, and the cell is then rewritten
    // from what the sketch keeps.
    vertices_->edited = [this](int row, int column, const QString&, const QString&, double value) {
        OnVertexValueEdited(row, column, value);
        return true;
    };
    count_ = new QLabel(this);
    finish_ = new QPushButton(QStringLiteral("&Finish Sketch"), this);
    finish_->setStatusTip(LoadLocalizedString(kv::ids::IDS_END_THE_EDIT_SESSION_OF));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->addWidget(new QLabel(QStringLiteral("Part:"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Vertices:"), this), 0, 1);
    grid->addWidget(parts_, 1, 0);
    grid->addWidget(vertices_, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(count_);
    bottom->addStretch(1);
    bottom->addWidget(finish_);
    grid->addLayout(bottom, 2, 0, 1, 2);
    parts_->setMaximumWidth(60);
    setMinimumSize(135, 100);

    // fillParts and the two delete methods block this signal while they rebuild the part list,
    // then call fillRows themselves, so the table is not refilled for passing states.
    connect(parts_, &QListWidget::currentRowChanged, this, [this] { fillRows(); });
    connect(vertices_, &QTreeWidget::itemSelectionChanged, this, [this] { redrawHighlight(); });
    connect(parts_, &QWidget::customContextMenuRequested, this, &CVertexWnd::partMenu);
    connect(vertices_, &QWidget::customContextMenuRequested, this, &CVertexWnd::vertexMenu);
    connect(finish_, &QPushButton::clicked, this, [this] {
        CKestrava3App* app = CKestrava3App::theApp();
        CMainFrame* frame = app ? app->mainFrame() : nullptr;
        kv::framework::CommandRouter* router = frame ? frame->router() : nullptr;
        QAction* command = router ? router->action(kv::ids::ID_SKETCH_FINISH) : nullptr;
        // Brings the enabled state up to date before it is read below.
        if (command) router->updateAction(command);
        // The command runs only where the sketch menu would offer it.
        if (command && command->isEnabled()) router->execute(kv::ids::ID_SKETCH_FINISH);
        // The lists show what the task left: nothing, or the sketch it kept.
        refillNow();
    });
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setSingleShot(true);
    refreshTimer_->setInterval(0);
    connect(refreshTimer_, &QTimer::timeout, this, [this] { refillNow(); });
    parts_->installEventFilter(new VertexKeys(this, {Qt::Key_Delete}, [this](int) {
        // Delete counts as handled even when the command is disabled, so it does not reach the
        // list.
        if (IsCommandEnabled(kDeletePart)) deletePart();
        return true;
    }));
    const std::vector<int> vertexKeys{Qt::Key_Delete, Qt::Key_Left, Qt::Key_Right, Qt::Key_Insert, Qt::Key_F2};
    vertices_->installEventFilter(new VertexKeys(this, vertexKeys, [this](int key) {
        switch (key) {
        case Qt::Key_Delete:
            if (IsCommandEnabled(kDeleteVertices)) deleteVertices();
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Insert:
        case Qt::Key_F2: {
            // Left stands for X and Right for Y. Insert and F2 leave editColumn_ alone and so open
            // the column used last, which can be Z or M after an edit there.
            if (key == Qt::Key_Left) editColumn_ = 1;
            if (key == Qt::Key_Right) editColumn_ = 2;
            const auto rows = selectedRows();
            // selectedRows is sorted, so with several rows selected the topmost one is edited.
            if (!rows.empty()) vertices_->EditSubItem(rows.front(), editColumn_);
            return true;
        }
        default:
            return false;
        }
    }));
    showCount(0);
}

CVertexWnd::~CVertexWnd()
{
    // Ends the connection so that the editor does not keep notifying a sink whose pane is gone.
    if (editorSink_) editorSink_->unadvise();
}

void CVertexWnd::SetGeometryEdit(IGeometryEditTool* editor, CKestrava3View* view)
{
    // The first view given is kept; a later call with another view changes the editor but not the
    // view.
    if (!view_) view_ = view;
    // The same editor again keeps its connection and is not advised a second time.
    if (editor == editor_.get()) return;
    editor_ = editor;
    if (editorSink_) editorSink_->unadvise();
    editorSink_ = nullptr;
    if (!editor) return;
    // The sketch changes on the map and through the sketch menu as well: the
    // rows follow every change, once per turn of the event loop so that a
    // drag does not refill them at every mouse move.
    QPointer<CVertexWnd> self(this);
    auto sink = kv::com::make<EventSink<_IGeometryModifiedEvents>>([self](DISPID id, DISPPARAMS*) {
        if (self && id == kDispIdSketchModified) self->sketchModified();
    });
    // Kept only when the connection was made, so a later unadvise acts on a sink that was really
    // connected.
    if (sink->advise(editor)) editorSink_ = sink;
}

void CVertexWnd::sketchModified()
{
    // The pane's own changes refill what they need themselves.
    if (ownChange_ > 0) return;
    // A hidden pane only notes that its rows are out of date; showEvent then refills them once,
    // however many changes came in between.
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    // Starting a running timer restarts it, so several changes before it fires end in one refill.
    refreshTimer_->start();
}

void CVertexWnd::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (stale_) refillNow();
}

void CVertexWnd::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, as when the window is minimised. Otherwise
    // the pane itself was put away, and the map is redrawn to match.
    if (!event->spontaneous() && view_ && view_->isVisible()) redrawHighlight();
}

void CVertexWnd::refillNow()
{
    // Cancels a refill still waiting, which would repeat the work done here.
    refreshTimer_->stop();
    // The rows chosen stay chosen where they still exist.
    const std::vector<int> rows = selectedRows();
    // Read before the refill, because clearing the rows resets the scroll position.
    const int top = vertices_->verticalScrollBar()->value();
    RefreshVertexWindow();
    vertices_->verticalScrollBar()->setValue(top);
    const int count = vertices_->topLevelItemCount();
    bool any = false;
    // Row numbers are remembered, not vertices: with rows 2 and 5 selected and four rows left, row
    // 2 is selected again and 5 is skipped.
    for (int row : rows)
        if (QTreeWidgetItem* item = row < count ? vertices_->topLevelItem(row) : nullptr) {
            item->setSelected(true);
            any = true;
        }
    if (any) redrawHighlight();
}

int CVertexWnd::selectedPart() const { return parts_->currentRow(); }

std::vector<int> CVertexWnd::selectedRows() const
{
    std::vector<int> rows;
    for (QTreeWidgetItem* item : vertices_->selectedItems()) rows.push_back(vertices_->indexOfTopLevelItem(item));
    // Qt gives the selected items in no promised order. Callers rely on front() being the lowest
    // row, and deleteVertices on the reverse running from the highest down.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CVertexWnd::showCount(int count)
{
    count_->setText(LoadLocalizedString(kv::ids::IDS_COUNT_N).replace(QStringLiteral("%d"), QString::number(count)));
}

int CVertexWnd::zColumn() const { return editor_ && editor_->hasZ() ? 3 : -1; }
// M follows Z when both exist, so it is column 4 with Z and 3 without. The -1 for an absent value
// matches no column of the table.
int CVertexWnd::mColumn() const { return editor_ && editor_->hasM() ? (editor_->hasZ() ? 4 : 3) : -1; }

void CVertexWnd::RefreshVertexWindow()
{
    refreshTimer_->stop();
    stale_ = false;
    // An editor without parts empties both lists here; with no editor at all, fillParts arrives at
    // empty lists through its count of 0.
    if (editor_ && editor_->partCount() == 0) {
        finish_->setEnabled(false);
        parts_->clear();
        vertices_->clear();
        showCount(0);
        return;
    }
    fillParts();
    finish_->setEnabled(true);
}

void CVertexWnd::fillParts()
{
    const int remembered = parts_->currentRow();
    const int count = editor_ ? editor_->partCount() : 0;
    {
        const QSignalBlocker quiet(parts_);
        parts_->clear();
        for (int i = 0; i < count; ++i) parts_->addItem(QString::number(i));
        // Keeps the current part while it exists, else takes the last one: with part 2 current and
        // two parts left, part 1 is chosen. With no parts this gives -1, which means no current
        // row.
        parts_->setCurrentRow(remembered >= 0 && remembered < count ? remembered : count - 1);
    }
    fillRows();
}

void CVertexWnd::fillRows()
{
    // Done while the row under an open cell editor still exists, before clear() deletes it.
    vertices_->DeleteEditor();
    // Holds back repainting while the rows are added one by one. Every return below has to switch
    // it on again, or the table would stay frozen.
    vertices_->setUpdatesEnabled(false);
    vertices_->clear();
    showCount(0);
    const int part = selectedPart();
    if (!editor_ || part < 0 || editor_->partCount() == 0) {
        vertices_->setUpdatesEnabled(true);
        return;
    }
    const int count = editor_->vertexCount(part);
    showCount(count);
    QStringList headers{QStringLiteral("#"), QStringLiteral("X"), QStringLiteral("Y")};
    if (editor_->hasZ()) headers << QStringLiteral("Z");
    if (editor_->hasM()) headers << QStringLiteral("M");
    // Z and M come and go with the sketch.
    vertices_->setColumnCount(int(headers.size()));
    vertices_->setHeaderLabels(headers);
    for (int c = 3; c < headers.size(); ++c) {
        vertices_->setColumnWidth(c, 85);
        vertices_->AddEditableColumn(c);
    }
    constexpr double big = std::numeric_limits<float>::max();
    // The order is least x, least y, greatest x, greatest y. The bounds start inside out so that
    // the first vertex sets all four; for a part without vertices they stay that way, which is why
    // zoomToPart checks for rows first.
    extent_[0] = extent_[1] = big;
    extent_[2] = extent_[3] = -big;
    for (int i = 0; i < count; ++i) {
        const SketchVertex v = editor_->vertex(part, i);
        QStringList row{QString::number(i), coordinateText(v.x), coordinateText(v.y)};
        if (editor_->hasZ()) row << coordinateText(v.z);
        if (editor_->hasM()) row << coordinateText(v.m);
        vertices_->AddRow(row);
        extent_[0] = std::min(extent_[0], v.x);
        extent_[1] = std::min(extent_[1], v.y);
        extent_[2] = std::max(extent_[2], v.x);
        extent_[3] = std::max(extent_[3], v.y);
    }
    vertices_->setUpdatesEnabled(true);
    redrawHighlight();
}

void CVertexWnd::redrawHighlight()
{
    // The map view draws the pane's chosen part and vertices over its picture.
    if (CViewEditTools* tools = CViewEditTools::of(view_))
        tools->RestoreMapImageAndVertices();
    else if (view_)
        view_->update();
}

void CVertexWnd::OnVertexValueEdited(int row, int column, double value)
{
    const int part = selectedPart();
    if (!editor_ || part < 0) return;
    // Reads the whole vertex and changes one value of it, so the other coordinates go back to the
    // sketch as they were.
    SketchVertex v = editor_->vertex(part, row);
    if (column == 1)
        v.x = value;
    else if (column == 2)
        v.y = value;
    else if (column == zColumn())
        v.z = value;
    else if (column == mColumn())
        v.m = value;
    else
        return;
    // Lets Insert and F2 open the same column next time.
    editColumn_ = column;
    // Not counted as the pane's own change: with stretching on, the other
    // vertices of the line move as well and their rows follow.
    editor_->moveVertex(part, row, v);
    // The cell shows the coordinate as the sketch keeps it.
    const SketchVertex moved = editor_->vertex(part, row);
    // The column is known to be one of the four here, as any other has returned above. In a sketch
    // with M but no Z, column 3 is M, since zColumn is then -1.
    const double shown = column == 1 ? moved.x : column == 2 ? moved.y : column == zColumn() ? moved.z : moved.m;
    vertices_->SetCellText(row, column, coordinateText(shown));
    redrawHighlight();
}

void CVertexWnd::SelectVertex(int vertex, int part)
{
    if (part < 0 || part >= parts_->count()) return;
    // Changing the row refills the table through currentRowChanged, so the vertex looked up next
    // belongs to the new part.
    if (part != parts_->currentRow()) parts_->setCurrentRow(part);
    // A vertex index outside the table gives no item, and the selection is then left as it is.
    if (QTreeWidgetItem* item = vertices_->topLevelItem(vertex)) {
        vertices_->clearSelection();
        item->setSelected(true);
        vertices_->scrollToItem(item);
    }
    redrawHighlight();
    vertices_->setFocus();
}

void CVertexWnd::SelectInsertedVertex(int part, int vertex)
{
    // Adds one entry at most, for a vertex that began a new part. Entries are numbered from 0, so
    // the old count is the new part's number.
    if (editor_ && editor_->partCount() > parts_->count()) parts_->addItem(QString::number(parts_->count()));
    {
        const QSignalBlocker quiet(parts_);
        parts_->setCurrentRow(part);
    }
    // Called directly because a new vertex in the part already shown changes no current row, and
    // the signal would not fire.
    fillRows();
    if (QTreeWidgetItem* item = vertices_->topLevelItem(vertex)) {
        vertices_->clearSelection();
        item->setSelected(true);
        vertices_->scrollToItem(item);
    }
    redrawHighlight();
    updateFinishButton();
}

bool CVertexWnd::IsCommandEnabled(int command)
{
    // The kind is 0 without an editor, 1 for a point, and has 256 added for a multipoint.
    const int kind = editor_ ? editor_->geometryKind() : 0;
    const bool point = kind == 1;
    const auto rows = selectedRows();
    const int rowCount = vertices_->topLevelItemCount();
    switch (command) {
    case kDeletePart:
        return parts_->count() > 1;
    // With no row chosen the segment is the one after the first vertex.
    case kInsertBefore:
        // Needs exactly one selected row with a vertex before it, as the new vertex goes between
        // the two.
        return !point && rows.size() < 2 && !rows.empty() && rows.front() > 0;
    case kInsertAfter:
        // With four vertices, rows 0 to 2 pass and row 3 does not, having no vertex after it. An
        // empty table fails too, as 0 is not below -1.
        return !point && rows.size() < 2 && (rows.empty() ? 0 : rows.front()) < rowCount - 1;
    case kDeleteVertices:
        if (rows.empty() || point) return false;
        // A multipoint has to hold more than one vertex for the command to be offered; lines and
        // polygons have no such limit here.
        return (kind & 256) ? rowCount > 1 : true;
    case kZoomToPart:
    case kMoveTo:
        return view_ && view_->IsNavigationEnabled(command == kZoomToPart ? kv::ids::ID_ZOOM_IN : kv::ids::ID_PAN);
    default:
        return false;
    }
}

void CVertexWnd::RunCommand(int command)
{
    // Tested again here although the menus already disable their entries, because insertMidpoint
    // reads the neighbouring vertex without a range check of its own.
    if (!IsCommandEnabled(command)) return;
    switch (command) {
    case kZoomToPart: zoomToPart(); break;
    case kDeletePart: deletePart(); break;
    case kInsertBefore: insertMidpoint(false); break;
    case kInsertAfter: insertMidpoint(true); break;
    case kMoveTo: moveTo(); break;
    case kDeleteVertices: deleteVertices(); break;
    default: break;
    }
}

// Puts a vertex halfway along the segment before or after the selected row, averaging Z and M as
// well. With row 2 selected, before averages vertices 1 and 2 and inserts at 2; after averages 2
// and 3 and inserts at 3. IsCommandEnabled has to hold beforehand, so that the neighbour exists.
void CVertexWnd::insertMidpoint(bool after)
{
    const int part = selectedPart();
    if (!editor_ || part < 0) return;
    const auto rows = selectedRows();
    const int w = rows.empty() ? 0 : rows.front();
    const SketchVertex a = editor_->vertex(part, after ? w : w - 1);
    const SketchVertex b = editor_->vertex(part, after ? w + 1 : w);
    const SketchVertex mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, (a.m + b.m) / 2};
    const int at = after ? w + 1 : w;
    {
        // The guard covers the insertion alone; the rows are refilled below, where the new one can
        // be selected straight away.
        const OwnChange own(ownChange_);
        editor_->insertVertex(part, at, mid);
    }
    const int top = vertices_->verticalScrollBar() ? vertices_->verticalScrollBar()->value() : 0;
    fillRows();
    vertices_->verticalScrollBar()->setValue(top);
    if (QTreeWidgetItem* item = vertices_->topLevelItem(at)) {
        vertices_->clearSelection();
        item->setSelected(true);
        vertices_->scrollToItem(item);
    }
    redrawHighlight();
}

void CVertexWnd::deleteVertices()
{
    const int part = selectedPart();
    if (!editor_ || part < 0 || editor_->geometryKind() == 1) return;
    const auto ascending = selectedRows();
    if (ascending.empty()) return;
    // Highest row first: with rows 1 and 3 selected, taking row 1 first would move the other to 2
    // and the wrong item would go.
    std::vector<int32_t> indices(ascending.rbegin(), ascending.rend());
    // Lasts to the end of the method, so it covers removing an emptied part as well as the
    // vertices.
    const OwnChange own(ownChange_);
    // The rows and the part they leave empty come back with one Undo.
    const SketchStep step(editor_.get());
    // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
    for (int row : indices) delete vertices_->takeTopLevelItem(row);
    editor_->removeVertices(part, indices.data(), int32_t(indices.size()));
    if (vertices_->topLevelItemCount() == 0) {
        // A part without vertices is no part: it goes, and the one before it is shown.
        editor_->removePart(part);
        const QSignalBlocker quiet(parts_);
        parts_->clear();
        for (int i = 0; i < editor_->partCount(); ++i) parts_->addItem(QString::number(i));
        // After part 2 goes, part 1 is shown; after part 0 goes, row 0 is the part that followed
        // it. With none left, no row is current.
        parts_->setCurrentRow(parts_->count() == 0 ? -1 : std::max(0, part - 1));
        fillRows();
    }
    redrawHighlight();
    // The remaining rows were not refilled, so their numbers still have gaps where rows were
    // taken: 0, 2, 3 becomes 0, 1, 2.
    for (int i = 0; i < vertices_->topLevelItemCount(); ++i) vertices_->topLevelItem(i)->setText(0, QString::number(i));
    showCount(vertices_->topLevelItemCount());
    updateFinishButton();
}

void CVertexWnd::deletePart()
{
    const int part = selectedPart();
    // The only part is not removed this way; it goes when deleteVertices takes its last vertex.
    if (!editor_ || part < 0 || parts_->count() <= 1) return;
    const OwnChange own(ownChange_);
    editor_->removePart(part);
    {
        const QSignalBlocker quiet(parts_);
        parts_->clear();
        for (int i = 0; i < editor_->partCount(); ++i) parts_->addItem(QString::number(i));
        // The later parts have moved down by one, so the list starts again at the first part.
        parts_->setCurrentRow(0);
    }
    fillRows();
    updateFinishButton();
    redrawHighlight();
}

void CVertexWnd::updateFinishButton()
{
    // Nothing left to finish.
    if (editor_ && editor_->partCount() == 0) finish_->setEnabled(false);
    // With several parts the button keeps the state it has, since the table shows the vertices of
    // just one of them.
    if (!editor_ || editor_->partCount() != 1) return;
    const int kind = editor_->geometryKind() & 0xFF;
    // A line needs two vertices, a polygon three, and other kinds one. The mask above takes off
    // the 256 of a multipoint, so 257 counts as 1.
    const int needed = kind == 2 ? 2 : kind == 3 ? 3 : 1;
    finish_->setEnabled(vertices_->topLevelItemCount() >= needed);
}

void CVertexWnd::moveTo()
{
    const int part = selectedPart();
    const auto rows = selectedRows();
    if (!editor_ || !view_ || part < 0 || rows.empty()) return;
    // Starts with the bounds inside out, so the first selected vertex replaces all four.
    double minX = std::numeric_limits<double>::max(), minY = minX, maxX = -minX, maxY = -minX;
    for (int row : rows) {
        const SketchVertex v = editor_->vertex(part, row);
        minX = std::min(minX, v.x);
        minY = std::min(minY, v.y);
        maxX = std::max(maxX, v.x);
        maxY = std::max(maxY, v.y);
    }
    // A single vertex has no extent to zoom to, so the map is only moved to it.
    if (rows.size() == 1) {
        view_->PanToPoint(minX, minY);
        return;
    }
    view_->ZoomToGeometry(kv::engine::makeEnvelope(minX, minY, maxX, maxY).get(), true);
}

void CVertexWnd::zoomToPart()
{
    if (!view_ || vertices_->topLevelItemCount() == 0) return;
    // Uses the bounds that fillRows gathered and does not ask the editor for the vertices again.
    view_->ZoomToGeometry(kv::engine::makeEnvelope(extent_[0], extent_[1], extent_[2], extent_[3]).get(), true);
}

void CVertexWnd::partMenu(const QPoint& at)
{
    // The commands act on the current part, so the one under the pointer is made current first. A
    // click on the empty area keeps the current part.
    if (QListWidgetItem* item = parts_->itemAt(at)) parts_->setCurrentItem(item);
    QMenu menu(this);
    for (const auto& [command, text] : {std::pair{kZoomToPart, "&Zoom To"}, std::pair{kDeletePart, "&Delete"}}) {
        QAction* a = menu.addAction(QString::fromUtf8(text));
        a->setEnabled(IsCommandEnabled(command));
        // The command is copied under its own name because C++17 does not let a lambda capture a
        // structured binding directly.
        connect(a, &QAction::triggered, this, [this, command = command] { RunCommand(command); });
    }
    // exec returns once the menu is closed, so the menu can live on the stack while the chosen
    // command runs. The position is relative to the viewport and has to be mapped from there.
    menu.exec(parts_->viewport()->mapToGlobal(at + QPoint(1, 1)));
}

void CVertexWnd::vertexMenu(const QPoint& at)
{
    // Below the last row there is no vertex to act on, so no menu opens.
    if (!vertices_->itemAt(at)) return;
    QMenu menu(this);
    const std::pair<Command, const char*> entries[] = {{kInsertBefore, "Insert &Before"},
                                                       {kInsertAfter, "Insert &After"},
                                                       {kMoveTo, "&Move To"},
                                                       {kDeleteVertices, "&Delete"}};
    for (const auto& [command, text] : entries) {
        QAction* a = menu.addAction(QString::fromUtf8(text));
        // The selection does not change while the menu is open, so the state is worked out once
        // for each entry.
        a->setEnabled(IsCommandEnabled(command));
        connect(a, &QAction::triggered, this, [this, command = command] { RunCommand(command); });
    }
    menu.exec(vertices_->viewport()->mapToGlobal(at + QPoint(1, 1)));
}
