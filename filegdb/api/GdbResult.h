#pragma once
// Result codes of the geodatabase access layer: 0 is success, failures are
// negative 32-bit codes that callers test and show (the workspace's error
// table gives their texts). GDAL reports failures by return values and error
// messages; each operation maps its failure to the code its callers test.
#include <cstdint>

#include "platform/com/HResult.h"

namespace kv::filegdb {

using GdbResult = HRESULT;

constexpr GdbResult code(uint32_t c) { return static_cast<GdbResult>(c); }

inline constexpr GdbResult kGdbOk = S_OK;
inline constexpr GdbResult kGdbFail = E_FAIL;
inline constexpr GdbResult kGdbInvalidArg = E_INVALIDARG;
inline constexpr GdbResult kGdbNotImplemented = E_NOTIMPL;
inline constexpr GdbResult kGdbFileNotFound = code(0x80070002);
inline constexpr GdbResult kGdbPathNotFound = code(0x80070003);
inline constexpr GdbResult kGdbAccessDenied = E_ACCESSDENIED;
inline constexpr GdbResult kGdbFileExists = code(0x80070050);
inline constexpr GdbResult kGdbTableNotFound = code(0x80042601);  // dataset absent
inline constexpr GdbResult kGdbTableInvalidName = code(0x80040352);
inline constexpr GdbResult kGdbTableAlreadyExists = code(0x80040353);
inline constexpr GdbResult kGdbDatasetAbsent = code(0x80040351);
inline constexpr GdbResult kGdbDatasetAlreadyExists = code(0x80040303);
inline constexpr GdbResult kGdbDatasetInvalidName = code(0x80040302);
inline constexpr GdbResult kGdbFieldNotFound = code(0x80040653);
inline constexpr GdbResult kGdbFieldInvalidName = code(0x80040652);
inline constexpr GdbResult kGdbFieldAlreadyExists = code(0x80040654);
inline constexpr GdbResult kGdbFieldInvalidType = code(0x80040655);
inline constexpr GdbResult kGdbFieldNotEditable = code(0x80040658);
inline constexpr GdbResult kGdbInvalidSql = code(0x80040207);
inline constexpr GdbResult kGdbSpatialRefInvalid = code(0x80041204);
inline constexpr GdbResult kGdbLockConflict = code(0x8004022D);
inline constexpr GdbResult kGdbSchemaLockConflict = code(0x80040216);  // another handle has the table open
inline constexpr GdbResult kGdbObjectNotLocked = code(0x80040218);
inline constexpr GdbResult kGdbWorkspaceReadOnly = code(0x80040263);
inline constexpr GdbResult kGdbNoRow = 1;      // an enumeration has no further row
inline constexpr GdbResult kGdbNullValue = 2;  // a typed read of a null value

}  // namespace kv::filegdb
