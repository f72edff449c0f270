/*
 * Closes an undo step only if its own constructor opened it.
 */
#include "document/EditUndoGroup.h"

#include "document/IFrameEditing.h"

EditUndoGroup::EditUndoGroup() : opened_(frameEditing().beginUndoGroup()) {}

EditUndoGroup::~EditUndoGroup()
{
    if (opened_) frameEditing().endUndoGroup();
}
