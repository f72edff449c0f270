#pragma once
// Finding a view's template and switching the frame's client area between the
// stand-alone map view and the splitter group of the page layout. The frame
// reaches them through its own members (defined here, with the functions).
#include <QMetaObject>

class CMainFrame;
class CSDIDocTemplate;

// The first template, in registration order, whose view class is cls or derives from it.
CSDIDocTemplate* FindTemplateOfView(const QMetaObject* cls);
void SwitchToView(CMainFrame* frame, const QMetaObject* cls);
// True when the frame's active view is of class cls or of a class derived from it.
bool IsActiveViewOfClass(CMainFrame* frame, const QMetaObject* cls);
void ApplyTemplateResources(CMainFrame* frame, CSDIDocTemplate* tmpl);
// Rulers of the page layout: 18 pixels when the layout's switch is on, else 0.
void ShowLayoutRulers(CMainFrame* frame);
