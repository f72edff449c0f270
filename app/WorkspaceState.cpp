/*
 * Saves and restores the place, visibility and buttons of toolbars, dock widgets and the menu bar
 * as XML, and the main window's docking layout as Base64 text. Dynamic properties on each bar link
 * the two directions: writing refreshes those for the bar's present state and stores them all, and
 * reading fills them again, so a docked bar still remembers where it last floated. Bars are read
 * one by one before the docking layout is applied, because that layout decides rows and floating
 * toolbars. Unreadable buttons or a failing extension affect just the bar concerned.
 */
#include "app/WorkspaceState.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QWidget>
#include <algorithm>
#include <set>

#include "app/BarButtons.h"
#include "app/BarRegistryKeys.h"
#include "app/FrameBars.h"
#include "platform/framework/FrameWnd.h"
#include "app/CExtToolBar.h"
#include "common/persist/ObjectXml.h"
#include "common/xml/Base64.h"
#include "common/xml/XmlConvert.h"
#include "common/xml/XmlNodes.h"
#include "platform/com/Activation.h"
#include "platform/framework/ControlId.h"
#include "platform/storage/ArchiveError.h"
#include "resources/ids/Ids.h"

using namespace kv::ids;

namespace {

// What a bar keeps of its recent places between reads and writes.
constexpr const char* kRecentFloat = "kvRecentFloat";
constexpr const char* kRecentDocked = "kvRecentDocked";
constexpr const char* kRecentAlignment = "kvRecentAlignment";
constexpr const char* kRecentRow = "kvRecentRow";
// ReadBarState sets this width; until then WriteBarState stores the bar's current width.
constexpr const char* kMruWidth = "kvMruWidth";
constexpr const char* kRestored = "kvRestoredFromState";

std::string text(const QString& s) { return s.toStdString(); }

void appendText(XmlNode parent, const char* name, const std::string& value)
{
    XmlNode e = AppendChildElement(parent, name);
    SetXmlNodeText(e, value);
}

// The extension's own state under "UserData" of its toolbar's element. A
// failing extension costs only its own state: the layout around it is kept.
void saveExtensionState(XmlNode e, CExtToolBar* bar)
{
    XmlNode data;
    try {
        auto persist = QueryPersistXml(bar->extension());
        if (!persist) return;
        data = AppendChildElement(e, "UserData");
        persist->Save(data);
    } catch (const std::exception& error) {
        qWarning("The extension of toolbar %d did not save its state (%s)", bar->barId(), error.what());
        // Save may throw with the element half filled; removing it keeps a later load from reading
        // a partial state. The handle is still empty if the failure came before the element was
        // added.
        if (data) e.remove_child(data);
    }
}

void loadExtensionState(XmlNode e, CExtToolBar* bar)
{
    XmlNode data = e.child("UserData");
    // With no saved element the extension is not called at all and keeps its present state.
    if (!data) return;
    try {
        if (auto persist = QueryPersistXml(bar->extension())) persist->Load(data);
    } catch (const std::exception& error) {
        qWarning("The extension of toolbar %d did not read its saved state (%s)", bar->barId(), error.what());
    }
}

// Anything that is neither a toolbar nor a dock widget, such as the menu bar, counts as docked.
bool barFloats(const QWidget* bar)
{
    if (auto* tb = qobject_cast<const QToolBar*>(bar)) return tb->isFloating();
    if (auto* d = qobject_cast<const QDockWidget*>(bar)) return d->isFloating();
    return false;
}

bool holdsButtons(const QWidget* bar) { return qobject_cast<const QToolBar*>(bar) || qobject_cast<const QMenuBar*>(bar); }

// Also used for toolbar areas, after a cast. An area that is none of the four sides is stored as
// top.
int32_t alignmentOf(Qt::DockWidgetArea area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea: return kDockAlignLeft;
    case Qt::RightDockWidgetArea: return kDockAlignRight;
    case Qt::BottomDockWidgetArea: return kDockAlignBottom;
    default: return kDockAlignTop;
    }
}

// The bits are tested in the order left, right, bottom, top and the first match wins. A value with
// none of them gives no area, which ReadBarState takes as leaving the bar where it is.
Qt::ToolBarArea toolBarAreaOf(int32_t alignment)
{
    if (alignment & kDockAlignLeft) return Qt::LeftToolBarArea;
    if (alignment & kDockAlignRight) return Qt::RightToolBarArea;
    if (alignment & kDockAlignBottom) return Qt::BottomToolBarArea;
    if (alignment & kDockAlignTop) return Qt::TopToolBarArea;
    return Qt::NoToolBarArea;
}

Qt::DockWidgetArea dockAreaOf(int32_t alignment)
{
    if (alignment & kDockAlignLeft) return Qt::LeftDockWidgetArea;
    if (alignment & kDockAlignRight) return Qt::RightDockWidgetArea;
    if (alignment & kDockAlignBottom) return Qt::BottomDockWidgetArea;
    if (alignment & kDockAlignTop) return Qt::TopDockWidgetArea;
    return Qt::NoDockWidgetArea;
}

// The row of a docked toolbar among the toolbars of its area, counted from the frame's edge.
int rowIndexOf(FrameBars& bars, QToolBar* bar, Qt::ToolBarArea area)
{
    const bool horizontal = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    // Toolbars that share a row have the same y (or x in a side area), so the set holds one entry
    // per row. With tops at 0, 0 and 30, the bar at 30 gets index 1.
    std::set<int> rows;
    for (QToolBar* t : bars.allToolBars())
        if (!t->isHidden() && !t->isFloating() && bars.window().toolBarArea(t) == area)
            rows.insert(horizontal ? t->y() : t->x());
    const int mine = horizontal ? bar->y() : bar->x();
    int index = int(std::distance(rows.begin(), rows.find(mine)));
    // Coordinates grow away from the top and left edges, so for bottom and right the count is
    // reversed: with rows at 500 and 530, the bar at 530 is nearest the edge and gets 2 - 1 - 1 =
    // 0.
    if (area == Qt::BottomToolBarArea || area == Qt::RightToolBarArea) index = int(rows.size()) - 1 - index;
    // A hidden bar may have no row in the set; the search then ends past the last entry, and the
    // reversed count would be -1.
    return std::max(index, 0);
}

// A floating rectangle kept inside the screen's work area with a margin of a
// caption plus 16 pixels on each side.
QRect fitIntoWorkArea(QRect r, const QWidget* bar)
{
    const QScreen* screen = bar->screen() ? bar->screen() : QGuiApplication::primaryScreen();
    if (!screen) return r;
    const int margin = bar->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 16;
    const QRect area = screen->availableGeometry().adjusted(margin, margin, -margin, -margin);
    if (area.width() <= 0 || area.height() <= 0) return r;
    // Right and bottom are corrected before left and top, so a rectangle larger than the area ends
    // with its top left corner inside. The size never changes.
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

}  // namespace

// Returns 1 on success; on 0 the rectangle is left untouched. The text holds left, top, right and
// bottom, with the last two exclusive: "10,20,110,70" becomes a rectangle at 10,20 that is 100
// wide and 50 high.
int ParseRectText(const QString& value, QRect& rect)
{
    const std::string s = text(value);
    const size_t first = s.find(',');
    if (first == std::string::npos || first == 0) return 0;
    std::vector<std::string_view> pieces;
    std::string_view rest(s);
    for (size_t comma; (comma = rest.find(',')) != std::string_view::npos;) {
        pieces.push_back(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
    }
    // Four values exactly: more would not fit the rectangle.
    if (pieces.size() != 3) return 0;
    // The last value must be a number: text without one reads as -99 and fails.
    const size_t digit = rest.find_first_not_of(" \t+-#");
    const bool number = digit != std::string_view::npos && rest[digit] >= '0' && rest[digit] <= '9';
    const int32_t last = number ? TextToInt(rest, -99) : -99;
    if (last == -99) return 0;
    const int32_t left = TextToInt(pieces[0], 0), top = TextToInt(pieces[1], 0), right = TextToInt(pieces[2], 0);
    // No window reaches further than a widget may be large; farther values
    // would overflow the rectangle's arithmetic.
    for (const int32_t v : {left, top, right, last})
        if (v < -QWIDGETSIZE_MAX || v > QWIDGETSIZE_MAX) return 0;
    // QRect's corner points are inclusive, hence the subtraction of one on both axes.
    rect = QRect(QPoint(left, top), QPoint(right - 1, last - 1));
    return 1;
}

QString RectToText(const QRect& r)
{
    // Left plus width is used because QRect::right() is one less; this matches what ParseRectText
    // expects. A place that was never set is written as "0,0,0,0" and reads back as an empty
    // rectangle.
    return QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.left() + r.width()).arg(r.top() + r.height());
}

// Prefers the registered program id and falls back to the text of the GUID when the lookup fails
// or yields nothing.
QString ClsidToText(const GUID& clsid)
{
    std::string progId;
    if (SUCCEEDED(kv::com::ProgIDFromCLSID(clsid, &progId)) && !progId.empty()) return QString::fromStdString(progId);
    return QString::fromStdString(kv::com::toString(clsid));
}

int WriteBarState(FrameBars& bars, XmlNode e, QWidget* bar)
{
    QMainWindow& frame = bars.window();
    if (!e || !bar) return 0;
    const int id = kv::framework::controlId(bar);
    const bool floating = barFloats(bar);
    if (floating) {
        // The docked rectangle, side and row keep their earlier values while the bar floats, so
        // the file still tells where it was docked.
        bar->setProperty(kRecentFloat, bar->frameGeometry());
    } else if (auto* tb = qobject_cast<QToolBar*>(bar); tb && !qobject_cast<QMenuBar*>(bar)) {
        bar->setProperty(kRecentDocked, bar->geometry());
        const Qt::ToolBarArea area = frame.toolBarArea(tb);
        // The cast holds because Qt gives the four sides the same values in both enums.
        bar->setProperty(kRecentAlignment, alignmentOf(Qt::DockWidgetArea(int(area))));
        bar->setProperty(kRecentRow, rowIndexOf(bars, tb, area));
    } else if (auto* d = qobject_cast<QDockWidget*>(bar)) {
        bar->setProperty(kRecentDocked, bar->geometry());
        bar->setProperty(kRecentAlignment, alignmentOf(frame.dockWidgetArea(d)));
        bar->setProperty(kRecentRow, 0);
    } else {
        bar->setProperty(kRecentDocked, bar->geometry());
        bar->setProperty(kRecentAlignment, int(kDockAlignTop));
        bar->setProperty(kRecentRow, 0);
    }
    SetXmlAttribute(e, "ID", IntToText(id));
    SetXmlAttribute(e, "Name", text(bar->windowTitle()));
    SetXmlAttribute(e, "Visible", BoolToText(!bar->isHidden()));
    SetXmlAttribute(e, "Floating", BoolToText(floating));
    // A docked bar passes on the width remembered from the last read; a floating bar, or one
    // without such a width, stores its current one. With 300 remembered and 500 on screen, docked
    // writes 300 and floating writes 500.
    SetXmlAttribute(e, "MRUWidth", IntToText(bar->property(kMruWidth).isValid() && !floating ? bar->property(kMruWidth).toInt()
                                                                                              : bar->width()));
    appendText(e, "RectRecentFloat", text(RectToText(bar->property(kRecentFloat).toRect())));
    appendText(e, "RectRecentDocked", text(RectToText(bar->property(kRecentDocked).toRect())));
    appendText(e, "RecentFrameAlignment", IntToText(bar->property(kRecentAlignment).toInt()));
    appendText(e, "RecentRowIndex", IntToText(bar->property(kRecentRow).toInt()));
    if (holdsButtons(bar)) {
        if (id >= CExtToolBar::kFirstBarId && id <= CExtToolBar::kLastBarId) {
            DeleteBarRegistryKeys(WorkspaceSectionPrefix(), id);
            if (auto* ext = qobject_cast<CExtToolBar*>(bar)) {
                appendText(e, "clsid", text(ClsidToText(ext->classId())));
                saveExtensionState(e, ext);
            }
        }
        // The buttons are a binary stream, so they go through Base64 to fit into XML text.
        const QByteArray bytes = WriteBarButtons(bar);
        appendText(e, "Buttons", kv::xml::base64Encode(bytes.constData(), size_t(bytes.size())));
    }
    return 1;
}

// Values missing from the element fall back to what the bar has now. Returns 0 without an element
// or bar, or when the buttons do not read; in the latter case the rest of the state is still
// applied.
int ReadBarState(FrameBars& bars, XmlNode e, QWidget* bar)
{
    QMainWindow& frame = bars.window();
    if (!e || !bar) return 0;
    // Taken before the steps below can change the title, and put back near the end.
    const QString title = bar->windowTitle();
    const bool visible = TextToBool(GetXmlAttributeText(e, "Visible"), !bar->isHidden());
    const bool floating = TextToBool(GetXmlAttributeText(e, "Floating"), barFloats(bar));
    bar->setProperty(kMruWidth, TextToInt(GetXmlAttributeText(e, "MRUWidth"), bar->property(kMruWidth).isValid()
                                                                                  ? bar->property(kMruWidth).toInt()
                                                                                  : bar->width()));
    QRect r;
    if (XmlNode f = e.child("RectRecentFloat"); f && ParseRectText(QString::fromStdString(GetXmlNodeTextString(f)), r)) {
        // A stored top above zero is first moved down to 0, keeping the height; the fit into the
        // work area follows.
        if (r.top() < 0) r.translate(0, -r.top());
        bar->setProperty(kRecentFloat, fitIntoWorkArea(r, bar));
    }
    // Not fitted to the screen, unlike the floating one: a docked bar's geometry is relative to
    // its parent.
    if (XmlNode d = e.child("RectRecentDocked"); d && ParseRectText(QString::fromStdString(GetXmlNodeTextString(d)), r))
        bar->setProperty(kRecentDocked, r);
    if (XmlNode a = e.child("RecentFrameAlignment"))
        bar->setProperty(kRecentAlignment, TextToInt(GetXmlNodeTextString(a), bar->property(kRecentAlignment).toInt()));
    if (XmlNode row = e.child("RecentRowIndex"))
        bar->setProperty(kRecentRow, TextToInt(GetXmlNodeTextString(row), bar->property(kRecentRow).toInt()));
    bar->setProperty(kRestored, true);

    // The place: a docked bar goes to the side it was stored on; the docking
    // layout read later puts it in its row and floats what floated.
    const int32_t alignment = bar->property(kRecentAlignment).toInt();
    if (!floating) {
        if (auto* tb = qobject_cast<QToolBar*>(bar)) {
            const Qt::ToolBarArea area = toolBarAreaOf(alignment);
            // A toolbar already docked on the right side is left alone, since adding it again
            // would move it to the end of that area.
            if (area != Qt::NoToolBarArea && (tb->isFloating() || frame.toolBarArea(tb) != area)) frame.addToolBar(area, tb);
        } else if (auto* d = qobject_cast<QDockWidget*>(bar)) {
            const Qt::DockWidgetArea area = dockAreaOf(alignment);
            if (area != Qt::NoDockWidgetArea && (d->isFloating() || frame.dockWidgetArea(d) != area))
                frame.addDockWidget(area, d);
        }
    } else if (auto* d = qobject_cast<QDockWidget*>(bar); d && bar->property(kRecentFloat).toRect().isValid()) {
        // Floating comes first, as it makes the box a window of its own, whose geometry is in
        // screen coordinates. A box that never floated has an empty stored rectangle and does not
        // get here.
        d->setFloating(true);
        d->setGeometry(bar->property(kRecentFloat).toRect());
    }
    CTmpControlBar& carrier = bars.carrier();
    // The copy must precede the two assignments, which lay the stored flags over the bar's own
    // state.
    carrier.CopyState(bar);
    carrier.state().visible = visible;
    carrier.state().floating = floating;
    // A toolbar floats only through the docking layout; the carrier keeps it docked meanwhile.
    if (qobject_cast<QToolBar*>(bar)) carrier.state().floating = false;
    if (!qobject_cast<QMenuBar*>(bar)) carrier.ApplyState(bar);

    int result = 1;
    if (holdsButtons(bar)) {
        if (XmlNode b = e.child("Buttons")) {
            const std::string encoded = GetXmlNodeTextString(b);
            const std::vector<uint8_t> bytes = kv::xml::base64Decode(encoded);
            // Text that decodes to nothing is no failure: the bar keeps its buttons and the result
            // stays 1.
            if (!bytes.empty()) {
                try {
                    ReadBarButtons(bar, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                                   bars.router());
                } catch (const kv::storage::ArchiveError& error) {
                    qWarning("The saved buttons of bar %d do not read (%s); it keeps its buttons", kv::framework::controlId(bar),
                             error.what());
                    result = 0;
                }
            }
        }
    }
    // The stored name never renames a bar that exists.
    bar->setWindowTitle(title);
    // The extension reads its state last, when the bar's place and buttons are settled, and does
    // so even if the buttons failed.
    if (auto* ext = qobject_cast<CExtToolBar*>(bar); ext && ext->barId() >= CExtToolBar::kFirstBarId && ext->barId() <= CExtToolBar::kLastBarId)
        loadExtensionState(e, ext);
    return result;
}

int WriteDockManagerState(const QMainWindow& frame, XmlNode dockManager)
{
    if (!dockManager) return 0;
    XmlNode child = AppendChildElement(dockManager, "DockingCBAndSliders");
    if (!child) return 0;
    // The 0 is Qt's state version; restoreState must be given the same number or it refuses the
    // bytes.
    const QByteArray bytes = frame.saveState(0);
    SetXmlNodeText(child, kv::xml::base64Encode(bytes.constData(), size_t(bytes.size())));
    return 1;
}

// Only hands the bytes to the caller and restores nothing itself. A missing element returns 0 and
// leaves both outputs as they were, while an element that decodes to nothing also returns 0 but
// sets unusable, so the caller can tell the two apart.
int ReadDockManagerState(XmlNode dockManager, QByteArray& pendingLayout, bool& unusable)
{
    XmlNode child = dockManager ? dockManager.child("DockingCBAndSliders") : XmlNode();
    if (!child) return 0;
    const std::vector<uint8_t> bytes = kv::xml::base64Decode(GetXmlNodeTextString(child));
    if (bytes.empty()) {
        unusable = true;
        return 0;
    }
    // This constructor copies the bytes, so the layout outlives the local vector.
    pendingLayout = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    unusable = false;
    return 1;
}
