#pragma once
// The look of the user interface as XML (a document's or a template's
// "Template" element): one bar element per bar with its place and buttons,
// the docking layout and the keyboard accelerators. The frame's side is
// CMainFrame::SaveWorkspaceState / LoadWorkspaceState.
#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstdint>

#include "common/xml/XmlTypes.h"
#include "platform/com/Guid.h"

class FrameBars;
class QMainWindow;
class QWidget;

// Alignment flags of the dock bar that holds a bar, as stored.
enum : int32_t { kDockAlignLeft = 0x1000,
                 kDockAlignTop = 0x2000,
                 kDockAlignRight = 0x4000,
                 kDockAlignBottom = 0x8000 };

// "left,top,right,bottom" with four integers: 1 and the rectangle, else 0 and
// the rectangle untouched. A fourth value of -99 or not a number, fewer or
// more than four values, a leading comma, or a value beyond the largest
// widget size (QWIDGETSIZE_MAX either way) are refused.
int ParseRectText(const QString& text, QRect& rect);
// "%d,%d,%d,%d" of left, top, right, bottom (right and bottom exclusive).
QString RectToText(const QRect& rect);
// The class as its ProgID, or in registry form "{...}" when it has none.
QString ClsidToText(const GUID& clsid);

// One bar (toolbar, menu bar or docking pane) into / from a bar element.
// ReadBarState returns 0 only when stored buttons failed to read (the bar
// then keeps the buttons it had).
// The bar is one of the frame's bars (or docking panes of its window).
int WriteBarState(FrameBars& bars, XmlNode element, QWidget* bar);
int ReadBarState(FrameBars& bars, XmlNode element, QWidget* bar);

// The frame's docking layout as the text of "DockingCBAndSliders".
int WriteDockManagerState(const QMainWindow& window, XmlNode dockManager);
// Reads it back into the frame's pending docking layout (pendingLayout), or
// marks it unusable when it is empty; 1 when read.
int ReadDockManagerState(XmlNode dockManager, QByteArray& pendingLayout, bool& unusable);
