/*
 * Keeps one process-wide library of named style classes, each an ordered list of named objects,
 * and serves it through COM-style interfaces. Registered styles go into a function-local static
 * library; opening a gallery with an empty text makes that library its item, from which a caller
 * reaches a class and then a style. Lookups ignore case and answer a miss with an empty pointer,
 * while an index out of range throws.
 */
#include "engine/data/StyleGallery.h"

#include "platform/com/AsciiChars.h"
#include "platform/com/ComError.h"

namespace kv::engine {

using kv::com::ComPtr;

namespace {

class StyleItem : public kv::com::ComObject<IStyleItem> {
public:
    explicit StyleItem(IUnknown* o) : object_(o) {}
    ComPtr<IUnknown> object() override { return object_; }

private:
    ComPtr<IUnknown> object_;
};

// Holds its own copy of the item list, so styles added to the library later do not show in a class
// already handed out.
class StyleClass : public kv::com::ComObject<IStyleClass> {
public:
    explicit StyleClass(const std::vector<std::pair<std::string, ComPtr<IUnknown>>>& items) : items_(items) {}
    ComPtr<IStyleItem> styleItem(const std::string& name) override
    {
        for (const auto& [k, v] : items_)
            if (kv::com::asciiEqualsNoCase(k, name)) return kv::com::make<StyleItem>(v.get());
        return {};
    }
    int32_t itemCount() override { return static_cast<int32_t>(items_.size()); }
    std::string itemName(int32_t index) override
    {
        if (index < 0 || index >= itemCount())
            throw kv::com::ComError(E_INVALIDARG, IStyleClass::iid, "No style item " + std::to_string(index));
        return items_[static_cast<size_t>(index)].first;
    }

private:
    std::vector<std::pair<std::string, ComPtr<IUnknown>>> items_;
};

// Built on the first call. Opened galleries point to this one object, so styles registered after
// open are still found through them.
ComPtr<StyleLibrary>& defaultLibrary()
{
    static ComPtr<StyleLibrary> lib = kv::com::make<StyleLibrary>("Style Gallery");
    return lib;
}

}  // namespace

ComPtr<IStyleClass> StyleLibrary::styleClass(const std::string& name)
{
    for (const auto& [k, v] : classes_)
        if (kv::com::asciiEqualsNoCase(k, name)) return kv::com::make<StyleClass>(v);
    return {};
}

void StyleLibrary::add(const std::string& className, const std::string& itemName, IUnknown* object)
{
    auto& items = classes_[className];
    // Adding a name again swaps the object in place, so the item keeps its index.
    for (auto& [k, v] : items)
        if (k == itemName) {
            v = object;
            return;
        }
    items.emplace_back(itemName, object);
}

void StyleGallery::open(const std::string& text)
{
    items_.clear();
    if (text.empty()) items_.emplace_back(static_cast<IStyleGalleryItem*>(defaultLibrary().get()));
}

ComPtr<IUnknown> StyleGallery::item(int32_t index)
{
    if (index < 0 || index >= itemCount())
        throw kv::com::ComError(E_INVALIDARG, IStyleGallery::iid, "No gallery item " + std::to_string(index));
    return items_[static_cast<size_t>(index)];
}

bool StyleGallery::hasStyleClass(const std::string& className)
{
    return static_cast<bool>(defaultLibrary()->styleClass(className));
}

void StyleGallery::registerStyle(const std::string& className, const std::string& itemName, IUnknown* object)
{
    defaultLibrary()->add(className, itemName, object);
}

}  // namespace kv::engine
