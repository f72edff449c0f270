#pragma once
// Objects that save themselves to a stream. Save clears the dirty flag when
// asked; GetClassID names the class to create when loading.
#include "platform/com/Stream.h"

struct IPersist : IUnknown {
    static constexpr IID iid = kv::com::guid("{0000010C-0000-0000-C000-000000000046}");
    using Base = IUnknown;
    virtual HRESULT GetClassID(CLSID* pClassID) = 0;
};

struct IPersistStream : IPersist {
    static constexpr IID iid = kv::com::guid("{00000109-0000-0000-C000-000000000046}");
    using Base = IPersist;
    // S_OK when changed since the last save, S_FALSE otherwise.
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(IStream* pStm) = 0;
    virtual HRESULT Save(IStream* pStm, bool fClearDirty) = 0;
    virtual HRESULT GetSizeMax(uint64_t* pcbSize) = 0;
};

namespace kv::com {

// OleSaveToStream: the class identifier (16 bytes) then the object's own data.
HRESULT saveObjectToStream(IPersistStream* object, IStream* stream) noexcept;
// OleLoadFromStream: reads the class identifier, creates the class only when it
// is marked persistable, and loads it. Raises ComError: E_ACCESSDENIED for a
// class not allowed, REGDB_E_CLASSNOTREG for an unknown one, STG_E_READFAULT
// for a stream too short, and the object's own Load failure.
ComPtr<IUnknown> loadObjectFromStream(IStream* stream);

}  // namespace kv::com
