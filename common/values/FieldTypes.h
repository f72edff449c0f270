#pragma once
// Field type codes follow the VARIANT and ADO numbering; a code may carry the
// flag 0x10000, which the tests drop before comparing.
#include <cstdint>

bool IsNumericFieldType(int32_t typeCode);
bool IsTextFieldType(int32_t typeCode);
