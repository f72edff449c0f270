#include "panes/CMapPropSheet.h"

#include "panes/CMapPropDisplay.h"
#include "panes/CMapPropGeneral.h"
#include "panes/MapPropFrame.h"

// The coordinate-system page is built beside these pages; until its header
// is there its slot stays empty and the sheet shows the other two.
#if __has_include("panes/CoordinateSystemPage.h")
#include "panes/CoordinateSystemPage.h"
#define KV_MAP_COORDINATE_SYSTEM_PAGE_ID kCoordinateSystemPageId
#define KV_REGISTER_COORDINATE_SYSTEM_PAGE() RegisterCoordinateSystemPage()
#else
#define KV_MAP_COORDINATE_SYSTEM_PAGE_ID ""
#define KV_REGISTER_COORDINATE_SYSTEM_PAGE() (void)0
#endif

using kv::com::ComPtr;

namespace {
const bool registered = [] {
    KV_REGISTER_COORDINATE_SYSTEM_PAGE();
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
    return {kMapGeneralPageId, KV_MAP_COORDINATE_SYSTEM_PAGE_ID, kMapDisplayPageId};
}

void CMapPropSheet::SetMap(IMap* map)
{
    ComPtr<IMap> m(map);
    if (!m)
        if (CKestrava3View* v = MainMapView()) m = v->GetActiveMap();
    objects = {m.query<IUnknown>()};
    AddPropertyPages(PageIds());
}

bool CMapPropSheet::OnInitDialog()
{
    const bool r = CKvPropertySheet::OnInitDialog();
    if (startPage >= 0) SetActivePage(startPage);
    return r;
}
