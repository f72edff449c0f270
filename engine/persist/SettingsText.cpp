/*
 * Saves an object into an "Element" node of one reused document and prints that as text, or parses
 * such text and loads the object from it.
 */
#include "engine/persist/SettingsText.h"

#include "engine/persist/PersistXML.h"

namespace kv::persist {

namespace {

struct AppendTo : pugi::xml_writer {
    explicit AppendTo(std::string& text) : out(text) {}
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
    std::string& out;
};

constexpr unsigned kCompact = pugi::format_raw | pugi::format_no_declaration;

}  // namespace

std::string SettingsText::of(IUnknown* object)
{
    auto persist = kv::com::query<IPersistXML>(object);
    if (!persist) return {};
    // Clears what a Load or Save that threw may have left in the shared document.
    doc_.remove_children();
    persist->Save(doc_.append_child("Element"));
    std::string text;
    AppendTo out(text);
    doc_.save(out, "", kCompact);
    doc_.remove_children();
    return text;
}

bool SettingsText::load(IUnknown* object, const std::string& text)
{
    auto persist = kv::com::query<IPersistXML>(object);
    // load_buffer replaces whatever the document held, so nothing needs clearing first.
    if (!persist || !doc_.load_buffer(text.data(), text.size())) return false;
    const pugi::xml_node element = doc_.child("Element");
    if (!element) return false;
    persist->Load(element);
    doc_.remove_children();
    return true;
}

}  // namespace kv::persist
