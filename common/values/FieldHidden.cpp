/*
 * Asks a field's settings entry for its hidden flag, treating missing settings as visible.
 */
#include "common/values/FieldHidden.h"

bool IsFieldHidden(IFieldInfos* fieldInfos, int32_t fieldIndex)
{
    if (!fieldInfos) return false;
    const kv::com::ComPtr<IFieldInfo> info = fieldInfos->entry(fieldIndex);
    return info && info->hidden();
}
