#pragma once
// The program's automation interfaces: each is late bound (IDispatch) and
// described by its class's dispatch table; the event interfaces are what
// clients' sinks answer.
#include <QString>

#include "platform/com/DispatchTable.h"

struct IDualDocument : IDispatch {
    static constexpr IID iid = kv::com::guid("{DCBA38E0-0698-46BD-B3C0-E1A6CF9D97FD}");
    using Base = IDispatch;
};
struct IDualDocument2 : IDualDocument {
    static constexpr IID iid = kv::com::guid("{6F409648-4A20-4C71-9EDC-9ED265CE01CB}");
    using Base = IDualDocument;
};
struct IDualMapView : IDispatch {
    static constexpr IID iid = kv::com::guid("{5BA480E4-306A-486B-B533-4B8DC41AB1D0}");
    using Base = IDispatch;
};
struct IMultiMapFrame : IDispatch {
    static constexpr IID iid = kv::com::guid("{5596D9A9-3F1F-46A7-A7E8-D47D794ABF16}");
    using Base = IDispatch;
};
struct IMapFrameData : IDispatch {
    static constexpr IID iid = kv::com::guid("{59CA5B42-287C-43E9-BB8E-8194E1488683}");
    using Base = IDispatch;
};
// The application's late-bound face (the early-bound IDualApplication is the
// extensions' container).
struct IDualApplicationDispatch : IDispatch {
    static constexpr IID iid = kv::com::guid("{89600FF8-C33B-4A95-80F7-C85DC918AAAE}");
    using Base = IDispatch;
};

struct _IDualApplicationEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{F7012609-909C-445D-952E-A1FE4D6F6938}");
    using Base = IDispatch;
};
struct _IDualDocumentEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{4324DEA2-F7EB-4D79-BF45-947030F9716D}");
    using Base = IDispatch;
};
struct _IDualMapViewEvents : IDispatch {
    static constexpr IID iid = kv::com::guid("{9935F4A9-78CE-47B5-A129-24795B9C6FA5}");
    using Base = IDispatch;
};

namespace kv::automation {

// What the bus needs to publish an object: its members, the interface name
// clients call them by, and where its paths start ("/MapFrames/" gives
// "/MapFrames/1", "/MapFrames/2", ...; a path without the trailing "/" is the
// one object of its kind).
struct IBusExportable : IUnknown {
    static constexpr IID iid = kv::com::guid("{3E0F2A51-7C4D-4B8E-9A16-5D2C8B7E4F03}");
    using Base = IUnknown;

    virtual const kv::com::DispatchTableBase& busTable() = 0;
    virtual QString busInterface() = 0;
    virtual QString busPath() = 0;
    // What makes two faces one object on the bus (a map's face: the map);
    // null: the object itself.
    virtual IUnknown* busIdentity() { return nullptr; }
};

inline constexpr const char* kBusInterfacePrefix = "org.kestrava.Kestrava3.";

// A VARIANT_BOOL argument: true when its low 16 bits are not zero (a
// boolean as it is; any integer by its low word).
bool lowWordTrue(const kv::com::Variant& value);
// Argument i of a call as such a flag; anything else (a text, say) is refused
// naming the argument and the member.
bool flagArgument(const kv::com::DispatchArgs& args, size_t i);

}  // namespace kv::automation
