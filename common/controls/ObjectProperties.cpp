#include "common/controls/ObjectProperties.h"

#include "common/controls/CKvPropertySheet.h"
#include "common/strings/LocalizedStrings.h"
#include "engine/carto/ILegend.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

using kv::com::ComPtr;

void ShowObjectProperties(IUnknown* object, const ObjectPropertiesSite& site)
{
    auto item = kv::com::query<ILegendItem>(object);
    if (!item) return;
    ComPtr<IUnknown> hold(object);
    // The word's text brings its own leading blank: name and word stand two blanks apart.
    CKvPropertySheet sheet(
        QString::fromStdString(item->label()) + QLatin1Char(' ') + LoadLocalizedString(kv::ids::IDS_PROPERTIES),
        site.parent);
    sheet.objects = {hold};
    sheet.objects.insert(sheet.objects.end(), site.companions.begin(), site.companions.end());
    sheet.AddPropertyPages(site.pageIds);
    if (sheet.GetPageCount() == 0) return;
    if (site.prepare) site.prepare(sheet);
    sheet.afterApply = site.applied;
    const int result = sheet.DoModal();
    // Apply followed by Cancel changed the object as much as OK does.
    if ((result == kv::framework::IDOK || sheet.PropertySheetApplied) && site.changed) site.changed();
}
