#pragma once
// Edit > Find of the map view: the view's one Find Features window, made on
// the first command with the view's active map and display, parented to the
// main frame, shown again by later commands and destroyed with the view.
class CDlgFind;
class CKestrava3View;

// Makes the view's window when it has none, and shows it.
CDlgFind* OnEditFind(CKestrava3View* view);
// The view's window; null before the first Edit > Find.
CDlgFind* FindWindowOf(CKestrava3View* view);
