#pragma once
// A change of a graphics layer's elements (arranging, grouping, properties,
// deleting, pasting) as one entry of a map frame's undo record. It keeps the
// layer's drawing order, its selection and the settings of the elements
// involved before and after the change; undo puts back the first, redo the
// second. The elements stay the same objects, so that the record's earlier
// and later entries still find them.
#include <memory>
#include <unordered_set>
#include <vector>

#include "common/graphics/ElementOperationBase.h"
#include "engine/elements/IGraphicsLayer.h"

namespace pugi {
class xml_document;
}

class ElementChangeOperation : public ElementOperationBase {
public:
    // Takes the state before the change: the order, the selection and the
    // settings of the selected elements (a group's through its members).
    explicit ElementChangeOperation(IGraphicsLayer* layer);
    ~ElementChangeOperation() override;
    // Takes the state after the change; also the settings of the elements
    // selected now. False when the change left the layer as it was.
    bool finish();

    void undo(int32_t count) override;
    void redo(int32_t count) override;

private:
    struct State;
    void capture(State& state, const std::vector<kv::com::ComPtr<IMapElement>>& involved);
    void apply(const State& state);

    kv::com::ComPtr<IGraphicsLayer> layer_;
    std::unique_ptr<State> before_, after_;
    // The elements whose settings are kept (groups by their members).
    std::vector<kv::com::ComPtr<IMapElement>> involved_;
    std::unordered_set<IUnknown*> involvedIds_;  // their identities
    size_t knownCount_ = 0;                      // of them, those selected before the change
};
