#pragma once
// The page layout as the rest of the program reaches it: the page layout
// (IPageLayout) and the layout's views and printing (ILayoutProvider) are
// installed when the program starts, and answered by the page-layout view
// while it lives.
class CLayoutView;

// The view answers the page-layout calls from now on.
void InstallLayoutServices(CLayoutView* view);
// Takes them back when they are the view's (nothing answers until the next view).
void RemoveLayoutServices(CLayoutView* view);
