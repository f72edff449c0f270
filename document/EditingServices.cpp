/*
 * Holds the program's one table of editing hooks, and closes an undo step only where the
 * constructor opened it.
 */
#include "document/EditingServices.h"

EditingServices& editingServices()
{
    static EditingServices services;
    return services;
}

EditUndoGroup::EditUndoGroup()
{
    const auto& s = editingServices();
    opened_ = s.BeginUndoGroup && s.BeginUndoGroup();
}

EditUndoGroup::~EditUndoGroup()
{
    const auto& s = editingServices();
    if (opened_ && s.EndUndoGroup) s.EndUndoGroup();
}
