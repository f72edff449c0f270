/*
 * Passes both type tests on to the engine, which decides which codes count.
 */
#include "common/values/FieldTypes.h"

#include "engine/data/FieldTypes.h"

bool IsNumericFieldType(int32_t typeCode) { return kv::engine::isNumericFieldType(typeCode); }

bool IsTextFieldType(int32_t typeCode) { return kv::engine::isTextFieldType(typeCode); }
