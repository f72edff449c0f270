// Delete of the selected features on the map: the edit session does the work.
#include "document/CKestrava3View.h"
#include "document/IMapViewEditTools.h"

bool CKestrava3View::CanDeleteSelectedFeatures()
{
    return mapViewEditTools().canDeleteSelectedFeatures();
}

bool CKestrava3View::DeleteSelectedFeatures()
{
    return mapViewEditTools().deleteSelectedFeatures();
}
