/*
 * Draws a ruler along one side of the page view and lets the user place, drag and remove guides on
 * it. The guides belong to the layout view as distances in millimetres; the ruler looks the list
 * up at each use and edits it in place. UpdateActiveRect puts the sheet's span into active_, and
 * drawing, hit testing and distances are all measured from that band, so it must be current before
 * they run. A mouse press adds a guide or takes hold of one, moves change only the drawn marker
 * and the tip, and the release changes the list.
 */
#include "layout/CRulerView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/CKestrava3App.h"
#include "app/CMainFrame.h"
#include "common/strings/LocalizedStrings.h"
#include "layout/CLayoutView.h"
#include "layout/LayoutPageSetup.h"
#include "layout/RulerScale.h"
#include "platform/framework/CommandRouter.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

// Hit testing, the off-sheet check and drawing all round through here, so a marker is hit where it
// is drawn.
int roundHalfAway(double v) { return int(std::lround(v)); }

}  // namespace

// Without mouse tracking Qt sends moves only while a button is down, and the cursor could not
// change over a guide.
CRulerView::CRulerView(QWidget* parent) : RulerViewPlaceholder(parent) { setMouseTracking(true); }

CRulerView::~CRulerView() = default;

// Null when the parent is not the splitter or its pane (1, 1) holds another kind of view; callers
// must test for it.
CLayoutView* CRulerView::layoutView() const
{
    auto* splitter = qobject_cast<kv::app::RulerSplitter*>(parentWidget());
    return splitter ? qobject_cast<CLayoutView*>(splitter->pane(1, 1)) : nullptr;
}

// The pointer leads into the layout view's own list, so a change takes effect at once; the user
// edits here follow it with guidesChanged().
std::vector<double>* CRulerView::guides() const
{
    CLayoutView* layout = layoutView();
    return layout ? &layout->guides().of(horizontal()) : nullptr;
}

// Both rulers take the scale from the sheet's width. A 210 mm page whose device rectangle runs
// from 10 to 430 gives 420 / 210 = 2 pixels per millimetre. The result is 0 without a view or a
// page width, so test it before dividing by it.
double CRulerView::pixelsPerMm() const
{
    CLayoutView* layout = layoutView();
    if (!layout) return 0;
    const double width = layout->pageRect().right - layout->pageRect().left;
    const QRect sheet = layout->GetPageDeviceRect();
    return width > 0 ? (sheet.right() - sheet.left()) / width : 0;
}

// On false active_ keeps its earlier value. Along the ruler the band spans the sheet; across it,
// it stays 3 pixels inside the widget's edges.
bool CRulerView::UpdateActiveRect()
{
    CLayoutView* layout = layoutView();
    if (!layout || !layout->pageSetUp()) return false;
    // The layout pane's pixels in the ruler's own.
    const QPoint offset = layout->mapTo(window(), QPoint(0, 0)) - mapTo(window(), QPoint(0, 0));
    const QRect sheet = layout->GetPageDeviceRect().translated(offset);
    if (horizontal())
        active_ = {sheet.left(), 3, sheet.right(), height() - 3};
    else
        active_ = {3, sheet.top(), width() - 3, sheet.bottom()};
    return true;
}

// Returns the index of the first guide in list order whose marker holds the point, or -1, so of
// two overlapping guides the earlier one wins. With 2 pixels per millimetre and the band starting
// at 20, a guide at 50 mm has t = 100 and is hit around x = 120, 3 pixels to either side.
int CRulerView::GuideAt(int x, int y) const
{
    const std::vector<double>* list = guides();
    if (!list) return -1;
    const double k = pixelsPerMm();
    for (size_t i = 0; i < list->size(); ++i) {
        const int t = roundHalfAway((*list)[i] * k);
        const Band hit = horizontal() ? Band{active_.left + t - 3, active_.top + 6, active_.left + t + 3, active_.bottom}
                                      : Band{active_.left + 5, active_.bottom - t - 6, active_.right, active_.bottom - t + 3};
        if (hit.contains(x, y)) return int(i);
    }
    return -1;
}

// The page's origin is its lower left corner, so the vertical ruler counts up from the band's
// bottom: at 2 pixels per millimetre with the bottom at 600, y = 500 gives 50 mm.
double CRulerView::PageDistanceAt(int x, int y) const
{
    const double k = pixelsPerMm();
    if (!(k > 0)) return 0;
    return horizontal() ? (x - active_.left) / k : (active_.bottom - y) / k;
}

void CRulerView::AddGuideAt(int x, int y)
{
    std::vector<double>* list = guides();
    if (!list) return;
    kv::layout::AddGuide(*list, PageDistanceAt(x, y));
    // Also when nothing was added: the page shows the guides as they are.
    layoutView()->guidesChanged();
}

// Guides stay in millimetres; only the text is converted to the page set-up's unit. 50.8 mm reads
// 2.00 in inches and 5.08 in centimetres. Trimming removes the space left over when the unit name
// is empty.
QString CRulerView::GuideTipText(int x, int y) const
{
    const double g = PageDistanceAt(x, y);
    double value = g;
    uint32_t unitName = IDS_MILLIMETERS;
    switch (kv::layout::layoutPageSetup().Unit) {
    case 0: value = g / 25.4; unitName = IDS_INCHES; break;
    case 1: value = g / 10; unitName = IDS_CENTIMETERS; break;
    default: break;
    }
    return (QString::number(value, 'f', 2) + QLatin1Char(' ') + LoadLocalizedString(unitName)).trimmed();
}

// The tip window is created on first use, and HideGuideTip does nothing until then.
void CRulerView::ShowGuideTip(int x, int y)
{
    CLayoutView* layout = layoutView();
    if (!layout) return;
    if (!tipCreated_) tipCreated_ = tip_.Create(this);
    // The tip sits at the top-left corner of the page view.
    tip_.SetText(GuideTipText(x, y));
    tip_.Show(layout->mapToGlobal(QPoint(0, 0)));
}

void CRulerView::HideGuideTip()
{
    if (tipCreated_) tip_.Hide();
}

// Goes through the main frame's command router, so the rulers are toggled by the command itself
// and not by this widget.
void CRulerView::OnToggleRulers()
{
    if (auto* frame = qobject_cast<CMainFrame*>(window())) frame->router()->execute(ID_VIEW_RULERS);
}

// Clears only the guides of this ruler's own direction; the other ruler's list is untouched.
void CRulerView::OnRemoveAllGuides()
{
    std::vector<double>* list = guides();
    if (!list) return;
    list->clear();
    layoutView()->guidesChanged();
}

// Compares rounded pixels, not millimetres, so a guide on the sheet's edge survives rounding. With
// 420 pixels at 2 per millimetre, 210.2 mm rounds to 420 and stays, while 210.3 mm rounds to 421
// and goes. It reads active_, hence its place after UpdateActiveRect in paintEvent.
void CRulerView::dropGuidesOffSheet()
{
    std::vector<double>* list = guides();
    if (!list) return;
    const double k = pixelsPerMm();
    const int extent = horizontal() ? active_.right - active_.left : active_.bottom - active_.top;
    std::erase_if(*list, [&](double g) {
        const int t = roundHalfAway(g * k);
        return t < 0 || t > extent;
    });
}

// (x, y) is the top-left corner of the tab, and its tip lies 4 pixels along the ruler from there;
// callers therefore subtract 4 from the guide's position.
void CRulerView::drawMarker(QPainter& p, int x, int y) const
{
    // A 9-pixel tab pointing at the page: down from the horizontal ruler,
    // right from the vertical one.
    static const QPoint down[] = {{0, 0}, {8, 0}, {8, 4}, {4, 8}, {0, 4}};
    static const QPoint right[] = {{0, 0}, {4, 0}, {8, 4}, {4, 8}, {0, 8}};
    p.save();
    p.translate(x, y);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::black);
    p.setBrush(QColor(192, 192, 192));
    p.drawPolygon(horizontal() ? down : right, 5);
    p.setPen(Qt::white);
    p.drawLine(1, 1, horizontal() ? 7 : 3, 1);
    p.drawLine(1, 1, 1, horizontal() ? 3 : 7);
    p.restore();
}

void CRulerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    CLayoutView* layout = layoutView();
    if (!layout || !UpdateActiveRect()) return;
    const Band& a = active_;
    // A QRect built from two points includes both of them, so 1 is taken off the right and bottom.
    p.fillRect(QRect(QPoint(a.left, a.top), QPoint(a.right - 1, a.bottom - 1)), Qt::white);
    const int extent = horizontal() ? a.right - a.left : a.bottom - a.top;
    const kv::layout::RulerScale scale =
        kv::layout::ComputeRulerScale(extent, pixelsPerMm(), kv::layout::layoutPageSetup().Unit, layout->GetPaperScale() * 100);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(horizontal() ? 12 : 10);
    p.setFont(font);
    p.setPen(Qt::black);
    const int ascent = QFontMetrics(font).ascent();
    for (const kv::layout::RulerTick& t : scale.ticks) {
        if (horizontal()) {
            const int x = a.left + t.offset;
            // A tick of length 0 is drawn across nearly the whole band instead of as a short
            // stroke. A label of 0 is not written.
            p.drawLine(x, t.length ? a.bottom - t.length : a.top + 2, x, a.bottom);
            if (t.label) p.drawText(QPoint(x + 2, a.top + ascent - 2), QString::number(t.label));
        } else {
            const int y = a.bottom - t.offset;
            p.drawLine(t.length ? a.right - t.length : a.left + 2, y, a.right, y);
            if (t.label) {
                // Read upwards from just above the tick.
                p.save();
                // After the turn by -90 degrees the text's x axis points up the ruler and its y
                // axis to the right, so the ascent moves the baseline right, into the band.
                p.translate(a.left - 2, y - 1);
                p.rotate(-90);
                p.drawText(QPoint(0, ascent), QString::number(t.label));
                p.restore();
            }
        }
    }
    // Runs before the markers are drawn, so that guides outside the sheet get none.
    dropGuidesOffSheet();
    if (const std::vector<double>* list = guides()) {
        const double k = pixelsPerMm();
        for (double g : *list) {
            const int t = roundHalfAway(g * k);
            if (horizontal()) drawMarker(p, a.left + t - 4, a.bottom - 6);
            else
                drawMarker(p, a.right - 6, a.bottom - t - 4);
        }
    }
    // The marker being dragged follows the pointer.
    if (dragged_ >= 0 && dragAt_.x() >= 0) {
        if (horizontal()) drawMarker(p, dragAt_.x() - 4, a.bottom - 6);
        else
            drawMarker(p, a.right - 6, dragAt_.y() - 4);
    }
}

// The list is changed only on release, so dropping the drag state is enough to leave the guide
// where it was.
void CRulerView::cancelDrag()
{
    if (dragged_ < 0) return;
    HideGuideTip();
    unsetCursor();
    dragged_ = -1;
    dragAt_ = QPoint(-10, -10);
    update();
}

void CRulerView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        cancelDrag();
        return RulerViewPlaceholder::mousePressEvent(e);
    }
    const QPoint at = e->position().toPoint();
    if (!UpdateActiveRect() || !active_.contains(at.x(), at.y())) return;
    dragged_ = GuideAt(at.x(), at.y());
    // A press on an empty place adds a guide but starts no drag, since dragged_ stays -1; moving
    // the new guide takes a second press.
    if (dragged_ < 0) {
        AddGuideAt(at.x(), at.y());
        update();
    } else {
        setCursor(horizontal() ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        dragAt_ = at;
        ShowGuideTip(at.x(), at.y());
        update();
    }
    RulerViewPlaceholder::mousePressEvent(e);
}

void CRulerView::mouseMoveEvent(QMouseEvent* e)
{
    QPoint at = e->position().toPoint();
    if (dragged_ >= 0 && (e->buttons() & Qt::LeftButton)) {
        if (active_.contains(at.x(), at.y())) {
            // Pinned across the ruler: only the place along it counts.
            if (horizontal()) at.setY(active_.bottom - 1);
            else
                at.setX(active_.right - 1);
            ShowGuideTip(at.x(), at.y());
        } else {
            HideGuideTip();
            at = QPoint(-10, -10);
        }
        dragAt_ = at;
        update();
    } else if (GuideAt(at.x(), at.y()) >= 0) {
        setCursor(horizontal() ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
    RulerViewPlaceholder::mouseMoveEvent(e);
}

void CRulerView::mouseReleaseEvent(QMouseEvent* e)
{
    if (dragged_ >= 0 && e->button() == Qt::LeftButton) {
        HideGuideTip();
        unsetCursor();
        const QPoint at = e->position().toPoint();
        // The index was taken at the press, and a repaint during the drag can shorten the list,
        // hence the bounds check. The old entry is erased before the new one is added, while the
        // index still refers to the list as it was.
        if (std::vector<double>* list = guides(); list && dragged_ < int(list->size()))
            list->erase(list->begin() + dragged_);
        dragged_ = -1;
        dragAt_ = QPoint(-10, -10);
        // Released on the band the guide moves there (and becomes the last);
        // released off the ruler it is gone.
        if (active_.contains(at.x(), at.y())) AddGuideAt(at.x(), at.y());
        else if (CLayoutView* layout = layoutView())
            layout->guidesChanged();
        update();
    }
    RulerViewPlaceholder::mouseReleaseEvent(e);
}

// Any drag ends first, since the menu may clear the list that dragged_ indexes. The English texts
// serve only when the menu resource, or an item in it, is not found.
void CRulerView::contextMenuEvent(QContextMenuEvent* e)
{
    cancelDrag();
    HideGuideTip();
    const std::vector<double>* list = guides();
    QString hideText = QStringLiteral("Hide Rulers"), removeText = QStringLiteral("Remove All Guides");
    if (CKestrava3App* app = CKestrava3App::theApp())
        if (const kv::framework::MenuResource* res = app->resources().menu(IDR_RULER_POPUP)) {
            const std::vector<kv::framework::MenuItem>* items = &res->items;
            // The resource may wrap its items in a single popup entry; the items wanted are then
            // that entry's children.
            if (items->size() == 1 && items->front().popup) items = &items->front().children;
            for (const auto& item : *items) {
                if (item.id == ID_VIEW_RULERS) hideText = item.text;
                if (item.id == ID_RULER_REMOVE_ALL_GUIDES) removeText = item.text;
            }
        }
    QMenu menu(this);
    QAction* hide = menu.addAction(hideText);
    hide->setData(ID_VIEW_RULERS);
    // The vertical ruler's item carries its own command.
    QAction* remove = menu.addAction(removeText);
    remove->setData(horizontal() ? ID_RULER_REMOVE_ALL_GUIDES : ID_RULER_REMOVE_ALL_VERTICAL_GUIDES);
    remove->setStatusTip(LoadLocalizedString(horizontal() ? ID_RULER_REMOVE_ALL_GUIDES : ID_RULER_REMOVE_ALL_VERTICAL_GUIDES));
    remove->setEnabled(list && !list->empty());
    QAction* chosen = kv::framework::UiSeam::popupMenu(menu, e->globalPos());
    if (chosen == hide) OnToggleRulers();
    else if (chosen == remove && remove->isEnabled())
        OnRemoveAllGuides();
}
