/*
 * Defines the 32-bit result type, its two sign tests and the named codes that calls in this layer
 * return or carry inside a ComError. The sign bit alone separates failure from success, so a
 * result can be passed on and tested without knowing its exact code. The constants are inline
 * constexpr, so they can be used in constant expressions and including the header in many places
 * is no clash.
 */
#pragma once
// Result codes. Success is any non-negative value; S_FALSE is a success that
// callers often treat as "done, nothing changed", so test FAILED(), not == S_OK.
#include <cstdint>

using HRESULT = int32_t;

// Zero and every positive value pass, so S_FALSE (1) does too. Where one particular success
// matters, compare with it directly, as InprocServer::unloadIfUnused does with S_OK.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// A literal such as 0x80004005 is too large for int32_t, so it goes through uint32_t and keeps its
// bits: the result is -2147467259, which FAILED() accepts. The macro is undefined after the list
// so that it does not reach including files.
#define KV_HR(x) static_cast<HRESULT>(static_cast<uint32_t>(x))
inline constexpr HRESULT S_OK = 0;
// A memory stream's Read gives this when it delivers fewer bytes than were asked for, so a short
// read is not a failure.
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = KV_HR(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = KV_HR(0x80004002);
inline constexpr HRESULT E_POINTER = KV_HR(0x80004003);
inline constexpr HRESULT E_ABORT = KV_HR(0x80004004);
inline constexpr HRESULT E_FAIL = KV_HR(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = KV_HR(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = KV_HR(0x80070005);
inline constexpr HRESULT E_HANDLE = KV_HR(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = KV_HR(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = KV_HR(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = KV_HR(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = KV_HR(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = KV_HR(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = KV_HR(0x800401F3);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = KV_HR(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = KV_HR(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = KV_HR(0x80040202);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = KV_HR(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = KV_HR(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = KV_HR(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = KV_HR(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = KV_HR(0x80020006);
inline constexpr HRESULT DISP_E_EXCEPTION = KV_HR(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = KV_HR(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = KV_HR(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = KV_HR(0x8002000E);
inline constexpr HRESULT STG_E_FILENOTFOUND = KV_HR(0x80030002);
inline constexpr HRESULT STG_E_ACCESSDENIED = KV_HR(0x80030005);
inline constexpr HRESULT STG_E_INVALIDPOINTER = KV_HR(0x80030009);
inline constexpr HRESULT STG_E_READFAULT = KV_HR(0x8003001E);
inline constexpr HRESULT STG_E_WRITEFAULT = KV_HR(0x8003001D);
inline constexpr HRESULT STG_E_INVALIDHEADER = KV_HR(0x800300FB);
inline constexpr HRESULT STG_E_INVALIDNAME = KV_HR(0x800300FC);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = KV_HR(0x80030109);
inline constexpr HRESULT DISP_E_NONAMEDARGS = KV_HR(0x80020007);
inline constexpr HRESULT DISP_E_BADVARTYPE = KV_HR(0x80020008);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = KV_HR(0x8002000F);
inline constexpr HRESULT CO_E_DLLNOTFOUND = KV_HR(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = KV_HR(0x800401F9);
inline constexpr HRESULT CAT_E_CATIDNOEXIST = KV_HR(0x80040160);
inline constexpr HRESULT CAT_E_NODESCRIPTION = KV_HR(0x80040161);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = KV_HR(0x80030001);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = KV_HR(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = KV_HR(0x80030070);
#undef KV_HR
