#pragma once
// The style gallery: a list of named items; an item named "Style Gallery" is a
// nested gallery or a style library; a library gives style classes by name, a
// class gives style items by name, an item gives its style object.
#include <cstdint>
#include <string>

#include "platform/com/ComPtr.h"

struct IStyleGallery : IUnknown {
    static constexpr IID iid = kv::com::guid("{19AF3D29-7D6C-451F-875A-91104D2BB2F3}");
    using Base = IUnknown;
    // "" opens the default gallery.
    virtual void open(const std::string& text) = 0;
    virtual int32_t itemCount() = 0;
    virtual kv::com::ComPtr<IUnknown> item(int32_t index) = 0;
};

struct IStyleGalleryItem : IUnknown {
    static constexpr IID iid = kv::com::guid("{4545C5D6-C81C-4317-BE2E-837B28DA5E43}");
    using Base = IUnknown;
    virtual std::string name() = 0;
};

struct IStyleItem : IUnknown {
    static constexpr IID iid = kv::com::guid("{6940AA21-B918-45B6-9334-95339959F96A}");
    using Base = IUnknown;
    virtual kv::com::ComPtr<IUnknown> object() = 0;
};

struct IStyleClass : IUnknown {
    static constexpr IID iid = kv::com::guid("{F31A4173-3C4B-4609-8DE5-1F565069E75C}");
    using Base = IUnknown;
    // None when the class has no item of that name.
    virtual kv::com::ComPtr<IStyleItem> styleItem(const std::string& name) = 0;
    // The items' names in the order the class keeps them.
    virtual int32_t itemCount() = 0;
    virtual std::string itemName(int32_t index) = 0;
};

struct IStyleLibrary : IUnknown {
    static constexpr IID iid = kv::com::guid("{69231788-B22B-4E8B-8395-41145F634968}");
    using Base = IUnknown;
    virtual kv::com::ComPtr<IStyleClass> styleClass(const std::string& name) = 0;
};
