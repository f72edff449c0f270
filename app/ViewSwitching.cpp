/*
 * Looks up document templates by view class and swaps which views fill the frame's client area.
 * SwitchToView finds the wanted template and the one whose view is active, hides the old view or
 * its whole splitter group, then shows the new one and passes it the title, activation, layout and
 * focus in that order. Control ids track the swap: what is hidden drops to 0 and what fills the
 * client area takes AFX_IDW_PANE_FIRST.
 */
#include "app/ViewSwitching.h"

#include "app/CMainFrame.h"
#include "app/CSDIDocTemplate.h"
#include "app/PlaceholderViews.h"
#include "platform/framework/Application.h"
#include "platform/framework/ControlId.h"

using kv::framework::AFX_IDW_PANE_FIRST;
using kv::framework::setControlId;

namespace {

// The pointers are borrowed from the document manager, and every registered template must be a
// CSDIDocTemplate, since the cast is unchecked. Without an application or manager the list is
// empty.
std::vector<CSDIDocTemplate*> allTemplates()
{
    std::vector<CSDIDocTemplate*> out;
    if (auto* app = kv::framework::Application::instance())
        if (app->docManager())
            for (const auto& t : app->docManager()->templates()) out.push_back(static_cast<CSDIDocTemplate*>(t.get()));
    return out;
}

bool inherits(const QMetaObject* cls, const QMetaObject* base)
{
    // The walk starts at cls itself, so a class counts as inheriting from itself.
    for (const QMetaObject* m = cls; m; m = m->superClass())
        if (m == base) return true;
    return false;
}

}  // namespace

CSDIDocTemplate* FindTemplateOfView(const QMetaObject* cls)
{
    for (CSDIDocTemplate* t : allTemplates())
        if (inherits(t->viewClass(), cls)) return t;
    return nullptr;
}

bool IsActiveViewOfClass(CMainFrame* frame, const QMetaObject* cls)
{
    const kv::framework::View* v = frame ? frame->GetActiveView() : nullptr;
    return v && inherits(v->metaObject(), cls);
}

void ApplyTemplateResources(CMainFrame* frame, CSDIDocTemplate* tmpl)
{
    frame->setResourceId(tmpl->GetResourceId());
    QString title = tmpl->GetDocString(kv::framework::SingleDocTemplate::windowTitle);
    // A title text set on the frame wins over the template's window title.
    if (!frame->titleText().isEmpty()) title = frame->titleText();
    frame->SetTitle(title);
    frame->OnUpdateFrameTitle();
}

namespace {
// The view shown takes the keys: the one hidden had them, and Ctrl+Tab (or
// any key of the view) must reach the view the user now sees.
void takeKeyboard(QWidget* view)
{
    if (view) view->setFocus(Qt::OtherFocusReason);
}
}  // namespace

void SwitchToView(CMainFrame* frame, const QMetaObject* cls)
{
    CSDIDocTemplate* target = FindTemplateOfView(cls);
    CSDIDocTemplate* current = nullptr;
    for (CSDIDocTemplate* t : allTemplates())
        if (t->view && t->view == frame->GetActiveView()) current = t;
    if (!target || target == current) return;
    if (current) {
        // Views of one group are on screen together, so moving between them changes only the
        // resources, the active view and the focus; nothing is hidden or laid out again.
        if (current->group != -1 && current->group == target->group) {
            ApplyTemplateResources(frame, target);
            frame->SetActiveView(target->view);
            takeKeyboard(target->view);
            return;
        }
        if (current->group != -1) {
            for (CSDIDocTemplate* t : allTemplates()) {
                if (t->group != current->group || !t->view) continue;
                t->view->hide();
                setControlId(t->view, 0);
            }
            if (QWidget* sp = frame->splitter(current->group)) {
                setControlId(sp, 0);
                sp->hide();
            }
        } else if (current->view) {
            setControlId(current->view, 0);
            current->view->hide();
        }
    }
    if (target->group == -1) {
        if (target->view) {
            setControlId(target->view, AFX_IDW_PANE_FIRST);
            target->view->show();
        }
    } else {
        for (CSDIDocTemplate* t : allTemplates()) {
            if (t->group != target->group || !t->view) continue;
            // Sixteen ids per row: row 1, column 1 gives 0xE900 + 16 + 1 = 0xE911. Columns must
            // stay below 16 to keep the ids distinct.
            setControlId(t->view, 0xE900 + 16 * t->row + t->column);  // splitter pane ids
            t->view->show();
        }
        if (QWidget* sp = frame->splitter(target->group)) {
            setControlId(sp, AFX_IDW_PANE_FIRST);
            sp->show();
        }
    }
    ApplyTemplateResources(frame, target);
    frame->SetActiveView(target->view);
    // The layout runs after the ids and visibility have changed, so that it works with the new
    // pane.
    frame->RecalcLayout();
    takeKeyboard(target->view);
}

void ShowLayoutRulers(CMainFrame* frame)
{
    auto* layout = frame->layoutView();
    if (!layout || frame->GetActiveView() != layout) return;
    kv::app::RulerSplitter* sp = frame->splitter(0);
    if (!sp) return;
    // Row 0 and column 0 of the splitter hold the rulers; size 0 folds them away.
    const int size = layout->showRulers ? 18 : 0;
    sp->SetRowInfo(0, size);
    sp->SetColumnInfo(0, size);
    sp->RecalcLayout();
}

void CMainFrame::switchClientView(const QMetaObject* cls) { SwitchToView(this, cls); }

bool CMainFrame::activeViewIs(const QMetaObject* cls) { return IsActiveViewOfClass(this, cls); }

void CMainFrame::showLayoutRulers() { ShowLayoutRulers(this); }
