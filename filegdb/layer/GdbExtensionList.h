#pragma once
// The extensions of a group layer: objects of other components that attach
// themselves to the layer, answer interfaces for it and are saved with it.
// An extension is listed only after it accepted its start and leaves only
// after its stop. Extensions receive a small container object of their own,
// which forwards to this list and answers other interfaces for the layer
// while the list lives, so an extension that keeps it never keeps the layer.
#include <pugixml.hpp>
#include <vector>

#include "engine/control/IExtension.h"

namespace kv::filegdb {

class GdbExtensionList {
public:
    // owner: the layer that holds the list (no reference taken).
    explicit GdbExtensionList(IUnknown* owner);
    ~GdbExtensionList();
    GdbExtensionList(const GdbExtensionList&) = delete;
    GdbExtensionList& operator=(const GdbExtensionList&) = delete;

    // What the extensions are started with.
    IExtensionContainer* container() const;

    // Index 0..count-1, else E_INVALIDARG.
    kv::com::ComPtr<IUnknown> at(int32_t index) const;
    int32_t count() const { return static_cast<int32_t>(extensions_.size()); }
    // Stops the entry, starts the new one in its place; a new one that
    // declines takes the entry out of the list.
    void replace(int32_t index, IUnknown* extension);
    // Starts it and lists it when it accepts (null and non-extensions are ignored).
    void add(IUnknown* extension);
    void remove(int32_t index);
    // The first extension that answers iid (a new reference in *ppv), S_OK;
    // E_NOINTERFACE when none does.
    HRESULT query(REFIID iid, void** ppv) const;
    // Stops every extension in list order, then lets them all go.
    void removeAll();

    // <Extensions> with one <Extension> per extension that can be stored.
    void save(pugi::xml_node element);
    // Reads <Extensions>: one of a class already listed replaces it.
    void load(pugi::xml_node element);

private:
    class Container;
    bool start(IExtension* extension);
    void stop(IExtension* extension);

    kv::com::ComPtr<Container> container_;
    bool saving_ = false;
    std::vector<kv::com::ComPtr<IExtension>> extensions_;
};

}  // namespace kv::filegdb
