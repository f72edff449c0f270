/*
 * Lets a client read and drive the status bar of the main window. The window is looked up through
 * runningFrame at each use and not kept, as it may come and go between calls. Members that take a
 * pane pass through frameWithPane, which separates a missing window from a wrong pane number.
 * Progress needs an order of calls: EnablePaneProgressBar notes its pane in progressPane_, and
 * only for that pane does SetPaneProgress move the bar and GetPaneProgress report its value.
 */
#include "automation/CKvStatusBar.h"

#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QStatusBar>

#include "app/CMainFrame.h"
#include "automation/RunningFrame.h"
#include "platform/com/ComError.h"

namespace kv::automation {

using kv::com::ComError;
using kv::com::DispatchArgs;
using kv::com::Variant;

QString CKvStatusBar::busInterface() { return QString::fromLatin1(kBusInterfacePrefix) + QStringLiteral("StatusBar"); }

namespace {
// The frame when it has the pane; a pane it lacks is the client's mistake.
CMainFrame* frameWithPane(int32_t pane)
{
    CMainFrame* frame = runningFrame();
    if (frame && !frame->statusPane(pane))
        throw ComError(E_INVALIDARG, IStatusBar::iid, "The status bar has no pane " + std::to_string(pane) + ".");
    // Null means there is no main window; callers treat that as nothing to do, not as an error.
    return frame;
}

QColor colorOf(const Variant& v)
{
    const uint32_t c = v.toUInt32();  // 0x00BBGGRR
    // The lowest byte is red and the top byte is dropped: 0x00FF8000 gives red 0, green 128, blue
    // 255.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
}  // namespace

const kv::com::DispatchTable<CKvStatusBar>& CKvStatusBar::dispatchTable()
{
    using Self = CKvStatusBar;
    static const kv::com::DispatchTable<CKvStatusBar> table{
        {"Visible", 1, DISPATCH_PROPERTYGET, {},
         [](Self&, DispatchArgs&) {
             CMainFrame* frame = runningFrame();
             return Variant(int(frame && frame->statusBar()->isVisible() ? 1 : 0));
         },
         VT_I4},
        {"Visible", 1, DISPATCH_PROPERTYPUT, {VT_I4},
         [](Self&, DispatchArgs& a) {
             if (CMainFrame* frame = runningFrame()) {
                 // Only the low 16 bits count, as in a 16-bit boolean: -1 and 1 show the bar,
                 // while 0 and 0x10000 hide it.
                 const bool wanted = int16_t(a[0].toInt32() & 0xFFFF) != 0;
                 if (wanted != frame->statusBar()->isVisible()) frame->statusBar()->setVisible(wanted);
             }
             return Variant();
         },
         VT_EMPTY},
        {"hWnd", 2, DISPATCH_PROPERTYGET, {}, [](Self&, DispatchArgs&) { return Variant(0); }, VT_I4},
        {"message", 3, DISPATCH_PROPERTYGET, {VT_I4},
         [](Self&, DispatchArgs& a) {
             CMainFrame* frame = frameWithPane(a[0].toInt32());
             return Variant(frame ? frame->GetPaneText(a[0].toInt32()).toStdString() : std::string());
         },
         VT_BSTR},
        {"message", 3, DISPATCH_PROPERTYPUT, {VT_I4, VT_BSTR},
         [](Self&, DispatchArgs& a) {
             if (CMainFrame* frame = frameWithPane(a[0].toInt32())) {
                 frame->SetPaneText(a[0].toInt32(), QString::fromStdString(a[1].stringValue()));
                 // Painted now and not at the next turn of the event loop, so the text shows even
                 // while the client's work keeps the program busy.
                 frame->statusPane(a[0].toInt32())->repaint();
             }
             return Variant();
         },
         VT_EMPTY},
        {"EnablePaneProgressBar", 4, DISPATCH_METHOD, {VT_I4, VT_I4, VT_VARIANT, VT_UI4, VT_UI4, VT_UI4},
         [](Self& s, DispatchArgs& a) {
             const int32_t pane = a[0].toInt32();
             CMainFrame* frame = frameWithPane(pane);
             if (!frame) return Variant();
             const int32_t total = a[1].toInt32();
             frame->EnablePaneProgressBar(pane, total, flagArgument(a, 2));
             // A negative total ends the progress display, and SetPaneProgress is refused until a
             // pane is enabled again; a total of 0 still enables. The note belongs to this object,
             // not to the window.
             s.progressPane_ = total < 0 ? -1 : pane;
             if (QProgressBar* bar = frame->paneProgress(); bar && total >= 0) {
                 QPalette palette = bar->palette();
                 palette.setColor(QPalette::Highlight, colorOf(a[3]));
                 // The bar's text can lie over the filled and the unfilled part, which use
                 // different palette roles, so both get the same colour.
                 palette.setColor(QPalette::HighlightedText, colorOf(a[5]));
                 palette.setColor(QPalette::Text, colorOf(a[5]));
                 bar->setPalette(palette);
                 // Starts at 0 so that the value of an earlier run does not show.
                 bar->setValue(0);
             }
             return Variant();
         },
         VT_EMPTY},
        {"SetPaneProgress", 5, DISPATCH_METHOD, {VT_I4, VT_I4, VT_VARIANT},
         [](Self& s, DispatchArgs& a) {
             const int32_t pane = a[0].toInt32();
             CMainFrame* frame = frameWithPane(pane);
             if (!frame) return Variant();
             // Both tests are needed: the pane must be the one enabled here, and the window must
             // still have the bar. After enabling pane 1, a call for pane 2 is refused.
             if (pane != s.progressPane_ || !frame->paneProgress())
                 throw ComError(E_INVALIDARG, IStatusBar::iid,
                                "Pane " + std::to_string(pane) + " shows no progress bar: enable it first.");
             frame->SetPaneProgress(pane, a[1].toInt32());
             // Drawn at once whatever the client asked: a client's loop
             // gives the window no other chance.
             frame->paneProgress()->repaint();
             return Variant();
         },
         VT_EMPTY},
        {"GetPaneProgress", 6, DISPATCH_METHOD, {VT_I4},
         [](Self& s, DispatchArgs& a) {
             const int32_t pane = a[0].toInt32();
             CMainFrame* frame = frameWithPane(pane);
             QProgressBar* bar = frame ? frame->paneProgress() : nullptr;
             // isVisibleTo asks whether the bar would show if the window did, so a hidden main
             // window does not turn the progress into 0. 0 is also the answer when the pane has no
             // bar.
             return Variant(int(bar && pane == s.progressPane_ && bar->isVisibleTo(frame) ? bar->value() : 0));
         },
         VT_I4},
    };
    return table;
}

}  // namespace kv::automation
