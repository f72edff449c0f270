#pragma once
// Field type codes of field collections: the OLE DB type indicators. A code may
// carry kFieldTypeFlag, which every type test strips first.
#include <cstdint>

namespace kv::engine {

enum FieldTypeCode : int32_t {
    kFieldTypeInt16 = 2,
    kFieldTypeInt32 = 3,
    kFieldTypeSingle = 4,
    kFieldTypeDouble = 5,
    kFieldTypeCurrency = 6,
    kFieldTypeDate = 7,
    kFieldTypeText = 8,
    kFieldTypeBool = 11,
    kFieldTypeDecimal = 14,
    kFieldTypeInt8 = 16,
    kFieldTypeUInt8 = 17,
    kFieldTypeUInt16 = 18,
    kFieldTypeUInt32 = 19,
    kFieldTypeInt64 = 20,
    kFieldTypeUInt64 = 21,
    kFieldTypeBinary = 128,
    kFieldTypeAnsiText = 129,
    kFieldTypeWideText = 130,
    kFieldTypeNumeric = 131,
    kFieldTypeVarText = 200,
    kFieldTypeLongVarText = 201,
    kFieldTypeVarWideText = 202,
    kFieldTypeLongVarWideText = 203,
};

inline constexpr int32_t kFieldTypeFlag = 0x10000;
// The object-identifier (key) field: a 32-bit integer with the flag.
inline constexpr int32_t kObjectIdFieldType = kFieldTypeInt32 | kFieldTypeFlag;
// Index of the object-identifier field in field collections, rows and features.
inline constexpr int32_t kObjectIdFieldIndex = -2;

constexpr int32_t baseFieldType(int32_t code) { return code & ~kFieldTypeFlag; }

constexpr bool isIntegerFieldType(int32_t code)
{
    const int32_t t = baseFieldType(code);
    return t == 2 || t == 3 || (t >= 16 && t <= 21);
}
constexpr bool isRealFieldType(int32_t code)
{
    const int32_t t = baseFieldType(code);
    return t == 4 || t == 5 || t == 6 || t == 14 || t == 131;
}
constexpr bool isNumericFieldType(int32_t code) { return isIntegerFieldType(code) || isRealFieldType(code); }
constexpr bool isTextFieldType(int32_t code)
{
    const int32_t t = baseFieldType(code);
    return t == 8 || t == 129 || t == 130 || (t >= 200 && t <= 203);
}
constexpr bool isDateFieldType(int32_t code) { return baseFieldType(code) == kFieldTypeDate; }
constexpr bool isBoolFieldType(int32_t code) { return baseFieldType(code) == kFieldTypeBool; }

}  // namespace kv::engine
