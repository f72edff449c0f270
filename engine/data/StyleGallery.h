#pragma once
// An in-memory style gallery. The default gallery holds one library, named
// "Style Gallery", that others fill with registerStyle (colour ramps, symbols)
// before the program looks styles up.
#include <map>
#include <string>
#include <vector>

#include "engine/data/IStyleGallery.h"
#include "platform/com/ComObject.h"

namespace kv::engine {

inline constexpr CLSID CLSID_StyleGallery = kv::com::guid("{7091A41E-EDF3-45D6-831E-AE2F823F2214}");

class StyleLibrary : public kv::com::ComObject<IStyleGalleryItem, IStyleLibrary> {
public:
    explicit StyleLibrary(std::string name) : name_(std::move(name)) {}
    std::string name() override { return name_; }
    kv::com::ComPtr<IStyleClass> styleClass(const std::string& name) override;
    void add(const std::string& className, const std::string& itemName, IUnknown* object);

private:
    std::string name_;
    // Items keep the order in which they were added.
    std::map<std::string, std::vector<std::pair<std::string, kv::com::ComPtr<IUnknown>>>> classes_;
};

class StyleGallery : public kv::com::ComObject<IStyleGallery, IStyleGalleryItem> {
public:
    explicit StyleGallery(std::string name = "Style Gallery") : name_(std::move(name)) {}
    void open(const std::string& text) override;
    int32_t itemCount() override { return static_cast<int32_t>(items_.size()); }
    kv::com::ComPtr<IUnknown> item(int32_t index) override;
    std::string name() override { return name_; }

    void addItem(IUnknown* item) { items_.emplace_back(item); }
    // Adds a style to the default library of the process-wide default content.
    static void registerStyle(const std::string& className, const std::string& itemName, IUnknown* object);
    // Whether the default library holds a class of that name.
    static bool hasStyleClass(const std::string& className);

private:
    std::string name_;
    std::vector<kv::com::ComPtr<IUnknown>> items_;
};

}  // namespace kv::engine
