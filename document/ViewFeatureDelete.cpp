// Delete of the selected features on the map: the edit session does the
// work; without editing there is nothing to delete.
#include "document/CKestrava3View.h"
#include "document/EditingServices.h"

bool CKestrava3View::CanDeleteSelectedFeatures()
{
    const auto& can = editingServices().CanDeleteSelectedFeatures;
    return can && can();
}

bool CKestrava3View::DeleteSelectedFeatures()
{
    const auto& remove = editingServices().DeleteSelectedFeatures;
    return remove && remove();
}
