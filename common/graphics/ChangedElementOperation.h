#pragma once
// An element changed in place (its symbols, font or colours), as an entry of
// a map frame's undo record: undo gives the element back the settings it had
// before, redo the ones it had after. Both are kept as the text of the
// element's own XML, so the entry holds whatever the change touched, in a few
// hundred bytes for a marker (a change of thousands selected makes thousands).
#include <string>

#include "common/graphics/ElementOperationBase.h"
#include "engine/elements/IElements.h"

class ChangedElementOperation : public ElementOperationBase {
public:
    // Takes the element's settings before a change (see Record).
    explicit ChangedElementOperation(IMapElement* element);
    // Takes the element's settings after the change; false when the element
    // cannot keep its settings or nothing changed (the entry is then of no use).
    bool Record();

    void undo(int32_t count) override;
    void redo(int32_t count) override;

private:
    kv::com::ComPtr<IMapElement> element_;
    std::string before_, after_;
};
