#pragma once
// A document of another application embedded in the page. This system runs
// no such application, so the element cannot show or edit the document: it
// keeps the embedded data and the kind of document exactly as stored, so a
// page that holds one opens, prints, moves and saves without losing it, and
// shows a marked box where the document lies.
#include <string>

#include "engine/elements/BoxElement.h"
#include "engine/elements/ElementClassIds.h"

namespace kv::engine {

class EmbeddedObjectElement : public BoxElement<CLSID_EmbeddedObjectElement> {
public:
    void draw(IDisplay* display, ICancelTracker* tracker) override;

    // The kind of the embedded document as stored (may be empty) and its
    // data as stored (Base64 text, kept as read).
    const std::string& serverClass() const { return serverClass_; }
    const std::string& storedItem() const { return item_; }

protected:
    void saveOwn(pugi::xml_node e) override;
    void loadOwn(pugi::xml_node e) override;

private:
    std::string serverClass_;
    std::string item_;
};

}  // namespace kv::engine
