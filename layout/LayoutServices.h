#pragma once
// The calls the document and the map view make into the page layout.
class CLayoutView;

// The view answers the document's page-layout calls while it lives.
void InstallLayoutServices(CLayoutView* view);
// Takes them back when they are the view's.
void RemoveLayoutServices(CLayoutView* view);
// The status bar shows page positions in the page unit of the page set-up.
