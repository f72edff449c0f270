#pragma once
// Byte streams (IStream): memory streams here, compound-file streams in the
// storage layer. Positions and sizes are 64-bit; counts per call 32-bit.
#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"

inline constexpr uint32_t STREAM_SEEK_SET = 0;
inline constexpr uint32_t STREAM_SEEK_CUR = 1;
inline constexpr uint32_t STREAM_SEEK_END = 2;

inline constexpr uint32_t STATFLAG_DEFAULT = 0;
inline constexpr uint32_t STATFLAG_NONAME = 1;

inline constexpr uint32_t STGTY_STORAGE = 1;
inline constexpr uint32_t STGTY_STREAM = 2;

inline constexpr uint32_t STGC_DEFAULT = 0;

inline constexpr uint32_t STGM_READ = 0x0;
inline constexpr uint32_t STGM_WRITE = 0x1;
inline constexpr uint32_t STGM_READWRITE = 0x2;
inline constexpr uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr uint32_t STGM_CREATE = 0x1000;

struct STATSTG {
    std::string pwcsName;  // UTF-8; empty with STATFLAG_NONAME
    uint32_t type = STGTY_STREAM;
    uint64_t cbSize = 0;
    uint64_t mtime = 0;  // FILETIME ticks (100 ns since 1601), 0 when unknown
    uint64_t ctime = 0;
    uint64_t atime = 0;
    uint32_t grfMode = 0;
    uint32_t grfLocksSupported = 0;
    CLSID clsid{};
    uint32_t grfStateBits = 0;
};

struct ISequentialStream : IUnknown {
    static constexpr IID iid = kv::com::guid("{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
    using Base = IUnknown;

    // S_OK when cb bytes were read; S_FALSE when the end came first (*pcbRead
    // tells how many). pcbRead may be null.
    virtual HRESULT Read(void* pv, uint32_t cb, uint32_t* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) = 0;
};

struct IStream : ISequentialStream {
    static constexpr IID iid = kv::com::guid("{0000000C-0000-0000-C000-000000000046}");
    using Base = ISequentialStream;

    // Seeking past the end is allowed (a later write fills the gap with zeros);
    // before the start gives STG_E_INVALIDFUNCTION and leaves the position.
    virtual HRESULT Seek(int64_t dlibMove, uint32_t dwOrigin, uint64_t* plibNewPosition) = 0;
    virtual HRESULT SetSize(uint64_t libNewSize) = 0;
    virtual HRESULT CopyTo(IStream* pstm, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten) = 0;
    virtual HRESULT Commit(uint32_t grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(uint64_t libOffset, uint64_t cb, uint32_t dwLockType) = 0;
    virtual HRESULT UnlockRegion(uint64_t libOffset, uint64_t cb, uint32_t dwLockType) = 0;
    virtual HRESULT Stat(STATSTG* pstatstg, uint32_t grfStatFlag) = 0;
    // A second stream over the same bytes with its own position.
    virtual HRESULT Clone(IStream** ppstm) = 0;
};
