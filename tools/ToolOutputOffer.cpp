/*
 * Asks whether to add a written file to the map and, on Yes, passes it to the view.
 */
#include "tools/ToolOutputOffer.h"

#include "common/strings/LocalizedStrings.h"
#include "document/CKestrava3View.h"
#include "platform/framework/UiSeam.h"
#include "resources/ids/Ids.h"

void OfferToolOutputToMap(CKestrava3View* view, IMap* map, const QString& path)
{
    using kv::framework::UiSeam;
    if (UiSeam::messageBox(LoadLocalizedString(kv::ids::IDS_ASK_ADD_LAYER_TO_MAP), {},
                           kv::framework::MB_YESNO | kv::framework::MB_ICONQUESTION, view) != kv::framework::IDYES)
        return;
    QString reason;
    // A failure that comes without a reason is passed over without a message.
    if (!view->AddDataFileToMap(map, path, true, &reason) && !reason.isEmpty())
        UiSeam::messageBox(reason, {}, kv::framework::MB_OK | kv::framework::MB_ICONWARNING, view);
}
