#pragma once
// The selection tool windows of a map view (Select By Attributes, Select By
// Features, Selection Options): each created on first use with the view's
// active map, parented to the main frame, registered for the view's layer,
// active-map and selection messages, hidden by Close and deleted with the view.
class CDlgSelByAtt;
class CDlgSelByFtr;
class CDlgSelOption;
class CKestrava3View;
struct IMapLayer;

namespace kv::tables {

// The view's window, or null when it was not opened yet.
CDlgSelByAtt* FindSelectByAttributes(CKestrava3View* view);
CDlgSelByFtr* FindSelectByFeatures(CKestrava3View* view);
CDlgSelOption* FindSelectionOptions(CKestrava3View* view);

// Opens (or brings up) Select By Attributes; with a layer, that layer is
// chosen and its fields listed.
CDlgSelByAtt* ShowSelectByAttributesDialog(CKestrava3View* view, IMapLayer* layer);
CDlgSelByFtr* ShowSelectByFeatures(CKestrava3View* view);
CDlgSelOption* ShowSelectionOptions(CKestrava3View* view);

}  // namespace kv::tables
