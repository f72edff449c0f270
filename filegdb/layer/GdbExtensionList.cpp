#include "filegdb/layer/GdbExtensionList.h"

#include <algorithm>
#include <optional>

#include "filegdb/component/GdbStoredObjects.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/Persist.h"

namespace kv::filegdb {

class GdbExtensionList::Container : public kv::com::ComObject<IExtensionContainer> {
public:
    Container(GdbExtensionList* list, IUnknown* owner) : list_(list), owner_(owner) {}
    void detach()
    {
        list_ = nullptr;
        owner_ = nullptr;
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IUnknown::iid || riid == IExtensionContainer::iid || !owner_)
            return ComObject::QueryInterface(riid, ppv);
        *ppv = nullptr;
        return owner_->QueryInterface(riid, ppv);
    }

    kv::com::ComPtr<IUnknown> extension(int32_t index) override { return list()->at(index); }
    void replaceExtension(int32_t index, IUnknown* extension) override { list()->replace(index, extension); }
    int32_t extensionCount() override { return list()->count(); }
    void addExtension(IUnknown* extension) override { list()->add(extension); }
    void removeExtension(int32_t index) override { list()->remove(index); }
    kv::com::ComPtr<IUnknown> findExtension(const IID& iid) override
    {
        void* pv = nullptr;
        if (FAILED(list()->query(iid, &pv))) return {};
        return kv::com::ComPtr<IUnknown>::attach(static_cast<IUnknown*>(pv));
    }

private:
    GdbExtensionList* list()
    {
        if (!list_) throw kv::com::ComError(E_UNEXPECTED, IExtensionContainer::iid, "The layer of these extensions is gone.");
        return list_;
    }
    GdbExtensionList* list_;
    IUnknown* owner_;
};

namespace {
// The class an object says it is, through IPersist; none when it cannot say.
std::optional<CLSID> extensionClass(IUnknown* object)
{
    auto persist = kv::com::query<IPersist>(object);
    CLSID id{};
    if (!persist || FAILED(persist->GetClassID(&id))) return std::nullopt;
    return id;
}
}  // namespace

GdbExtensionList::GdbExtensionList(IUnknown* owner) : container_(kv::com::make<Container>(this, owner)) {}

GdbExtensionList::~GdbExtensionList()
{
    container_->detach();
    try {
        removeAll();
    } catch (...) {
        extensions_.clear();  // an extension that fails its stop is let go all the same
    }
}

IExtensionContainer* GdbExtensionList::container() const { return container_.get(); }

kv::com::ComPtr<IUnknown> GdbExtensionList::at(int32_t index) const
{
    if (index < 0 || index >= count())
        throw kv::com::ComError(E_INVALIDARG, IExtensionContainer::iid, "No extension at index " + std::to_string(index));
    return kv::com::ComPtr<IUnknown>(extensions_[size_t(index)].get());
}

bool GdbExtensionList::start(IExtension* extension)
{
    if (!extension->startup(container_.get())) return false;
    extension->enable();
    return true;
}

void GdbExtensionList::stop(IExtension* extension)
{
    extension->disable();
    extension->shutdown(container_.get());
}

void GdbExtensionList::replace(int32_t index, IUnknown* extension)
{
    at(index);
    auto next = kv::com::query<IExtension>(extension);
    if (!next) throw kv::com::ComError(E_INVALIDARG, IExtensionContainer::iid, "The object is no extension.");
    // Held while it stops: stopping may call back into the list, so its
    // place is looked up again afterwards.
    kv::com::ComPtr<IExtension> old = extensions_[size_t(index)];
    stop(old.get());
    const bool accepted = start(next.get());
    const auto it = std::find(extensions_.begin(), extensions_.end(), old);
    if (it == extensions_.end()) {
        if (accepted) extensions_.push_back(next);
    } else if (accepted) {
        *it = next;
    } else {
        extensions_.erase(it);
    }
}

void GdbExtensionList::add(IUnknown* extension)
{
    auto e = kv::com::query<IExtension>(extension);
    if (!e) return;
    if (start(e.get())) extensions_.push_back(e);
}

void GdbExtensionList::remove(int32_t index)
{
    at(index);
    kv::com::ComPtr<IExtension> old = extensions_[size_t(index)];
    stop(old.get());
    if (const auto it = std::find(extensions_.begin(), extensions_.end(), old); it != extensions_.end())
        extensions_.erase(it);
}

HRESULT GdbExtensionList::query(REFIID iid, void** ppv) const
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (const auto& e : extensions_)
        if (SUCCEEDED(e->QueryInterface(iid, ppv)) && *ppv) return S_OK;
    *ppv = nullptr;
    return E_NOINTERFACE;
}

void GdbExtensionList::removeAll()
{
    const auto all = extensions_;
    for (const auto& e : all) stop(e.get());
    extensions_.clear();
}

void GdbExtensionList::save(pugi::xml_node element)
{
    // An extension that saves the layer while it is being saved writes no second list.
    if (saving_) return;
    saving_ = true;
    try {
        pugi::xml_node list = element.append_child("Extensions");
        for (const auto& e : extensions_)
            if (e.query<IPersist>()) saveStoredObject(list, "Extension", e.get());
    } catch (...) {
        saving_ = false;
        throw;
    }
    saving_ = false;
}

void GdbExtensionList::load(pugi::xml_node element)
{
    for (pugi::xml_node n : element.child("Extensions").children("Extension")) {
        // An object of another kind stored here is passed over: it cannot
        // attach itself to the layer, and the rest of the document still loads.
        auto loaded = kv::com::query<IExtension>(loadStoredObject(n, IUnknown::iid).get());
        if (!loaded) continue;
        // Without a class it can name, a loaded extension could neither
        // replace the one of its class nor be told apart later: it is skipped.
        const std::optional<CLSID> kind = extensionClass(loaded.get());
        if (!kind) continue;
        int32_t same = -1;
        for (int32_t i = 0; i < count() && same < 0; ++i)
            if (extensionClass(extensions_[size_t(i)].get()) == kind) same = i;
        if (same >= 0) replace(same, loaded.get());
        else add(loaded.get());
    }
}

}  // namespace kv::filegdb
