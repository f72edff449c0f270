/*
 * Registers the three map property pages and hands one map to the sheet that shows them. SetMap
 * must come before the dialog is initialised, since it adds the pages.
 */
#include "panes/CMapPropSheet.h"

#include "document/CKestrava3View.h"
#include "panes/CMapPropDisplay.h"
#include "panes/CMapPropGeneral.h"
#include "panes/CoordinateSystemPage.h"
#include "panes/MapPropFrame.h"

using kv::com::ComPtr;

namespace {
// The registration runs while the program's statics are initialised, so no caller has to trigger
// it.
const bool registered = [] {
    RegisterCoordinateSystemPage();
    RegisterPropertyPage(kMapGeneralPageId, [] { return std::make_unique<CMapPropGeneral>(); });
    RegisterPropertyPage(kMapDisplayPageId, [] { return std::make_unique<CMapPropDisplay>(); });
    return true;
}();
}  // namespace

CMapPropSheet::CMapPropSheet(const QString& title, QWidget* parent) : CKvPropertySheet(title, parent)
{
    setObjectName(QStringLiteral("mapPropertySheet"));
}

std::vector<std::string> CMapPropSheet::PageIds()
{
    (void)registered;
    return {kMapGeneralPageId, kCoordinateSystemPageId, kMapDisplayPageId};
}

void CMapPropSheet::SetMap(IMap* map)
{
    ComPtr<IMap> m(map);
    // With no map given and no main view either, the sheet's object stays null.
    if (!m)
        if (CKestrava3View* v = MainMapView()) m = v->GetActiveMap();
    objects = {m.query<IUnknown>()};
    AddPropertyPages(PageIds());
}

bool CMapPropSheet::OnInitDialog()
{
    const bool r = CKvPropertySheet::OnInitDialog();
    // The base class must have set up the sheet before a page can be made active.
    if (startPage >= 0) SetActivePage(startPage);
    return r;
}
